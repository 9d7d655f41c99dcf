#pragma once

#include "app/commands/Cmd.h"

#include <compare>
#include <cstdint>

namespace tessaro {

class VG;

// "Lacuvar:Curvature": how strongly the interface between material IDs A and
// B bends, face by face of the voxel surface. Every interface face starts
// with its axis normal pointing from A into B; 20 sweeps average each normal
// over its up to twelve neighbouring faces (the four coplanar ones across its
// edges and the eight perpendicular ones meeting it there). A face's value is
// the mean angle in radians between its smoothed normal and its neighbours'.
// The run writes one line per face and a closing mean into `FileName` and
// leaves a third of the sum of each voxel's own faces (those keyed by the
// voxel) in volume field 0. All positions wrap periodically. Single-threaded;
// cost grows with faces × log(faces) per sweep, memory with two normals and
// up to twelve keys per face.
class CurvatureCmd : public Cmd
{
public:
    // The face between voxel (x, y, z) and its neighbour one step down along
    // axis a (0, 1, 2). Ordered by x, then y, then z, then a.
    struct Face
    {
        std::int32_t x = 0, y = 0, z = 0, a = 0;
        auto operator<=>(const Face&) const = default;
    };

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Lacuvar:Curvature"); }
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool run() override;

    // Voxel p holds A and p - e_a (wrapped) holds B, or the other way round.
    // Against the structure taken by the last run; false before any run.
    bool isInterfaceFace(const Face& face) const;
    static bool isInterfaceFace(const VG& grid, int a, int b, const Face& face);

private:
    int m_color1 = 0;
    int m_color2 = 0;
    QString m_fileName;
    const VG* m_vg = nullptr;
};

}  // namespace tessaro
