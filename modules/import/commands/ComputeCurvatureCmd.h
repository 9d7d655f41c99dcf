#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Ingrevo:ComputeCurvature": computes the point curvature of every surface
// the 3D view shows, writes surface i with its curvature to the text file
// fileName + i, and sets the view's curvature colouring. Needs a window that
// shows surfaces; the structure is not touched.
class ComputeCurvatureCmd : public Cmd
{
public:
    enum Coloring { NoColoring = 0, MeanCurvature = 4 };

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Ingrevo:ComputeCurvature"); }
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool run() override;

    bool colorAutoRange = false;
    double colorMin = 0.0;
    double colorMax = 0.0;
    int coloring = NoColoring;
    bool drawPrincipalCurvatures = false;
    QString fileName;
};

}  // namespace tessaro
