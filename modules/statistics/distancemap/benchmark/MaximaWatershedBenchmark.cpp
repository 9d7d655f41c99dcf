// Times LocalMaxima::find plus Watershed::run on the squared distance map of
// a raw grid (one byte per voxel, x fastest, non-zero = solid) written by
// maxima_watershed_benchmark.py, and writes that map (32-bit, x fastest) so
// that scikit-image floods the very same heights.
// Usage: maxima_watershed_benchmark GRID MAP NX NY NZ MINIMAL_RADIUS
// Prints "distance S maxima S watershed S seeds N basins N".

#include "modules/statistics/distancemap/LocalMaxima.h"
#include "modules/statistics/distancemap/Watershed.h"
#include "structure/grid/VG32.h"
#include "structure/grid/VG8.h"
#include "structure/grid/predicates/Functor.h"

#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Returns 2 for a wrong argument count and 0 on success; other failures are thrown and become exit
// code 1 in main.
int run(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s GRID MAP NX NY NZ MINIMAL_RADIUS\n", argv[0]);
        return 2;
    }
    const int nx = std::atoi(argv[3]), ny = std::atoi(argv[4]), nz = std::atoi(argv[5]);
    const int radius = std::atoi(argv[6]);
    const std::size_t voxels = std::size_t(nx) * ny * nz;
    tessaro::VG8 grid{nx, ny, nz};
    {
        std::ifstream in(argv[1], std::ios::binary);
        std::vector<char> bytes(voxels);
        // Fails when the file holds fewer bytes than the extents ask for. A longer file passes,
        // and its remaining bytes are ignored.
        if (!in.read(bytes.data(), static_cast<std::streamsize>(voxels)))
            throw std::runtime_error(std::string(argv[1]) + " is shorter than the extents");
        for (std::size_t i = 0; i < voxels; ++i)
            grid.data()[i] = bytes[i] != 0 ? 1 : 0;
    }
    const std::array<bool, 3> open{false, false, false};

    Clock::time_point start = Clock::now();
    tessaro::NewDistanceMap<unsigned char> map(omp_get_max_threads());
    if (!map.compute(&grid, open, tessaro::Equals<unsigned char>(0)))
        throw std::runtime_error("the distance map failed");
    // Taken before the map is written, so disk time counts in none of the three figures.
    const double distance = since(start);
    {
        std::ofstream out(argv[2], std::ios::binary);
        // Four bytes per voxel, matching the unsigned int heights that the maxima search and the
        // flood read.
        out.write(reinterpret_cast<const char*>(map.data()), static_cast<std::streamsize>(voxels * 4));
        if (!out)
            throw std::runtime_error(std::string("cannot write ") + argv[2]);
    }

    start = Clock::now();
    tessaro::LocalMaxima maxima(map, open, radius);
    std::vector<unsigned int> values;
    std::vector<int> xs, ys, zs;
    QString message;
    int maximum = 0, minimum = 0;
    if (!maxima.find(values, message, maximum, minimum, xs, ys, zs))
        throw std::runtime_error(message.toStdString());
    const double found = since(start);

    // Filling the label grid and placing the seeds are part of the watershed time.
    start = Clock::now();
    tessaro::VG32 labels(nx, ny, nz);
    // Height 0 gets label 1, which the flood never enters; the rest starts free. This loop writes
    // every voxel, so it has to come before the seeds.
    for (std::size_t i = 0; i < voxels; ++i)
        labels.data()[i] = map.at(i) == 0 ? 1u : 0u;
    // Seed s gets label s + 3, so the first maximum is basin 0 with label 3. No seed lands on a 1,
    // because accepted maxima have values above 0.
    for (std::size_t s = 0; s < xs.size(); ++s)
        labels.set(xs[s], ys[s], zs[s], unsigned(s + 3));
    tessaro::Watershed watershed(map, open, maximum, int(xs.size()));
    // With cancellable false the run either returns true or throws.
    if (!watershed.run(labels, message, false))
        throw std::runtime_error(message.toStdString());
    const double flooded = since(start);

    std::set<unsigned> basins;
    // Counts the distinct basin labels left. Seeds lie on distinct voxels and keep their labels,
    // so this should equal the seed count; a difference points to a fault in the flood.
    for (std::size_t i = 0; i < voxels; ++i)
        if (labels.data()[i] >= 3)
            basins.insert(labels.data()[i]);
    std::printf("distance %.3f maxima %.3f watershed %.3f seeds %zu basins %zu\n", distance, found, flooded,
                xs.size(), basins.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
