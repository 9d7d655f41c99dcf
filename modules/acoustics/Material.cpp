/*
 * Derives a material's figures from its measurements: the power law of permeability over porosity,
 * the usable thickness range and, for entries of a single thickness, a mean flow resistivity.
 * computeFigures() runs the fit even on unsuitable entries and then decides from the entries and
 * the result whether to keep it.
 */
#include "modules/acoustics/Material.h"

#include "modules/acoustics/LayerAbsorption.h"

#include <algorithm>
#include <cmath>

namespace tessaro::Sonivar {

std::pair<double, double> fitPermeabilityPowerLaw(double grammage, double density, VliessDataList entries)
{
    double sx = 0.0;
    double sy = 0.0;
    double sxy = 0.0;
    double sxx = 0.0;
    const double n = double(entries.size());
    for (const VliessDataPtr& entry : entries) {
        // Same porosity as porosityAtThickness(). At 0 or below, the logarithm is not finite and
        // spoils the sums, which computeFigures() catches.
        const double phi = 1.0 - (grammage / density) / entry->thickness;
        // The constant must equal airViscosity in LayerAbsorption.cpp, which turns permeability
        // back into flow resistivity; otherwise predictions would not reproduce the measured
        // values.
        const double k = 1.84e-5 / entry->flowResistivity();
        const double x = std::log(phi);
        const double y = std::log(k);
        sx += x;
        sy += y;
        sxy += x * y;
        sxx += x * x;
    }
    const double exponent = (sxy - sx * sy / n) / (sxx - sx * sx / n);
    const double logK0 = (sy - exponent * sx) / n;
    return {std::exp(logK0), exponent};
}

double minimumThickness(int grammage, int density)
{
    // The casts keep the fraction for ceil(): 3000 / 1380 is 2.17 and gives 3 mm, where integer
    // division would give 2.
    return std::ceil(std::max(1.0, double(grammage) / double(density)));
}

void Material::computeFigures()
{
    // The line needs two porosities above 0; rounding could otherwise turn
    // a zero denominator into a huge exponent.
    bool spread = false;
    bool positive = !entries.empty();
    for (const VliessDataPtr& entry : entries) {
        positive = positive && porosityAtThickness(grammage, density, entry->thickness) > 0.0;
        spread = spread || entry->thickness != entries.front()->thickness;
    }
    const auto [k0, exponent] = fitPermeabilityPowerLaw(grammage, density, entries);
    // With no entries, positive is false, so the non-finite result of the 0 / 0 in the fit is
    // dropped here.
    hasFit = spread && positive && std::isfinite(k0) && std::isfinite(exponent) && k0 > 0.0;
    permeabilityFactor = hasFit ? k0 : 0.0;
    permeabilityExponent = hasFit ? exponent : 0.0;
    meanFlowResistivity = 0.0;
    maxThickness = 0.0;
    for (const VliessDataPtr& entry : entries)
        maxThickness = std::max(maxThickness, entry->thickness);
    const bool oneThickness = std::all_of(entries.begin(), entries.end(),
                                          [&](const VliessDataPtr& e) { return e->thickness == maxThickness; });
    // all_of() is true for an empty list, so the second test guards the division by the entry
    // count. With a single thickness the range shrinks to that value.
    if (oneThickness && !entries.empty()) {
        minThickness = maxThickness;
        double sum = 0.0;
        for (const VliessDataPtr& entry : entries)
            sum += entry->flowResistivity();
        meanFlowResistivity = sum / double(entries.size());
    } else {
        minThickness = minimumThickness(grammage, density);
    }
}

}  // namespace tessaro::Sonivar
