#include "modules/statistics/components/Connectivity.h"

#include "core/TSUtilityLib/Logger.h"
#include "modules/statistics/components/ComponentGraph.h"
#include "structure/grid/VG.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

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

// One procedure behind the three path tests. present: bit m set when material
// m occurs. The marking material is the highest absent ID that is not
// passable, else the highest ID that is not passable: a passable one would
// share the passable colour, so the fill could not tell written voxels from
// unwritten ones. -1 when every ID is passable, and then nothing is written.
bool runConnectivityTest(VG& vg, const std::array<int, 6>& roles, const std::array<bool, 16>& passable,
                         int connectivity, std::uint16_t present, bool mark, int& marking)
{
    marking = -1;
    for (int m = 15; m >= 0 && marking < 0; --m)
        if (!passable[std::size_t(m)] && (present & (1u << m)) == 0)
            marking = m;
    for (int m = 15; m >= 0 && marking < 0; --m)
        if (!passable[std::size_t(m)])
            marking = m;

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

    bool flows = false;
    std::vector<ComponentGraph::Component> unconnected;
    for (const ComponentGraph::Component& c : graph.getComponents()) {
        if (graph.percolates(roles, c))
            flows = true;
        else if (mark && marking >= 0)
            unconnected.push_back(c);
    }
    if (mark && marking >= 0)
        graph.assignComponents(std::move(unconnected), marking);
    return flows;
}

std::uint16_t countedMaterials(const VG& vg)
{
    std::uint16_t present = 0;
    for (int m = 0; m < 16; ++m)
        if (vg.voxelCount(m) > 0)
            present = static_cast<std::uint16_t>(present | (1u << m));
    return present;
}

}  // namespace

bool checkConnectivity(VG& vg, const std::array<int, 6>& roles, const std::array<bool, 16>& passable,
                       int connectivity)
{
    vg.gatherStatistics();
    int marking = -1;
    return runConnectivityTest(vg, roles, passable, connectivity, countedMaterials(vg), false, marking);
}

bool checkConnectivityAndMark(VG& vg, const std::array<int, 6>& roles, const std::array<bool, 16>& passable,
                              int connectivity, int* markingMaterial)
{
    vg.gatherStatistics();
    int marking = -1;
    const bool flows = runConnectivityTest(vg, roles, passable, connectivity, countedMaterials(vg), true, marking);
    if (markingMaterial)
        *markingMaterial = marking;
    return flows;
}

bool checkConnectivityMarkClosed(VG& vg, const std::array<int, 6>& codes, const std::array<bool, 16>& fluid,
                                 int /*option*/, int& closedPoresId)
{
    if (std::none_of(fluid.begin(), fluid.end(), [](bool f) { return f; }))
        return false;
    // The path test's roles: the two faces of each periodic axis are
    // periodic faces, every other face keeps its code. The statistics are
    // gathered once, at the end, after any relabelling.
    std::array<int, 6> roles{};
    for (std::size_t f = 0; f < 6; ++f)
        roles[f] = codes[f] == 0 ? PeriodicFace : codes[f] == 2 ? Inlet : codes[f] == 3 ? Outlet : ClosedFace;
    const bool flows = runConnectivityTest(vg, roles, fluid, 0, presentMaterials(vg), true, closedPoresId);
    vg.gatherStatistics();
    return flows;
}

void reassignUnconnectedComponents(VG& vg, const std::array<bool, 6>& faces, std::uint32_t material,
                                   int newMaterial, int connectivity, bool periodicX, bool periodicY, bool periodicZ)
{
    const bool periodic[3] = {periodicX, periodicY, periodicZ};
    std::array<bool, 6> selected{};
    for (std::size_t f = 0; f < 6; ++f)
        selected[f] = faces[f] && !periodic[f / 2];
    ComponentGraph graph(vg, periodicX, periodicY, periodicZ, connectivity);
    graph.build(false);
    std::vector<ComponentGraph::Component> list;
    for (const ComponentGraph::Component& c : graph.getComponents()) {
        const bool matches = material <= 15 ? std::uint32_t(c.colour) == material : c.colour != 0;
        if (matches && !graph.touchesBoundary(c, selected[0], selected[1], selected[2], selected[3], selected[4],
                                              selected[5]))
            list.push_back(c);
    }
    graph.assignComponents(std::move(list), newMaterial);
}

}  // namespace tessaro
