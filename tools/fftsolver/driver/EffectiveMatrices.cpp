#include "tools/fftsolver/driver/EffectiveMatrices.h"

#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/SolutionField.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/ElasticityImageKernels.h"

#include <Eigen/LU>

#include <cmath>
#include <vector>

namespace tessaro::fft {

void writeResultHeader(std::ostream& out, const KeyWordsTessaro& keywords, int step)
{
    const double time = keywords.getTime(keywords.isTimeStepTypeNone() ? 0 : step);
    out << "Parameter:Scalar:Time " << time << "\n";
    std::vector<double> axes = keywords.getCoordinateSystem();
    if (axes.size() != 9)
        axes = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const char* names[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a)
        out << "Parameter:Vector:CoordinateAxis" << names[a] << " " << axes[3 * a] << "," << axes[3 * a + 1] << ","
            << axes[3 * a + 2] << "\n";
    out << "Parameter:Scalar:TemperatureChange " << keywords.getTemperatureChange(time) << "\n";
    out << "Parameter:Scalar:TemperatureChangeIncrementForHomogenization "
        << keywords.getMacroscopicTemperatureChangeIncrement() << "\n";
    out << "Parameter:Scalar:LoadIncrementForHomogenization " << keywords.getMacroscopicLoadIncrement() << "\n";
    out << "Loadcases ";
    bool first = true;
    for (int c = 0; c < 6; ++c) {
        if (!keywords.computeLoadCase(c))
            continue;
        out << (first ? "" : ",") << keywords.getLoadCaseWord(c);
        first = false;
    }
    out << "\n";
}

void writeVoigtReussBounds(std::ostream& out, const MaterialVector& table, const MaterialColours& colours,
                           bool voigt, bool reuss)
{
    if (voigt) {
        if (table.hasRigidMaterial(colours)) {
            writeMatrixBlock(out, "Matrix:Compliance:Voigt", Voigt6x6::Zero());
        } else {
            const Voigt6x6 stiffness = table.voigtStiffness(colours);
            writeMatrixBlock(out, "Matrix:Stiffness:Voigt", stiffness);
            writeMatrixBlock(out, "Matrix:Compliance:Voigt", stiffness.inverse());
        }
    }
    if (reuss) {
        if (table.hasSoftMaterial(colours)) {
            writeMatrixBlock(out, "Matrix:Stiffness:Reuss", Voigt6x6::Zero());
        } else {
            const Voigt6x6 compliance = table.reussCompliance(colours);
            writeMatrixBlock(out, "Matrix:Compliance:Reuss", compliance);
            writeMatrixBlock(out, "Matrix:Stiffness:Reuss", compliance.inverse());
        }
    }
}

double hydrostaticOf(const Voigt6& v)
{
    return (v[0] + v[1] + v[2]) / 3.0;
}

double vonMisesOf(const Voigt6& v)
{
    const double a = v[0], b = v[1], c = v[2], d = v[3], e = v[4], f = v[5];
    return std::sqrt(std::fabs(a * a + b * b + c * c - a * b - b * c - a * c + 3.0 * (d * d + e * e + f * f)));
}

namespace {

void writeVectorLines(std::ostream& out, const std::string& word, const std::string& suffix, const Voigt6& v)
{
    out << "Vector:Average" << word << suffix << " ";
    for (int m = 0; m < 6; ++m)
        out << (m ? "," : "") << v[m];
    out << "\n";
    out << "Scalar:HydrostaticStrainStress:AverageHydrostatic" << word << suffix << " " << hydrostaticOf(v) << "\n";
    out << "Scalar:VonMisesStrainStress:AverageVonMises" << word << suffix << " " << vonMisesOf(v) << "\n";
}

}  // namespace

std::array<std::array<double, 3>, 6> surfaceForcesOf(SolutionField& field, const SchemeContext& context)
{
    if (field.loadCaseMode())
        field.ensureSolutionInBuffer();
    else
        field.applyPendingUpdate();
    if (field.isStrainBased())
        field.convertToDualField(context);
    const FieldView view = field.pointView();
    using Kernels = kernels::ElasticityImage;
    std::array<std::array<double, 3>, 6> forces{Kernels::surfaceForceLowerXKernel(view),
                                                Kernels::surfaceForceUpperXKernel(view),
                                                Kernels::surfaceForceLowerYKernel(view),
                                                Kernels::surfaceForceUpperYKernel(view),
                                                Kernels::surfaceForceLowerZKernel(view),
                                                Kernels::surfaceForceUpperZKernel(view)};
    const double* h = context.lengths.h;
    const double areas[3] = {h[1] * h[2], h[0] * h[2], h[0] * h[1]};
    for (int face = 0; face < 6; ++face)
        for (double& f : forces[std::size_t(face)])
            f *= areas[face / 2];
    // A stress unknown's buffer still holds the solution.
    if (field.isStrainBased())
        field.setBufferState(BufferState::Derived);
    return forces;
}

void writeSurfaceForces(std::ostream& out, const std::array<std::array<double, 3>, 6>& forces)
{
    // Lines in the order of the file, faces in the order of the forces.
    const std::pair<const char*, int> lines[6] = {{"X+", 1}, {"X-", 0}, {"Y-", 2}, {"Y+", 3}, {"Z-", 4}, {"Z+", 5}};
    for (const auto& [face, index] : lines) {
        const auto& f = forces[std::size_t(index)];
        out << "Vector:AverageSurfaceForce" << face << " " << f[0] << "," << f[1] << "," << f[2] << "\n";
    }
}

void writeStrainStressAverages(std::ostream& out, const std::string& first, const std::string& second,
                               const StrainStressAverages& averages, const std::vector<unsigned char>& colours,
                               const std::vector<double>& volumeFractions)
{
    writeVectorLines(out, first, "", averages.primary);
    writeVectorLines(out, second, "", averages.dual);
    for (std::size_t k = 0; k < colours.size(); ++k) {
        const std::string suffix = "OfMaterial_" + std::to_string(unsigned(colours[k]));
        out << "Scalar:VolumeFractions:Material_" << unsigned(colours[k]) << " "
            << (k < volumeFractions.size() ? volumeFractions[k] : 0.0) << "\n";
        writeVectorLines(out, first, suffix, averages.primaryByColour.at(k));
        writeVectorLines(out, second, suffix, averages.dualByColour.at(k));
    }
}

}  // namespace tessaro::fft
