#pragma once

#include "app/commands/Cmd.h"

#include <array>
#include <vector>

namespace tessaro {

class VG;

// "Lacuvar:EDT": the Euclidean distance of every voxel to the nearest voxel
// that is not background (a "feature"), in voxel lengths, written as one
// image of doubles into a "DST1" distance-map file in the result folder.
// Background is every pore material or a list of IDs. HighRes measures on
// the half-voxel grid, from voxel centres to the faces, edges and corners of
// the closed feature phase; Signed measures to the feature surface, negative
// inside the features (always on the half-voxel grid).
//
// Cost: the half-voxel grid has about eight times the structure's voxels, at
// four bytes of squared distance and one interior flag byte each.
class LacuvarEDTCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Lacuvar:EDT"); }
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool run() override;

private:
    std::array<bool, 16> featureMask() const;
    // Node counts of the half-voxel grid as solved: 2n + 1, or 2n on a
    // periodic axis.
    std::array<int, 3> ringSizes(const VG& coarse) const;
    // The half-voxel feature grid; with signs, the interior feature voxels
    // are cleared and their flags returned.
    void buildFineGrid(const VG& coarse, const std::array<bool, 16>& mask, VG& fine) const;
    std::vector<unsigned char> clearInterior(VG& fine) const;
    bool writeIntermediateStructure(const VG& grid);

    bool m_periodic[3] = {false, false, false};
    bool m_highRes = false;
    bool m_signed = false;
    bool m_saveIntermediate = false;
    QString m_mode;
    std::vector<int> m_backgroundIDs;
};

}  // namespace tessaro
