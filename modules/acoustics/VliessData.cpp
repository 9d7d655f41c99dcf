/*
 * Turns an entry's measurement into a flow resistivity and back into a predicted absorption curve.
 * Resistivity and permeability k are linked by sigma = viscosity / k, so fitting a curve means
 * searching for k, and predicting one means handing k to the layer model.
 */
#include "modules/acoustics/VliessData.h"

#include <limits>

namespace tessaro::Sonivar {

namespace {

constexpr double entryViscosity = 1.84e-5;

}  // namespace

double fitPermeability(double thickness, const AbsorptionCurve& measured)
{
    double best = -1.0;
    double bestSum = std::numeric_limits<double>::max();
    AbsorptionCurve predicted(measured.size());
    for (int i = 1; i <= 200; ++i) {
        const double k = i * 1e-12;
        for (std::size_t p = 0; p < measured.size(); ++p)
            predicted[p] = {measured[p][0], 0.0};
        layerAbsorptionFromPermeability(thickness * 10.0, k, predicted);
        double sum = 0.0;
        for (std::size_t p = 0; p < measured.size(); ++p) {
            const double d = predicted[p][1] - measured[p][1];
            sum += d * d;
        }
        // The strict comparison lets an empty curve, whose sum is 0 throughout, end at the first
        // candidate, 1e-12.
        if (sum < bestSum) {
            bestSum = sum;
            best = k;
        }
    }
    return best;
}

double VliessData::flowResistivity() const
{
    switch (kind) {
    case Measured:
        return entryViscosity / fitPermeability(thickness, curve);
    case FlowVelocity:
        // Pa / (mm/s * mm) * 1e6 = kg/(m^3 s).
        return pressureDifference / (flowVelocity * thickness) * 1e6;
    case FlowResistivity:
        return storedFlowResistivity;
    default:
        return 0.0;
    }
}

void VliessData::predictCurve(const std::vector<int>& frequencies)
{
    // Must come before the clear: a measured entry derives its resistivity from the very curve
    // that is replaced below.
    const double sigma = flowResistivity();
    curve.clear();
    for (int f : frequencies)
        curve.push_back({double(f), 0.0});
    layerAbsorptionFromPermeability(thickness * 10.0, entryViscosity / sigma, curve);
}

}  // namespace tessaro::Sonivar
