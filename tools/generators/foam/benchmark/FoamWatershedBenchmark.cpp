// Times the random foam's cell labelling (elevation map and watershed) on a
// periodic BCC basis of 2 x 4^3 equal spheres, all cores, against two
// scipy distance transforms plus scikit-image's watershed on the same balls.
// Usage: foam_watershed_benchmark [N] [PYTHON]
//   N is the cube edge in voxels (256). Prints both times and their ratio;
//   the aim is at most 2.

#include "structure/grid/VG32.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "tools/generators/foam/FoamNetwork.h"

#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The reference: the same balls, the elevation map's two distance
// transforms and a marker watershed; only those three are timed.
const char* const kScript = R"(
import sys, time
import numpy as np
from scipy import ndimage as ndi
from skimage.segmentation import watershed
n = int(sys.argv[1])
c = np.loadtxt(sys.argv[2], ndmin=2)
r = float(sys.argv[3])
z, y, x = np.indices((n, n, n), dtype=np.float32) + 0.5
solid = np.zeros((n, n, n), bool)
markers = np.zeros((n, n, n), np.int32)
for i, (cx, cy, cz) in enumerate(c):
    d2 = np.zeros((n, n, n), np.float32)
    for a, ca in ((x, cx), (y, cy), (z, cz)):
        t = np.abs(a - ca)
        t = np.minimum(t, n - t)
        d2 += t * t
    solid |= d2 <= r * r
    markers[int(cz) % n, int(cy) % n, int(cx) % n] = i + 1
start = time.perf_counter()
d1 = ndi.distance_transform_edt(~solid)
d2 = ndi.distance_transform_edt(solid)
elevation = np.where(solid, -d2, d1)
labels = watershed(elevation, markers)
print(time.perf_counter() - start)
)";

}  // namespace

int main(int argc, char** argv)
{
    try {
        const int n = argc > 1 ? std::atoi(argv[1]) : 256;
        const std::string python = argc > 2 ? argv[2] : "/usr/bin/python3";
        const double h = 1e-6;
        tessaro::Domain domain;
        domain.setByVoxelNumber(tessaro::Vec3<double>(0, 0, 0), n, n, n, h, {true, true, true});

        // BCC: corners and centres of 4^3 cubic cells, shifted off the voxel
        // grid's symmetry by 0.3 voxel; radius 0.3 of the cell edge.
        const double a = n / 4.0;
        const double r = 0.3 * a;
        std::vector<std::unique_ptr<tessaro::BaseTAD>> spheres;
        std::ofstream centres("foam_benchmark_centres.txt");
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    for (const double s : {0.0, 0.5}) {
                        const double cx = (i + s) * a + 0.3, cy = (j + s) * a + 0.3, cz = (k + s) * a + 0.3;
                        spheres.push_back(std::make_unique<tessaro::SphereTAD>(
                            tessaro::Vec3<double>(cx * h, cy * h, cz * h), r * h));
                        centres << cx << ' ' << cy << ' ' << cz << '\n';
                    }
        centres.close();
        const std::vector<int> ids(spheres.size(), 1);

        const auto start = std::chrono::steady_clock::now();
        unsigned int maximum = 0;
        const auto map =
            tessaro::foam::buildElevationMap(domain, spheres, ids, omp_get_max_threads(), maximum);
        std::vector<std::int32_t> xs, ys, zs;
        tessaro::foam::seedVoxels(spheres, domain, xs, ys, zs);
        const auto labels = tessaro::foam::labelCells(*map, maximum, domain, spheres.size(), xs, ys, zs);
        const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("elevation map and watershed, %d^3, %d threads: %.3f s\n", n, omp_get_max_threads(), ours);

        {
            std::ofstream script("foam_benchmark_reference.py");
            script << kScript;
        }
        const std::string command = python + " foam_benchmark_reference.py " + std::to_string(n) +
                                    " foam_benchmark_centres.txt " + std::to_string(r) + " > foam_benchmark_ref.txt";
        if (std::system(command.c_str()) != 0) {
            std::printf("reference skipped: %s has no numpy, scipy or scikit-image\n", python.c_str());
            return 0;
        }
        std::ifstream in("foam_benchmark_ref.txt");
        double reference = 0.0;
        in >> reference;
        std::printf("two distance transforms and watershed (scipy, scikit-image): %.3f s\n", reference);
        if (reference > 0.0)
            std::printf("ratio %.2f (aim: at most 2)\n", ours / reference);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
