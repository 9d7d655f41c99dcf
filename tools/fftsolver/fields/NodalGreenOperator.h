#pragma once

#include "tools/fftsolver/images/FFTImage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tessaro::fft {

class ElasticityHyperelasticityImage;
struct SchemeContext;

// Which discretisations take the nodal road: those where it was measured
// faster (Automatic), every one it serves (Always) or none (Never; tests
// and benchmarks compare the roads).
enum class NodalRoad
{
    Automatic,
    Always,
    Never
};

// The reference Green operator of the difference and element discretisations
// (types 1 to 7 without filter) applied as G N D with three-component
// transforms: the nodal force f = D(tau), D the adjoint of the points'
// gradient stencils, formed in real space; three forward transforms;
// u = K^-1 f at every frequency; three backward transforms; each point's
// strain sym(G_q u) formed in real space. The transformed road takes 6 P
// components forward and back, this one 3 each way.
//
// The stencils are the trigonometric polynomials the frequency road
// evaluates (every symbol a product over the axes of taps at offsets -1, 0,
// +1, wrapped periodically), so both give the same field to rounding: the
// zero frequency takes no displacement and the means are added afterwards,
// a symbol that vanishes against the wave vector gives none either, and
// the Nyquist planes need no case of their own.
//
// Cost: one three-component FFT field of the grid (half a six-component
// field) kept between calls. Every pass is per voxel (no sum over threads
// but the stress field's means, summed in slice order): the same bits for
// every thread count.
class NodalGreenOperator
{
public:
    // Whether the field's Green step takes this road: an elasticity field
    // of six components per point on one whole slab, types 1 to 7 without
    // filter, a load of the formulation's kind (a mixed control reads the
    // transformed polarization's mean), no stored inverses, at most 8
    // points for a stress field (the transformed road reports the others)
    // and a kind the road set below lets through. Automatic: the
    // eight-point element (6) and the hourglass element (7), where the
    // 6 P transforms (and the hourglass symbols per coefficient) cost more
    // than the nodal passes, and the one-point trilinear element (5) of a
    // strain field, whose passes factor into column sums and whose
    // displacement solve has a closed form (one and eight threads); the
    // other one-point kinds keep the transformed road, which was faster per
    // step on this build (SSE2).
    static bool applies(const ElasticityHyperelasticityImage& field, const SchemeContext& context);

    // The field in real space holds the polarization (a strain field's tau,
    // tensor shears; a stress field's eta, engineering shears). Afterwards
    // it holds the fluctuation -Gamma0 tau (strain) or -Delta0 eta (stress)
    // plus means[6 q + m] at every point q: what the forward transform, the
    // operator, the means at the zero frequency and the backward transform
    // leave there.
    //
    // With a polarization the field's values are not read: it forms the
    // polarization of row (i, j) (every point of its columns, the field's
    // layout without padding, or with `grouped` the force lanes' layout of
    // NodalRowKernels.h) into its third argument, and the force pass calls
    // it where fusesPolarization holds (no polarization field written and
    // read again; grouped where the nodal lanes are active), else it fills
    // the field first.
    //
    // With a finish, it is called once for every row (i, j) of the field
    // with the row's values, the rows of a slice in order on one thread: a
    // pass over the result done while the row is in cache. The values are
    // the field's row or a thread's buffer of its columns (no padding); the
    // finish stores what the row is to hold.
    using RowPolarization = std::function<void(std::uint64_t i, std::uint64_t j, double* row, bool grouped)>;
    using RowFinish = std::function<void(std::uint64_t i, std::uint64_t j, double* values)>;
    void apply(ElasticityHyperelasticityImage& field, const SchemeContext& context, bool strain,
               const double* means, const RowPolarization* polarization = nullptr,
               const RowFinish* finish = nullptr);

    // Whether apply forms a given polarization inside its force pass: the
    // one-point trilinear strain field on this road.
    static bool fusesPolarization(const ElasticityHyperelasticityImage& field, const SchemeContext& context);

    // The operator of the process; its scratch follows the last grid, planner
    // flag and thread count.
    static NodalGreenOperator& shared();
    // Drops the scratch and its plans. The shared operator lives until the
    // static objects go, after the end of a run has cleaned up the FFT
    // library: its plans must go before that.
    void releaseScratch();

    static void setRoad(NodalRoad road);
    static NodalRoad road();

private:
    FFTImage& scratchFor(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, const std::string& flag);

    std::unique_ptr<FFTImage> m_scratch;
    std::string m_flag;
    int m_threads = 0;
};

}  // namespace tessaro::fft
