/*
 * Computes how much sound a stack of porous layers absorbs in front of a rigid wall.
 * layerImpedance() describes a single layer, and stackAbsorption() carries the surface impedance
 * from the wall outwards through the layers and turns the last one into a percentage per
 * frequency. The two functions below it convert permeability, or porosity and a power law, into
 * the flow resistivity and thickness units that stackAbsorption() takes.
 */
#include "modules/acoustics/LayerAbsorption.h"

#include <cmath>

namespace tessaro::Sonivar {

namespace {

constexpr double airDensity = 1.213;
constexpr double soundSpeed = 342.2;
// rho0 c0, held as this value.
constexpr double airImpedance = 415.0886;
constexpr double airViscosity = 1.84e-5;

}  // namespace

void layerImpedance(double frequency, double flowResistivity, double thickness, std::complex<double>& zc,
                    std::complex<double>& cotKd)
{
    const std::complex<double> i(0.0, 1.0);
    const double omega = 2.0 * M_PI * frequency;
    const double k0 = omega / soundSpeed;
    std::complex<double> k;
    // An air gap has to be split off first, since x below divides by the flow resistivity.
    if (flowResistivity == 0.0) {
        zc = airImpedance;
        k = k0;
    } else {
        const double x = airDensity * frequency / flowResistivity;
        // The power law serves x above 1/60 and the other formula the rest. At 1000 Hz and 10000
        // Pa s/m^2, x is 0.1213 and 60 x is 7.28, so the power law applies; at 100 Hz, 60 x is
        // 0.73 and the other branch is taken.
        if (60.0 * x > 1.0) {
            zc = airImpedance * (1.0 + 0.0489 * std::pow(x, -0.754) - i * 0.087 * std::pow(x, -0.731));
            k = k0 * (1.0 + 0.0978 * std::pow(x, -0.693) - i * 0.189 * std::pow(x, -0.618));
        } else {
            const std::complex<double> t = k0 * std::sqrt(std::complex<double>(-1.466, 0.212 / x));
            zc = airDensity * omega * (0.159 / x + i * 1.403) / t;
            // The principal root gives t a real part of at least 0, so k = t / i has an imaginary
            // part of at most 0 and the wave decays under e^(+i w t).
            k = t / i;
        }
    }
    // cot z = -i tanh(i (pi/2 - z)) stays finite for strongly damped layers.
    cotKd = -i * std::tanh(i * (M_PI / 2.0 - k * thickness));
}

void stackAbsorption(std::vector<double> thicknesses, std::vector<double> flowResistivities, AbsorptionCurve& curve)
{
    const std::complex<double> i(0.0, 1.0);
    // Surplus values in the longer list are ignored.
    const std::size_t layers = std::min(thicknesses.size(), flowResistivities.size());
    if (layers == 0)
        return;
    for (AbsorptionPoint& point : curve) {
        const double f = point[0];
        std::complex<double> zc;
        std::complex<double> c;
        // Tenths of a millimetre become metres: 250 gives 0.025.
        layerImpedance(f, flowResistivities[0], thicknesses[0] / 10000.0, zc, c);
        // Rigidly backed layer.
        std::complex<double> z = -i * zc * c;
        for (std::size_t j = 1; j < layers; ++j) {
            layerImpedance(f, flowResistivities[j], thicknesses[j] / 10000.0, zc, c);
            // On the right, z is still the impedance of the layers nearer the wall, so the layers
            // must be taken in this order.
            z = zc * (zc - i * z * c) / (z - i * zc * c);
        }
        const std::complex<double> r = (z - airImpedance) / (z + airImpedance);
        // std::norm() is already the squared magnitude: |r| = 0.5 gives 0.25 and thus 75 %.
        point[1] = (1.0 - std::norm(r)) * 100.0;
    }
}

void layerAbsorptionFromPermeability(double thickness, double permeability, AbsorptionCurve& curve)
{
    stackAbsorption({thickness}, {airViscosity / permeability}, curve);
}

void compressedLayerAbsorption(double thickness, double porosity, double k0, double exponent, AbsorptionCurve& curve)
{
    layerAbsorptionFromPermeability(thickness * 10.0, k0 * std::pow(porosity, exponent), curve);
}

double porosityAtThickness(double grammage, double density, double thickness)
{
    // g/m^2 over kg/m^3 comes out in mm, the thickness of the solid alone: 150 / 1500 = 0.1 mm, so
    // a 1 mm layer has porosity 0.9.
    return 1.0 - grammage / density / thickness;
}

}  // namespace tessaro::Sonivar
