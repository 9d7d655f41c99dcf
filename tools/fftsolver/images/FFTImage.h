#pragma once

#include "tools/fftsolver/images/Image.h"
#include "tools/fftsolver/kernels/FftPlans.h"
#include "tools/fftsolver/kernels/ImageViews.h"

#include <cstdint>
#include <string>

namespace tessaro::fft {

// A field of C doubles per voxel laid out for in-place real-to-complex
// transforms: rows padded to 2 (nz/2 + 1) doubles, so that in Fourier space
// each row holds the nz/2 + 1 coefficients of every component, interleaved
// (real part of (c, x, y, kz) at (x - offsetX) strideX + y strideY +
// 2 (kz C + c), the imaginary part after it). One plan pair transforms all C
// components. The slab [slabStartX, slabEndX) is the whole x axis in this
// single-process build.
class FFTImage : public Image<double>
{
public:
    explicit FFTImage(const std::string& label);
    FFTImage(std::uint64_t components, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, const std::string& label);
    FFTImage(std::uint64_t components, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, double value,
             const std::string& label);
    FFTImage(const FFTImage&) = delete;
    ~FFTImage() override;

    // Values and layout of a field of the same element count. The plans stay
    // bound to this storage; when the extents change they are made anew for
    // them, so a transform never runs on a stale layout.
    FFTImage& operator=(const FFTImage& other);

    // The padded layout of components x nx x ny x nz; all values zero. Any
    // zero extent gives no storage and the empty slab nx .. nx.
    void setupLayout(std::uint64_t components, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz);

    double& spectrumRe(std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t kz)
    {
        return (*this)[spectrumIndex(c, x, y, kz)];
    }
    double& spectrumIm(std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t kz)
    {
        return (*this)[spectrumIndex(c, x, y, kz) + 1];
    }

    // Starts the FFT threads, sets the thread count of the run and plans this
    // field; returns the thread count in use.
    int initThreads(int threads, const std::string& plannerFlag);
    void finishThreads();
    void createPlans(const std::string& plannerFlag);
    void destroyPlans();
    bool plansCreated() const { return m_plans.plansCreated; }
    // Timed transforms; the backward one divides by nx ny nz, the unscaled
    // one leaves that to the caller's pass over the coefficients before it.
    double forwardFFT();
    double backwardFFT();
    double backwardFFTUnscaled();
    // Forward transform, step on the columns of the x pass while they are in
    // cache (see transformPairAroundTimed), backward transform unscaled;
    // false, nothing done, where the plans do not allow it.
    bool transformPairAround(std::uint64_t group, const LineStep& step, const SliceStep& before = {},
                             const SliceStep& after = {});
    int getFftMilliseconds() const { return m_plans.fftMilliseconds; }
    // Transforms run on this field's behalf through another one's plans.
    void addFftMilliseconds(int ms) { m_plans.fftMilliseconds += ms; }

    std::uint64_t realSizeZ() const { return m_realExtentZ; }
    std::uint64_t getGlobalExtentX() const { return m_globalExtentX; }
    std::uint64_t getSlabStartX() const { return m_slabStartX; }
    std::uint64_t getSlabEndX() const { return m_slabEndX; }

    // The field as the kernels see it (one point of C components per voxel).
    FieldView fieldView();

protected:
    // The layout, slab, space and plans of operator=, the values left as
    // they are: for a class that copies the values through its own kernel.
    void assignLayout(const FFTImage& other);
    void setRealExtentZ(std::uint64_t nz) { m_realExtentZ = nz; }
    // A slab [start, end) of a global x extent chosen by the caller, for
    // storage that is never transformed in place.
    void setSlab(std::uint64_t globalNx, std::uint64_t start, std::uint64_t end)
    {
        m_globalExtentX = globalNx;
        m_slabStartX = start;
        m_slabEndX = end;
        setOffsetX(start);
    }

private:
    std::uint64_t spectrumIndex(std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t kz) const
    {
        return (x - m_offsetX) * m_strideX + y * m_strideY + 2 * (kz * m_components + c);
    }

    FftPlanState m_plans;
    std::string m_plannerFlag;
    std::uint64_t m_realExtentZ = 0;
    std::uint64_t m_slabStartX = 0;
    std::uint64_t m_slabEndX = 0;
    std::uint64_t m_globalExtentX = 0;
};

}  // namespace tessaro::fft
