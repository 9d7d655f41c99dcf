#pragma once

// The FFT plans of a field, its timed forward and (normalised or unscaled)
// backward transforms, the FFT library's thread set-up and the
// single-process forms of the slab functions of the distributed FFT
// interface.

#include "tools/fftsolver/kernels/ImageViews.h"

#include <fftw3.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tessaro::fft {

// Doubles aligned as fftw_malloc aligns them, zero-filled; the storage of
// fields and of the out-of-place buffer. Move-only.
class FftStorage
{
public:
    FftStorage() = default;
    explicit FftStorage(std::uint64_t size);
    FftStorage(FftStorage&& other) noexcept;
    FftStorage& operator=(FftStorage&& other) noexcept;
    FftStorage(const FftStorage&) = delete;
    FftStorage& operator=(const FftStorage&) = delete;
    ~FftStorage();

    double* data() const { return m_data; }
    std::uint64_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

private:
    double* m_data = nullptr;
    std::uint64_t m_size = 0;
};

// An estimated in-place transform of the whole field as two passes: every x
// slice's 2-D transform of all components (one single-threaded plan, the
// slices shared out to the threads), then the 1-D transforms along x of
// blocks of contiguous (y, kz, component) columns copied into a small
// per-thread buffer. The estimating planner's one plan of the 3-D transform
// runs the x transforms on pencils whose points lie a slice apart (megabytes
// at 256^3), where every point misses the cache and the translation buffer:
// five times the measured plan's time. The passes keep every transform in
// cache. Each slice and block is transformed alike whatever the thread
// count, so the result does not depend on it.
struct FftPassPlans
{
    // One plan per alignment class of a slice's address (the library's
    // plans hold only for arrays aligned as the one planned).
    std::vector<fftw_plan> sliceForward;
    std::vector<fftw_plan> sliceBackward;
    // The x transforms of a full block and of the last, shorter one.
    fftw_plan lineForward = nullptr;
    fftw_plan lineBackward = nullptr;
    fftw_plan tailForward = nullptr;
    fftw_plan tailBackward = nullptr;
    std::uint64_t blockColumns = 0;   // complex values of a block's row
    std::vector<FftStorage> buffers;  // nx · blockColumns complex values per thread
    bool empty() const { return sliceForward.empty(); }
};

// The plan state a transformed field carries. The plans are bound to the
// addresses of the field's storage and of outOfPlaceBuffer: neither may move
// while plansCreated is set.
struct FftPlanState
{
    fftw_plan forwardPlan = nullptr;
    fftw_plan backwardPlan = nullptr;
    FftPassPlans passes;           // in place of the two plans when not empty
    bool plansCreated = false;
    FftStorage outOfPlaceBuffer;   // empty unless the in-place plan failed
    bool inFourierSpace = false;
    std::int32_t fftMilliseconds = 0;
};

// Whether createPlans may plan in place; Refused forces the out-of-place
// fallback, the road taken when the library cannot plan in place.
enum class InPlacePlanning { Allowed, Refused };

// Both plans of the field for the flag "Estimate" or "Measure". Any other
// flag is fatal: "Unknown Planner Flag <flag>", exit 1. "Estimate" plans in
// place the two passes of FftPassPlans (the same plans on every run and for
// every thread count); "Measure" keeps the faster of the library's measured
// plan and those passes, timed once a process for each field shape.
// "Measure" runs the transforms on the field's own storage while planning:
// the values are saved before and restored after, so a field planned after
// it was filled keeps its values; a field of the shape of one measured
// before in the process gets that plan (or the passes) without a transform.
// Plans that cannot be made on a non-empty grid are fatal: "Could not
// create FFT plans. Aborting...". On a grid with a zero extent a missing
// plan is accepted (such a field is never transformed).
void createPlans(const FieldView& field, FftPlanState& state, const std::string& plannerFlag,
                 InPlacePlanning inPlace = InPlacePlanning::Allowed);
void destroyPlans(FftPlanState& state);

// The bare transforms, untimed: the field's plans executed, nothing else (in
// Fourier space after executeForward the field is laid out as ever; through
// the out-of-place buffer, the result is left in the buffer).
void executeForward(const FieldView& field, const FftPlanState& state);
void executeBackward(const FieldView& field, const FftPlanState& state);

// Forward transform in place (through the buffer when planned out of place);
// returns the elapsed seconds and adds them, truncated to whole
// milliseconds, to fftMilliseconds.
double transformTimed(const FieldView& field, FftPlanState& state);
// Backward transform, then every double of the storage (padding included)
// divided by nx·ny·nz, all inside the timed interval.
double inverseTransformTimed(const FieldView& field, FftPlanState& state);
// The backward transform without the division (nx·ny·nz times the
// normalised result), timed the same way: for a caller whose own pass over
// the coefficients already applied 1/(nx·ny·nz), which saves a sweep over
// the whole storage.
double inverseTransformUnscaledTimed(const FieldView& field, FftPlanState& state);

// The columns of the x pass handed over between its forward and backward
// transforms: `columns` complex columns of a slice's spectrum from `first`
// on (whole groups), held in buffers of `block` columns, buffer b holding
// the nx rows of its width one after the other.
struct LineColumns
{
    std::uint64_t first = 0;
    std::uint64_t columns = 0;
    std::uint64_t block = 0;
    double* const* buffers = nullptr;
    // Real and imaginary part of column first + c of slice x.
    double* at(std::uint64_t x, std::uint64_t c) const
    {
        const std::uint64_t b = c / block, width = std::min(block, columns - b * block);
        return buffers[b] + 2 * (x * width + (c - b * block));
    }
};
using LineStep = std::function<void(const LineColumns&)>;

// The forward transform, step on the x pass's columns in whole groups of
// `group` columns while they are in the thread's buffers, then the backward
// transform without the division: the bits of transformTimed, a pass of
// step over the spectrum and inverseTransformUnscaledTimed, in one sweep
// over the spectrum where those take three. Timed as the two transforms
// (the threads' mean time in step left out). False, nothing done, where the
// field is not transformed by the estimated passes with an x pass.
//
// With slice steps as well: before(x) on the thread that transforms slice x,
// just before its forward transform (to fill it), after(x) just after its
// backward one (to read it while it is in cache); each slice once, on any
// thread. Their time is left out as the step's.
using SliceStep = std::function<void(std::uint64_t x)>;
bool transformPairAroundTimed(const FieldView& field, FftPlanState& state, std::uint64_t group, const LineStep& step,
                              const SliceStep& before = {}, const SliceStep& after = {});

// Starts the FFT library's threads (and the process layer's FFT start);
// false when they cannot be started.
bool initFftThreads();
// Sets the thread count of the parallel runtime and of the FFT library
// (values below 1 count as 1) and returns it.
int setFftThreadCount(int threads);
void cleanupFftThreads();

// The FFT initialisation of a field: threads started ("can not init fftw
// threads", exit 1, when they cannot be), the thread count set, both plans
// created. Returns the thread count in use.
int initializeFieldFft(const FieldView& field, FftPlanState& state, int threads, const std::string& plannerFlag);

// Single-process slab functions of the distributed interface. n holds `rank`
// lengths; the result is howMany · n[0] · … · n[rank−1], the local slab the
// whole first axis.
std::int64_t localSizeMany(int rank, const std::int64_t* n, std::int64_t howMany, std::int64_t block,
                           std::intptr_t communicator, std::int64_t* localSlices, std::int64_t* firstLocalSlice);
// The forward (real to complex) and backward plans of C interleaved
// components over an nx × ny × nz grid with padded rows; rank is always 3.
fftw_plan planManyDftR2c(int rank, const std::int64_t* n, std::int64_t howMany, std::int64_t inputBlock,
                         std::int64_t outputBlock, double* in, fftw_complex* out, std::intptr_t communicator,
                         unsigned flags);
fftw_plan planManyDftC2r(int rank, const std::int64_t* n, std::int64_t howMany, std::int64_t inputBlock,
                         std::int64_t outputBlock, fftw_complex* in, double* out, std::intptr_t communicator,
                         unsigned flags);

}  // namespace tessaro::fft
