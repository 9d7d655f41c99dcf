#pragma once

// The result fields of a solved elasticity field as a writer registers
// them: residuum, the primary and dual tensors with their von Mises and
// hydrostatic measures, and the displacement (or, in the heat analogy, the
// temperature) with its magnitude; and the displacement itself, integrated
// from the strain in Fourier space.
//
// Everything here works on plain data: the solution's own value functions
// and its padded buffer, so that any field class can hand itself over.

#include "tools/fftsolver/kernels/FftPlans.h"
#include "tools/fftsolver/kernels/ImageViews.h"
#include "tools/fftsolver/kernels/PointLoops.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::fft {

class DataWriter;
class KeywordsElasticity;

// Which result fields a file gets (27 flags).
struct ResultFieldSelection
{
    // XX, YY, ZZ, YZ, XZ, XY in Voigt order.
    std::array<bool, 6> primary{};
    bool primaryMises = false;
    bool primaryHydrostatic = false;
    std::array<bool, 6> dual{};
    bool dualMises = false;
    bool dualHydrostatic = false;
    // X, Y, Z and the magnitude "L".
    std::array<bool, 4> displacement{};
    std::array<bool, 3> residuum{};
    bool internalVariables = false;
    bool volumeInformation = false;
    bool normalInformation = false;
    bool externalForce = false;

    // The primary flags from the strain components when the primary
    // quantity is a strain, else from the stress components; the dual ones
    // from the other key. The residuum needs its calculation switched on.
    static ResultFieldSelection fromKeywords(const KeywordsElasticity& keywords, bool primaryIsStrain);
};

// One voxel's Voigt components at one integration point.
using VoigtValueFunction = std::function<void(std::uint64_t point, std::uint64_t x, std::uint64_t y,
                                              std::uint64_t z, unsigned char colour, double* six)>;

// What the fields read of the solved field.
struct ResultSource
{
    std::string primaryName = "Strain";
    std::string dualName = "Stress";
    bool primaryIsStrain = true;
    // The integration rule of a voxel; one point of weight 1 by default.
    std::vector<double> weights{1.0};
    VoigtValueFunction primaryValue;
    VoigtValueFunction dualValue;
    // The colour the evaluation sees at computational voxel (x, y, z) shown
    // at output voxel (X, Y, Z).
    std::function<unsigned char(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
                                std::uint64_t)>
        colourOf;
    // Brings the solution back into the buffer before strains and stresses.
    std::function<void()> restoreSolution;
    // Leave the equilibrium defect, or the displacement, in components 0 to
    // 2 of every point of `buffer`.
    std::function<void()> prepareResiduum;
    std::function<void()> prepareDisplacement;
    // The mean strain the displacement preparation found (engineering
    // shears), kept with the displacement it goes with.
    std::shared_ptr<std::array<double, 6>> displacementMean = std::make_shared<std::array<double, 6>>();
    // The solution's storage in real space (points of weights.size()).
    FieldView buffer;
};

// The von Mises measure of Voigt values: the square root of
// Σ_q w_q·|a² + b² + c² − (ab + bc + ac) + 3(d² + e² + f²)|.
double vonMises(const double* values, const std::vector<double>& weights, std::uint64_t stride);

// Registration; the writer evaluates the fields when it writes the file.
void addResiduumFields(DataWriter& writer, const ResultFieldSelection& selection, const ResultSource& source,
                       const std::string& unit);
// tensorExpansion: nine components per tensor (VTK files) instead of six.
void addStrainStressFields(DataWriter& writer, const ResultFieldSelection& selection, const ResultSource& source,
                           const std::string& unit, bool tensorExpansion);
// temperatureScale: s_i of the heat analogy (value · s_i + 273.15).
void addDisplacementFields(DataWriter& writer, const ResultFieldSelection& selection, const ResultSource& source,
                           bool heatAnalogy, const std::array<double, 3>& temperatureScale, const std::string& unit);

// The heat analogy's temperature scale: 1 per axis unless ScaleTemperature
// is set, then TemperatureDiff_i / (h_i · n_i).
std::array<double, 3> temperatureScale(const KeywordsElasticity& keywords, const std::array<double, 3>& h,
                                       const std::array<std::uint64_t, 3>& n);

}  // namespace tessaro::fft
