// The effective thermal stress and expansion of the strain and stress
// formulations through the solver program, against closed forms and the
// polarization formulation of the same decks.

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/driver/tests/ProgramRunSupport.h"
#include "tools/fftsolver/driver/tests/MatrixFileSupport.h"
#include "tools/fftsolver/images/ColorImage.h"
#include "tools/fftsolver/tensors/tests/VoigtFrameSupport.h"

#include <Eigen/LU>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using tessaro::fft::test::turnedStiffness;

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::fft::testing::isotropicStiffness;
using tessaro::fft::testing::materialBlock;
using tessaro::fft::testing::Matrix6;
using tessaro::fft::testing::matricesOf;
using tessaro::fft::testing::laminateExpansion;
using tessaro::fft::testing::laminateStiffness;
using Structure = tessaro::fft::ColorImage<unsigned char>;
using Vector6 = Eigen::Matrix<double, 6, 1>;

int runProgram(const fs::path& folder)
{
    return tessaro::fft::testing::runSolverDeck(folder, folder / "deck.pde");
}

// Six load cases and the thermal one at a temperature increment of 2; the
// equilibrium residuum tells when the thermal case has left the last shear
// case it starts from.
const char* const kKeys =
    "input:GeometryDescriptionFile structure.tst\n"
    "input:BoxelLengthX 1e-06\ninput:BoxelLengthY 1e-06\ninput:BoxelLengthZ 1e-06\n"
    "input:BoxelUnits m\ninput:MaterParamValues:EModulUnit GPa\n"
    "output:Verbose 1\ninput:Scheme Basic\n"
    "input:MaxIterationNumber 3000\ninput:MaxRunTime 24\ninput:StoppingTolerance 1e-12\n"
    "input:Solution:ConvergenceNorm Divergence\n"
    "input:EstimateMemory 0\noutput:SaveRestartFile restart.zuz\noutput:WriteEffectiveMatrix 1\n"
    "output:EffectiveMatrixFileName matrix.krf\noutput:ComputeAllLoadCases 1\n"
    "output:ComputeLoadCaseList none\noutput:StressComponents X\noutput:StrainComponents X\n"
    "output:DisplacementComponents L\noutput:EquivalencePrinciple EnergyAndStrain\n"
    "output:WriteSolutionVtk 0\noutput:WriteZurFile 0\ninput:MethodList VOX\n"
    "input:MacroscopicLoadType Constant\ninput:MacroscopicLoad 0,0,0,0,0,0\n"
    "input:MacroscopicStrainIncrement 0.01\ninput:MacroscopicStressIncrement 0.01\n"
    "output:ComputeThermalExpansion 1\ninput:MacroscopicTemperatureChangeIncrement 2\n"
    "Postprocessing:EffectiveMatrixPrecision 17\n"
    "input:MaterParamValues:MaterParamFile materials.cff\n";

const std::map<std::string, std::string> kFormulation = {
    {"Strain", "input:PrimaryUnknown Strain\ninput:ProblemFormulation Strain\n"},
    {"Stress", "input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n"},
    {"Polarization", "input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Strain\n"},
};

Structure filled(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, unsigned char (*colour)(std::uint64_t))
{
    Structure image(nx, ny, nz, 1e-6, "structure", 0);
    for (std::uint64_t x = 0; x < nx; ++x)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t z = 0; z < nz; ++z)
                image.at(x, y, z) = colour(x);
    return image;
}

// The deck's keys after the extra ones (the first of repeated keys wins).
fs::path makeRun(const std::string& name, const Structure& structure, const std::string& materials,
                 const std::string& formulation, const std::string& method, const std::string& threads,
                 const std::string& extra = "")
{
    const fs::path folder = fs::absolute(name);
    fs::create_directories(folder);
    structure.exportTst((folder / "structure.tst").string());
    std::ofstream(folder / "materials.cff") << materials;
    std::ofstream(folder / "deck.pde") << extra << kFormulation.at(formulation) << "input:IterativeMethod " << method
                                       << "\ninput:NumberOfThreads " << threads << "\n"
                                       << kKeys;
    return folder;
}

struct Results
{
    Matrix6 stiffness;
    Vector6 stress, expansion;
    std::string file;
};

// A symmetric-tensor block of the matrix file as a Voigt vector.
Vector6 voigtOf(const std::map<std::string, Matrix6>& m, const std::string& key)
{
    Vector6 v = Vector6::Constant(std::nan(""));
    if (m.count(key)) {
        const Matrix6& t = m.at(key);
        v << t(0, 0), t(1, 1), t(2, 2), t(1, 2), t(0, 2), t(0, 1);
    }
    return v;
}

Results solved(const fs::path& folder)
{
    Results r;
    const int code = runProgram(folder);
    const std::string console = readFile(folder / "console.out");
    // The console's tail shows the solve that failed.
    EXPECT_EQ(code, 0) << readFile(folder / "console.err")
                       << console.substr(console.size() - std::min<std::size_t>(console.size(), 3000));
    r.file = readFile(folder / "matrix.krf");
    const auto m = matricesOf(r.file);
    r.stiffness = m.count("Matrix:Stiffness:Strain") ? m.at("Matrix:Stiffness:Strain")
                                                     : Matrix6::Constant(std::nan(""));
    r.stress = voigtOf(m, "Matrix:ThermalStress");
    r.expansion = voigtOf(m, "Matrix:ThermalExpansion");
    return r;
}

Vector6 isotropicExpansion(double a)
{
    return (Vector6() << a, a, a, 0, 0, 0).finished();
}

double maxAbs(const Vector6& v)
{
    return v.cwiseAbs().maxCoeff();
}


// A homogeneous cube expands freely by alpha and, held, carries -C alpha per
// unit temperature change; the laminate's expansion is the two-phase closed
// form alpha* = alpha1 + (S* - S1)(S2 - S1)^-1 (alpha2 - alpha1) with its
// exact compliance S*, and its thermal stress -C* alpha*. Both formulations.
TEST(ThermalExpansionProgram, StrainAndStressFormulationsMeetTheClosedForms)
{
    const Matrix6 c1 = isotropicStiffness(1.0, 0.3), c2 = isotropicStiffness(10.0, 0.2);
    const Vector6 a1 = isotropicExpansion(1e-5), a2 = isotropicExpansion(2e-5);
    const Matrix6 lam = laminateStiffness(c1, c2);
    ASSERT_NEAR(lam(0, 0), 2.401372, 1e-6);
    ASSERT_NEAR(lam(1, 2), 1.482935, 1e-6);
    const Vector6 levin = laminateExpansion(c1, c2, a1, a2);
    const Structure cube = filled(4, 4, 4, [](std::uint64_t) -> unsigned char { return 0; });
    const Structure layers = filled(8, 2, 2, [](std::uint64_t x) -> unsigned char { return x < 4 ? 0 : 1; });
    const std::string cubeMaterial = "Materials 1\nType0 IsotropicTE\nYoung0 1\nPoisson0 0.3\nAlpha0 1e-5\n";
    const std::string layerMaterials = "Materials 2\nType0 IsotropicTE\nYoung0 1\nPoisson0 0.3\nAlpha0 1e-5\n"
                                       "Type1 IsotropicTE\nYoung1 10\nPoisson1 0.2\nAlpha1 2e-5\n";
    struct Case
    {
        const char* name;
        const Structure* structure;
        const std::string* materials;
        const char* formulation;
        const char* keys;
        bool mechanicalCases;
        Matrix6 stiffness;
        Vector6 alpha;
        double tolerance;  // relative to the expansion's size
    };
    // In the stress formulation the change of the field's norm misses a case
    // that starts from one of the same norm: it solves the thermal case
    // alone, stopping on the field's change.
    const char* const alone = "output:ComputeAllLoadCases 0\noutput:ComputeLoadCaseList none\n"
                              "input:Solution:ConvergenceNorm Simple\ninput:StoppingTolerance 1e-14\n";
    const std::string turned = std::string(alone) + "input:CoordinateSystem 1,1,0,-1,1,0,0,0,1\n";
    const double an = levin(0), at = levin(1);
    const Vector6 levinTurned = (Vector6() << (an + at) / 2, (an + at) / 2, at, 0, 0, at - an).finished();
    const Matrix6 lamTurned = turnedStiffness(
        lam, (Eigen::Matrix3d() << 1, 1, 0, -1, 1, 0, 0, 0, std::sqrt(2.0)).finished() / std::sqrt(2.0));
    // Under a stress load the strain formulation's thermal stress is its
    // stress less the effective stiffness times its strain, both in the frame.
    const std::string turnedUnderStress = "input:ProblemFormulation Stress\n"
                                          "input:CoordinateSystem 1,1,0,-1,1,0,0,0,1\n";
    const Case cases[] = {
        {"cubeStrain", &cube, &cubeMaterial, "Strain", "", true, c1, a1, 1e-12},
        {"cubeStress", &cube, &cubeMaterial, "Stress", alone, false, c1, a1, 1e-12},
        {"laminateStrain", &layers, &layerMaterials, "Strain", "", true, lam, levin, 1e-6},
        {"laminateStress", &layers, &layerMaterials, "Stress", alone, false, lam, levin, 1e-6},
        // With the six mechanical cases (each from the zero load) the field's
        // change stops every case rightly, and the thermal stress block is
        // written too.
        {"laminateStressAll", &layers, &layerMaterials, "Stress",
         "input:Solution:ConvergenceNorm Simple\ninput:StoppingTolerance 1e-14\n", true, lam, levin, 1e-6},
        // In a frame turned by 45 degrees about z the expansion is Q alpha* Q^T,
        // its xy shear in engineering form.
        {"laminateStressTurned", &layers, &layerMaterials, "Stress", turned.c_str(), false, lam, levinTurned, 1e-6},
        {"laminateStrainUnderStressTurned", &layers, &layerMaterials, "Strain", turnedUnderStress.c_str(), true,
         lamTurned, levinTurned, 1e-6},
    };
    std::map<std::string, Results> runs;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Results r =
            solved(makeRun(k.name, *k.structure, *k.materials, k.formulation, "NeumannSeries", "2", k.keys));
        const double scale = maxAbs(k.alpha);
        EXPECT_LT(maxAbs(r.expansion - k.alpha), k.tolerance * scale) << r.file;
        // The thermal stress and the stiffness come with the six mechanical cases.
        if (k.mechanicalCases) {
            EXPECT_LT((r.stiffness - k.stiffness).cwiseAbs().maxCoeff(), 1e-6);
            EXPECT_LT(maxAbs(r.stress + k.stiffness * k.alpha), k.tolerance * scale * 10.0) << r.file;
        } else {
            EXPECT_NE(r.file.find("Matrix:ThermalExpansion:1"), std::string::npos);
            EXPECT_EQ(r.file.find("Matrix:ThermalStress:1"), std::string::npos) << r.file;
        }
        runs[k.name] = r;
    }
    // Strain and stress formulations agree with each other and with the
    // polarization formulation of the same deck.
    const Results polarization = solved(makeRun("laminatePolarization", layers, layerMaterials, "Polarization",
                                            "NeumannSeries", "2"));
    for (const char* name : {"laminateStrain", "laminateStress"}) {
        SCOPED_TRACE(name);
        EXPECT_LT(maxAbs(runs[name].expansion - polarization.expansion), 1e-8 * maxAbs(levin));
    }
    EXPECT_LT(maxAbs(runs["laminateStrain"].stress - polarization.stress), 1e-7 * maxAbs(levin));
}

// The thermal case is solved and homogenised the same on one thread and on
// four, and the same by every Krylov load-case solve as by the fixed point.
TEST(ThermalExpansionProgram, ThreadCountAndKrylovSolvesLeaveTheResultUnchanged)
{
    const Structure layers = filled(8, 2, 2, [](std::uint64_t x) -> unsigned char { return x < 4 ? 0 : 1; });
    const std::string materials = "Materials 2\nType0 IsotropicTE\nYoung0 1\nPoisson0 0.3\nAlpha0 1e-5\n"
                                  "Type1 IsotropicTE\nYoung1 10\nPoisson1 0.2\nAlpha1 2e-5\n";
    const std::string alone = "output:ComputeAllLoadCases 0\noutput:ComputeLoadCaseList none\n"
                              "input:Solution:ConvergenceNorm Simple\ninput:StoppingTolerance 1e-14\n";
    std::map<std::string, Results> fixedPoint;
    for (const char* formulation : {"Strain", "Stress"}) {
        SCOPED_TRACE(formulation);
        const std::string name = std::string("threads") + formulation;
        const std::string keys = std::string(formulation) == "Stress" ? alone : "";
        const Results one = solved(makeRun(name + "1", layers, materials, formulation, "NeumannSeries", "1", keys));
        const Results four = solved(makeRun(name + "4", layers, materials, formulation, "NeumannSeries", "4", keys));
        for (int m = 0; m < 6; ++m) {
            EXPECT_TRUE(std::isfinite(one.expansion(m))) << m;
            EXPECT_EQ(one.expansion(m), four.expansion(m)) << m;
            if (keys.empty()) {
                EXPECT_EQ(one.stress(m), four.stress(m)) << m;
            }
        }
        fixedPoint[formulation] = one;
    }
    // All seven cases by each method (the accelerated fixed point takes the
    // strain formulation only), to a tight tolerance on the field's change,
    // and some under the Divergence rule.
    const std::string tight = "input:Solution:ConvergenceNorm Simple\ninput:StoppingTolerance 1e-16\n";
    const std::string divergence = "input:Solution:ConvergenceNorm Divergence\n";
    struct Case
    {
        const char* formulation;
        const char* method;
        const std::string* norm;
    };
    const Case cases[] = {{"Strain", "CG", &tight},       {"Strain", "MINRES", &tight},
                          {"Strain", "LSQR", &tight},     {"Strain", "BiCGSTAB", &tight},
                          {"Strain", "slowCG", &tight},   {"Stress", "CG", &tight},
                          {"Stress", "MINRES", &tight},   {"Stress", "LSQR", &tight},
                          {"Stress", "BiCGSTAB", &tight}, {"Strain", "MINRES", &divergence},
                          {"Stress", "CG", &divergence},  {"Stress", "LSQR", &divergence},
                          {"Strain", "CG", &divergence},  {"Strain", "BiCGSTAB", &divergence},
                          {"Stress", "BiCGSTAB", &divergence}};
    for (const Case& k : cases) {
        const bool byDivergence = k.norm == &divergence;
        SCOPED_TRACE(std::string(k.formulation) + " " + k.method + (byDivergence ? " Divergence" : ""));
        const std::string name = std::string("krylov") + k.formulation + k.method + (byDivergence ? "Div" : "");
        const Results r = solved(makeRun(name, layers, materials, k.formulation, k.method, "2", *k.norm));
        const Results& reference = fixedPoint[k.formulation];
        EXPECT_LT(maxAbs(r.expansion - reference.expansion), 1e-8 * maxAbs(reference.expansion)) << r.file;
        if (std::string(k.formulation) == "Strain") {
            EXPECT_LT(maxAbs(r.stress - reference.stress), 1e-8 * maxAbs(reference.stress)) << r.file;
            EXPECT_LT((r.stiffness - reference.stiffness).cwiseAbs().maxCoeff(), 1e-8) << r.file;
        }
    }
}

}  // namespace

namespace {

// A homogeneous cube of one thermal-expansion law: whatever the formulation
// and the load type, every load case is the law itself, so the effective
// stiffness is its C and the effective expansion its alpha (the thermal
// stress -C alpha).
TEST(ThermalExpansionProgram, HomogeneousCubeGivesTheLawInEveryFormulationAndLoadType)
{
    const Structure cube = filled(4, 4, 4, [](std::uint64_t) -> unsigned char { return 0; });
    const std::string material = "Materials 1\nType0 IsotropicTE\nYoung0 1\nPoisson0 0.3\nAlpha0 1e-5\n";
    const Matrix6 c = isotropicStiffness(1.0, 0.3);
    const Vector6 alpha = isotropicExpansion(1e-5);
    struct Case
    {
        const char* formulation;
        const char* load;
    };
    const Case cases[] = {{"Strain", "Strain"}, {"Strain", "Stress"}, {"Strain", "Mixed"},
                          {"Stress", "Strain"}, {"Stress", "Stress"}, {"Stress", "Mixed"},
                          {"Polarization", "Strain"}, {"Eigenstrain", "Stress"}};
    for (const Case& k : cases) {
        const std::string name = std::string("cube") + k.formulation + k.load;
        SCOPED_TRACE(name);
        const std::string unknown = std::string(k.formulation) == "Strain" || std::string(k.formulation) == "Stress"
                                        ? k.formulation
                                        : "PolarizationEigenstrain";
        const std::string keys = "input:PrimaryUnknown " + unknown + "\ninput:ProblemFormulation " + k.load +
                                 "\ninput:StrainList XX,YY,XZ\n";
        const fs::path folder = fs::absolute(name);
        fs::create_directories(folder);
        cube.exportTst((folder / "structure.tst").string());
        std::ofstream(folder / "materials.cff") << material;
        std::ofstream(folder / "deck.pde") << keys << "input:IterativeMethod NeumannSeries\ninput:NumberOfThreads 2\n"
                                           << kKeys;
        const Results r = solved(folder);
        const auto m = matricesOf(r.file);
        for (const char* key : {"Matrix:Stiffness:Strain", "Matrix:Stiffness:Energy"}) {
            ASSERT_TRUE(m.count(key)) << key << "\n" << r.file;
            EXPECT_LT((m.at(key) - c).cwiseAbs().maxCoeff(), 1e-8) << key << "\n" << r.file;
        }
        EXPECT_LT(maxAbs(r.expansion - alpha), 1e-8 * maxAbs(alpha)) << r.file;
        EXPECT_LT(maxAbs(r.stress + c * alpha), 1e-8 * maxAbs(c * alpha)) << r.file;
    }
}

// With field files the homogenisation reads the cases back from their
// stored solutions; the thermal case, less the step's solution on a cube
// heated by the step, is converted at the increment it was solved at: the
// cube of one law still gives C, alpha and -C alpha.
TEST(ThermalExpansionProgram, StoredCasesOfAHeatedCubeGiveTheLaw)
{
    const Structure cube = filled(2, 2, 2, [](std::uint64_t) -> unsigned char { return 0; });
    const std::string material = "Materials 1\nType0 IsotropicTE\nYoung0 1\nPoisson0 0.3\nAlpha0 1e-5\n";
    const Matrix6 c = isotropicStiffness(1.0, 0.3);
    const Vector6 alpha = isotropicExpansion(1e-5);
    for (const char* formulation : {"Strain", "Stress"}) {
        SCOPED_TRACE(formulation);
        const Results r = solved(makeRun(std::string("heated") + formulation, cube, material, formulation,
                                         "NeumannSeries", "1",
                                         "output:WriteZurFile 1\ninput:MacroscopicTemperatureChange 3\n"));
        EXPECT_LT((r.stiffness - c).cwiseAbs().maxCoeff(), 1e-8) << r.file;
        EXPECT_LT(maxAbs(r.expansion - alpha), 1e-8 * maxAbs(alpha)) << r.file;
        EXPECT_LT(maxAbs(r.stress + c * alpha), 1e-8 * maxAbs(c * alpha)) << r.file;
    }
}

}  // namespace

namespace {

// Zero Euler angles in every voxel of an nx x ny x nz grid: material axis 1 along x.
void writeZeroAngles(const fs::path& file, std::uint64_t voxels, std::uint64_t nx, std::uint64_t ny,
                     std::uint64_t nz)
{
    std::string header = "HeaderLength 256\nNx " + std::to_string(nx) + "\nNy " + std::to_string(ny) + "\nNz " +
                         std::to_string(nz) +
                         "\nEntriesOfImages 3\nImage1:Types double,double,double\n"
                         "Image1:Format XZX\nImage1:ReferenceSystem XYZ\nImage1:ObjectSystem TP1P2\n";
    header.resize(256, '\0');
    const std::vector<double> angles(3 * voxels, 0.0);
    std::ofstream out(file, std::ios::binary);
    out.write(header.data(), std::streamsize(header.size()));
    out.write(reinterpret_cast<const char*>(angles.data()), std::streamsize(angles.size() * sizeof(double)));
}

// The stress formulation stops on the Divergence rule, whose residuum for a
// stress field is the incompatibility of its strain. An x-laminate whose
// phases expand along the normal only is stress-free under zero mean stress:
// the free strains fit together, and the mean strain is the plain mean of
// the normal expansions. With isotropic expansions the layers hold each
// other tangentially and the closed form of the two-phase expansion
// applies, with the six mechanical cases the laminate's stiffness too.
TEST(ThermalExpansionProgram, StressFormulationMeetsTheClosedFormsUnderTheDivergenceRule)
{
    const Structure layers = filled(8, 2, 2, [](std::uint64_t x) -> unsigned char { return x < 4 ? 0 : 1; });
    const std::string normalOnly =
        "Materials 2\nType0 TransverseIsotropicTE\nYoungInDirection0 10\nYoungOrthogonal0 4\n"
        "PoissonsParallel0 0.25\nPoissonsOrthogonal0 0.3\nShear0 3\nAlphaInDirection0 1e-5\nAlphaOrthogonal0 0\n"
        "Type1 TransverseIsotropicTE\nYoungInDirection1 2\nYoungOrthogonal1 1\n"
        "PoissonsParallel1 0.2\nPoissonsOrthogonal1 0.35\nShear1 0.5\nAlphaInDirection1 3e-5\nAlphaOrthogonal1 0\n";
    const std::string isotropic = "Materials 2\nType0 IsotropicTE\nYoung0 1\nPoisson0 0.3\nAlpha0 1e-5\n"
                                  "Type1 IsotropicTE\nYoung1 10\nPoisson1 0.2\nAlpha1 2e-5\n";
    const Matrix6 c1 = isotropicStiffness(1.0, 0.3), c2 = isotropicStiffness(10.0, 0.2);
    const Vector6 a1 = isotropicExpansion(1e-5), a2 = isotropicExpansion(2e-5);
    const Matrix6 lam = laminateStiffness(c1, c2);
    const Vector6 levin = a1 + (lam.inverse() - c1.inverse()) * (c2.inverse() - c1.inverse()).inverse() * (a2 - a1);
    const Vector6 normalMean = (Vector6() << 2e-5, 0, 0, 0, 0, 0).finished();
    const std::string alone = "output:ComputeAllLoadCases 0\noutput:ComputeLoadCaseList none\n";
    struct Case
    {
        const char* name;
        const std::string* materials;
        bool oriented;
        const char* formulation;
        std::string keys;
        Vector6 alpha;
    };
    // The strain formulation under stress loads, its neighbour: its thermal
    // case has a zero mean stress too.
    const Case cases[] = {
        {"normalOnly", &normalOnly, true, "Stress", alone, normalMean},
        {"isotropicAlone", &isotropic, false, "Stress", alone, levin},
        {"isotropicAll", &isotropic, false, "Stress", "", levin},
        {"strainUnderStress", &isotropic, false, "Strain", "input:ProblemFormulation Stress\n", levin},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string orientation = k.oriented ? "input:OrientationDescriptionFile angles.tof\n" : "";
        const fs::path folder =
            makeRun(std::string("divergence") + k.name, layers, *k.materials, k.formulation, "NeumannSeries", "2",
                    k.keys + orientation + "input:Solution:ConvergenceNorm Divergence\n");
        if (k.oriented)
            writeZeroAngles(folder / "angles.tof", 32, 8, 2, 2);
        const Results r = solved(folder);
        EXPECT_LT(maxAbs(r.expansion - k.alpha), 1e-10 * maxAbs(k.alpha)) << r.file;
        EXPECT_NE(readFile(folder / "console.out").find(" - relative Error Divergence = "), std::string::npos);
        if (k.keys.find("ComputeAllLoadCases") == std::string::npos) {
            EXPECT_LT((r.stiffness - lam).cwiseAbs().maxCoeff(), 1e-8) << r.file;
            EXPECT_LT(maxAbs(r.stress + lam * k.alpha), 1e-9 * maxAbs(lam * k.alpha)) << r.file;
        }
    }
}

// A damage layer in its linear range beside an expanding layer: its solves
// store their duals, which the homogenisation reads, and the answer is the
// linear laminate's closed form (alpha1 = 0), as it is with a linear elastic
// layer instead, whose duals are formed from the solutions. Under a
// macroscopic load the step's solution and dual are subtracted, so the
// answer stays.
TEST(ThermalExpansionProgram, DamageLayerInItsLinearRangeGivesTheLinearLaminate)
{
    const Structure layers = filled(8, 2, 2, [](std::uint64_t x) -> unsigned char { return x < 4 ? 0 : 1; });
    const Matrix6 c1 = isotropicStiffness(1.0, 0.3), c2 = isotropicStiffness(10.0, 0.2);
    const Matrix6 lam = laminateStiffness(c1, c2);
    const Vector6 alpha = laminateExpansion(c1, c2, Vector6::Zero(), isotropicExpansion(2e-5));
    const std::string expanding = materialBlock(1, "LETE", "<E>10</E><nu>0.2</nu><alpha>2e-5</alpha>");
    const std::string damage = materialBlock(0, "LED", "<E>1</E><nu>0.3</nu><DamageThreshold>1</DamageThreshold>"
                                                       "<DamageHardeningModulus>1</DamageHardeningModulus>");
    const std::string linear = materialBlock(0, "LE", "<E>1</E><nu>0.3</nu>");
    const std::string loaded = "input:MacroscopicLoad 0.001,0,0,0,0,0\n";
    // Two steps with the temperature change rising 0, 1.5, 3: the thermal
    // case of each step is its increment on top of the step's end state.
    const std::string ramp = "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2\n"
                             "input:MacroscopicLoadType LinearInterpolation\n"
                             "input:MacroscopicLoad 0,0,0,0,0,0,0;2,0,0,0,0,0,0\n"
                             "input:MacroscopicTemperatureChange 0,0;2,3\n";
    struct Case
    {
        const char* name;
        const std::string* layer;
        std::string keys;
        std::vector<std::string> files;
    };
    const std::vector<std::string> one = {"matrix.krf"}, two = {"matrix_0.krf", "matrix_1.krf"};
    const Case cases[] = {{"damage", &damage, "", one},
                          {"damageLoaded", &damage, loaded, one},
                          {"linearLoaded", &linear, loaded, one},
                          {"linearRamp", &linear, ramp, two},
                          {"damageRamp", &damage, ramp, two}};
    // The deck's keys without the material file: the laws come inline.
    const std::string keys(kKeys, std::string(kKeys).find("input:MaterParamValues:MaterParamFile"));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const fs::path folder = fs::absolute(std::string("historyLaminate") + k.name);
        fs::create_directories(folder);
        layers.exportTst((folder / "structure.tst").string());
        std::ofstream(folder / "deck.xml") << tessaro::fft::testing::xmlDeck(
            k.keys + kFormulation.at("Strain") + "input:IterativeMethod NeumannSeries\ninput:NumberOfThreads 2\n" +
                keys,
            *k.layer + expanding);
        const int code = tessaro::fft::testing::runSolverDeck(folder, folder / "deck.xml");
        ASSERT_EQ(code, 0) << readFile(folder / "console.err");
        for (const std::string& file : k.files) {
            SCOPED_TRACE(file);
            const auto m = matricesOf(readFile(folder / file));
            ASSERT_TRUE(m.count("Matrix:Stiffness:Strain") && m.count("Matrix:ThermalExpansion"));
            EXPECT_LT((m.at("Matrix:Stiffness:Strain") - lam).cwiseAbs().maxCoeff(), 1e-6);
            EXPECT_LT(maxAbs(voigtOf(m, "Matrix:ThermalExpansion") - alpha), 1e-6 * maxAbs(alpha));
            EXPECT_LT(maxAbs(voigtOf(m, "Matrix:ThermalStress") + lam * alpha), 1e-5 * maxAbs(alpha));
        }
    }
}

}  // namespace

namespace {

// One orientation (X-Z-X angles) in every voxel of an nx x ny x nz grid.
void writeAngles(const fs::path& file, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, double phi1,
                 double Phi, double phi2)
{
    std::string header = "HeaderLength 256\nNx " + std::to_string(nx) + "\nNy " + std::to_string(ny) + "\nNz " +
                         std::to_string(nz) +
                         "\nEntriesOfImages 3\nImage1:Types double,double,double\n"
                         "Image1:Format XZX\nImage1:ReferenceSystem XYZ\nImage1:ObjectSystem TP1P2\n";
    header.resize(256, '\0');
    std::ofstream out(file, std::ios::binary);
    out.write(header.data(), std::streamsize(header.size()));
    for (std::uint64_t voxel = 0; voxel < nx * ny * nz; ++voxel)
        for (double a : {phi1, Phi, phi2})
            out.write(reinterpret_cast<const char*>(&a), sizeof a);
}

Eigen::Matrix3d axisRotation(int axis, double t)
{
    return Eigen::AngleAxisd(t, Eigen::Vector3d::Unit(axis)).toRotationMatrix();
}

// A homogeneous cell of one law in material axes, turned in every voxel:
// the effective stiffness is the law's turned by Q (material axis k along
// column k of Q), and the free expansion must turn with it, Q diag(alpha)
// Q^T, its shears in engineering form. The fibre law reads two angles, the
// orthotropic law all three.
TEST(ThermalExpansionProgram, TurnedCellExpandsAlongTheAxesOfItsTurnedStiffness)
{
    using tessaro::fft::test::tensorToVoigt;
    const double phi1 = 0.4, Phi = 0.9, phi2 = -0.3;
    const auto compliance = tessaro::fft::testing::orthotropicCompliance;
    const struct {
        const char* name;
        const char* cff;
        Matrix6 stiffness;
        Eigen::Vector3d alpha;
        Eigen::Matrix3d q;
    } laws[] = {
        {"orthotropic",
         "Materials 1\nType0 OrthotropicTE\nYoungX0 100\nYoungY0 50\nYoungZ0 30\nPoissonsXY0 0.3\n"
         "PoissonsXZ0 0.25\nPoissonsYZ0 0.35\nShearXY0 20\nShearXZ0 15\nShearYZ0 10\n"
         "AlphaX0 1e-5\nAlphaY0 3e-5\nAlphaZ0 2e-5\n",
         compliance(100, 50, 30, 0.3, 0.25, 0.35, 20, 15, 10).inverse(), Eigen::Vector3d(1e-5, 3e-5, 2e-5),
         axisRotation(0, phi1) * axisRotation(2, Phi) * axisRotation(0, phi2)},
        {"fibre",
         "Materials 1\nType0 TransverseIsotropicTE\nYoungInDirection0 120\nYoungOrthogonal0 40\n"
         "PoissonsParallel0 0.28\nPoissonsOrthogonal0 0.4\nShear0 25\nAlphaInDirection0 1e-5\n"
         "AlphaOrthogonal0 3e-5\n",
         compliance(120, 40, 40, 0.28, 0.28, 0.4, 25, 25, 40 / (2 * 1.4)).inverse(), Eigen::Vector3d(1e-5, 3e-5, 3e-5),
         axisRotation(0, phi1) * axisRotation(2, Phi)},
    };
    const Structure cube = filled(2, 2, 2, [](std::uint64_t) -> unsigned char { return 0; });
    for (const auto& law : laws) {
        SCOPED_TRACE(law.name);
        const fs::path folder = makeRun(std::string("turned") + law.name, cube, law.cff, "Strain", "NeumannSeries",
                                        "2", "input:OrientationDescriptionFile angles.tof\n");
        writeAngles(folder / "angles.tof", 2, 2, 2, phi1, Phi, phi2);
        const Results r = solved(folder);
        const Matrix6 stiffness = turnedStiffness(law.stiffness, law.q);
        EXPECT_LT((r.stiffness - stiffness).cwiseAbs().maxCoeff(), 1e-10 * stiffness.norm()) << r.file;
        const Vector6 alpha = tensorToVoigt(law.q * law.alpha.asDiagonal() * law.q.transpose(), 2.0);
        EXPECT_LT(maxAbs(r.expansion - alpha), 1e-9 * maxAbs(alpha)) << r.file << "\nexpected\n" << alpha;
        EXPECT_LT(maxAbs(r.stress + stiffness * alpha), 1e-9 * maxAbs(stiffness * alpha)) << r.file;
        // The orientation reached the expansion: not the unturned one.
        EXPECT_GT(maxAbs(r.expansion - tensorToVoigt(Eigen::Matrix3d(law.alpha.asDiagonal()), 2.0)),
                  0.1 * maxAbs(alpha));
    }
}

}  // namespace
