#include "tools/fftsolver/kernels/FftPlans.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/kernels/ElementKernels.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"
#include "tools/fftsolver/kernels/SliceBlocks.h"
#include "tools/fftsolver/kernels/StopWatch.h"

#include <fftw3.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <numeric>
#include <mutex>
#include <new>
#include <vector>

namespace tessaro::fft {

FftStorage::FftStorage(std::uint64_t size)
{
    if (size == 0)
        return;
    m_data = static_cast<double*>(fftw_malloc(size * sizeof(double)));
    if (!m_data)
        throw std::bad_alloc();
    m_size = size;
    std::memset(m_data, 0, size * sizeof(double));
}

FftStorage::FftStorage(FftStorage&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
{
}

FftStorage& FftStorage::operator=(FftStorage&& other) noexcept
{
    if (this != &other) {
        if (m_data)
            fftw_free(m_data);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

FftStorage::~FftStorage()
{
    if (m_data)
        fftw_free(m_data);
}

namespace {

// Guru form, 64-bit sizes: three transform dimensions and C interleaved
// components; real strides in doubles, complex strides in complex values.
struct TransformDims
{
    fftw_iodim64 real[3];
    fftw_iodim64 complex[3];
    fftw_iodim64 howManyReal;
    fftw_iodim64 howManyComplex;
};

TransformDims transformDims(const std::int64_t* n, std::int64_t components)
{
    const std::int64_t nx = n[0], ny = n[1], nz = n[2];
    const std::int64_t half = nz / 2 + 1;
    TransformDims d{};
    const std::int64_t lengths[3] = {nx, ny, nz};
    const std::int64_t realStrides[3] = {components * ny * 2 * half, components * 2 * half, components};
    const std::int64_t complexStrides[3] = {components * ny * half, components * half, components};
    for (int a = 0; a < 3; ++a) {
        d.real[a] = {lengths[a], realStrides[a], complexStrides[a]};
        d.complex[a] = {lengths[a], complexStrides[a], realStrides[a]};
    }
    d.howManyReal = {components, 1, 1};
    d.howManyComplex = {components, 1, 1};
    return d;
}

}  // namespace

std::int64_t localSizeMany(int rank, const std::int64_t* n, std::int64_t howMany, std::int64_t, std::intptr_t,
                           std::int64_t* localSlices, std::int64_t* firstLocalSlice)
{
    std::int64_t total = howMany;
    for (int a = 0; a < rank; ++a)
        total *= n[a];
    *localSlices = rank > 0 ? n[0] : 0;
    *firstLocalSlice = 0;
    return total;
}

fftw_plan planManyDftR2c(int, const std::int64_t* n, std::int64_t howMany, std::int64_t, std::int64_t, double* in,
                         fftw_complex* out, std::intptr_t, unsigned flags)
{
    TransformDims d = transformDims(n, howMany);
    return fftw_plan_guru64_dft_r2c(3, d.real, 1, &d.howManyReal, in, out, flags);
}

fftw_plan planManyDftC2r(int, const std::int64_t* n, std::int64_t howMany, std::int64_t, std::int64_t,
                         fftw_complex* in, double* out, std::intptr_t, unsigned flags)
{
    TransformDims d = transformDims(n, howMany);
    return fftw_plan_guru64_dft_c2r(3, d.complex, 1, &d.howManyComplex, in, out, flags);
}

namespace {

// Columns of a block of the x pass: 16 complex values (256 bytes) per row,
// nx rows, 64 KB at 256^3, which stays in the core's cache while the
// library transforms it; best of 8, 16, 32 and 64 at 256^3 on 8 threads.
constexpr std::uint64_t kBlockColumns = 16;

void destroyPasses(FftPassPlans& p)
{
    for (fftw_plan plan : p.sliceForward)
        if (plan)
            fftw_destroy_plan(plan);
    for (fftw_plan plan : p.sliceBackward)
        if (plan)
            fftw_destroy_plan(plan);
    for (fftw_plan plan : {p.lineForward, p.lineBackward, p.tailForward, p.tailBackward})
        if (plan)
            fftw_destroy_plan(plan);
    p = FftPassPlans{};
}

// The 1-D transforms along x of `columns` contiguous complex values per row
// of a buffer of nx rows.
fftw_plan linePlan(std::int64_t nx, std::int64_t columns, fftw_complex* buffer, int sign)
{
    const fftw_iodim64 line{nx, columns, columns};
    const fftw_iodim64 vector{columns, 1, 1};
    return fftw_plan_guru64_dft(1, &line, 1, &vector, buffer, buffer, sign, FFTW_ESTIMATE);
}

// The estimated passes of an in-place field; false (nothing kept) when the
// library refuses one of the plans.
bool planPasses(const FieldView& field, FftPassPlans& p)
{
    const auto nx = static_cast<std::int64_t>(field.slices);
    const auto ny = static_cast<std::int64_t>(field.rows);
    const auto nz = static_cast<std::int64_t>(field.columns);
    const auto c = static_cast<std::int64_t>(field.components);
    const std::int64_t half = nz / 2 + 1;
    // One slice: the (y, z) transform of C interleaved components.
    const fftw_iodim64 realSlice[2] = {{ny, c * 2 * half, c * half}, {nz, c, c}};
    const fftw_iodim64 complexSlice[2] = {{ny, c * half, c * 2 * half}, {nz, c, c}};
    const fftw_iodim64 components{c, 1, 1};
    const std::int64_t sliceDoubles = c * ny * 2 * half;

    // The slices and blocks are shared out by the solver's team: each plan
    // runs on one thread. The library's own thread count is restored after.
    const int libraryThreads = fftw_planner_nthreads();
    fftw_plan_with_nthreads(1);
    bool ok = true;
    // Slice addresses step by sliceDoubles; their alignment repeats after
    // at most 8 slices (a slice is a whole number of complex values).
    const int alignment = fftw_alignment_of(field.data);
    std::int64_t period = 1;
    while (period < std::min<std::int64_t>(nx, 8) && fftw_alignment_of(field.data + period * sliceDoubles) != alignment)
        ++period;
    for (std::int64_t k = 0; k < period && ok; ++k) {
        double* slice = field.data + k * sliceDoubles;
        auto* spectrum = reinterpret_cast<fftw_complex*>(slice);
        p.sliceForward.push_back(fftw_plan_guru64_dft_r2c(2, realSlice, 1, &components, slice, spectrum, FFTW_ESTIMATE));
        p.sliceBackward.push_back(
            fftw_plan_guru64_dft_c2r(2, complexSlice, 1, &components, spectrum, slice, FFTW_ESTIMATE));
        ok = p.sliceForward.back() && p.sliceBackward.back();
    }
    // The x pass over the columns of all rows: ny · (nz/2+1) · C complex
    // values a slice, in blocks. A single slice needs none.
    const std::int64_t columns = ny * half * c;
    if (ok && nx > 1) {
        p.blockColumns = static_cast<std::uint64_t>(std::min<std::int64_t>(columns, kBlockColumns));
        const int threads = std::max(omp_get_max_threads(), 1);
        for (int t = 0; t < threads; ++t)
            p.buffers.emplace_back(2 * field.slices * p.blockColumns);
        auto* buffer = reinterpret_cast<fftw_complex*>(p.buffers[0].data());
        const auto block = static_cast<std::int64_t>(p.blockColumns);
        p.lineForward = linePlan(nx, block, buffer, FFTW_FORWARD);
        p.lineBackward = linePlan(nx, block, buffer, FFTW_BACKWARD);
        ok = p.lineForward && p.lineBackward;
        if (ok && columns % block != 0) {
            p.tailForward = linePlan(nx, columns % block, buffer, FFTW_FORWARD);
            p.tailBackward = linePlan(nx, columns % block, buffer, FFTW_BACKWARD);
            ok = p.tailForward && p.tailBackward;
        }
    }
    fftw_plan_with_nthreads(libraryThreads);
    if (!ok)
        destroyPasses(p);
    return ok;
}

void runSlices(const FieldView& field, const FftPassPlans& p, bool forward)
{
    const auto period = static_cast<std::uint64_t>(p.sliceForward.size());
    const std::uint64_t sliceDoubles = field.sliceStride;
    const auto slices = static_cast<std::int64_t>(field.slices);
    // Guided: on a shared machine a preempted thread's share is taken over
    // by the others. Which thread runs a slice changes no bit of it.
#pragma omp parallel for schedule(guided)
    for (std::int64_t x = 0; x < slices; ++x) {
        double* slice = field.data + static_cast<std::uint64_t>(x) * sliceDoubles;
        auto* spectrum = reinterpret_cast<fftw_complex*>(slice);
        const std::uint64_t k = static_cast<std::uint64_t>(x) % period;
        if (forward)
            fftw_execute_dft_r2c(p.sliceForward[k], slice, spectrum);
        else
            fftw_execute_dft_c2r(p.sliceBackward[k], spectrum, slice);
    }
}

// runSlices with a step on each slice before its forward transform or after
// its backward one, its seconds added to the thread's entry of `seconds`.
// The steps stream whole fields: the slices go in thread blocks
// (runSliceBlocks), where handing them out one at a time made the steps
// slower.
void runSlicesWith(const FieldView& field, const FftPassPlans& p, bool forward, const SliceStep& hook,
                   std::vector<double>& seconds)
{
    if (!hook) {
        runSlices(field, p, forward);
        return;
    }
    const auto period = static_cast<std::uint64_t>(p.sliceForward.size());
    const std::uint64_t sliceDoubles = field.sliceStride;
    runSliceBlocks(0, field.slices, false, [&](std::uint64_t x) {
        double* slice = field.data + x * sliceDoubles;
        auto* spectrum = reinterpret_cast<fftw_complex*>(slice);
        const std::uint64_t k = x % period;
        if (!forward)
            fftw_execute_dft_c2r(p.sliceBackward[k], spectrum, slice);
        const auto t0 = std::chrono::steady_clock::now();
        hook(x);
        seconds[static_cast<std::size_t>(omp_get_thread_num())] +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (forward)
            fftw_execute_dft_r2c(p.sliceForward[k], slice, spectrum);
    });
}

// Each block: nx rows of blockColumns complex values a slice apart copied
// into the thread's buffer, transformed there, copied back. No two threads
// share a block.
void runLines(const FieldView& field, const FftPassPlans& p, bool forward)
{
    if (p.buffers.empty())
        return;
    const std::uint64_t nx = field.slices;
    const std::uint64_t columns = field.rows * field.fourierColumns() * field.components;
    const std::uint64_t block = p.blockColumns;
    const auto blocks = static_cast<std::int64_t>((columns + block - 1) / block);
    const std::uint64_t sliceComplex = field.sliceStride / 2;
    auto* spectrum = reinterpret_cast<fftw_complex*>(field.data);
    // The team of the run, at most one thread per buffer planned.
    const int team = std::min(static_cast<int>(p.buffers.size()), std::max(omp_get_max_threads(), 1));
#pragma omp parallel num_threads(team)
    {
        auto* buffer = reinterpret_cast<fftw_complex*>(p.buffers[static_cast<std::size_t>(omp_get_thread_num())].data());
#pragma omp for schedule(guided)
        for (std::int64_t b = 0; b < blocks; ++b) {
            const std::uint64_t first = static_cast<std::uint64_t>(b) * block;
            const std::uint64_t width = std::min(block, columns - first);
            const fftw_plan plan = width == block ? (forward ? p.lineForward : p.lineBackward)
                                                  : (forward ? p.tailForward : p.tailBackward);
            for (std::uint64_t x = 0; x < nx; ++x)
                std::memcpy(buffer + x * width, spectrum + x * sliceComplex + first, width * sizeof(fftw_complex));
            fftw_execute_dft(plan, buffer, buffer);
            for (std::uint64_t x = 0; x < nx; ++x)
                std::memcpy(spectrum + x * sliceComplex + first, buffer + x * width, width * sizeof(fftw_complex));
        }
    }
}

double pairSeconds(const std::function<void()>& pair)
{
    double best = 1e300;
    for (int r = 0; r < 2; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        pair();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// The measuring planner searches for at most kMeasuredPlanningSeconds: on a
// busy machine it may stop at a plan slower than the estimated passes (three
// times slower at 256^3, six components, under a load of 20), and the wisdom
// keeps that plan for later runs. So a measured field also times the passes
// against the library's plan on its own storage (values kept) and keeps the
// faster; the choice holds for the process's later fields of that shape,
// thread count and alignment, which then run no transform.
void keepFasterOfMeasuredAndPasses(const FieldView& field, FftPlanState& state)
{
    using Shape = std::array<std::uint64_t, 6>;
    static std::mutex mutex;
    static std::map<Shape, bool> passesFaster;
    const Shape shape{field.slices, field.rows, field.columns, field.components,
                      static_cast<std::uint64_t>(fftw_planner_nthreads()),
                      static_cast<std::uint64_t>(fftw_alignment_of(field.data))};
    const std::lock_guard<std::mutex> lock(mutex);
    const auto known = passesFaster.find(shape);
    if (known != passesFaster.end() && !known->second)
        return;
    FftPassPlans passes;
    if (!planPasses(field, passes))
        return;
    if (known == passesFaster.end()) {
        // A field of zeros (the usual case when planned) needs no copy.
        const bool zeros = std::all_of(field.data, field.data + field.size,
                                       [](double v) { return std::bit_cast<std::uint64_t>(v) == 0; });
        const std::vector<double> saved = zeros ? std::vector<double>() : std::vector<double>(field.data, field.data + field.size);
        const double library = pairSeconds([&] {
            fftw_execute(state.forwardPlan);
            fftw_execute(state.backwardPlan);
        });
        const double twoPasses = pairSeconds([&] {
            runSlices(field, passes, true);
            runLines(field, passes, true);
            runLines(field, passes, false);
            runSlices(field, passes, false);
        });
        if (zeros)
            std::fill(field.data, field.data + field.size, 0.0);
        else
            std::copy(saved.begin(), saved.end(), field.data);
        passesFaster[shape] = twoPasses < library;
        if (!(twoPasses < library)) {
            destroyPasses(passes);
            return;
        }
    }
    fftw_destroy_plan(state.forwardPlan);
    fftw_destroy_plan(state.backwardPlan);
    state.forwardPlan = nullptr;
    state.backwardPlan = nullptr;
    state.passes = std::move(passes);
}

}  // namespace

void createPlans(const FieldView& field, FftPlanState& state, const std::string& plannerFlag, InPlacePlanning inPlace)
{
    unsigned flags = 0;
    if (plannerFlag == "Estimate")
        flags = FFTW_ESTIMATE;
    else if (plannerFlag == "Measure")
        flags = FFTW_MEASURE;
    else
        fatalInputError("Unknown Planner Flag " + plannerFlag);
    // A buffer of an earlier out-of-place plan would make new in-place plans
    // copy its stale values over the field; the fallback below makes its own.
    state.outOfPlaceBuffer = FftStorage();

    const std::int64_t n[3] = {static_cast<std::int64_t>(field.slices), static_cast<std::int64_t>(field.rows),
                               static_cast<std::int64_t>(field.columns)};
    const auto components = static_cast<std::int64_t>(field.components);
    const bool emptyGrid = field.slices == 0 || field.rows == 0 || field.storedColumns == 0;

    auto* complexData = reinterpret_cast<fftw_complex*>(field.data);

    if (flags == FFTW_ESTIMATE && !emptyGrid && inPlace == InPlacePlanning::Allowed && planPasses(field, state.passes)) {
        state.plansCreated = true;
        return;
    }

    // A run plans several fields of one shape: once the first is measured,
    // the library's wisdom gives the others the same plans without running a
    // transform, so their values need no copy.
    if (flags == FFTW_MEASURE && !emptyGrid && inPlace == InPlacePlanning::Allowed) {
        const unsigned wisdomOnly = FFTW_MEASURE | FFTW_WISDOM_ONLY;
        state.forwardPlan = planManyDftR2c(3, n, components, 0, 0, field.data, complexData, 0, wisdomOnly);
        state.backwardPlan = planManyDftC2r(3, n, components, 0, 0, complexData, field.data, 0, wisdomOnly);
        if (state.forwardPlan && state.backwardPlan) {
            keepFasterOfMeasuredAndPasses(field, state);
            state.plansCreated = true;
            return;
        }
        destroyPlans(state);
    }

    // The measuring planner runs transforms on the arrays it plans for; the
    // driver may plan a field after filling it, so its values are kept (a
    // field of zeros needs no copy, only clearing again).
    std::vector<double> saved;
    bool zeroStorage = false;
    if (flags == FFTW_MEASURE && field.size > 0) {
        zeroStorage = std::all_of(field.data, field.data + field.size,
                                  [](double v) { return std::bit_cast<std::uint64_t>(v) == 0; });
        if (!zeroStorage)
            saved.assign(field.data, field.data + field.size);
    }

    state.forwardPlan = nullptr;
    if (!emptyGrid && inPlace == InPlacePlanning::Allowed)
        state.forwardPlan = planManyDftR2c(3, n, components, 0, 0, field.data, complexData, 0, flags);
    if (!state.forwardPlan && !emptyGrid) {
        state.outOfPlaceBuffer = FftStorage(field.size);
        state.forwardPlan = planManyDftR2c(3, n, components, 0, 0, field.data,
                                           reinterpret_cast<fftw_complex*>(state.outOfPlaceBuffer.data()), 0, flags);
    }
    state.backwardPlan = nullptr;
    if (!emptyGrid) {
        double* out = state.outOfPlaceBuffer.empty() ? field.data : state.outOfPlaceBuffer.data();
        state.backwardPlan = planManyDftC2r(3, n, components, 0, 0, complexData, out, 0, flags);
    }

    if (!saved.empty())
        std::copy(saved.begin(), saved.end(), field.data);
    else if (zeroStorage)
        std::fill(field.data, field.data + field.size, 0.0);
    if (!state.outOfPlaceBuffer.empty())
        std::fill(state.outOfPlaceBuffer.data(), state.outOfPlaceBuffer.data() + state.outOfPlaceBuffer.size(), 0.0);

    if ((!state.forwardPlan || !state.backwardPlan) && !emptyGrid)
        fatalInputError("Could not create FFT plans. Aborting...");
    if (flags == FFTW_MEASURE && !emptyGrid && state.outOfPlaceBuffer.empty()) {
        std::vector<double>().swap(saved);
        keepFasterOfMeasuredAndPasses(field, state);
    }
    state.plansCreated = true;
}

void destroyPlans(FftPlanState& state)
{
    if (state.forwardPlan)
        fftw_destroy_plan(state.forwardPlan);
    if (state.backwardPlan)
        fftw_destroy_plan(state.backwardPlan);
    state.forwardPlan = nullptr;
    state.backwardPlan = nullptr;
    destroyPasses(state.passes);
    state.plansCreated = false;
}

void executeForward(const FieldView& field, const FftPlanState& state)
{
    if (!state.passes.empty()) {
        runSlices(field, state.passes, true);
        runLines(field, state.passes, true);
    } else if (state.forwardPlan) {
        fftw_execute(state.forwardPlan);
    }
}

void executeBackward(const FieldView& field, const FftPlanState& state)
{
    if (!state.passes.empty()) {
        runLines(field, state.passes, false);
        runSlices(field, state.passes, false);
    } else if (state.backwardPlan) {
        fftw_execute(state.backwardPlan);
    }
}

namespace {

void copyBack(const FieldView& field, const FftPlanState& state)
{
    if (state.outOfPlaceBuffer.empty())
        return;
    const double* from = state.outOfPlaceBuffer.data();
    runKernel(0, field.size, [&](const Block& b) { std::copy(from + b.begin, from + b.end, field.data + b.begin); });
}

double finishTiming(StopWatch& watch, FftPlanState& state)
{
    watch.stop();
    const double t = watch.elapsed();
    state.fftMilliseconds = static_cast<std::int32_t>(static_cast<double>(state.fftMilliseconds) + t * 1000.0);
    return t;
}

}  // namespace

double transformTimed(const FieldView& field, FftPlanState& state)
{
    StopWatch watch;
    watch.start();
    // A grid with a zero extent has no plan and no values to transform.
    executeForward(field, state);
    copyBack(field, state);
    state.inFourierSpace = true;
    return finishTiming(watch, state);
}

namespace {

void backward(const FieldView& field, FftPlanState& state)
{
    executeBackward(field, state);
    copyBack(field, state);
    state.inFourierSpace = false;
}

}  // namespace

double inverseTransformTimed(const FieldView& field, FftPlanState& state)
{
    StopWatch watch;
    watch.start();
    backward(field, state);
    const std::uint64_t voxels = field.slices * field.rows * field.columns;
    divideKernel(VectorView<double>{field.data, field.size}, static_cast<double>(voxels));
    return finishTiming(watch, state);
}

double inverseTransformUnscaledTimed(const FieldView& field, FftPlanState& state)
{
    StopWatch watch;
    watch.start();
    backward(field, state);
    return finishTiming(watch, state);
}

bool transformPairAroundTimed(const FieldView& field, FftPlanState& state, std::uint64_t group, const LineStep& step,
                              const SliceStep& before, const SliceStep& after)
{
    const FftPassPlans& p = state.passes;
    if (p.empty() || p.buffers.empty() || group == 0 || !state.outOfPlaceBuffer.empty())
        return false;
    const std::uint64_t nx = field.slices;
    const std::uint64_t columns = field.rows * field.fourierColumns() * field.components;
    const std::uint64_t block = p.blockColumns;
    if (columns % group != 0)
        return false;
    // Blocks as runLines makes them, taken a whole number of groups at a time.
    const std::uint64_t blocksPerUnit = group / std::gcd(block, group);
    const std::uint64_t unit = blocksPerUnit * block;
    const auto units = static_cast<std::int64_t>((columns + unit - 1) / unit);
    const std::uint64_t sliceComplex = field.sliceStride / 2;
    auto* spectrum = reinterpret_cast<fftw_complex*>(field.data);
    const int alignment = fftw_alignment_of(p.buffers[0].data());
    const int team = std::min(static_cast<int>(p.buffers.size()), std::max(omp_get_max_threads(), 1));
    // Each thread's planned buffer and as many more as a unit needs, each
    // aligned as the planned one (the plans hold only for those).
    std::vector<FftStorage> more;
    std::vector<std::vector<double*>> buffers(static_cast<std::size_t>(team));
    for (int t = 0; t < team; ++t) {
        buffers[std::size_t(t)].push_back(p.buffers[std::size_t(t)].data());
        for (std::uint64_t b = 1; b < blocksPerUnit; ++b) {
            more.emplace_back(2 * nx * block);
            if (fftw_alignment_of(more.back().data()) != alignment)
                return false;
            buffers[std::size_t(t)].push_back(more.back().data());
        }
    }
    std::vector<double> stepSeconds(static_cast<std::size_t>(team), 0.0);
    const int sliceTeam = std::max(omp_get_max_threads(), 1);
    std::vector<double> sliceSeconds(static_cast<std::size_t>(sliceTeam), 0.0);

    StopWatch watch;
    watch.start();
    runSlicesWith(field, p, true, before, sliceSeconds);
#pragma omp parallel num_threads(team)
    {
        const int thread = omp_get_thread_num();
        double* const* own = buffers[static_cast<std::size_t>(thread)].data();
#pragma omp for schedule(guided)
        for (std::int64_t u = 0; u < units; ++u) {
            const std::uint64_t first = static_cast<std::uint64_t>(u) * unit;
            const std::uint64_t width = std::min(unit, columns - first);
            const std::uint64_t count = (width + block - 1) / block;
            const auto transform = [&](bool forward) {
                for (std::uint64_t b = 0; b < count; ++b) {
                    const std::uint64_t w = std::min(block, width - b * block), at = first + b * block;
                    auto* buffer = reinterpret_cast<fftw_complex*>(own[b]);
                    const fftw_plan plan = w == block ? (forward ? p.lineForward : p.lineBackward)
                                                      : (forward ? p.tailForward : p.tailBackward);
                    if (forward)
                        for (std::uint64_t x = 0; x < nx; ++x)
                            std::memcpy(buffer + x * w, spectrum + x * sliceComplex + at, w * sizeof(fftw_complex));
                    fftw_execute_dft(plan, buffer, buffer);
                    if (!forward)
                        for (std::uint64_t x = 0; x < nx; ++x)
                            std::memcpy(spectrum + x * sliceComplex + at, buffer + x * w, w * sizeof(fftw_complex));
                }
            };
            transform(true);
            const auto t0 = std::chrono::steady_clock::now();
            step(LineColumns{first, width, block, own});
            stepSeconds[static_cast<std::size_t>(thread)] +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            transform(false);
        }
    }
    runSlicesWith(field, p, false, after, sliceSeconds);
    watch.stop();
    double stepMean = 0.0;
    for (double t : stepSeconds)
        stepMean += t / static_cast<double>(team);
    for (double t : sliceSeconds)
        stepMean += t / static_cast<double>(sliceTeam);
    const double t = std::max(watch.elapsed() - stepMean, 0.0);
    state.fftMilliseconds = static_cast<std::int32_t>(static_cast<double>(state.fftMilliseconds) + t * 1000.0);
    state.inFourierSpace = false;
    return true;
}

bool initFftThreads()
{
    if (fftw_init_threads() == 0)
        return false;
    fftMpiInit();
    return true;
}

int setFftThreadCount(int threads)
{
    const int n = std::max(threads, 1);
    omp_set_num_threads(n);
    fftw_plan_with_nthreads(n);
    return n;
}

void cleanupFftThreads()
{
    fftw_cleanup_threads();
}

int initializeFieldFft(const FieldView& field, FftPlanState& state, int threads, const std::string& plannerFlag)
{
    if (!initFftThreads())
        fatalInputError("can not init fftw threads");
    const int n = setFftThreadCount(threads);
    createPlans(field, state, plannerFlag);
    return n;
}

}  // namespace tessaro::fft
