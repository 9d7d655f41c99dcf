#include "tools/fftsolver/driver/EffectiveMatrices.h"

#include "tools/fftsolver/input/KeyWordsTessaro.h"

#include <Eigen/LU>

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

}  // namespace tessaro::fft
