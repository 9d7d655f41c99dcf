#pragma once

#include "tools/fftsolver/fields/DiscreteGreenOperator.h"
#include "tools/fftsolver/fields/ElasticityLaplaceStokesBrinkmanImage.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tessaro::fft {

// One frequency of a filtered operator: indices (unsigned, as stored) and
// sizes of the grid, wave vector and voxel lengths, the discretisation and
// its quadrature rules. The factors are those of xi (discreteWaveNumber of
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

// Up to 8 points of 9 values (the deformation gradient's): the alias copies
// live on the stack.
inline constexpr std::size_t kMaxFilteredValues = 72;

// One axis of a filtered frequency, as its own index or as the alias shifted
// by -N: the wave number (of the signed frequency of the shifted index), its
// factors (discreteWaveNumber), the phase e^(-i xi h) of the vertex kinds and the
// filter weight (of the base index with the shift).
struct AxisAlias
{
    double xi = 0.0;
    AxisFactors factors;
    ComplexValue phase;
    double weight = 1.0;
};

// The entries of one axis at index k (unsigned, as stored) for shift 0 and
// -1; the filter weights of kind `filter` (none for 0). The phase is formed
// for the vertex kinds 6 and 7 only.
void axisAliases(std::int64_t k, std::int64_t n, double h, int kind, int filter, AxisAlias& own, AxisAlias& shifted);

// The entries of the three axes of one frequency: axes[d][0] its own index,
// axes[d][1] the shift by -N (read by kind 2 only).
struct FrequencyAliases
{
    const AxisAlias* axes[3][2] = {};
};

// The alias summation (kind 2) or scaling (kind 1) of an operation on a
// block of `count` values, from the axes' entries. evaluate(xi, factors, phases,
// base, block) applies the operation in place at the given wave vector;
// `base` is true for the frequency's own evaluation (only there may stored
// per-frequency data be used). Kind 0 is the bare evaluation.
template <class Evaluate>
void filteredAtAxes(int filter, const FrequencyAliases& aliases, std::size_t count, ComplexValue* block,
                    Evaluate&& evaluate)
{
    const auto& axes = aliases.axes;
    if (filter == 2 && count > kMaxFilteredValues)
        failKernel("The alias summation takes at most 8 points per voxel");
    double xi[3];
    AxisFactors factors[3];
    ComplexValue phases[3];
    const auto take = [&](const int (&shift)[3]) {
        for (int d = 0; d < 3; ++d) {
            const AxisAlias& a = *axes[d][shift[d] == 0 ? 0 : 1];
            xi[d] = a.xi;
            factors[d] = a.factors;
            phases[d] = a.phase;
        }
    };
    const int own[3] = {0, 0, 0};
    if (filter != 2) {
        take(own);
        evaluate(xi, factors, phases, true, block);
        if (filter != 0) {
            const double w[3] = {axes[0][0]->weight, axes[1][0]->weight, axes[2][0]->weight};
            ElasticityLaplaceStokesBrinkmanImage::applyFilterProduct(w, filter, block, count);
        }
        return;
    }
    ComplexValue original[kMaxFilteredValues], alias[kMaxFilteredValues];
    std::copy(block, block + count, original);
    take(own);
    evaluate(xi, factors, phases, true, block);
    const double w0[3] = {axes[0][0]->weight, axes[1][0]->weight, axes[2][0]->weight};
    ElasticityLaplaceStokesBrinkmanImage::applyFilterProduct(w0, 2, block, count);
    const int shifts[2] = {-1, 0};
    for (int sx : shifts)
        for (int sy : shifts)
            for (int sz : shifts) {
                if (sx == 0 && sy == 0 && sz == 0)
                    continue;
                const int shift[3] = {sx, sy, sz};
                take(shift);
                double w[3];
                for (int d = 0; d < 3; ++d)
                    w[d] = axes[d][shift[d] == 0 ? 0 : 1]->weight;
                std::copy(original, original + count, alias);
                evaluate(xi, factors, phases, false, alias);
                ElasticityLaplaceStokesBrinkmanImage::applyFilterProduct(w, 2, alias, count);
                for (std::size_t m = 0; m < count; ++m)
                    block[m] += alias[m];
            }
}

// The same for one frequency whose axes' entries are formed here: the own
// wave vector and factors are those of `f`, the shifted ones (and every
// weight) from its indices. evaluate(xi, factors, base, block); the vertex
// kinds form their phases from xi themselves.
template <class Evaluate>
void filteredAtFrequency(const FilteredFrequency& f, std::size_t count, ComplexValue* block, Evaluate&& evaluate)
{
    AxisAlias entries[3][2];
    FrequencyAliases aliases;
    for (int d = 0; d < 3; ++d) {
        axisAliases(f.index[d], f.size[d], f.h[d], f.kind, f.filter, entries[d][0], entries[d][1]);
        // The base evaluation keeps the caller's wave vector and factors.
        entries[d][0].xi = f.xi[d];
        entries[d][0].factors = f.factors[d];
        aliases.axes[d][0] = &entries[d][0];
        aliases.axes[d][1] = &entries[d][1];
    }
    filteredAtAxes(f.filter, aliases, count, block,
                   [&](const double* xi, const AxisFactors* factors, const ComplexValue*, bool base,
                       ComplexValue* values) { evaluate(xi, factors, base, values); });
}

}  // namespace tessaro::fft
