// The solver's own structure reader against the landed VolumeFileTST reader
// on a 512^3 fibre structure (straight fibres of radius 4 along the three
// axes, about 10 percent solid). The own reader is meant to reach at least
// 0.8 times the landed reader's speed.

#include "tools/adaptivesolver/results/StructureInput.h"

#include "tools/adaptivesolver/setup/SettingsNode.h"

#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

int main()
{
    using Clock = std::chrono::steady_clock;
    const int n = 512;
    tessaro::VG grid;
    grid.resize(n, n, n);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> place(0, n - 1);
    // Fibres wrap round the periodic box; 520 of them fill about 10 percent.
    for (int k = 0; k < 520; ++k) {
        const int axis = k % 3;
        const int a0 = place(random);
        const int b0 = place(random);
        for (int t = 0; t < n; ++t) {
            for (int da = -4; da <= 4; ++da) {
                for (int db = -4; db <= 4; ++db) {
                    if (da * da + db * db > 16) {
                        continue;
                    }
                    const int a = (a0 + da + n) % n;
                    const int b = (b0 + db + n) % n;
                    if (axis == 0) {
                        grid.set(t, a, b, 1);
                    } else if (axis == 1) {
                        grid.set(a, t, b, 1);
                    } else {
                        grid.set(a, b, t, 1);
                    }
                }
            }
        }
    }
    grid.gatherStatistics();
    tessaro::VolumeFileTST writer("fibres512.tst");
    if (!writer.writeStructure(grid, 1e-6)) {
        return 1;
    }

    const auto landedStart = Clock::now();
    tessaro::VolumeFileTST reader("fibres512.tst");
    const auto landed = reader.readVG();
    const double landedSeconds = std::chrono::duration<double>(Clock::now() - landedStart).count();

    const tessaro::Ramix::SettingsNode element(
        "tst", "<name>fibres512.tst</name><interval>(0,0,0)(512,512,512)</interval><materials></materials>");
    const auto ownStart = Clock::now();
    const tessaro::Ramix::StructureInput own(element);
    const double ownSeconds = std::chrono::duration<double>(Clock::now() - ownStart).count();

    std::printf("landed reader %.3f s\nown reader    %.3f s\nspeed ratio   %.2f (target at least 0.8)\n",
                landedSeconds, ownSeconds, landedSeconds / ownSeconds);
    return landed && own.voxels().size() == std::size_t(n) * n * n ? 0 : 1;
}
