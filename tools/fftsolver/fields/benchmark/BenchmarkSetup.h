#pragma once

// What the solver benchmarks share: wall-clock timing, the plain FFTW
// transform their figures are measured against, a deck parsed without its
// console lines and the context of a two-phase cell.

#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"

#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace tessaro::fft::benchmark {

inline double seconds(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The best of five in-place r2c 3-D transforms of one n^3 component on
// `threads` threads (estimate planning, as the fields plan).
inline double plainTransformSeconds(std::uint64_t n, int threads)
{
    const std::uint64_t size = n * n * 2 * (n / 2 + 1);
    double* in = fftw_alloc_real(size);
    std::fill(in, in + size, 0.5);
    fftw_complex* out = reinterpret_cast<fftw_complex*>(in);
    fftw_plan_with_nthreads(threads);
    fftw_plan plan = fftw_plan_dft_r2c_3d(int(n), int(n), int(n), in, out, FFTW_ESTIMATE);
    fftw_execute(plan);
    double best = 1e300;
    for (int r = 0; r < 5; ++r)
        best = std::min(best, seconds([&] { fftw_execute(plan); }));
    fftw_destroy_plan(plan);
    fftw_free(in);
    return best;
}

// The keyword table of a deck; the table's console lines are dropped.
inline std::unique_ptr<KeyWordsTessaro> quietKeywords(const std::string& deck)
{
    std::ostringstream quiet;
    auto* saved = std::cout.rdbuf(quiet.rdbuf());
    auto keywords = std::make_unique<KeyWordsTessaro>(parseKeyValueDeck(deck));
    std::cout.rdbuf(saved);
    return keywords;
}

// The context of an n^3 cell of colours 0 and 1 (z fastest) with the two
// laws, its scheme control and reference medium set from the deck. The
// context points into `colours` and the laws, which must outlive it.
inline void twoPhaseContext(SchemeContext& context, unsigned char* colours, std::uint64_t n,
                            IsotropicLinearElasticMaterial& phase0, IsotropicLinearElasticMaterial& phase1,
                            const KeyWordsTessaro& keywords)
{
    context.colours.data = colours;
    context.colours.sliceStride = n * n;
    context.colours.rowStride = n;
    context.colours.sliceEnd = n;
    context.colours.rows = n;
    context.colours.columns = n;
    context.presentColours = {0, 1};
    context.lawStorage.resize(2);
    context.lawStorage[0] = {&phase0, phase0.getCVoigt().entries(), phase0.getCVoigtInverse().entries()};
    context.lawStorage[1] = {&phase1, phase1.getCVoigt().entries(), phase1.getCVoigtInverse().entries()};
    context.laws[0] = &context.lawStorage[0];
    context.laws[1] = &context.lawStorage[1];
    setSchemeControl(context, keywords);
    std::ostringstream quiet;
    setupReferenceMaterial(context, keywords, quiet);
}

// The Lame constants of Young's modulus e and Poisson's ratio nu.
inline void setYoung(IsotropicLinearElasticMaterial& m, double e, double nu)
{
    m.setLameParameters(e * nu / ((1 + nu) * (1 - 2 * nu)), e / (2 * (1 + nu)));
}

}  // namespace tessaro::fft::benchmark
