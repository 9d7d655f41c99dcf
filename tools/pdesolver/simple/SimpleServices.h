#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessaro {
class StringMap;
}

namespace tessaro::pdesolver {

class EFVsimple;
class s_field;
struct RestartRun;

// Wall-clock reading: whole seconds and milliseconds.
struct ClockReading
{
    std::int64_t seconds = 0;
    std::int64_t milliseconds = 0;
};
void readClock(ClockReading& reading);

// The key's list of texts as decimal 32-bit integers; nullopt when one is
// not a number or out of range.
std::optional<std::vector<std::int32_t>> readIntList(const StringMap& map, const char* key);

// The values of the solver's run that a restart reader needs.
RestartRun restartRunOf(const EFVsimple& solver);

// What the check quantity of a run along its flow axis depends on.
struct CheckQuantityInputs
{
    double cells = 0.0;        // cells along the flow axis
    double force = 0.0;        // numerical body force along it
    double meanVelocity = 0.0; // numerical mean velocity along it
    double voxelLength = 0.0;
    double viscosity = 0.0;
    double density = 0.0;
    double pressureDifference = 0.0;
    int stoppingToleranceType = 0;
    bool meanVelocityGiven = false;
    double givenMeanVelocity = 0.0;
    double numericalViscosity = 0.0;
    bool addInletOutlet = false;
    double inletLength = 0.0;
    double outletLength = 0.0;
};

// The permeability in m^2 from the numerical mean velocity (of the porous
// part when inlet and outlet layers are added); for tolerance type 7 the
// pressure drop. pressureDrop is called only for type 7 with a given mean
// velocity, so an MPI caller's collective runs on every process or none.
double checkQuantity(const CheckQuantityInputs& in, const std::function<double()>& pressureDrop);

// New relaxation factors from the control file, when it opens.
void readControlFile(EFVsimple& solver, const std::string& fileName, double& relaxVelocity, double& relaxPressure);

} // namespace tessaro::pdesolver
