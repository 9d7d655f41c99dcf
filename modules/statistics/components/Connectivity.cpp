#include "modules/statistics/components/Connectivity.h"

#include "core/TSUtilityLib/Logger.h"
#include "modules/statistics/components/ComponentGraph.h"
#include "structure/grid/VG.h"

#include <array>
#include <cstdint>

namespace tessaro {

namespace {

bool periodicRole(int role)
{
    return role == PeriodicFace || role == PeriodicInlet || role == PeriodicOutlet;
}

// Bit m set when some voxel has material ID m, read from the packed bytes
// (two voxels a byte) without the slice counts that gatherStatistics keeps.
// Four masks per thread keep the OR chains independent; a thread stops once
// it has seen every ID.
std::uint16_t presentMaterials(const VG& vg)
{
    static const std::array<std::uint16_t, 256> byteMask = [] {
        std::array<std::uint16_t, 256> table{};
        for (unsigned b = 0; b < 256; ++b)
            table[b] = static_cast<std::uint16_t>((1u << (b & 0x0Fu)) | (1u << (b >> 4)));
        return table;
    }();
    const std::int64_t ny = vg.ny();
    const std::int64_t nz = vg.nz();
    const std::int64_t pairs = vg.nx() / 2;
    const bool oddRow = (vg.nx() & 1) != 0;
    const unsigned char* data = vg.data();
    const std::int64_t rowBytes = vg.rowStride() / 2;
    const std::int64_t planeBytes = vg.planeStride() / 2;
    unsigned present = 0;
#pragma omp parallel reduction(| : present)
    {
        unsigned m0 = 0, m1 = 0, m2 = 0, m3 = 0;
#pragma omp for schedule(static)
        for (std::int64_t z = 0; z < nz; ++z) {
            if ((m0 | m1 | m2 | m3) == 0xFFFFu)
                continue;
            for (std::int64_t y = 0; y < ny; ++y) {
                const unsigned char* row = data + z * planeBytes + y * rowBytes;
                std::int64_t i = 0;
                for (; i + 4 <= pairs; i += 4) {
                    m0 |= byteMask[row[i]];
                    m1 |= byteMask[row[i + 1]];
                    m2 |= byteMask[row[i + 2]];
                    m3 |= byteMask[row[i + 3]];
                }
                for (; i < pairs; ++i)
                    m0 |= byteMask[row[i]];
                // An odd row ends in the low half of its last byte.
                if (oddRow)
                    m0 |= 1u << (row[pairs] & 0x0Fu);
            }
        }
        present |= m0 | m1 | m2 | m3;
    }
    return static_cast<std::uint16_t>(present);
}

}  // namespace

bool checkConnectivity(VG& vg, const std::array<int, 6>& roles, const std::array<bool, 16>& passable,
                       int connectivity)
{
    vg.gatherStatistics();
    int highestPassable = -1;
    for (int m = 0; m < 16; ++m)
        if (passable[static_cast<std::size_t>(m)])
            highestPassable = m;
    if (highestPassable < 0)
        return false;

    ComponentGraph graph(vg, periodicRole(roles[0]), periodicRole(roles[2]), periodicRole(roles[4]), connectivity);
    // All passable materials form one class, so a path may change material.
    std::array<int, 16> map{};
    for (std::size_t m = 0; m < 16; ++m)
        map[m] = passable[m] ? highestPassable : -1;
    graph.setColourMap(map);
    graph.build(false);
    logMessage("graph done\n");

    for (const ComponentGraph::Component& c : graph.getComponents())
        if (graph.percolates(roles, c))
            return true;
    return false;
}

bool checkConnectivityMarkClosed(VG& vg, const std::array<int, 6>& codes, const std::array<bool, 16>& fluid,
                                 int /*option*/, int& closedPoresId)
{
    int highestFluid = -1;
    for (int m = 0; m < 16; ++m)
        if (fluid[std::size_t(m)])
            highestFluid = m;
    if (highestFluid < 0)
        return false;

    // The statistics are gathered once, at the end, after any relabelling.
    const std::uint16_t present = presentMaterials(vg);
    int closed = -1;
    for (int m = 15; m >= 0 && closed < 0; --m)
        if ((present & (1u << m)) == 0)
            closed = m;
    for (int m = 15; m >= 0 && closed < 0; --m)
        if (!fluid[std::size_t(m)])
            closed = m;

    // The path test's roles: the two faces of each periodic axis are
    // periodic faces, every other face keeps its code.
    std::array<int, 6> roles{};
    for (std::size_t f = 0; f < 6; ++f)
        roles[f] = codes[f] == 0 ? PeriodicFace : codes[f] == 2 ? Inlet : codes[f] == 3 ? Outlet : ClosedFace;
    ComponentGraph graph(vg, codes[0] == 0, codes[2] == 0, codes[4] == 0, 0);
    std::array<int, 16> map{};
    for (std::size_t m = 0; m < 16; ++m)
        map[m] = fluid[m] ? highestFluid : -1;
    graph.setColourMap(map);
    graph.build(false);

    bool flows = false;
    std::vector<ComponentGraph::Component> closedComponents;
    for (const ComponentGraph::Component& c : graph.getComponents()) {
        if (c.colour != highestFluid)
            continue;
        if (graph.percolates(roles, c))
            flows = true;
        else
            closedComponents.push_back(c);
    }
    closedPoresId = closed;
    if (closed >= 0)
        for (const ComponentGraph::Component& c : closedComponents)
            graph.assignComponent(c, closed, nullptr);
    vg.gatherStatistics();
    return flows;
}

}  // namespace tessaro
