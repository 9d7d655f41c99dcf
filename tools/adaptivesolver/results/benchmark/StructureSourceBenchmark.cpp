// The solver's own structure reader against the landed VolumeFileTST reader
// on a 512^3 fibre structure (straight fibres of radius 4 along the three
// axes, about 10 percent solid). The own reader is meant to reach at least
// 0.8 times the landed reader's speed.

#include "tools/adaptivesolver/results/StructureSource.h"

#include "tools/adaptivesolver/setup/SettingsNode.h"

#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <chrono>
#include <cstdio>
#include <random>

int main()
{
    using Clock = std::chrono::steady_clock;
    const int n = 512;
    tessaro::VG grid;
    grid.resize(n, n, n);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> place(0, n - 1);
    std::vector<std::array<int, 3>> fibres;  // axis, two coordinates across it
    for (int k = 0; k < 180; ++k) {
        fibres.push_back({k % 3, place(random), place(random)});
    }
    for (int z = 0; z < n; ++z) {
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                unsigned char id = 0;
                for (const auto& f : fibres) {
                    const int a = f[0] == 0 ? y : x;
                    const int b = f[0] == 2 ? y : z;
                    const int da = a - f[1];
                    const int db = b - f[2];
                    if (da * da + db * db <= 16) {
                        id = 1;
                        break;
                    }
                }
                grid.set(x, y, z, id);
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
    const tessaro::Ramix::StructureSource own(element);
    const double ownSeconds = std::chrono::duration<double>(Clock::now() - ownStart).count();

    std::printf("landed reader %.3f s\nown reader    %.3f s\nspeed ratio   %.2f (target at least 0.8)\n",
                landedSeconds, ownSeconds, landedSeconds / ownSeconds);
    return landed && own.voxels().size() == std::size_t(n) * n * n ? 0 : 1;
}
