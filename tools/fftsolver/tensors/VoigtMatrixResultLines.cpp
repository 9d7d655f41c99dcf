/*
 * Writes averaged strain and stress results, stiffness rows and surface forces as text lines for a
 * result file. The formulation name is first turned into a Words record, which decides the
 * quantity names, whether keys are printed and whether the finite-strain lines appear. Small
 * helpers write one kind of line each, and the averages writer calls them in a fixed order, first
 * for the whole cell and then for each material. Cauchy stress is no input: it is derived here
 * from the averaged deformation gradient and second Piola-Kirchhoff stress. Number formatting is
 * left to the stream passed in, except in the LaTeX print, which sets it on std::cout.
 */
#include "tools/fftsolver/tensors/VoigtMatrix.h"

#include <cmath>
#include <iomanip>
#include <iostream>

namespace tessaro::fft {

namespace {

// A formulation without words (the keyword table refuses any other) gets
// its value lists without keys.
struct Words
{
    // Names for the first and second quantity, in the order in which callers pass the values.
    std::string first, second;
    // Adds the deformation gradient, first Piola-Kirchhoff and Cauchy lines; set only for
    // DeformationGradient.
    bool large = false;
    // When false, writeKey prints nothing and a line holds its numbers alone.
    bool keyed = false;
};

// The order of the words depends on the formulation: "Stress" and "Eigenstrain" put Stress first
// and Strain second, the reverse of "Strain" and "Polarization".
Words wordsOf(const std::string& formulation)
{
    if (formulation == "Strain" || formulation == "Polarization")
        return {"Strain", "Stress", false, true};
    if (formulation == "Stress" || formulation == "Eigenstrain")
        return {"Stress", "Strain", false, true};
    if (formulation == "DeformationGradient")
        return {"GreenLagrangeStrain", "SecondPKStress", true, true};
    // An unknown name raises no error here; it yields empty words with both flags false.
    return {};
}

void writeValues(std::ostream& out, const AverageVector& v)
{
    // The comma goes before every value but the first, so no line ends in one.
    for (std::size_t m = 0; m < 6; ++m)
        out << (m ? "," : "") << v[m];
    out << "\n";
}

// The blank belongs to the key, so a line without a key starts directly with its first number.
void writeKey(std::ostream& out, bool keyed, const char* prefix, const std::string& word, const std::string& suffix)
{
    if (keyed)
        out << prefix << word << suffix << " ";
}

// Word "Strain" with suffix "OfMaterial_2" gives the key "Vector:AverageStrainOfMaterial_2";
// whole-cell lines pass an empty suffix.
void writeVector(std::ostream& out, bool keyed, const std::string& word, const std::string& suffix,
                 const AverageVector& v)
{
    writeKey(out, keyed, "Vector:Average", word, suffix);
    writeValues(out, v);
}

void writeHydrostatic(std::ostream& out, bool keyed, const std::string& word, const std::string& suffix,
                      const AverageVector& v)
{
    writeKey(out, keyed, "Scalar:HydrostaticStrainStress:AverageHydrostatic", word, suffix);
    out << hydrostaticOf(v) << "\n";
}

void writeVonMises(std::ostream& out, bool keyed, const std::string& word, const std::string& suffix,
                   const AverageVector& v)
{
    // The map views the six contiguous doubles of v as a column, from which the vector that
    // vonMises takes is built.
    const VoigtVector voigt(Eigen::Map<const Eigen::Matrix<double, 6, 1>>(v.data()));
    writeKey(out, keyed, "Scalar:VonMisesStrainStress:AverageVonMises", word, suffix);
    out << VoigtMatrix::vonMises(voigt) << "\n";
}

// Lines 1 to 3 of a matrix stored by columns: row k is entries k, k+3, k+6.
void writeMatrix(std::ostream& out, const std::string& key, const AverageMatrix3& m)
{
    // For k = 1 the line reads key:2 and then m[1], m[4], m[7]; printed row numbers start at 1.
    for (std::size_t k = 0; k < 3; ++k)
        out << key << ":" << k + 1 << "  " << m[k] << "," << m[k + 3] << "," << m[k + 6] << "\n";
}

}  // namespace

// A third of the trace; the shear entries 3 to 5 do not enter. Normal values 3, 6, 0 give 3.
double hydrostaticOf(const AverageVector& v)
{
    return (v[0] + v[1] + v[2]) / 3.0;
}

// Computes sigma = F S F^T / det F. Fc is stored by columns and s holds tensor shear in the order
// XX, YY, ZZ, YZ, XZ, XY, as does the result. With F = diag(2, 1, 1) and S having only XX = 1,
// sigma XX is 2 * 1 * 2 / 2 = 2.
AverageVector cauchyStressOf(const AverageMatrix3& Fc, const AverageVector& s)
{
    double F[3][3];
    // Undoes the column storage: F[0][1] is Fc[3], not Fc[1].
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            F[r][c] = Fc[std::size_t(r + 3 * c)];
    const double S[3][3] = {{s[0], s[5], s[4]}, {s[5], s[1], s[3]}, {s[4], s[3], s[2]}};
    // Volume ratio of the deformation, expanded along the first row; the stress is divided by it
    // below.
    const double det = F[0][0] * (F[1][1] * F[2][2] - F[1][2] * F[2][1])
                       - F[0][1] * (F[1][0] * F[2][2] - F[1][2] * F[2][0])
                       + F[0][2] * (F[1][0] * F[2][1] - F[1][1] * F[2][0]);
    // Must start at zero because the loops add into it; the same holds for sigma.
    double FS[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                FS[i][j] += F[i][k] * S[k][j];
    double sigma[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // F[j][k], with the row index j first, multiplies by the transpose of F.
            for (int k = 0; k < 3; ++k)
                sigma[i][j] += FS[i][k] * F[j][k];
            sigma[i][j] /= det;
        }
    // S is symmetric, so sigma is too up to rounding, and its upper half is enough.
    return {sigma[0][0], sigma[1][1], sigma[2][2], sigma[1][2], sigma[0][2], sigma[0][1]};
}

void VoigtMatrix::writeAverageStrainStress(std::ostream& out, const std::string& formulation,
                                           const AverageVector& first, const AverageVector& second)
{
    const Words w = wordsOf(formulation);
    writeVector(out, w.keyed, w.first, "", first);
    writeVector(out, w.keyed, w.second, "", second);
}

// The line order is part of the output format. The per-material lists run parallel to a.materials;
// for one that is too short, at() throws after the earlier lines have already gone to the stream.
void VoigtMatrix::writeAverages(std::ostream& out, const std::string& formulation, const StepAverages& a)
{
    const Words w = wordsOf(formulation);
    // Shared by the whole cell and each material, since the lines of the first quantity have no
    // Cauchy partner.
    const auto writeFirst = [&](const std::string& suffix, const AverageVector& v) {
        writeVector(out, w.keyed, w.first, suffix, v);
        writeHydrostatic(out, w.keyed, w.first, suffix, v);
        writeVonMises(out, w.keyed, w.first, suffix, v);
    };

    // These matrix keys do not look at keyed; the only formulation that sets large also sets
    // keyed.
    if (w.large) {
        writeMatrix(out, "Matrix:AverageDeformationGradient", a.averageF);
        writeMatrix(out, "Matrix:AverageFirstPK", a.averageP);
    }
    writeFirst("", a.first);
    // The whole-cell second quantity interleaves its Cauchy lines by kind.
    writeVector(out, w.keyed, w.second, "", a.second);
    // Stays zero and unprinted unless large is set.
    AverageVector cauchy{};
    if (w.large) {
        // This is the Cauchy stress of the averaged F and S, not an average of local Cauchy
        // stresses.
        cauchy = cauchyStressOf(a.averageF, a.second);
        writeVector(out, w.keyed, "CauchyStress", "", cauchy);
    }
    writeHydrostatic(out, w.keyed, w.second, "", a.second);
    if (w.large)
        writeHydrostatic(out, w.keyed, "CauchyStress", "", cauchy);
    writeVonMises(out, w.keyed, w.second, "", a.second);
    if (w.large)
        writeVonMises(out, w.keyed, "CauchyStress", "", cauchy);

    for (std::size_t k = 0; k < a.materials.size(); ++k) {
        // Keys carry the material's id, not its position: id 7 at k = 0 gives "OfMaterial_7".
        const std::string index = std::to_string(unsigned(a.materials[k]));
        const std::string suffix = "OfMaterial_" + index;
        // A missing volume fraction prints as 0 instead of throwing, and this key appears even for
        // a formulation without words.
        out << "Scalar:VolumeFractions:Material_" << index << " "
            << (k < a.volumeFractions.size() ? a.volumeFractions[k] : 0.0) << "\n";
        if (w.large) {
            writeMatrix(out, "Matrix:AverageDeformationGradient" + suffix, a.materialF.at(k));
            writeMatrix(out, "Matrix:AverageFirstPK" + suffix, a.materialP.at(k));
        }
        writeFirst(suffix, a.firstPerMaterial.at(k));
        const AverageVector& second = a.secondPerMaterial.at(k);
        // Per material each second line is followed by its Cauchy line.
        const AverageVector materialCauchy = w.large ? cauchyStressOf(a.materialF.at(k), second) : AverageVector{};
        writeVector(out, w.keyed, w.second, suffix, second);
        if (w.large)
            writeVector(out, w.keyed, "CauchyStress", suffix, materialCauchy);
        writeHydrostatic(out, w.keyed, w.second, suffix, second);
        if (w.large)
            writeHydrostatic(out, w.keyed, "CauchyStress", suffix, materialCauchy);
        writeVonMises(out, w.keyed, w.second, suffix, second);
        if (w.large)
            writeVonMises(out, w.keyed, "CauchyStress", suffix, materialCauchy);
    }
}

void VoigtMatrix::writeComputationalCosts(std::ostream& out, std::uint64_t matrixVectorProducts,
                                          std::uint64_t newtonRaphsonSteps)
{
    out << "Scalar:ComputationalCosts:NumberOfMatrixVectorProducts " << matrixVectorProducts << "\n";
    out << "Scalar:ComputationalCosts:NumberOfNewtonRaphsonSteps " << newtonRaphsonSteps << "\n";
}

void VoigtMatrix::printLatex(const std::string& name) const
{
    const Entries& matrix = m_entries;
    // Both settings persist on std::cout after the call.
    std::cout << std::fixed << std::setprecision(2);
    std::cout << name << " = " << "\n" << "\\begin{pmatrix}" << "\n";
    // Stored entries i, i + 6, ... of the row-major groups: column i.
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j)
            std::cout << (j ? " & " : "") << matrix(j, i);
        // The LaTeX row break separates rows, so the sixth has none.
        std::cout << (i < 5 ? " \\\\ " : "") << "\n";
    }
    std::cout << "\\end{pmatrix}" << "\n";
}

// Bit r of rowSet selects row r, and columnSet works alike for columns. Row set 0x5 with column
// set 0x3 writes the lines name:1 and name:3 with two values each: selected rows keep their number
// in the full matrix. An empty row set writes nothing, and bits above the sixth are ignored.
void VoigtMatrix::writeMatrixRowsMasked(std::ostream& out, unsigned rowSet, unsigned columnSet,
                                        const std::string& name) const
{
    const Entries& matrix = m_entries;
    for (int r = 0; r < 6; ++r) {
        if (!(rowSet & (1u << r)))
            continue;
        out << name << ":" << r + 1 << "  ";
        // Tracks the first printed column, which need not be column 0 when that one is masked out.
        bool first = true;
        for (int c = 0; c < 6; ++c) {
            if (!(columnSet & (1u << c)))
                continue;
            out << (first ? "" : ",") << matrix(r, c);
            first = false;
        }
        out << "\n";
    }
}

void VoigtMatrix::writeMatrixRowsSelected(std::ostream& out, unsigned rowSet, const std::string& name) const
{
    // 0x3f has bits 0 to 5 set, which selects all six columns.
    writeMatrixRowsMasked(out, rowSet, 0x3f, name);
}

void VoigtMatrix::writeMatrixRows(std::ostream& out, const std::string& name) const
{
    writeMatrixRowsMasked(out, 0x3f, 0x3f, name);
}

// Spreads six Voigt values over a symmetric 3 x 3 matrix, shear unscaled: 1, 2, 3, 4, 5, 6 become
// the rows 1,6,5 and 6,2,4 and 5,4,3.
void VoigtMatrix::writeSymmetricTensor(std::ostream& out, const AverageVector& s, const std::string& name)
{
    out << name << ":1  " << s[0] << "," << s[5] << "," << s[4] << "\n";
    out << name << ":2  " << s[5] << "," << s[1] << "," << s[3] << "\n";
    out << name << ":3  " << s[4] << "," << s[3] << "," << s[2] << "\n";
}

void VoigtMatrix::writeSurfaceForces(std::ostream& out, const std::array<std::array<double, 3>, 6>& forces)
{
    // Lines in the order of the file, faces in the order of the forces. The
    // file's "X+" line carries the lower x face and "X-" the upper one,
    // unlike Y and Z, as the result file has always named them.
    const std::pair<const char*, int> lines[6] = {{"X+", 0}, {"X-", 1}, {"Y-", 2}, {"Y+", 3}, {"Z-", 4}, {"Z+", 5}};
    // The position in the table fixes the line order, while the paired index picks the force.
    for (const auto& [face, index] : lines) {
        const auto& f = forces[std::size_t(index)];
        out << "Vector:AverageSurfaceForce" << face << " " << f[0] << "," << f[1] << "," << f[2] << "\n";
    }
}

}  // namespace tessaro::fft
