#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/geometry/DynamicGeometry.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/FileNames.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/output/VtiReader.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <stdexcept>

namespace tessaro::fft {

namespace {

std::uint64_t floorOf(const OverlapRatio& r)
{
    return r.numerator() / r.denominator();
}

std::uint64_t ceilOf(const OverlapRatio& r)
{
    return (r.numerator() + r.denominator() - 1) / r.denominator();
}

// The pairs a < b of the materials in the order (c0, c1), (c0, c2), ...,
// (c1, c2), ..., numbered from the largest material colour + 1.
struct PairTable
{
    std::map<std::pair<unsigned char, unsigned char>, unsigned char> codeOf;
    std::map<unsigned char, std::pair<unsigned char, unsigned char>> pairOf;
};

PairTable pairTableOf(const std::vector<unsigned char>& materials)
{
    PairTable table;
    if (materials.size() < 2)
        return table;
    const std::uint64_t pairs = materials.size() * (materials.size() - 1) / 2;
    if (std::uint64_t(materials.back()) + pairs > 255)
        fatalInputError("ERROR: (Geometry) Too many materials for hybrid voxels.");
    unsigned code = materials.back() + 1u;
    for (std::size_t i = 0; i < materials.size(); ++i)
        for (std::size_t j = i + 1; j < materials.size(); ++j, ++code) {
            table.codeOf[{materials[i], materials[j]}] = static_cast<unsigned char>(code);
            table.pairOf[static_cast<unsigned char>(code)] = {materials[i], materials[j]};
        }
    return table;
}

std::array<std::uint64_t, 3> headerSizeOf(const std::string& path)
{
    const std::string suffix = extensionOf(path);
    if (suffix == "rek")
        return ColorImage<unsigned char>::readRekSize(path);
    if (suffix == "tst")
        return ColorImage<unsigned char>::readTstSize(path);
    if (suffix == "vti" || suffix == "pvti") {
        VtiReader reader(path);
        const auto& e = reader.wholeExtent();
        return {e[1] - e[0], e[3] - e[2], e[5] - e[4]};
    }
    fatalInputError("ERROR: (Geometry) Unknown Filenamesuffix for the original voxelImage.");
}

}  // namespace

void computeOverlapWeights(const std::array<std::uint64_t, 3>& X, const std::array<OverlapRatio, 3>& ratios,
                           std::array<std::uint64_t, 3>& lo, std::array<std::uint64_t, 3>& hi,
                           std::array<std::vector<OverlapRatio>, 3>& weights)
{
    for (int a = 0; a < 3; ++a) {
        const OverlapRatio begin = OverlapRatio(X[a]) * ratios[a];
        const OverlapRatio end = OverlapRatio(X[a] + 1) * ratios[a];
        lo[a] = floorOf(begin);
        hi[a] = ceilOf(end);
        weights[a].resize(hi[a] - lo[a]);
        for (std::uint64_t i = lo[a]; i < hi[a]; ++i) {
            const OverlapRatio from = std::max(begin, OverlapRatio(i));
            const OverlapRatio to = std::min(end, OverlapRatio(i + 1));
            weights[a][i - lo[a]] = to - from;
        }
    }
}

void DynamicGeometry::readOriginalResolution(const std::string& folder, const std::string& fileName,
                                             std::array<std::uint64_t, 3>& resolution, bool fastEstimate)
{
    const auto n = headerSizeOf(makeAbsolutePath(folder, fileName));
    for (int a = 0; a < 3; ++a) {
        if (fastEstimate)
            resolution[a] = (n[a] + 3) / 4;
        else if (resolution[a] == 0)
            resolution[a] = n[a];
    }
}

void Geometry::readOriginalVoxelImage(const std::string& directory, const std::string& fileName,
                                      std::uint64_t resamplingNx, const std::string& resamplingMode, int threads)
{
    // The keyword table has already turned 0 into half the processors; what
    // is left below 1 is a mistyped count, run on one thread.
    omp_set_num_threads(std::max(threads, 1));
    const std::string suffix = extensionOf(fileName);
    if (suffix == "rek")
        m_originalVoxelImage.loadRek(fileName, directory, resamplingNx, resamplingMode, 0);
    else if (suffix == "tst")
        m_originalVoxelImage.loadTst(fileName, directory, resamplingNx, resamplingMode, 0);
    else if (suffix == "vti" || suffix == "pvti")
        m_originalVoxelImage.loadVti(fileName, directory, resamplingNx, resamplingMode, 0);
    else
        fatalInputError("ERROR: (Geometry) Unknown Filenamesuffix for the original voxelImage.");
    m_materialIndex.clear();
    m_materialColors.clear();
    for (unsigned char c : m_originalVoxelImage.getPresentColors()) {
        m_materialIndex[c] = m_materialColors.size();
        m_materialColors.push_back(c);
    }
    std::cout << "Original voxel image size: " << m_originalVoxelImage.getGlobalExtentX() << "x"
              << m_originalVoxelImage.getGlobalExtentY() << "x" << m_originalVoxelImage.getGlobalExtentZ()
              << " voxels" << std::endl;
}

void Geometry::resample(std::uint64_t Nx, std::uint64_t Ny, std::uint64_t Nz, const std::string& mode)
{
    const Image& source = m_originalVoxelImage;
    const std::array<std::uint64_t, 3> n{source.getGlobalExtentX(), source.getGlobalExtentY(),
                                         source.getGlobalExtentZ()};
    std::array<std::uint64_t, 3> N{Nx ? Nx : n[0], Ny ? Ny : n[1], Nz ? Nz : n[2]};
    if (mode == "None" || N == n) {
        std::cout << "(Geometry) No resampling." << std::endl;
        m_realVoxelImage.assignKeepingLabel(source);
        voxelLength = {m_realVoxelImage.getResolutionX(), m_realVoxelImage.getResolutionY(),
                       m_realVoxelImage.getResolutionZ()};
        return;
    }
    const bool hybrid = mode == "HybridVoxels";
    if (mode == "Naive")
        std::cout << "(Geometry) Naive resampling." << std::endl;
    else if (hybrid)
        std::cout << "(Geometry) Using hybrid voxels." << std::endl;
    else
        fatalInputError("ERROR: (Geometry) Unknown resampling mode.");
    std::cout << "(Geometry) Voxel image size after resampling: " << N[0] << "x" << N[1] << "x" << N[2]
              << " voxels" << std::endl;

    std::array<OverlapRatio, 3> ratios;
    for (int a = 0; a < 3; ++a)
        ratios[a] = OverlapRatio(n[a], N[a]);
    {
        // Made under the grid's own label. Its colours are counted by the
        // pass that sets the voxels: a count of the empty image, or a
        // separate count afterwards, would be a parallel pass for nothing.
        // It is sized in place: a sized image copied over would be a second
        // serial pass over the new grid.
        m_realVoxelImage = Image(0, 0, 0, m_realVoxelImage.label(), source.getSpecialColor());
        m_realVoxelImage.setSize(N[0], N[1], N[2]);
        m_realVoxelImage.setResolution(source.getResolutionX() * boost::rational_cast<double>(ratios[0]),
                                       source.getResolutionY() * boost::rational_cast<double>(ratios[1]),
                                       source.getResolutionZ() * boost::rational_cast<double>(ratios[2]));
    }
    const PairTable pairs = hybrid ? pairTableOf(m_materialColors) : PairTable{};
    const std::size_t m = m_materialColors.size();
    Image& target = m_realVoxelImage;

    // The material index by colour byte: the map is not searched per
    // structure voxel.
    constexpr std::uint64_t kNoIndex = ~std::uint64_t(0);
    std::array<std::uint64_t, 256> indexOf;
    indexOf.fill(kNoIndex);
    for (const auto& [colour, index] : m_materialIndex)
        indexOf[colour] = index;

    // The volumes of every material in one solver voxel, and the covered
    // structure voxels with their weights for a second look. The buffers
    // belong to the calling thread, so no voxel allocates. They are written
    // for every structure voxel: each thread's lie on cache lines of their
    // own (a line two threads write passes between their cores at every
    // write, which capped the speed-up of all cores over one).
    struct alignas(64) Scratch
    {
        std::array<std::uint64_t, 3> lo, hi;
        std::array<std::vector<OverlapRatio>, 3> w;
        double* vol = nullptr;
        unsigned char* present = nullptr;
        std::array<std::uint64_t, 256> count{};  // the voxels this thread set, by colour
        std::vector<unsigned char> colours;  // the row's, stored once it is done
    };
    const int threads = omp_get_max_threads();
    std::vector<Scratch> scratches(static_cast<std::size_t>(threads));
    // Whole lines per thread, from a line boundary on.
    constexpr std::size_t kLine = 64;
    const std::size_t volumeStride = (m * sizeof(double) + kLine - 1) / kLine * kLine;
    const std::size_t presentStride = (m + kLine - 1) / kLine * kLine;
    std::vector<unsigned char> lines(std::size_t(threads) * (volumeStride + presentStride) + kLine);
    unsigned char* firstLine = lines.data() + (kLine - reinterpret_cast<std::uintptr_t>(lines.data()) % kLine) % kLine;
    // Vectors keep a line of spare room at their end: a neighbour's block
    // can then never share a line with the part in use.
    std::size_t cells = 0;
    for (int a = 0; a < 3; ++a)
        cells = std::max<std::size_t>(cells, (ratios[a].numerator() + ratios[a].denominator() - 1) /
                                                     ratios[a].denominator() + 1);
    const std::size_t spareRatios = (kLine + sizeof(OverlapRatio) - 1) / sizeof(OverlapRatio);
    for (std::size_t t = 0; t < scratches.size(); ++t) {
        Scratch& s = scratches[t];
        s.vol = reinterpret_cast<double*>(firstLine + t * volumeStride);
        s.present = firstLine + std::size_t(threads) * volumeStride + t * presentStride;
        for (auto& w : s.w)
            w.reserve(cells + spareRatios);
        s.colours.reserve(N[2] + kLine);
        s.colours.resize(N[2]);
    }
    auto volumesOf = [&](std::uint64_t X, std::uint64_t Y, std::uint64_t Z, Scratch& s, auto&& visit) {
        computeOverlapWeights({X, Y, Z}, ratios, s.lo, s.hi, s.w);
        std::fill(s.vol, s.vol + m, 0.0);
        std::fill(s.present, s.present + m, 0);
        for (std::uint64_t x = s.lo[0]; x < s.hi[0]; ++x)
            for (std::uint64_t y = s.lo[1]; y < s.hi[1]; ++y) {
                const OverlapRatio wxy = s.w[0][x - s.lo[0]] * s.w[1][y - s.lo[1]];
                for (std::uint64_t z = s.lo[2]; z < s.hi[2]; ++z) {
                    const double value = boost::rational_cast<double>(wxy * s.w[2][z - s.lo[2]]);
                    const unsigned char colour = source.at(x, y, z);
                    const std::uint64_t k = indexOf[colour];
                    if (k == kNoIndex)
                        throw std::out_of_range("map::at");
                    s.vol[k] += value;
                    s.present[k] = 1;
                    visit(x, y, z, colour, value);
                }
            }
    };
    auto noVisit = [](std::uint64_t, std::uint64_t, std::uint64_t, unsigned char, double) {};

    // Codes of this grid, one flag per code; each thread keeps its own, as
    // it keeps its scratch. The rows (X, Y) go to whichever thread is free:
    // the work per row follows the interfaces it crosses, and on a shared
    // machine a thread held back must not hold up a whole block. Every
    // voxel is written by one thread, so the result does not depend on who
    // took a row.
    const std::uint64_t firstRow = target.getSlabStartX() * N[1], endRow = target.getSlabEndX() * N[1];
    runKernelDynamic(firstRow, endRow, [&](std::uint64_t row) {
        Scratch& scratch = scratches[std::size_t(omp_get_thread_num())];
        const double* vol = scratch.vol;
        const unsigned char* present = scratch.present;
        auto& count = scratch.count;
        unsigned char* colours = scratch.colours.data();
        const std::uint64_t X = row / N[1], Y = row % N[1];
        for (std::uint64_t Z = 0; Z < N[2]; ++Z) {
            volumesOf(X, Y, Z, scratch, noVisit);
            if (std::count(present, present + m, 1) == 1) {
                colours[Z] = m_materialColors[std::size_t(std::find(present, present + m, 1) - present)];
                ++count[colours[Z]];
                continue;
            }
            std::size_t i1 = 0;
            double best = std::max(vol[0], 0.0);
            for (std::size_t k = 1; k < m; ++k)
                if (vol[k] > best) {
                    best = vol[k];
                    i1 = k;
                }
            unsigned char colour = m_materialColors[i1];
            if (hybrid) {
                std::size_t i2 = 0;
                double second = i1 == 0 ? -1.0 : vol[0];
                for (std::size_t k = 1; k < m; ++k)
                    if (k != i1 && vol[k] > second) {
                        second = vol[k];
                        i2 = k;
                    }
                const unsigned char a = std::min(m_materialColors[i1], m_materialColors[i2]);
                const unsigned char c = std::max(m_materialColors[i1], m_materialColors[i2]);
                colour = pairs.codeOf.at({a, c});
            }
            colours[Z] = colour;
            ++count[colour];
        }
        // Neighbouring rows go to other threads: the row is stored in one go.
        for (std::uint64_t Z = 0; Z < N[2]; ++Z)
            target.at(X, Y, Z) = colours[Z];
    });
    // Whole numbers: the sum is the same whichever thread counted a row.
    std::array<std::uint64_t, 256> counts{};
    for (const Scratch& s : scratches)
        for (std::size_t c = 0; c < 256; ++c)
            counts[c] += s.count[c];
    target.updateColorStatistics(counts);

    if (hybrid) {
        m_hybridPairs.clear();
        m_hybridColors.clear();
        // A code is used when some voxel took it: codes are no material colours.
        for (const auto& [code, pair] : pairs.pairOf) {
            if (counts[code] > 0) {
                m_hybridPairs[code] = pair;
                m_hybridColors.push_back(code);
            }
        }
        initVolumeInformation(m_hybridColors, m);
        initNormalInformation(m_hybridColors, 3);
        // Most rows hold few hybrid voxels: rows go out in groups, so that
        // handing out a row does not cost more than its work, and the
        // stores' columns of neighbouring rows (adjacent in memory) are
        // mostly written by one thread.
        constexpr std::uint64_t kRowsPerGroup = 16;
        const std::uint64_t groups = (endRow - firstRow + kRowsPerGroup - 1) / kRowsPerGroup;
        runKernelDynamic(0, groups, [&](std::uint64_t group) {
            Scratch& scratch = scratches[std::size_t(omp_get_thread_num())];
            const double* vol = scratch.vol;
            const std::uint64_t groupEnd = std::min(endRow, firstRow + (group + 1) * kRowsPerGroup);
            for (std::uint64_t row = firstRow + group * kRowsPerGroup; row < groupEnd; ++row) {
                const std::uint64_t X = row / N[1], Y = row % N[1];
                for (std::uint64_t Z = 0; Z < N[2]; ++Z) {
                    if (!isHybridColor(target.at(X, Y, Z)))
                        continue;
                    volumesOf(X, Y, Z, scratch, noVisit);
                    double sum = 0.0;
                    for (std::size_t k = 0; k < m; ++k)
                        sum += vol[k];
                    for (std::size_t k = 0; k < m; ++k)
                        setVolume(X, Y, Z, fractionSlot(k), vol[k] / sum);
                    const unsigned char d = getDominatingColor(X, Y, Z);
                    // From the centre of the dominating material's part to
                    // the centre of the voxel, in structure voxels.
                    double W = 0.0, Wd = 0.0;
                    std::array<double, 3> C{}, Cd{};
                    volumesOf(X, Y, Z, scratch,
                              [&](std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char colour,
                                  double w) {
                                  const double p[3] = {double(x), double(y), double(z)};
                                  W += w;
                                  for (int a = 0; a < 3; ++a)
                                      C[a] += w * p[a];
                                  if (colour == d) {
                                      Wd += w;
                                      for (int a = 0; a < 3; ++a)
                                          Cd[a] += w * p[a];
                                  }
                              });
                    std::array<double, 3> normal{};
                    double length = 0.0;
                    for (int a = 0; a < 3; ++a) {
                        normal[a] = C[a] / W - (Wd > 0.0 ? Cd[a] / Wd : 0.0);
                        length += normal[a] * normal[a];
                    }
                    length = std::sqrt(length);
                    if (length != 0.0)
                        for (double& v : normal)
                            v /= length;
                    setNormalVector(X, Y, Z, normal);
                }
            }
        });
    }
    voxelLength = {target.getResolutionX(), target.getResolutionY(), target.getResolutionZ()};
}

std::shared_ptr<Geometry::Image> Geometry::createDominatingColorImage() const
{
    const Image& grid = m_realVoxelImage;
    auto image = std::make_shared<Image>(grid.getGlobalExtentX(), grid.getGlobalExtentY(), grid.getGlobalExtentZ(),
                                         grid.getResolutionX(), grid.getResolutionY(), grid.getResolutionZ(),
                                         "DominatingColorImage", grid.getSpecialColor());
    for (std::uint64_t x = grid.getSlabStartX(); x < grid.getSlabEndX(); ++x)
        for (std::uint64_t y = 0; y < grid.getGlobalExtentY(); ++y)
            for (std::uint64_t z = 0; z < grid.getGlobalExtentZ(); ++z)
                image->at(x, y, z) = isHybrid(x, y, z) ? getDominatingColor(x, y, z) : grid.at(x, y, z);
    image->updateColorStatistics();
    return image;
}

}  // namespace tessaro::fft
