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

}  // namespace tessaro
