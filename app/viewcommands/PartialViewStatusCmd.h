#pragma once

#include "app/commands/Cmd.h"
#include "app/viewcommands/ViewHost.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace tessaro {

// Changes single keys of the 2D or 3D view state, as the state writes them
// ("Slice", "ColorBar:Align"), leaving the rest as it is. Parameters:
// "NumberOfKeys" and the pairs "Key<i>", "Value<i>" from 1.
class PartialViewStatusCmd : public Cmd
{
public:
    explicit PartialViewStatusCmd(bool threeD) : m_threeD(threeD) {}

    int modifiesStructure() override { return 0; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    // Unknown keys, then the fixed ranges of the values.
    bool checkParameters() override;
    // The structure-dependent checks (2D: also the fixed ranges).
    bool checkPreconditions() override;
    bool run() override;

    std::vector<std::pair<QString, QString>> pairs;

private:
    // The current state with the pairs set; false without views.
    bool overlay(SettingsMap& state);

    bool m_threeD;
    std::unique_ptr<ViewHost::Snapshot> m_model;
};

// "Tessaro:SetPartial2dViewStatus".
class SetPartial2dViewStatus : public PartialViewStatusCmd
{
public:
    SetPartial2dViewStatus() : PartialViewStatusCmd(false) {}
    QString name() override { return QStringLiteral("Tessaro:SetPartial2dViewStatus"); }
};

// "Tessaro:SetPartial3dViewStatus".
class SetPartial3dViewStatus : public PartialViewStatusCmd
{
public:
    SetPartial3dViewStatus() : PartialViewStatusCmd(true) {}
    QString name() override { return QStringLiteral("Tessaro:SetPartial3dViewStatus"); }
};

}  // namespace tessaro
