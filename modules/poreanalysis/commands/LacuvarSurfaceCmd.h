#pragma once

#include "app/commands/Cmd.h"
#include "structure/materials/ConstituentMaterial.h"

#include <cstdint>

namespace tessaro {

class VG;

// "Lacuvar:EstimateSurface": the area of an interface of the structure by two
// algorithms side by side: the count of voxel faces between the two sides
// (the staircase area) and the integral-geometric estimate of the smooth
// surface from the 2 x 2 x 2 configurations (MinkowskiEstimator). The
// interface is pore against the rest, one material or ID against the rest,
// or the one between two materials or two IDs (-1: any ID).
class LacuvarSurfaceCmd : public Cmd
{
public:
    LacuvarSurfaceCmd();

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Lacuvar:EstimateSurface"); }
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool run() override;

    // Faces between idA and idB (idB = -1: any two different IDs; idA = -1:
    // exactly one of the two is idB), pairs wrapping when periodic.
    std::uint64_t countVoxelSurfaces(const VG& grid, int idA, int idB) const;

private:
    QString m_mode;
    ConstituentMaterial m_material1;
    ConstituentMaterial m_material2;
    int m_id1 = 0;
    int m_id2 = 1;
    bool m_periodic = false;
};

}  // namespace tessaro
