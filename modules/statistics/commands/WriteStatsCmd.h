#pragma once

#include "app/commands/Cmd.h"

#include <array>
#include <vector>

namespace tessaro {

class VG;

// "Substrel:SaveStatistics": the solid volume fraction of the structure in
// memory layer by layer along X, Y and Z, per material ID and per material
// name, with a piecewise-linear fit of each profile (fitLayerProfile) that
// gives the media thickness and the inlet and outlet surface thicknesses.
// The layers come from the structure's per-material slice counts, so the
// analysis costs O(16 (nx + ny + nz)); only the optional inlet/outlet file
// visits every voxel. Reads the structure only.
class WriteStatsCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Substrel:SaveStatistics"); }
    bool run() override;
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString backgroundMode = QStringLiteral("Pore");
    int backgroundID = 0;
    std::array<bool, 3> directions{true, true, true};
    bool analyzeLayerThickness = true;
    int method = 3;
    bool writeFile = false;

private:
    // Fills the axis's profile and its "MaterialID"/"Material" blocks.
    void computeLayerProfile(int axis, SettingsMap& result);
    bool isBackground(int id) const;
    // The zones of one axis as "InletOutlet.tst" and the structure as
    // "geometry.tst"; false with the error text when a write fails.
    bool writeInletOutlet(int axis, double inlet, double outlet, const QString& folder, double h);
    // The post-processing map; nothing without a selected axis.
    void writePlots(SettingsMap& result, SettingsMap& plots, double h);

    const VG* m_vg = nullptr;
    int m_n[3] = {0, 0, 0};
    std::array<std::vector<double>, 3> m_profiles;
};

}  // namespace tessaro
