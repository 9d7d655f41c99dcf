// Times the law part of a strain-formulation scheme iteration, the stress
// of every point from its strain, on an n³ grid (128, or the edge given as
// the first argument) of two colours in 8³ blocks, for the isotropic law
// "LE", the viscoelastic law "LVE" with three branches and the damage law
// "LED" (each on both colours, moduli 1 and 10). The transforms of the
// iteration are the same for every law, so these ratios bound the ratios
// of whole iterations from above.

#include "tools/fftsolver/geometry/StaticGeometry.h"
#include "tools/fftsolver/kernels/PointLoops.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticDamageMaterial.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/IsotropicLinearViscoElasticMaterial.h"

#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tessaro::fft;

namespace {

// Returns the smallest wall time of three runs, since other load on the machine can lengthen a run
// but not shorten its work. The start value of 1e300 s lies above any real time, so the first run
// replaces it.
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

// Writes the parameters as XML text, so that the laws are built through the same parser as a
// material file. std::to_string gives six decimals: a modulus of 10 becomes "10.000000".
std::string parametersOf(const std::string& code, double e)
{
    std::string p = "<P><E>" + std::to_string(e) + "</E><nu>0.3</nu>";
    // Both lists have three entries, paired by position as the three branches: 0.5 with 0.1, 1
    // with 1, 2 with 10.
    if (code == "LVE")
        p += "<gamma>0.5, 1, 2</gamma><tau>0.1, 1, 10</tau>";
    if (code == "LED")
        p += "<DamageThreshold>0.002</DamageThreshold><DamageHardeningModulus>50</DamageHardeningModulus>";
    return p + "</P>";
}

// Any code other than "LVE" and "LED" falls through to the plain isotropic law, so a misspelt code
// would be timed as "LE". The name joins code and colour, as in "LVE1".
std::unique_ptr<DiscretizedElasticMaterial> lawOf(const std::string& code, int colour, Geometry* geometry)
{
    const XmlNode parameters = XmlNode::parse(parametersOf(code, colour == 0 ? 1.0 : 10.0), "benchmark");
    const std::string name = code + std::to_string(colour);
    if (code == "LVE")
        return std::make_unique<IsotropicLinearViscoElasticMaterial>(name, parameters, colour, geometry, nullptr,
                                                                     nullptr, nullptr);
    if (code == "LED")
        return std::make_unique<IsotropicLinearElasticDamageMaterial>(name, parameters, colour, geometry, nullptr,
                                                                      nullptr, nullptr);
    return std::make_unique<IsotropicLinearElasticMaterial>(name, parameters, colour, geometry, nullptr, nullptr,
                                                            nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::uint64_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 128;
    StaticGeometry geometry;
    geometry.setSize(n, n, n);
    // The integer divisions number the blocks, and the parity of their sum gives a 3D
    // checkerboard: voxel (8, 0, 0) has 1 % 2 = 1, voxel (8, 8, 0) has 2 % 2 = 0. The colour later
    // serves as the index into laws, so it has to stay below 2.
    for (std::uint64_t x = 0; x < n; ++x)
        for (std::uint64_t y = 0; y < n; ++y)
            for (std::uint64_t z = 0; z < n; ++z)
                geometry.setColor(x, y, z, static_cast<unsigned char>((x / 8 + y / 8 + z / 8) % 2));
    // Comes after the last setColor and before a law is built, so that the statistics describe the
    // finished colouring.
    geometry.realVoxelImage().updateColorStatistics();

    // A view without data, made only to learn how many doubles the layout needs; E and S are then
    // views of the same shape on real storage.
    const FieldView layout = fftFieldLayout(nullptr, 6, n, n, n);
    std::vector<double> strain(layout.size, 0.0), stress(layout.size, 0.0);
    const FieldView E = fftFieldLayout(strain.data(), 6, n, n, n);
    const FieldView S = fftFieldLayout(stress.data(), 6, n, n, n);
    // Strains run from 0 to 0.006 in steps of 0.001: at (1, 1, 1) the first component is 6 % 7 =
    // 6, hence 0.006, and the second 7 % 7 = 0.
    kernels::forEachPoint(E, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t) {
        for (int m = 0; m < 6; ++m)
            E.point(i, j, k)[m] = 1e-3 * double((i + 2 * j + 3 * k + m) % 7);
    });
    const VoigtVector zero = VoigtVector::Zero();

    std::printf("grid %llu^3, %d threads\n", static_cast<unsigned long long>(n), omp_get_max_threads());
    double reference = 0.0, checksum = 0.0;
    // "LE" has to come first: its time becomes the reference that the other two are divided by,
    // and before that the reference is 0.
    for (const std::string code : {"LE", "LVE", "LED"}) {
        std::unique_ptr<DiscretizedElasticMaterial> laws[2] = {lawOf(code, 0, &geometry), lawOf(code, 1, &geometry)};
        for (auto& law : laws) {
            law->setTimeIncrement(0.5);
            // The variables are sized first and given their start values second, both outside the
            // timed part.
            if (law->hasInternalVariablesStrain()) {
                law->initInternalVariablesStrain({});
                law->initializeInternalVariablesStrain();
            }
        }
        // The time covers the colour lookup, both copies between field and vector, and the virtual
        // call, as well as the law itself.
        const double seconds = bestOfThree([&] {
            kernels::forEachPoint(E, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t) {
                DiscretizedElasticMaterial& law = *laws[geometry.realVoxelImage().at(i, j, k)];
                VoigtVector e, s;
                for (int m = 0; m < 6; ++m)
                    e[m] = E.point(i, j, k)[m];
                law.S(0, i, j, k, zero, e, s);
                for (int m = 0; m < 6; ++m)
                    S.point(i, j, k)[m] = s[m];
            });
        });
        if (code == "LE")
            reference = seconds;
        // Reading a result of each sweep keeps the stresses in use and gives a number to compare
        // between runs.
        checksum += stress[0];
        std::printf("%-4s stress sweep %8.4f s  (%.2fx LE, target 2x)\n", code.c_str(), seconds, seconds / reference);
    }
    std::printf("(checksum %g)\n", checksum);
    return 0;
}
