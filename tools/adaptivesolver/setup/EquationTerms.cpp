#include "tools/adaptivesolver/setup/EquationTerms.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

namespace tessaro::Ramix {

RelaxationFactors::RelaxationFactors(const SettingsNode& node)
{
    pressure = fromString<double>(node.value("Pressure", "1"));
    const char* keys[3] = {"VelocityX", "VelocityY", "VelocityZ"};
    for (std::size_t a = 0; a < 3; ++a) {
        const double factor = fromString<double>(node.value(keys[a], "1"));
        velocity[a] = {factor, factor};
    }
    pressureComplement = 1.0 - pressure;
    for (std::size_t a = 0; a < 3; ++a) {
        velocityComplement[a] = {1.0 - velocity[a].first, 1.0 - velocity[a].second};
    }
    // A NaN differs from 1 as well.
    active = !(pressure == 1.0);
    for (const auto& pair : velocity) {
        active = active || !(pair.first == 1.0) || !(pair.second == 1.0);
    }
    reportError(pressure == 0.0, "Relaxation must not be zero");
    for (const auto& pair : velocity) {
        reportError(pair.first == 0.0 && pair.second == 0.0, "Relaxation must not be zero");
    }
}

double readViscosity(const SettingsNode& node) { return fromString<double>(readSetting(node, "viscosity", "1.0")); }

double readCheckedViscosity(const SettingsNode& node)
{
    const double viscosity = readViscosity(node);
    reportError(viscosity == 0.0, "Viscosity must not be zero");
    return viscosity;
}

double readDensity(const SettingsNode& node) { return fromString<double>(readSetting(node, "density", "1.0")); }

template <TermsKind Kind>
EquationTerms<Kind>::EquationTerms(const SettingsNode& terms)
    : voxelLength_(fromString<double>(readSetting(terms, "voxellength", "1.0")))
    , relaxation_(terms.child("relaxation"))
{
    if constexpr (kNavier) {
        for (double& d : density_) {
            d = readDensity(terms);
        }
    }
    for (std::size_t k = 0; k < 9; ++k) {
        // The diagonal is read unchecked, so a zero stops the run at entry 2.
        viscosity_[k] = (k % 4 == 0) ? readViscosity(terms) : readCheckedViscosity(terms);
    }
    reportError(voxelLength_ == 0.0, "Voxellength must not be zero");
}

template class EquationTerms<TermsKind::Stokes>;
template class EquationTerms<TermsKind::StokesSparseBlocks>;
template class EquationTerms<TermsKind::StokesBrinkman>;
template class EquationTerms<TermsKind::NavierStokes>;
template class EquationTerms<TermsKind::NavierStokesBrinkman>;

}  // namespace tessaro::Ramix
