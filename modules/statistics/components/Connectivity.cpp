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

// Voxels per material ID, read from the packed bytes: one pass counting byte
// values (two voxels at a time) per thread, without the slice counts that
// gatherStatistics keeps, so it costs a fraction of that pass.
std::array<std::uint64_t, 16> materialCounts(const VG& vg)
{
    const std::int64_t nx = vg.nx();
    const std::int64_t ny = vg.ny();
    const std::int64_t nz = vg.nz();
    const std::int64_t pairs = nx / 2;
    const bool oddRow = (nx & 1) != 0;
    const unsigned char* data = vg.data();
    const std::int64_t rowBytes = vg.rowStride() / 2;
    const std::int64_t planeBytes = vg.planeStride() / 2;
    std::array<std::uint64_t, 16> counts{};
#pragma omp parallel
    {
        std::array<std::uint64_t, 256> bytes{};
        std::array<std::uint64_t, 16> tail{};
#pragma omp for schedule(static)
        for (std::int64_t z = 0; z < nz; ++z)
            for (std::int64_t y = 0; y < ny; ++y) {
                const unsigned char* row = data + z * planeBytes + y * rowBytes;
                for (std::int64_t i = 0; i < pairs; ++i)
                    ++bytes[row[i]];
                // An odd row ends in the low half of its last byte.
                if (oddRow)
                    ++tail[row[pairs] & 0x0F];
            }
        std::array<std::uint64_t, 16> own = tail;
        for (std::size_t b = 0; b < 256; ++b) {
            own[b & 0x0F] += bytes[b];
            own[b >> 4] += bytes[b];
        }
#pragma omp critical
        for (std::size_t m = 0; m < 16; ++m)
            counts[m] += own[m];
    }
    return counts;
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
    const std::array<std::uint64_t, 16> counts = materialCounts(vg);
    int closed = -1;
    for (int m = 15; m >= 0 && closed < 0; --m)
        if (counts[std::size_t(m)] == 0)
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
