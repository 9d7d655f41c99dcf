/*
 * Keeps a padded real field, its slab of x planes and its transform plans consistent with each
 * other. setupLayout fixes extents and storage, and fieldView describes both to the kernels. The
 * plan and transform methods hand that view, together with m_plans, to free functions. After a
 * transform the image takes its Fourier flag from m_plans, so the two flags agree. Assignment
 * copies values first and then the layout, making existing plans anew if the extents differ.
 */
#include "tools/fftsolver/images/FFTImage.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"

#include <omp.h>

#include <algorithm>

namespace tessaro::fft {

FFTImage::FFTImage(const std::string& label)
    : Image<double>(label)
{
}

FFTImage::FFTImage(std::uint64_t components, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
                   const std::string& label)
    : Image<double>(label)
{
    setupLayout(components, nx, ny, nz);
}

FFTImage::FFTImage(std::uint64_t components, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, double value,
                   const std::string& label)
    : Image<double>(label)
{
    setupLayout(components, nx, ny, nz);
    fill(value);
}

FFTImage::~FFTImage()
{
    if (m_plans.plansCreated)
        fft::destroyPlans(m_plans);
}

void FFTImage::setupLayout(std::uint64_t components, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
{
    // A real row of nz values has nz/2 + 1 independent complex coefficients: nz = 8 gives 5,
    // stored as 10 doubles, and nz = 5 gives 3, stored as 6.
    const std::uint64_t h = nz / 2 + 1;
    std::uint64_t localNx = 0, localStart = 0, storage = 0;
    // With a zero extent the size query is skipped, so the slice count and the storage both stay
    // 0.
    if (components != 0 && nx != 0 && ny != 0 && nz != 0) {
        const std::int64_t n[3] = {std::int64_t(nx), std::int64_t(ny), std::int64_t(h)};
        std::int64_t slices = 0, first = 0;
        const std::int64_t complexValues = localSizeMany(3, n, std::int64_t(components), 0, 0, &slices, &first);
        localNx = std::uint64_t(slices);
        localStart = std::uint64_t(first);
        // The storage follows the returned count, not the product of the extents; each complex
        // value takes two doubles.
        storage = 2 * std::uint64_t(complexValues);
    }
    m_realExtentZ = nz;
    // The base class gets the padded z extent, so its strides include the padding: 3 components
    // with nz = 8 give strideY = 3 * 10 = 30. The unpadded nz survives only in m_realExtentZ.
    resizeLayout(components, localNx, ny, 2 * h, storage);
    m_globalExtentX = nx;
    if (localNx != 0) {
        m_slabStartX = localStart;
        m_slabEndX = localStart + localNx;
    } else {
        // Without local slices, start and end are both nx, so a range test on the slab accepts no
        // x.
        m_slabStartX = m_slabEndX = nx;
    }
    setOffsetX(m_slabStartX);
}

FFTImage& FFTImage::operator=(const FFTImage& other)
{
    if (this == &other)
        return *this;
    // Only element counts must match; the extents may differ, which is why assignLayout may have
    // to plan again.
    if (other.size() != size())
        fatalInputError("can not use operator=() for FFTImage of different length");
    // On every thread: a solve copies whole fields at its start and end,
    // which one thread does at a fraction of the memory's bandwidth.
    const double* from = other.data();
    double* to = data();
    // Fields below 2^18 values (2 MiB), and calls from inside a parallel region, are copied by the
    // calling thread alone.
    if (other.size() >= (std::uint64_t(1) << 18) && !omp_in_parallel())
        runKernel(0, other.size(), [&](const Block& b) { std::copy(from + b.begin, from + b.end, to + b.begin); });
    else
        std::copy(from, from + other.size(), to);
    assignLayout(other);
    return *this;
}

void FFTImage::assignLayout(const FFTImage& other)
{
    // Must be evaluated before setLayout overwrites the extents it compares.
    const bool sameLayout = m_components == other.m_components && m_extentX == other.m_extentX
                            && m_extentY == other.m_extentY && m_extentZ == other.m_extentZ
                            && m_realExtentZ == other.m_realExtentZ && m_globalExtentX == other.m_globalExtentX;
    setLayout(other.m_components, other.m_extentX, other.m_extentY, other.m_extentZ);
    setOffsetX(other.m_offsetX);
    setFourierSpace(other.m_fourierSpace);
    // The flag in m_plans has to follow the copied values, since the next transform copies it back
    // into the image.
    m_plans.inFourierSpace = other.m_fourierSpace;
    if (!sameLayout) {
        // The transforms follow the new extents.
        m_realExtentZ = other.m_realExtentZ;
        m_globalExtentX = other.m_globalExtentX;
        m_slabStartX = other.m_slabStartX;
        m_slabEndX = other.m_slabEndX;
        if (m_plans.plansCreated) {
            // The flag describes the values, not the plans, so it is carried across the rebuild.
            const bool fourier = m_plans.inFourierSpace;
            const std::string flag = m_plannerFlag;
            destroyPlans();
            createPlans(flag);
            m_plans.inFourierSpace = fourier;
        }
    }
}

// Made afresh for each call, because the view holds a plain copy of the data pointer and extents
// that a later resize would leave stale.
FieldView FFTImage::fieldView()
{
    FieldView v;
    v.data = data();
    v.size = size();
    v.components = m_components;
    v.componentsPerPoint = m_components;
    v.pointCount = 1;
    v.rows = m_extentY;
    // Padded doubles per component in a row, against the unpadded count in columns: 10 and 8 for
    // nz = 8.
    v.storedColumns = m_extentZ;
    v.rowStride = m_strideY;
    v.sliceStride = m_strideX;
    v.firstSlice = m_offsetX;
    v.sliceBegin = m_slabStartX;
    v.sliceEnd = m_slabEndX;
    v.slices = m_globalExtentX;
    v.columns = m_realExtentZ;
    return v;
}

int FFTImage::initThreads(int threads, const std::string& plannerFlag)
{
    // Remembered so that assignLayout can rebuild the plans with the same flag.
    m_plannerFlag = plannerFlag;
    return initializeFieldFft(fieldView(), m_plans, threads, plannerFlag);
}

void FFTImage::finishThreads()
{
    // Plans go before the thread support they may depend on.
    destroyPlans();
    cleanupFftThreads();
}

void FFTImage::createPlans(const std::string& plannerFlag)
{
    m_plannerFlag = plannerFlag;
    fft::createPlans(fieldView(), m_plans, plannerFlag);
}

void FFTImage::destroyPlans()
{
    fft::destroyPlans(m_plans);
}

double FFTImage::forwardFFT()
{
    const double seconds = transformTimed(fieldView(), m_plans);
    setFourierSpace(m_plans.inFourierSpace);
    return seconds;
}

double FFTImage::backwardFFT()
{
    const double seconds = inverseTransformTimed(fieldView(), m_plans);
    setFourierSpace(m_plans.inFourierSpace);
    return seconds;
}

bool FFTImage::transformPairAround(std::uint64_t group, const LineStep& step, const SliceStep& before,
                                   const SliceStep& after)
{
    // On refusal the Fourier flag is left untouched, so the caller can fall back to separate
    // transforms.
    if (!transformPairAroundTimed(fieldView(), m_plans, group, step, before, after))
        return false;
    setFourierSpace(m_plans.inFourierSpace);
    return true;
}

double FFTImage::backwardFFTUnscaled()
{
    // A forward transform followed by this one multiplies a 4 x 4 x 4 field by 64 unless the
    // caller has scaled the coefficients.
    const double seconds = inverseTransformUnscaledTimed(fieldView(), m_plans);
    setFourierSpace(m_plans.inFourierSpace);
    return seconds;
}

}  // namespace tessaro::fft
