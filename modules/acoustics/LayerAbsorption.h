#pragma once

#include <array>
#include <complex>
#include <vector>

namespace tessaro::Sonivar {

// Normal-incidence absorption of porous layers in an impedance tube closed by
// a rigid wall, from thickness and airflow resistivity alone (empirical power
// law for fibrous layers, time convention e^(+i w t)). Flow resistivity in
// Pa s/m^2, 0 for an air gap; absorption in percent.

// One point of a curve: frequency (Hz), absorption (%).
using AbsorptionPoint = std::array<double, 2>;
using AbsorptionCurve = std::vector<AbsorptionPoint>;

// Characteristic impedance Zc and cot(k d) of one layer of thickness d (m).
void layerImpedance(double frequency, double flowResistivity, double thickness, std::complex<double>& zc,
                    std::complex<double>& cotKd);
// Layers from the wall outwards, thicknesses in tenths of a millimetre; at
// least one layer. Overwrites the absorption of every point.
void stackAbsorption(std::vector<double> thicknesses, std::vector<double> flowResistivities,
                     AbsorptionCurve& curve);
// One layer of flow resistivity 1.84e-5 / permeability (m^2); thickness in
// tenths of a millimetre.
void layerAbsorptionFromPermeability(double thickness, double permeability, AbsorptionCurve& curve);
// One layer of a compressible material, permeability K0 phi^n; thickness in mm.
void compressedLayerAbsorption(double thickness, double porosity, double k0, double exponent,
                               AbsorptionCurve& curve);
// 1 - grammage (g/m^2) / density (kg/m^3) / thickness (mm).
double porosityAtThickness(double grammage, double density, double thickness);

}  // namespace tessaro::Sonivar
