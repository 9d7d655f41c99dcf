#pragma once

#include "tools/fftsolver/fields/DiscreteGreenOperator.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tessaro::fft {

// Frequency filters of the Green operators (input/Solution/Filter): 0 "None",
// 1 "Periodize" (squared sinc factors), 2 "NonConsistent" (squared cosine
// factors; the strain Green operator and Delta0 also add the seven aliases
// shifted by -N in one, two or three directions).

// The signed frequency of index k on an axis of n points, for any k
// (negative indices of the alias shifts included): truncating division.
std::int64_t signedFrequencyOfIndex(std::int64_t k, std::int64_t n);

// (sin x / x)^2 with x = signedFrequency(k, n) pi / n; exactly 1 at k = 0.
double sincSquaredWeight(std::int64_t n, std::int64_t k);
// cos^2 x with x = (signedFrequency(k, n) + shift n) pi / (2n).
double cosSquaredWeight(std::int64_t n, std::int64_t k, int shift);
// weights[d] = the weight of the filter for index k (shift used by kind 2
// only). Any kind but 1 and 2 ends the run with "The filter is not known.".
void filterWeight(std::int64_t k, int shift, std::int64_t n, int filter, double* weights, int d);
// Every value times weights[0] weights[1] weights[2]; the same refusal.
void applyFilterProduct(const double* weights, int filter, ComplexValue* values, std::size_t count);

// One frequency of a filtered operator: indices (unsigned, as stored) and
// sizes of the grid, wave vector and voxel lengths, the discretisation and
// its quadrature rules. The factors are those of xi (axisFactors of
// the three directions).
struct FilteredFrequency
{
    std::int64_t index[3] = {0, 0, 0};
    std::int64_t size[3] = {1, 1, 1};
    const double* xi = nullptr;
    const double* h = nullptr;
    const AxisFactors* factors = nullptr;
    int kind = 0;
    int filter = 0;
    const QuadratureRule* primary = nullptr;
    const QuadratureRule* secondary = nullptr;
};

// The field's -Delta0 eta (delta0AtFrequency) on the 6 x P block of one
// frequency, filtered: kind 1 scales it, kind 2 sums the base frequency and
// its seven aliases, each weighted by its cosine factors. A stored inverse
// of the reference system serves the base frequency only.
void applyDelta0Operator(const ElasticityHyperelasticityImage& field, const ReferenceMaterial& reference,
                         const FilteredFrequency& frequency, ComplexValue* block,
                         const Eigen::Matrix3cd* inverse = nullptr);
// The field's C0 sym(g (x) u) of a body force (omega0AtFrequency), filtered:
// kinds 1 and 2 only scale the result.
void applyOmega0Operator(const ElasticityHyperelasticityImage& field, const ReferenceMaterial& reference,
                         const FilteredFrequency& frequency, const Complex3& force, ComplexValue* block);

// Up to 8 points of 9 values (the deformation gradient's): the alias copies
// live on the stack.
inline constexpr std::size_t kMaxFilteredValues = 72;

// The alias summation (kind 2) or scaling (kind 1) of an operation on a
// block of `count` values: evaluate(xi, factors, base, block) applies it in
// place at the given wave vector; `base` is true for the frequency's own
// evaluation (only there may stored per-frequency data be used). Kind 0 is
// the bare evaluation.
template <class Evaluate>
void filteredAtFrequency(const FilteredFrequency& f, std::size_t count, ComplexValue* block, Evaluate&& evaluate)
{
    if (f.filter == 2 && count > kMaxFilteredValues)
        failKernel("The alias summation takes at most 8 points per voxel");
    if (f.filter != 2) {
        evaluate(f.xi, f.factors, true, block);
        if (f.filter != 0) {
            double w[3];
            for (int d = 0; d < 3; ++d)
                filterWeight(f.index[d], 0, f.size[d], f.filter, w, d);
            applyFilterProduct(w, f.filter, block, count);
        }
        return;
    }
    ComplexValue original[kMaxFilteredValues], alias[kMaxFilteredValues];
    std::copy(block, block + count, original);
    evaluate(f.xi, f.factors, true, block);
    double w[3];
    for (int d = 0; d < 3; ++d)
        filterWeight(f.index[d], 0, f.size[d], 2, w, d);
    applyFilterProduct(w, 2, block, count);
    double xi[3];
    AxisFactors factors[3];
    const int shifts[2] = {-1, 0};
    for (int sx : shifts)
        for (int sy : shifts)
            for (int sz : shifts) {
                if (sx == 0 && sy == 0 && sz == 0)
                    continue;
                const int shift[3] = {sx, sy, sz};
                for (int d = 0; d < 3; ++d) {
                    const std::int64_t k = f.index[d] + shift[d] * f.size[d];
                    xi[d] = 2 * 3.141592653589793 * double(signedFrequencyOfIndex(k, f.size[d])) /
                            (double(f.size[d]) * f.h[d]);
                    filterWeight(f.index[d], shift[d], f.size[d], 2, w, d);
                }
                // The blocks are formed by the operation from the symbols.
                for (int d = 0; d < 3; ++d)
                    axisFactors(factors, xi[d], f.h[d], nullptr, 0, f.kind, true, d);
                std::copy(original, original + count, alias);
                evaluate(xi, factors, false, alias);
                applyFilterProduct(w, 2, alias, count);
                for (std::size_t m = 0; m < count; ++m)
                    block[m] += alias[m];
            }
}

}  // namespace tessaro::fft
