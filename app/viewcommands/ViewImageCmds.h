#pragma once

#include "app/commands/Cmd.h"
#include "app/viewcommands/ResolutionSettings.h"
#include "app/viewcommands/ViewHost.h"

#include <memory>

namespace tessaro {

// The format of an image file: the last three characters of its name, upper
// cased, when they name a format the image library writes; else empty.
QString imageFormatOf(const QString& fileName);
// Empty when the name is acceptable for a saved image; else the error text.
QString checkImageFileName(const QString& fileName);

// "Tessaro:Save2dImage": the current picture of the 2D view as an image file.
class Save2dImageCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    bool usesView() override { return true; }
    QString name() override { return QStringLiteral("Tessaro:Save2dImage"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString fileName;
};

// "Tessaro:Save3dImage": the 3D view rendered into an image file of a chosen
// size. A fixed size of another aspect ratio resizes the view for the render
// and puts it back after a successful save.
class Save3dImageCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    bool usesView() override { return true; }
    QString name() override { return QStringLiteral("Tessaro:Save3dImage"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString fileName;
    ResolutionSettings resolution;
    bool includeTransparency = false;

    // Carried from checkPreconditions to run: -1, -1 when the view was left alone.
    int savedWidth = -1;
    int savedHeight = -1;
    int savedAspectMode = 0;
};

// "Tessaro:Set2dViewStatus": restores a recorded 2D view state.
class Set2dViewStatus : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:Set2dViewStatus"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // The recorded state; none while no views are installed.
    std::unique_ptr<ViewHost::Snapshot> model;
    bool contourShown = false;
    double lowerThreshold = 0.0;
    double upperThreshold = 0.0;
};

// The current state of the 2D view as a snapshot of its render model (the
// view is created on first use); none while no views are installed.
std::unique_ptr<ViewHost::Snapshot> get2dRenderModel();

// "Tessaro:Set3dViewStatus": restores a recorded 3D view state.
class Set3dViewStatus : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:Set3dViewStatus"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // The recorded state; none while no views are installed.
    std::unique_ptr<ViewHost::Snapshot> model;
    bool isosurfaceShown = false;
    double lowerThreshold = 0.0;
    double upperThreshold = 0.0;
};

}  // namespace tessaro
