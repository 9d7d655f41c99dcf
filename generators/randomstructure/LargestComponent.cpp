#include "generators/randomstructure/LargestComponent.h"

#include "modules/statistics/components/ComponentGraph.h"
#include "structure/grid/VG.h"
#include "core/TSUtilityLib/Logger.h"

#include <array>

namespace tessaro {

std::uint64_t keepLargestGridComponent(VG& grid, bool periodicX, bool periodicY, bool periodicZ)
{
    ComponentGraph graph(grid, periodicX, periodicY, periodicZ, 0);
    // Pore is no component; all generator-bit values form one solid colour so
    // that objects of different generators touching each other connect.
    std::array<int, 16> colours{};
    colours[0] = -1;
    for (std::size_t m = 1; m < colours.size(); ++m)
        colours[m] = 1;
    graph.setColourMap(colours);
    graph.build(false);

    const ComponentGraph::Component* best = nullptr;
    std::size_t bestIndex = 0;
    const auto& components = graph.getComponents();
    for (std::size_t i = 0; i < components.size(); ++i) {
        const auto& c = components[i];
        if (c.colour == 0)
            continue;
        if (best == nullptr || c.volume > best->volume) {
            best = &c;
            bestIndex = i;
        }
    }
    if (best == nullptr)
        return 0;
    logDebug("The biggest component is %lu: Color = %d, Volume = %lu.\n", static_cast<unsigned long>(bestIndex),
             int(best->colour), static_cast<unsigned long>(best->volume));

    VG marker;
    marker.resize(grid.nx(), grid.ny(), grid.nz());
    // The mark must differ from the component's colour to be written.
    graph.assignComponent(*best, 2, &marker);
    for (int z = 0; z < grid.nz(); ++z)
        for (int y = 0; y < grid.ny(); ++y)
            for (int x = 0; x < grid.nx(); ++x)
                if (marker.get(x, y, z) == 0 && grid.get(x, y, z) != 0)
                    grid.set(x, y, z, 0);
    grid.gatherStatistics();
    return best->volume;
}

} // namespace tessaro
