// Times composite voxels on an n³ grid (128, or the edge given as the first
// argument) of two isotropic colours in x-slabs with every tenth voxel a
// hybrid voxel of both (laminate rule, fractions 0.4/0.6, normal x), its
// jump sets sized and initialised as a run does: a stress sweep over all
// points and a strain iteration's law and transform work (the sweep into a
// stress field, then its forward and backward FFT) against the same grid
// with those voxels pure, and the hybrid law's stiffness mean over its
// voxels against a plain isotropic law's point-by-point mean over its voxels
// (per voxel).

#include "tools/fftsolver/geometry/StaticGeometry.h"
#include "tools/fftsolver/kernels/FftPlans.h"
#include "tools/fftsolver/kernels/PointLoops.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/MixedHybridElasticMaterial.h"

#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using namespace tessaro::fft;

namespace {

// Must differ from the pure colours 0 and 1, as it is also the hybrid law's index in Grid::laws.
constexpr unsigned char hybridColour = 9;

// Keeps the shortest of three wall-clock times, which leaves out first-run costs such as cold
// caches. The callable therefore runs three times and must bear repetition.
double bestOfThree(const std::function<void()>& run)
{
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = s < best ? s : best;
    }
    return best;
}

// Lets the benchmark fill a material table from bare laws, without a parameter file.
class Table : public MaterialElasticVector
{
public:
    DiscretizedElasticMaterial* add(std::unique_ptr<DiscretizedElasticMaterial> law)
    {
        auto material = std::make_unique<Material>();
        // The colour is read before the law is moved away, and the raw pointer below is taken
        // before the material itself moves into the table.
        const unsigned char colour = law->colour();
        material->elastic = std::move(law);
        DiscretizedElasticMaterial* raw = material->elastic.get();
        store(std::move(material), colour);
        return raw;
    }
};

XmlNode isotropic(double E, double nu)
{
    // std::to_string writes six decimals, so 0.3 becomes 0.300000; a value below that resolution
    // would arrive as 0.
    return XmlNode::parse("<P><E><value>" + std::to_string(E) + "</value></E><nu><value>" + std::to_string(nu) +
                              "</value></nu></P>",
                          "benchmark");
}

// One benchmark structure with its laws. The laws get pointers to the geometry and table members,
// so a Grid must stay where it was built and must not be copied or moved.
struct Grid
{
    Grid(std::uint64_t n, bool withHybrid)
    {
        geometry.setSize(n, n, n);
        std::uint64_t count = 0;
        for (std::uint64_t x = 0; x < n; ++x)
            for (std::uint64_t y = 0; y < n; ++y)
                for (std::uint64_t z = 0; z < n; ++z) {
                    // Every tenth voxel in storage order with z fastest. For n = 128 row (0, 0) is
                    // hit at z = 0, 10, 20 and row (0, 1), starting at index 128, at z = 2, 12,
                    // 22; that makes 209716 voxels in all.
                    const bool hybrid = (x * n * n + y * n + z) % 10 == 0;
                    // Slabs eight voxels thick: x = 0 to 7 gets colour 0, 8 to 15 colour 1, 16 to
                    // 23 colour 0 again.
                    unsigned char c = static_cast<unsigned char>((x / 8) % 2);
                    if (hybrid)
                        c = withHybrid ? hybridColour : 1;
                    geometry.setColor(x, y, z, c);
                    count += hybrid;
                }
        hybridVoxels = count;
        geometry.realVoxelImage().updateColorStatistics();
        geometry.setMaterialTables({{0, 0}, {1, 1}}, {0, 1});
        if (withHybrid) {
            // The hybrid colour is made of colours 0 and 1, in this order; the phase indices 0 and
            // 1 of setVolume below follow it, and the two fractions add up to 1.
            geometry.setHybridTables({{hybridColour, {0, 1}}}, {hybridColour});
            geometry.initVolumeInformation({hybridColour}, 2);
            geometry.initNormalInformation({hybridColour}, 3);
            for (std::uint64_t x = 0; x < n; ++x)
                for (std::uint64_t y = 0; y < n; ++y)
                    for (std::uint64_t z = 0; z < n; ++z)
                        if (geometry.realVoxelImage().at(x, y, z) == hybridColour) {
                            geometry.setVolume(x, y, z, 0, 0.4);
                            geometry.setVolume(x, y, z, 1, 0.6);
                            geometry.setNormalVector(x, y, z, {1, 0, 0});
                        }
        }
        // The slot in laws must equal the colour given to the law, because the sweeps look a law
        // up by voxel colour without a null check.
        laws[0] = table.add(std::make_unique<IsotropicLinearElasticMaterial>("a", isotropic(1, 0.3), 0, &geometry,
                                                                             nullptr, nullptr, nullptr));
        laws[1] = table.add(std::make_unique<IsotropicLinearElasticMaterial>("b", isotropic(10, 0.2), 1, &geometry,
                                                                             nullptr, nullptr, nullptr));
        if (withHybrid)
            laws[hybridColour] = table.add(std::make_unique<MixedHybridElasticMaterial>(
                "mix",
                XmlNode::parse("<P><mixingFormula><value>rotatedLaminate</value></mixingFormula></P>", "benchmark"),
                hybridColour, &geometry, nullptr, &table, nullptr, nullptr, nullptr));
        // Runs once every law is in the table, the hybrid one included, and before its internal
        // variables are set up.
        table.prepareLaws();
        if (withHybrid) {
            laws[hybridColour]->initInternalVariablesStrain({});
            laws[hybridColour]->initializeInternalVariablesStrain();
        }
    }

    // Evaluates the law at each point and sums two stress components, so that the computed
    // stresses have a use and the compiler cannot drop the work.
    double stressSweep(const FieldView& field)
    {
        const auto& grid = geometry.realVoxelImage();
        return kernels::sumOverPoints(field, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t q) {
            const double* p = field.point(i, j, k);
            VoigtVector e, s;
            for (int m = 0; m < 6; ++m)
                e[m] = p[m];
            laws[grid.at(i, j, k)]->S(q, i, j, k, e, s);
            return s[0] + s[3];
        });
    }

    // The law part of a strain iteration: every point's stress stored.
    void stressField(const FieldView& strain, const FieldView& stress)
    {
        const auto& grid = geometry.realVoxelImage();
        kernels::forEachPoint(strain, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t q) {
            const double* p = strain.point(i, j, k);
            VoigtVector e, s;
            for (int m = 0; m < 6; ++m)
                e[m] = p[m];
            laws[grid.at(i, j, k)]->S(q, i, j, k, e, s);
            double* out = stress.point(i, j, k);
            for (int m = 0; m < 6; ++m)
                out[m] = s[m];
        });
    }

    // Members are destroyed in reverse order, so the table goes before the geometry its laws point
    // to.
    StaticGeometry geometry;
    Table table;
    // One slot for each value of an unsigned char colour; slots without a law stay null.
    DiscretizedElasticMaterial* laws[256] = {};
    std::uint64_t hybridVoxels = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    const std::uint64_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 128;
    Grid hybrid(n, true), pure(n, false);

    // The layout is requested twice: over a null pointer just to learn the storage size, then over
    // the allocated strain.
    const FieldView layout = fftFieldLayout(nullptr, 6, n, n, n);
    std::vector<double> strain(layout.size, 0.0);
    const FieldView field = fftFieldLayout(strain.data(), 6, n, n, n);
    kernels::forEachPoint(field, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t) {
        // Strains from 0 to 0.006 that vary from point to point: i = j = k = 1 gives 0.006 for m =
        // 0 and, as 7 % 7 = 0, 0 for m = 1.
        for (int m = 0; m < 6; ++m)
            field.point(i, j, k)[m] = 1e-3 * double((i + 2 * j + 3 * k + m) % 7);
    });

    // Collects a value from each timed run and is printed at the end, which keeps the results in
    // use.
    double sink = 0.0;
    const double pureSweep = bestOfThree([&] { sink += pure.stressSweep(field); });
    const double hybridSweep = bestOfThree([&] { sink += hybrid.stressSweep(field); });

    initFftThreads();
    // The thread count is set before the plans are created, since FFT plans are commonly bound to
    // the count in force at their creation.
    setFftThreadCount(omp_get_max_threads());
    FftStorage stressStorage(layout.size);
    const FieldView stress = fftFieldLayout(stressStorage.data(), 6, n, n, n);
    FftPlanState plans;
    createPlans(stress, plans, "Estimate");
    auto iteration = [&](Grid& grid) {
        // Rewrites the stress at the grid points first, so each repetition transforms the same
        // input whatever the previous inverse transform left.
        grid.stressField(field, stress);
        transformTimed(stress, plans);
        inverseTransformTimed(stress, plans);
        sink += stressStorage.data()[0];
    };
    const double pureIteration = bestOfThree([&] { iteration(pure); });
    const double hybridIteration = bestOfThree([&] { iteration(hybrid); });
    destroyPlans(plans);
    VoigtMatrix mixedMean, plainMean;
    const double mixedMeans =
        bestOfThree([&] { mixedMean = hybrid.laws[hybridColour]->getCVoigtAverageStrain(field, field); });
    // The isotropic law keeps its mean; the interface's point-by-point mean
    // of it is the plain law's cost. Scaled to the voxel counts.
    const double plainMeans = bestOfThree(
        [&] { plainMean = pure.laws[0]->DiscretizedElasticMaterial::getCVoigtAverageStrain(field, field); });
    // Only colour 0 of the pure grid counts, as the plain mean is that of laws[0]; for n = 128
    // this is about 943,700 voxels.
    const double plainVoxels = double(pure.geometry.realVoxelImage().countColor(0));

    std::printf("grid %llu^3, %d threads, %llu hybrid voxels\n", static_cast<unsigned long long>(n),
                omp_get_max_threads(), static_cast<unsigned long long>(hybrid.hybridVoxels));
    std::printf("stress sweep, hybrid voxels pure   %8.4f s\n", pureSweep);
    std::printf("stress sweep, hybrid voxels mixed  %8.4f s  (%.2fx)\n", hybridSweep,
                hybridSweep / pureSweep);
    std::printf("strain iteration, hybrid pure      %8.4f s\n", pureIteration);
    // The target is only printed: a slower result does not change the exit code.
    std::printf("strain iteration, hybrid mixed     %8.4f s  (%.2fx, target 1.5x)\n", hybridIteration,
                hybridIteration / pureIteration);
    // Seconds per voxel times a million: 0.02 s over 209716 voxels prints as about 0.0954.
    std::printf("hybrid stiffness mean              %8.4f s  (%.3g s per 1e6 voxels)\n", mixedMeans,
                mixedMeans / double(hybrid.hybridVoxels) * 1e6);
    std::printf("isotropic stiffness mean           %8.4f s  (%.3g s per 1e6 voxels; hybrid %.1fx)\n", plainMeans,
                plainMeans / plainVoxels * 1e6,
                (mixedMeans / double(hybrid.hybridVoxels)) / (plainMeans / plainVoxels));
    std::printf("(checksums %g %g %g)\n", sink, mixedMean(0, 0), plainMean(0, 0));
    return 0;
}
