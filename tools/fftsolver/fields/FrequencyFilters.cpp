/*
 * Weights the Green operators of one frequency with a sinc-squared (filter 1) or cosine-squared
 * (filter 2) filter, or leaves them bare (filter 0). The weight of a frequency is the product of
 * three axis weights. applyDelta0Operator hands its evaluation to filteredAtFrequency, which takes
 * the axis entries from axisAliases and, for filter 2, sums the own wave vector and its seven
 * shifted ones. applyOmega0Operator evaluates at the own wave vector only and scales the result.
 */
#include "tools/fftsolver/fields/FrequencyFilters.h"

#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/materials/QuadratureRule.h"

#include <cmath>
#include <complex>

namespace tessaro::fft {

namespace {

constexpr double kPi = 3.141592653589793;

[[noreturn]] void unknownFilter()
{
    failKernel("The filter is not known.");
}

// The gradient symbols of one wave vector and the hourglass part of kind 7.
struct Symbols
{
    // Holds the symbols of the primary rule first and any further ones directly behind them, so
    // both together must fit into 16 entries.
    Complex3 g[16];
    // Points into g of the same object; a copied Symbols would still refer to the g it was copied
    // from.
    HourglassPoints hourglass;
    std::uint64_t points = 0;
};

// Fills s for one wave vector. The secondary rule is dereferenced here only if more symbols come
// back than the primary rule has points: with 1 primary point and 9 entries, the hourglass part
// starts at g[1] and counts 8.
void symbolsOf(const FilteredFrequency& f, const double* xi, const AxisFactors* factors, Symbols& s)
{
    s.points = f.primary->pointCount;
    const std::uint64_t entries = ElasticityLaplaceStokesBrinkmanImage::discreteGradientSymbols(
        f.kind, factors, xi, f.h, *f.primary, f.secondary, s.g);
    s.hourglass = {};
    if (entries > s.points)
        s.hourglass = {s.g + s.points, f.secondary->weights.data(), entries - s.points};
}

}  // namespace

// The limit 1 at k = 0 is returned directly, since the formula would divide zero by zero. For n =
// 8 and k = 2, x is pi/4 and the weight about 0.81.
double ElasticityLaplaceStokesBrinkmanImage::sincSquaredWeight(std::int64_t n, std::int64_t k)
{
    if (k == 0)
        return 1.0;
    const double x = double(signedFrequency(k, n)) * kPi / double(n);
    return (std::sin(x) / x) * (std::sin(x) / x);
}

// A shift of -1 moves x by -pi/2 and turns the cosine into a sine, so the weights of shifts 0 and
// -1 add up to one. For n = 8 and k = 2 they are about 0.854 and 0.146. At k = 0 they are 1 and,
// up to rounding, 0, so the mean takes nothing from its aliases.
double ElasticityLaplaceStokesBrinkmanImage::cosSquaredWeight(std::int64_t n, std::int64_t k, int shift)
{
    const double x = double(signedFrequency(k, n) + shift * n) * kPi / (2.0 * double(n));
    return std::cos(x) * std::cos(x);
}

// Writes entry d alone. The shift matters to filter 2 only, and filter 0 is refused, so callers
// must skip the call when there is no filter.
void ElasticityLaplaceStokesBrinkmanImage::filterWeight(std::int64_t k, int shift, std::int64_t n, int filter,
                                                        double* weights, int d)
{
    if (filter == 1)
        weights[d] = ElasticityLaplaceStokesBrinkmanImage::sincSquaredWeight(n, k);
    else if (filter == 2)
        weights[d] = ElasticityLaplaceStokesBrinkmanImage::cosSquaredWeight(n, k, shift);
    else
        unknownFilter();
}

// The filter number is only checked, not used in the product: the weights already carry it, and
// all three must be set.
void ElasticityLaplaceStokesBrinkmanImage::applyFilterProduct(const double* weights, int filter, ComplexValue* values,
                                                              std::size_t count)
{
    if (filter != 1 && filter != 2)
        unknownFilter();
    const double product = weights[0] * weights[1] * weights[2];
    for (std::size_t m = 0; m < count; ++m)
        values[m] *= product;
}

void axisAliases(std::int64_t k, std::int64_t n, double h, int kind, int filter, AxisAlias& own, AxisAlias& shifted)
{
    const bool vertices = kind == 6 || kind == 7;
    AxisFactors f[3];
    own.xi = ElasticityLaplaceStokesBrinkmanImage::waveNumber(k, n) / h;
    // The call takes an array for three directions; one axis at a time is formed here, so its
    // factors are read from f[0].
    ElasticityLaplaceStokesBrinkmanImage::discreteWaveNumber(f, own.xi, h, nullptr, 0, kind, true, 0);
    own.factors = f[0];
    own.phase = vertices ? std::polar(1.0, -own.xi * h) : ComplexValue();
    double w[1] = {1.0};
    if (filter != 0)
        ElasticityLaplaceStokesBrinkmanImage::filterWeight(k, 0, n, filter, w, 0);
    own.weight = w[0];
    // For filters 0 and 1 the shifted entry is left as the caller passed it, and filteredAtAxes
    // does not read it then.
    if (filter != 2)
        return;
    // The wave vector of the shifted index, the weight of the base index
    // with the shift: the two agree only for 0 < k < n - n/2.
    shifted.xi = 2 * kPi * double(ElasticityLaplaceStokesBrinkmanImage::signedFrequency(k - n, n)) / (double(n) * h);
    ElasticityLaplaceStokesBrinkmanImage::discreteWaveNumber(f, shifted.xi, h, nullptr, 0, kind, true, 0);
    shifted.factors = f[0];
    shifted.phase = vertices ? std::polar(1.0, -shifted.xi * h) : ComplexValue();
    // The weight comes from k with shift -1, which keeps it the complement of the own weight to
    // one.
    ElasticityLaplaceStokesBrinkmanImage::filterWeight(k, -1, n, 2, w, 0);
    shifted.weight = w[0];
}

void ElasticityLaplaceStokesBrinkmanImage::applyDelta0Operator(const ElasticityHyperelasticityImage& field,
                                                               const ReferenceMaterial& reference,
                                                               const FilteredFrequency& frequency, ComplexValue* block,
                                                               const Eigen::Matrix3cd* inverse)
{
    if (frequency.filter < 0 || frequency.filter > 2)
        unknownFilter();
    // Six complex values per primary point: 8 points give 48, within the 72 that the alias
    // summation can hold.
    const std::size_t count = 6 * frequency.primary->pointCount;
    filteredAtFrequency(frequency, count, block,
                        [&](const double* xi, const AxisFactors* factors, bool base, ComplexValue* values) {
                            // The symbols depend on the wave vector, so they are formed anew for
                            // each alias.
                            Symbols s;
                            symbolsOf(frequency, xi, factors, s);
                            // The stored inverse belongs to the frequency's own wave vector; a
                            // shifted one gets null.
                            field.delta0AtFrequency(reference, s.g, frequency.primary->weights.data(), s.points, xi,
                                                    s.hourglass, values, base ? inverse : nullptr);
                        });
}

void ElasticityLaplaceStokesBrinkmanImage::applyOmega0Operator(const ElasticityHyperelasticityImage& field,
                                                               const ReferenceMaterial& reference,
                                                               const FilteredFrequency& frequency,
                                                               const Complex3& force, ComplexValue* block)
{
    if (frequency.filter < 0 || frequency.filter > 2)
        unknownFilter();
    Symbols s;
    symbolsOf(frequency, frequency.xi, frequency.factors, s);
    field.omega0AtFrequency(reference, s.g, frequency.primary->weights.data(), s.points, frequency.xi, s.hourglass,
                            force, block);
    // Without a filter there is no weight to form, and filterWeight would fail on 0.
    if (frequency.filter == 0)
        return;
    double w[3];
    for (int d = 0; d < 3; ++d)
        ElasticityLaplaceStokesBrinkmanImage::filterWeight(frequency.index[d], 0, frequency.size[d], frequency.filter,
                                                           w, d);
    ElasticityLaplaceStokesBrinkmanImage::applyFilterProduct(w, frequency.filter, block, 6 * s.points);
}

}  // namespace tessaro::fft
