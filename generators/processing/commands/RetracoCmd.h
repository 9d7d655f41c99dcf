#pragma once

#include "app/commands/Cmd.h"

#include <cstdint>
#include <vector>

namespace tessaro {

class VG;

// "Tessaro:Edit": stamps a brush of material IDs into the structure in memory
// at a list of 1-based voxel positions, one position for a click, the points
// of a stroke for continuous drawing. The brush is a box or an ellipsoid of
// the three side lengths in voxels; it sets, ORs or clears the bits of the
// drawing ID and keeps the slice statistics current voxel by voxel. Parts of
// the brush outside the grid are clipped. Cost: brush volume x positions.
class RetracoCmd : public Cmd
{
public:
    enum EditMode
    {
        Set = 0,
        Add = 1,
        Sub = 2
    };
    enum BrushShape
    {
        Box = 0,
        Sphere = 1
    };

    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Tessaro:Edit"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // One stamp around the 0-based centre (x, y, z).
    void stampBox(VG& vg, int x, int y, int z) const;
    void stampSphere(VG& vg, int x, int y, int z) const;
    void stampLegacySphere(VG& vg, int x, int y, int z) const;

    QString drawMode = QStringLiteral("Continuous");
    int materialID = 1;
    int editMode = Set;
    int sideLength1 = 1;
    int sideLength2 = 1;
    int sideLength3 = 1;
    int brush = Box;
    std::vector<std::int32_t> x;
    std::vector<std::int32_t> y;
    std::vector<std::int32_t> z;
    // Maps of releases before 2017: the sphere brush on the half-voxel
    // lattice with this corner.
    bool legacySphere = false;
    int corner = 0;

private:
    void editVoxel(VG& vg, int vx, int vy, int vz) const;
};

}  // namespace tessaro
