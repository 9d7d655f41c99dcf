// Times the kernels on a 256³ grid (or the edge given as the first
// argument; a second argument such as "polarization,green,eigen" runs only
// those groups; a third is the planner flag, "Measure" unless given) on all
// cores against floors measured in the same run: the triad bandwidth on 1, 8
// and all threads and the library's measured transform pair (both from the
// benchmark drivers' one floor routine), a parallel read-modify-write sweep
// of the same bytes, the bare execution of the field's own FFT plans, and
// for one strain iteration its roofline (bytes moved over the triad
// bandwidth plus the measured transforms). Planning stops after the seconds of a fourth argument
// (120 unless given): measuring under a busy machine's load can take many
// minutes, and the planner then keeps the best plan it has. Compute-bound kernels are timed on one core and on all
// cores and must give the same bits. Every time is the best of five runs:
// on a shared machine the others' work only ever adds.

#include "tools/benchmark/Roofline.h"
#include "tools/fftsolver/kernels/ElasticityImageKernels.h"
#include "tools/fftsolver/kernels/ElementKernels.h"
#include "tools/fftsolver/kernels/FftPlans.h"
#include "tools/fftsolver/kernels/MaterialKernels.h"
#include "tools/fftsolver/kernels/MixedControl.h"
#include "tools/fftsolver/kernels/StrainStressKernels.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace tessaro::fft;
using namespace tessaro::fft::kernels;
using tessaro::benchmark::loadAverage;

namespace {

struct Isotropic
{
    double lambda, mu;
    void stress(const Vector6& e, Vector6& s) const
    {
        const double trace = e[0] + e[1] + e[2];
        for (int m = 0; m < 3; ++m)
            s[m] = lambda * trace + 2 * mu * e[m];
        for (int m = 3; m < 6; ++m)
            s[m] = mu * e[m];
    }
};

// The per-voxel law call stays virtual, as the solver's laws are.
struct Law
{
    virtual ~Law() = default;
    virtual void stress(const Vector6& e, Vector6& s) const = 0;
};
struct IsotropicLaw final : Law
{
    Isotropic c;
    explicit IsotropicLaw(Isotropic law)
        : c(law)
    {
    }
    void stress(const Vector6& e, Vector6& s) const override { c.stress(e, s); }
};

struct Ops
{
    Isotropic reference;
    void responseWithHistory(const Law* law, unsigned char, std::uint64_t, std::uint64_t, std::uint64_t,
                             std::uint64_t, const Vector6&, const Vector6& v, Vector6& out, bool) const
    {
        law->stress(v, out);
    }
    void referenceResponse(const Vector6& v, Vector6& out) const { reference.stress(v, out); }
};

double seconds(const std::function<void()>& f, int repeats = 5)
{
    double best = 1e300;
    for (int r = 0; r < repeats; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

void report(const char* name, double t, double floor, double target)
{
    std::printf("%-40s %9.1f ms  floor %8.1f ms  ratio %5.2f  (target %.2f)%s\n", name, 1e3 * t, 1e3 * floor,
                t / floor, target, t / floor <= target ? "" : "  MISSED");
}

// The floor of a memory-bound kernel over the field's bytes.
void sweep(double* x, std::uint64_t n)
{
#pragma omp parallel for schedule(static)
    for (std::int64_t i = 0; i < std::int64_t(n); ++i)
        x[i] = x[i] * 0.999 + 1e-3;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::uint64_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
    const std::string groups = argc > 2 ? argv[2] : "";
    const std::string plannerFlag = argc > 3 ? argv[3] : "Measure";
    const double planningSeconds = argc > 4 ? std::strtod(argv[4], nullptr) : 120.0;
    const auto wanted = [&](const char* group) { return groups.empty() || groups.find(group) != std::string::npos; };
    const int threads = omp_get_max_threads();
    initFftThreads();
    setFftThreadCount(threads);
    fftw_set_timelimit(planningSeconds);
    std::printf("grid %llu^3, %d threads, plans \"%s\" (planner time limit %.0f s), load %s\n",
                static_cast<unsigned long long>(n), threads, plannerFlag.c_str(), planningSeconds,
                loadAverage().c_str());

    FieldView f = fftFieldLayout(nullptr, 6, n, n, n);
    FftStorage storage(f.size), previousStorage(f.size);
    f.data = storage.data();
    const double one = 1.0;
    f.weights = &one;
    FieldView previous = f;
    previous.data = previousStorage.data();
#pragma omp parallel for schedule(static)
    for (std::int64_t i = 0; i < std::int64_t(f.size); ++i) {
        storage.data()[i] = 1e-3 * double(i % 1013);
        previousStorage.data()[i] = 0.5;
    }
    std::vector<unsigned char> colours(n * n * n);
#pragma omp parallel for schedule(static)
    for (std::int64_t v = 0; v < std::int64_t(colours.size()); ++v)
        colours[v] = (v / (n * n)) < n / 2 ? 0 : 1;
    IsotropicLaw soft({0.577, 0.385}), stiff({5.77, 3.85});
    std::array<Law*, 256> laws{};
    laws[0] = &soft;
    laws[1] = &stiff;
    ByteImageView c;
    c.data = colours.data();
    c.rowStride = n;
    c.sliceStride = n * n;
    c.sliceEnd = n;
    c.rows = n;
    c.columns = n;
    const MaterialDispatch<Law> dispatch{c, laws.data()};
    const Isotropic reference{4.0, 2.5};
    const Ops ops{reference};
    const GreenConstants record = GreenConstants::smallStrain(reference.lambda, reference.mu);
    const VectorView<double> all{f.data, f.size};
    const VectorView<const double> other{previous.data, previous.size};

    // The machine's memory floor, measured as every benchmark driver
    // measures it. Threads are pinned by the caller (taskset); all threads
    // means the team of this run.
    const double bandwidthAll = tessaro::benchmark::printTriadBandwidths(threads).at(threads);

    const double floorSweep = seconds([&] { sweep(f.data, f.size); });
    report("sweep (floor)", floorSweep, floorSweep, 1.0);
    if (wanted("elements")) {
        report("Vector::scaleKernel", seconds([&] { scaleKernel(all, 0.999); }), floorSweep, 1.5);
        report("Vector::addKernel", seconds([&] { addKernel(all, other); }), floorSweep, 1.5);
        report("fillKernel", seconds([&] { fillKernel(all, 0.25); }), floorSweep, 1.5);
        report("ElasticityImage::squaredNormKernel", seconds([&] { ElasticityImage::squaredNormKernel(f, 6); }),
               floorSweep, 1.5);
    }
    if (wanted("polarization"))
        report("StrainStressImage::polarizationKernel", seconds([&] {
                   StrainImage::polarizationKernel(f, nullptr, dispatch, ops, false, Regularization{});
               }),
               floorSweep, 1.5);

    FftPlanState plans;
    auto green = [&] {
        StrainImage::greenOperatorSpecializedKernel(
            f, record, VoxelLengths{}, 0, false,
            [](const GreenConstants& r, const double* xi, std::uint64_t, std::uint64_t, std::uint64_t,
               const CoefficientFactors&, std::complex<double>* v) { specializedGreenOperator(r, xi, v); });
    };
    if (wanted("green"))
        report("StrainImage::greenOperatorSpecializedKernel", seconds(green), floorSweep, 2.0);

    if (wanted("fft")) {
        // Planning with "Measure" runs the transforms on the field: only
        // the groups that transform plan.
        const auto planStart = std::chrono::steady_clock::now();
        createPlans(f, plans, plannerFlag);
        std::printf("%-40s %9.1f s (not in any figure)\n", "planning the field's transforms",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - planStart).count());
        // One-component plan of the same grid: the bare execution floor.
        FieldView single = fftFieldLayout(nullptr, 1, n, n, n);
        FftStorage singleStorage(single.size);
        single.data = singleStorage.data();
        FftPlanState singlePlans;
        createPlans(single, singlePlans, plannerFlag);
        const double bareSingle = seconds([&] { executeForward(single, singlePlans); });
        std::printf("%-40s %9.1f ms\n", "fftw_execute, one component", 1e3 * bareSingle);
        const double bare = seconds([&] {
            executeForward(f, plans);
            executeBackward(f, plans);
        });
        const double timedPair = seconds([&] {
            transformTimed(f, plans);
            inverseTransformTimed(f, plans);
        });
        report("transformTimed + inverseTransformTimed", timedPair, bare, 1.2);
        // A solve reports the mean over its iterations, not the best: on a
        // busy machine the two differ by the others' work.
        {
            double total = 0.0;
            const int pairs = 20;
            for (int r = 0; r < pairs; ++r)
                total += seconds([&] {
                    transformTimed(f, plans);
                    inverseTransformTimed(f, plans);
                }, 1);
            std::printf("%-40s %9.1f ms  (mean of %d, as a solve reports it)  load %s\n",
                        "transformTimed + inverseTransformTimed", 1e3 * total / pairs, pairs, loadAverage().c_str());
        }
        // The FFT floor of every benchmark driver: the library's own pair of
        // the same six interleaved components, planned by measuring (from
        // the wisdom at once when this run measured the field's plans).
        const tessaro::benchmark::FftPairTiming measuredPair =
            tessaro::benchmark::fftPairSeconds({n, n, n}, threads, 6, planningSeconds);
        std::printf("%-40s %9.1f ms  (planning %.1f s, not in any figure)\n", "measured library pair (floor)",
                    1e3 * measuredPair.pairSeconds, measuredPair.planSeconds);
        tessaro::benchmark::printAgainstFloor("field's pair vs measured pair", timedPair, measuredPair.pairSeconds,
                                              threads);
        std::printf("  out-of-place buffer: %s\n", plans.outOfPlaceBuffer.empty() ? "none" : "used");

        // One strain iteration as the linear fixed-point scheme composes it:
        // polarization, forward transform, the means under mixed control,
        // the Green operator, the means set, the normalised backward
        // transform and the simple convergence norm of the new iterate.
        MixedControlInputs control;
        control.load = {0.01, 0, 0, 0, 0, 0};
        mixedControlOperators({true, true, true, true, true, true, true, true, true}, control);
        const double voxels = double(n * n * n);
        std::vector<std::array<double, 6>> means;
        const std::function<void()> steps[] = {
            [&] { StrainImage::polarizationKernel(f, nullptr, dispatch, ops, false, Regularization{}); },
            [&] { transformTimed(f, plans); },
            [&] { means = StrainImage::mixedControlMeanValues(control, f, voxels); },
            green,
            [&] {
                for (int m = 0; m < 6; ++m) {
                    f.coefficient(0, 0, 0)[2 * m] = means[0][m] * voxels;
                    f.coefficient(0, 0, 0)[2 * m + 1] = 0.0;
                }
            },
            [&] { inverseTransformTimed(f, plans); },
            [&] { ElasticityImage::squaredNormKernel(f, 6); },
        };
        const char* const stepNames[] = {"polarization", "forward transform", "mixed-control means", "Green operator",
                                         "means set", "backward transform", "convergence norm"};
        const double strainIteration = seconds([&] {
            for (const auto& step : steps)
                step();
        });
        report("one strain iteration", strainIteration, bare + 4 * floorSweep, 1.3);
        // The roofline of the same iteration: the bytes its sweeps must move
        // over the triad bandwidth, plus the bare transforms. Polarization,
        // Green operator and normalisation each read and write the field,
        // the norm reads it once; the colours are read once.
        const double fieldBytes = double(f.size) * sizeof(double);
        const double iterationBytes = 7.0 * fieldBytes + double(colours.size());
        // The transforms' floor is the faster of the library's measured pair
        // and the field's own plans: a measured plan searched for a limited
        // time on a busy machine can be the slower one.
        const double transformFloor = std::min(measuredPair.pairSeconds, bare);
        const double roofline = iterationBytes / bandwidthAll + transformFloor;
        std::printf("%-40s %9.1f MB per iteration, %.1f GB/s, transforms %.1f ms\n", "  bytes moved",
                    1e-6 * iterationBytes, 1e-9 * bandwidthAll, 1e3 * transformFloor);
        std::printf("%-40s %9.1f ms  roofline %8.1f ms  ratio %5.2f  %d threads  load %s\n",
                    "one strain iteration vs roofline", 1e3 * strainIteration, 1e3 * roofline,
                    strainIteration / roofline, threads, loadAverage().c_str());
        std::printf("  under 0.5 s: %s\n", strainIteration < 0.5 ? "yes" : "no");
        // Where the iteration's time goes: each step alone, in the order of
        // the iteration, best of five.
        std::array<double, 7> stepTimes{};
        stepTimes.fill(1e300);
        for (int r = 0; r < 5; ++r)
            for (std::size_t q = 0; q < stepTimes.size(); ++q) {
                const auto t0 = std::chrono::steady_clock::now();
                steps[q]();
                const auto t1 = std::chrono::steady_clock::now();
                stepTimes[q] = std::min(stepTimes[q], std::chrono::duration<double>(t1 - t0).count());
            }
        for (std::size_t q = 0; q < stepTimes.size(); ++q)
            std::printf("  %-38s %9.1f ms\n", stepNames[q], 1e3 * stepTimes[q]);
        // A copy of the iterate on one thread, as a plain memcpy makes it: the
        // scheme keeps none, and a serial pass over the field costs several
        // parallel sweeps.
        std::printf("  %-38s %9.1f ms\n", "(one-thread copy of the field)",
                    1e3 * seconds([&] { std::memcpy(previous.data, f.data, f.size * sizeof(double)); }));
        destroyPlans(singlePlans);
    }
    destroyPlans(plans);

    if (wanted("eigen")) {
        // Compute-bound: the Mandel eigenvalue range of every voxel's stiffness,
        // on one core and on all.
        const std::uint64_t m = n / 4;
        FieldView small = fftFieldLayout(previous.data, 6, m, m, m, 1, &one);
        MaterialVoxels law;
        law.colour = 1;
        law.weights = &one;
        law.colours = c;
        law.colours.sliceEnd = m;
        law.colours.rows = m;
        law.colours.columns = m;
        law.colours.rowStride = m;
        law.colours.sliceStride = m * m;
        std::fill(colours.begin(), colours.begin() + m * m * m, 1);
        auto stiffnessOf = [&](auto, auto, auto, auto, const auto& a, const auto&) {
            Matrix6 s = Matrix6::Zero();
            for (int r = 0; r < 3; ++r)
                for (int q = 0; q < 3; ++q)
                    s(r, q) = 1.0 + (r == q ? 2.0 + a[0] : 0.0);
            for (int r = 3; r < 6; ++r)
                s(r, r) = 1.0 + a[r];
            return s;
        };
        MinMax allCores, oneCore;
        const double tAll = seconds([&] {
            allCores = MinMax{};
            DiscretizedElasticMaterial::stiffnessEigenvalueRangeKernel(law, small, small, allCores, stiffnessOf);
        });
        omp_set_num_threads(1);
        const double tOne = seconds([&] {
            oneCore = MinMax{};
            DiscretizedElasticMaterial::stiffnessEigenvalueRangeKernel(law, small, small, oneCore, stiffnessOf);
        });
        omp_set_num_threads(threads);
        std::printf("%-40s %9.1f ms on all cores, %9.1f ms on one: %.1fx (target 10x), bits %s\n",
                    "stiffnessEigenvalueRangeKernel (n/4)^3", 1e3 * tAll, 1e3 * tOne, tOne / tAll,
                    std::memcmp(&allCores, &oneCore, sizeof(MinMax)) == 0 ? "equal" : "DIFFER");
        // Compute-bound too: the average compliance by inverting every
        // voxel's stiffness.
        Matrix6 sumAll, sumOne;
        const double sAll = seconds([&] {
            sumAll = DiscretizedElasticMaterial::weightedInverseStiffnessSumKernel(law, small, small, stiffnessOf);
        });
        omp_set_num_threads(1);
        const double sOne = seconds([&] {
            sumOne = DiscretizedElasticMaterial::weightedInverseStiffnessSumKernel(law, small, small, stiffnessOf);
        });
        omp_set_num_threads(threads);
        std::printf("%-40s %9.1f ms on all cores, %9.1f ms on one: %.1fx (target 10x), bits %s\n",
                    "weightedInverseStiffnessSumKernel (n/4)^3", 1e3 * sAll, 1e3 * sOne, sOne / sAll,
                    std::memcmp(sumAll.data(), sumOne.data(), sizeof(Matrix6)) == 0 ? "equal" : "DIFFER");
        // What the machine gives right now: a loop of independent sines, no
        // memory traffic, on one core and on all (a shared machine's other
        // work caps both this and the kernel).
        auto ceiling = [] {
            double s = 0.0;
#pragma omp parallel for reduction(+ : s) schedule(dynamic, 4096)
            for (std::int64_t i = 0; i < 20000000; ++i)
                s += std::sin(1e-7 * double(i));
            return s;
        };
        volatile double sink = 0.0;
        const double cAll = seconds([&] { sink = ceiling(); });
        omp_set_num_threads(1);
        const double cOne = seconds([&] { sink = ceiling(); });
        omp_set_num_threads(threads);
        std::printf("%-40s %9.1f ms on all cores, %9.1f ms on one: %.1fx\n", "compute ceiling (sines)", 1e3 * cAll,
                    1e3 * cOne, cOne / cAll);
    }
    return 0;
}
