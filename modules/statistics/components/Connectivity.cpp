#include "modules/statistics/components/Connectivity.h"

#include "core/TSUtilityLib/Logger.h"
#include "modules/statistics/components/ComponentGraph.h"
#include "structure/grid/VG.h"

namespace tessaro {

namespace {

bool periodicRole(int role)
{
    return role == PeriodicFace || role == PeriodicInlet || role == PeriodicOutlet;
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

    vg.gatherStatistics();
    int closed = -1;
    for (int m = 15; m >= 0 && closed < 0; --m)
        if (vg.voxelCount(m) == 0)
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
    if (closed >= 0 && !closedComponents.empty()) {
        for (const ComponentGraph::Component& c : closedComponents)
            graph.assignComponent(c, closed, nullptr);
        vg.gatherStatistics();
    }
    return flows;
}

}  // namespace tessaro
