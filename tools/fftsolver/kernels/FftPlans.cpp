#include "tools/fftsolver/kernels/FftPlans.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/kernels/ElementKernels.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"
#include "tools/fftsolver/kernels/StopWatch.h"

#include <fftw3.h>
#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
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

void createPlans(const FieldView& field, FftPlanState& state, const std::string& plannerFlag, InPlacePlanning inPlace)
{
    unsigned flags = 0;
    if (plannerFlag == "Estimate")
        flags = FFTW_ESTIMATE;
    else if (plannerFlag == "Measure")
        flags = FFTW_MEASURE;
    else
        fatalInputError("Unknown Planner Flag " + plannerFlag);

    const std::int64_t n[3] = {static_cast<std::int64_t>(field.slices), static_cast<std::int64_t>(field.rows),
                               static_cast<std::int64_t>(field.columns)};
    const auto components = static_cast<std::int64_t>(field.components);
    const bool emptyGrid = field.slices == 0 || field.rows == 0 || field.storedColumns == 0;

    auto* complexData = reinterpret_cast<fftw_complex*>(field.data);

    // A run plans several fields of one shape: once the first is measured,
    // the library's wisdom gives the others the same plans without running a
    // transform, so their values need no copy.
    if (flags == FFTW_MEASURE && !emptyGrid && inPlace == InPlacePlanning::Allowed) {
        const unsigned wisdomOnly = FFTW_MEASURE | FFTW_WISDOM_ONLY;
        state.forwardPlan = planManyDftR2c(3, n, components, 0, 0, field.data, complexData, 0, wisdomOnly);
        state.backwardPlan = planManyDftC2r(3, n, components, 0, 0, complexData, field.data, 0, wisdomOnly);
        if (state.forwardPlan && state.backwardPlan) {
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
    state.plansCreated = false;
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
    if (state.forwardPlan)
        fftw_execute(state.forwardPlan);
    copyBack(field, state);
    state.inFourierSpace = true;
    return finishTiming(watch, state);
}

namespace {

void backward(const FieldView& field, FftPlanState& state)
{
    if (state.backwardPlan)
        fftw_execute(state.backwardPlan);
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
