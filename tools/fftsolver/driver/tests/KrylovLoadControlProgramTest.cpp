// Krylov solves of the strain and stress unknowns under mixed and rotated
// loads through the solver program, against the laminate's closed form and
// the fixed point of the same deck.

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/driver/tests/MatrixFileSupport.h"
#include "tools/fftsolver/driver/tests/ProgramRunSupport.h"
#include "tools/fftsolver/images/ColorImage.h"
#include "tools/fftsolver/tensors/tests/VoigtFrameSupport.h"

#include <Eigen/LU>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tessaro::fft::test::turnedStiffness;

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::fft::testing::Matrix6;
using tessaro::fft::testing::isotropicStiffness;
using tessaro::fft::testing::lineValues;
using tessaro::fft::testing::matricesOf;
using tessaro::fft::testing::maxDifference;
using Vector6 = Eigen::Matrix<double, 6, 1>;

const char* const kBaseKeys =
    "input:GeometryDescriptionFile structure.tst\n"
    "input:BoxelLengthX 1e-06\ninput:BoxelLengthY 1e-06\ninput:BoxelLengthZ 1e-06\n"
    "input:BoxelUnits m\ninput:MaterParamValues:EModulUnit GPa\n"
    "output:Verbose 1\ninput:Scheme Basic\ninput:NumberOfThreads 2\n"
    "input:MaxIterationNumber 3000\ninput:MaxRunTime 24\ninput:StoppingTolerance 1e-14\n"
    "input:EstimateMemory 0\noutput:SaveRestartFile restart.zuz\n"
    "output:EffectiveMatrixFileName matrix.krf\noutput:ComputeLoadCaseList none\n"
    "output:StressComponents X\noutput:StrainComponents X\n"
    "output:DisplacementComponents L\noutput:EquivalencePrinciple EnergyAndStrain\n"
    "output:WriteSolutionVtk 0\noutput:WriteZurFile 0\ninput:MethodList VOX\n"
    "input:MacroscopicLoadType Constant\n"
    "input:Solution:MacroscopicStrainStressIncrement 0.01\n"
    "Postprocessing:EffectiveMatrixPrecision 17\n"
    "input:MaterParamValues:MaterParamFile materials.cff\n";

const char* const kLaminatePhases = "Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 0.3\n"
                                    "Type1 Isotropic\nYoung1 10\nPoisson1 0.2\n";

// x-layers 4 + 4 of the two phases.
fs::path makeRun(const std::string& name, const std::string& keys)
{
    const fs::path folder = fs::absolute(name);
    fs::create_directories(folder);
    tessaro::fft::ColorImage<unsigned char> image(8, 2, 2, 1e-6, "structure", 0);
    for (std::uint64_t x = 0; x < 8; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 2; ++z)
                image.at(x, y, z) = x < 4 ? 0 : 1;
    image.exportTst((folder / "structure.tst").string());
    std::ofstream(folder / "materials.cff") << kLaminatePhases;
    std::ofstream(folder / "deck.pde") << keys << kBaseKeys;
    return folder;
}

int run(const fs::path& folder)
{
    return tessaro::fft::testing::runSolverDeck(folder, folder / "deck.pde");
}

// The laminate's exact stiffness: strain uniform in the layer plane (YY,
// ZZ, YZ), stress across it (XX, XZ, XY).
Matrix6 laminateStiffness()
{
    using M3 = Eigen::Matrix3d;
    const int across[3] = {0, 4, 5}, along[3] = {1, 2, 3};
    const auto block = [](const Matrix6& c, const int* r, const int* k) {
        M3 b;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                b(i, j) = c(r[i], k[j]);
        return b;
    };
    M3 a = M3::Zero(), b = M3::Zero(), d = M3::Zero();
    for (const Matrix6& c : {isotropicStiffness(1, 0.3), isotropicStiffness(10, 0.2)}) {
        const M3 inverse = block(c, across, across).inverse();
        a += inverse / 2;
        b += inverse * block(c, across, along) / 2;
        d += (block(c, along, along) - block(c, along, across) * inverse * block(c, across, along)) / 2;
    }
    const M3 nn = a.inverse(), nt = nn * b, tt = b.transpose() * nn * b + d;
    Matrix6 out = Matrix6::Zero();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            out(across[i], across[j]) = nn(i, j);
            out(across[i], along[j]) = out(along[j], across[i]) = nt(i, j);
            out(along[i], along[j]) = tt(i, j);
        }
    return out;
}

// Six mixed load cases of the laminate: every Krylov method gives its exact
// stiffness (compliance) by energy and by strain, and the fixed point's
// matrices to 1e-8.
TEST(KrylovLoadControlProgram, MixedLoadCasesGiveTheLaminateStiffness)
{
    const Matrix6 exact = laminateStiffness();
    EXPECT_NEAR(exact(0, 0), 2.401372, 1e-6);
    EXPECT_NEAR(exact(3, 3), 2.275641, 1e-6);
    const struct
    {
        const char* name;
        const char* keys;
    } decks[] = {
        {"strain", "input:PrimaryUnknown Strain\ninput:ProblemFormulation Mixed\ninput:StrainList XX,ZZ,YZ\n"},
        {"stress", "input:PrimaryUnknown Stress\ninput:ProblemFormulation Mixed\ninput:StrainList YY\n"},
    };
    for (const auto& deck : decks) {
        std::map<std::string, std::map<std::string, Matrix6>> byMethod;
        for (const char* method : {"NeumannSeries", "CG", "MINRES", "LSQR", "BiCGSTAB"}) {
            SCOPED_TRACE(std::string(deck.name) + " " + method);
            const fs::path folder =
                makeRun(std::string(deck.name) + method, std::string(deck.keys) + "input:IterativeMethod " + method +
                                                             "\noutput:WriteEffectiveMatrix 1\n"
                                                             "output:ComputeAllLoadCases 1\n"
                                                             "input:MacroscopicLoad 0,0,0,0,0,0\n");
            ASSERT_EQ(run(folder), 0) << readFile(folder / "console.err") << readFile(folder / "error.txt");
            byMethod[method] = matricesOf(readFile(folder / "matrix.krf"));
            for (const char* principle : {"Energy", "Strain"}) {
                SCOPED_TRACE(principle);
                const std::string stiffness = std::string("Matrix:Stiffness:") + principle,
                                  compliance = std::string("Matrix:Compliance:") + principle;
                ASSERT_TRUE(byMethod[method].count(stiffness) && byMethod[method].count(compliance))
                    << readFile(folder / "matrix.krf");
                EXPECT_LT(maxDifference(byMethod[method][stiffness], exact), 1e-6) << byMethod[method][stiffness];
                EXPECT_LT(maxDifference(byMethod[method][compliance], exact.inverse()), 1e-6);
                EXPECT_LT(maxDifference(byMethod[method][stiffness], byMethod["NeumannSeries"][stiffness]), 1e-8);
            }
        }
    }
}

// A time step under a strain load in a turned load frame: the conjugate
// gradients, BiCGSTAB and the accelerated fixed point give the fixed
// point's averages, and these are the
// load itself and the laminate's stress of the turned strain, expressed in
// the load frame.
TEST(KrylovLoadControlProgram, TurnedLoadFrameTimeStep)
{
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    Eigen::Matrix3d m;
    m << c, s, 0, -s, c, 0, 0, 0, 1;
    std::ostringstream frame;
    frame.precision(17);
    frame << "input:CoordinateSystem " << c << "," << s << ",0," << -s << "," << c << ",0,0,0,1\n";
    const Vector6 load = (Vector6() << 0.01, 0.002, 0, 0, 0.004, 0.003).finished();
    const auto tensor = tessaro::fft::test::voigtToTensor;
    const auto voigt = tessaro::fft::test::tensorToVoigt;
    // Global strain M^T e M; the averages come back in the load frame.
    const Vector6 strain = voigt(m.transpose() * tensor(load, 0.5) * m, 2.0);
    const Vector6 stress = laminateStiffness() * strain;
    const Vector6 stressInFrame = voigt(m * tensor(stress, 1.0) * m.transpose(), 1.0);
    std::ostringstream loadLine;
    loadLine.precision(17);
    loadLine << "input:MacroscopicLoad " << load[0] << "," << load[1] << "," << load[2] << "," << load[3] << ","
             << load[4] << "," << load[5] << "\n";
    const std::string keys = "input:PrimaryUnknown Strain\ninput:ProblemFormulation Strain\n" + frame.str() +
        loadLine.str() + "output:WriteEffectiveMatrix 0\noutput:ComputeAllLoadCases 0\noutput:AverageStrainStress 1\n";
    std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> averages;
    for (const char* method : {"NeumannSeries", "CG", "BiCGSTAB", "slowCG"}) {
        SCOPED_TRACE(method);
        const fs::path folder = makeRun(std::string("turned") + method, keys + "input:IterativeMethod " + method + "\n");
        ASSERT_EQ(run(folder), 0) << readFile(folder / "console.err") << readFile(folder / "error.txt");
        const std::string text = readFile(folder / "matrix.krf");
        averages[method] = {lineValues(text, "Vector:AverageStrain"), lineValues(text, "Vector:AverageStress")};
        ASSERT_EQ(averages[method].first.size(), 6u) << text;
        ASSERT_EQ(averages[method].second.size(), 6u) << text;
        for (std::size_t k = 0; k < 6; ++k) {
            EXPECT_NEAR(averages[method].first[k], load[Eigen::Index(k)], 1e-10) << k;
            EXPECT_NEAR(averages[method].second[k], stressInFrame[Eigen::Index(k)], 1e-10) << k;
            EXPECT_NEAR(averages[method].second[k], averages["NeumannSeries"].second[k], 1e-10) << k;
        }
    }
}

// Six load cases in a load frame turned about two axes: the strain and
// stress formulations under every load type give the laminate's stiffness
// and compliance turned into that frame, by energy and by strain (the
// unturned matrices are far from it). The polarization and eigenstrain
// formulations load and report in the grid's frame whatever the frame key.
TEST(KrylovLoadControlProgram, TurnedLoadFrameEffectiveMatrices)
{
    const double a = M_PI / 6, b = 0.7;
    const Eigen::Matrix3d rz = (Eigen::Matrix3d() << std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a), 0, 0, 0,
                                1).finished();
    const Eigen::Matrix3d rx = (Eigen::Matrix3d() << 1, 0, 0, 0, std::cos(b), std::sin(b), 0, -std::sin(b),
                                std::cos(b)).finished();
    const Eigen::Matrix3d m = rx * rz;
    std::ostringstream frame;
    frame.precision(17);
    frame << "input:CoordinateSystem ";
    for (int i = 0; i < 9; ++i)
        frame << m(i / 3, i % 3) << (i < 8 ? "," : "\n");
    const Matrix6 exact = turnedStiffness(laminateStiffness(), m);
    ASSERT_GT(maxDifference(exact, laminateStiffness()), 0.5);
    const struct
    {
        const char* name;
        const char* keys;
        const char* method;
        bool turned = true;
    } decks[] = {
        {"strainCG", "input:PrimaryUnknown Strain\ninput:ProblemFormulation Strain\n", "CG"},
        {"strainFixedPoint", "input:PrimaryUnknown Strain\ninput:ProblemFormulation Strain\n", "NeumannSeries"},
        {"stressMINRES", "input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n", "MINRES"},
        {"strainUnderStress", "input:PrimaryUnknown Strain\ninput:ProblemFormulation Stress\n", "NeumannSeries"},
        {"stressUnderStrain", "input:PrimaryUnknown Stress\ninput:ProblemFormulation Strain\n", "LSQR"},
        {"mixedStrain", "input:PrimaryUnknown Strain\ninput:ProblemFormulation Mixed\ninput:StrainList XX,ZZ,YZ\n",
         "NeumannSeries"},
        {"mixedStress", "input:PrimaryUnknown Stress\ninput:ProblemFormulation Mixed\ninput:StrainList YY,XY\n",
         "BiCGSTAB"},
        {"mixedStrainCG", "input:PrimaryUnknown Strain\ninput:ProblemFormulation Mixed\ninput:StrainList XX,ZZ,YZ\n",
         "CG"},
        {"mixedStrainMINRES",
         "input:PrimaryUnknown Strain\ninput:ProblemFormulation Mixed\ninput:StrainList XX,ZZ,YZ\n", "MINRES"},
        {"mixedStressLSQR", "input:PrimaryUnknown Stress\ninput:ProblemFormulation Mixed\ninput:StrainList YY,XY\n",
         "LSQR"},
        {"mixedStressCG", "input:PrimaryUnknown Stress\ninput:ProblemFormulation Mixed\ninput:StrainList YY,XY\n",
         "CG"},
        {"polarization",
         "input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Strain\n", "NeumannSeries", false},
        {"eigenstrain",
         "input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Stress\n", "NeumannSeries", false},
    };
    for (const auto& deck : decks) {
        SCOPED_TRACE(deck.name);
        const fs::path folder = makeRun(std::string("frame") + deck.name,
                                        std::string(deck.keys) + frame.str() + "input:IterativeMethod " +
                                            deck.method +
                                            "\noutput:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\n"
                                            "input:MacroscopicLoad 0,0,0,0,0,0\n");
        ASSERT_EQ(run(folder), 0) << readFile(folder / "console.err") << readFile(folder / "error.txt");
        std::map<std::string, Matrix6> matrices = matricesOf(readFile(folder / "matrix.krf"));
        const Matrix6 expected = deck.turned ? exact : laminateStiffness();
        for (const char* principle : {"Energy", "Strain"}) {
            SCOPED_TRACE(principle);
            const std::string stiffness = std::string("Matrix:Stiffness:") + principle,
                              compliance = std::string("Matrix:Compliance:") + principle;
            ASSERT_TRUE(matrices.count(stiffness) && matrices.count(compliance)) << readFile(folder / "matrix.krf");
            EXPECT_LT(maxDifference(matrices[stiffness], expected), 1e-6) << matrices[stiffness];
            EXPECT_LT(maxDifference(matrices[compliance], expected.inverse()), 1e-6) << matrices[compliance];
        }
    }
}

// A homogeneous cube (E 1, nu 0.3) under a mixed load that prescribes one
// shear as an engineering strain (YZ) and one as a stress (XY): each is met
// at its written value, gamma_xy = tau/mu and tau_yz = mu gamma_yz, in both
// formulations, by the fixed point and the Krylov time steps, also in a
// turned load frame (the averages come back in that frame; the cube is
// isotropic, so the closed form is the same there). The stress unknown's
// fixed point is left out: on a homogeneous cube its reference has
// mu0 = 2 mu, where a prescribed shear strain's mean alternates between 0
// and twice its stress.
TEST(KrylovLoadControlProgram, MixedLoadMeetsItsShearStrainAndShearStress)
{
    const Matrix6 c = isotropicStiffness(1.0, 0.3);
    const double mu = 1.0 / 2.6;
    // Strain-controlled XX and YZ, the others stress-controlled.
    const Vector6 load = (Vector6() << 0.01, 0.002, 0.0, 0.004, 0.0, 0.004).finished();
    const bool strainControlled[6] = {true, false, false, true, false, false};
    Matrix6 rows = c;
    for (int k = 0; k < 6; ++k)
        if (strainControlled[k])
            rows.row(k) = Matrix6::Identity().row(k);
    const Vector6 strain = rows.partialPivLu().solve(load), stress = c * strain;
    ASSERT_NEAR(strain[5], 0.004 / mu, 1e-15);
    ASSERT_NEAR(stress[3], mu * 0.004, 1e-15);

    const double a = M_PI / 6, b = 0.7;
    const Eigen::Matrix3d rz = (Eigen::Matrix3d() << std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a), 0, 0, 0,
                                1).finished();
    const Eigen::Matrix3d rx = (Eigen::Matrix3d() << 1, 0, 0, 0, std::cos(b), std::sin(b), 0, -std::sin(b),
                                std::cos(b)).finished();
    std::ostringstream turned;
    turned.precision(17);
    turned << "input:CoordinateSystem ";
    for (int i = 0; i < 9; ++i)
        turned << (rx * rz)(i / 3, i % 3) << (i < 8 ? "," : "\n");
    const struct
    {
        const char* frame;
        std::string keys;
        const char* unknown;
        std::vector<const char*> methods;
    } cases[] = {
        {"plain", "", "Strain", {"NeumannSeries", "CG", "BiCGSTAB"}},
        {"plain", "", "Stress", {"CG", "BiCGSTAB"}},
        {"turned", turned.str(), "Strain", {"NeumannSeries", "CG", "BiCGSTAB"}},
        {"turned", turned.str(), "Stress", {"CG", "BiCGSTAB"}},
    };
    for (const auto& deck : cases)
        for (const char* method : deck.methods) {
            const char* unknown = deck.unknown;
            SCOPED_TRACE(std::string(deck.frame) + " " + unknown + " " + method);
            const fs::path folder = makeRun(std::string("cubeShear") + deck.frame + unknown + method,
                                            std::string("input:PrimaryUnknown ") + unknown +
                                                "\ninput:ProblemFormulation Mixed\ninput:StrainList XX,YZ\n" +
                                                deck.keys + "input:IterativeMethod " + method +
                                                "\ninput:MacroscopicLoad 0.01,0.002,0,0.004,0,0.004\n"
                                                "output:WriteEffectiveMatrix 0\noutput:ComputeAllLoadCases 0\n"
                                                "output:AverageStrainStress 1\n");
            std::ofstream(folder / "materials.cff") << "Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 0.3\n"
                                                        "Type1 Isotropic\nYoung1 1\nPoisson1 0.3\n";
            ASSERT_EQ(run(folder), 0) << readFile(folder / "console.err") << readFile(folder / "error.txt");
            const std::string text = readFile(folder / "matrix.krf");
            const std::vector<double> e = lineValues(text, "Vector:AverageStrain"),
                                      s = lineValues(text, "Vector:AverageStress");
            ASSERT_EQ(e.size(), 6u) << text;
            ASSERT_EQ(s.size(), 6u) << text;
            for (std::size_t k = 0; k < 6; ++k) {
                EXPECT_NEAR(e[k], strain[Eigen::Index(k)], 1e-10) << k;
                EXPECT_NEAR(s[k], stress[Eigen::Index(k)], 1e-10) << k;
            }
        }
}

// The polarization-type steps are not symmetric, so the Krylov methods of
// the load cases stall short of the solution there: both formulations stay
// with the fixed point, the run ends before its first step.
TEST(KrylovLoadControlProgram, PolarizationSchemesStayWithTheFixedPoint)
{
    for (const char* formulation : {"Strain", "Stress"})
        for (const char* method : {"CG", "MINRES", "LSQR", "BiCGSTAB"}) {
            SCOPED_TRACE(std::string(formulation) + " " + method);
            const fs::path folder = makeRun(std::string("polarization") + formulation + method,
                                            std::string("input:PrimaryUnknown PolarizationEigenstrain\n"
                                                        "input:ProblemFormulation ") +
                                                formulation + "\ninput:IterativeMethod " + method +
                                                "\noutput:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\n"
                                                "input:MacroscopicLoad 0,0,0,0,0,0\n");
            EXPECT_EQ(run(folder), 1);
            EXPECT_NE(readFile(folder / "error.txt")
                          .find("\nFor the polarization scheme only the Neumann Series does make sense.\n"),
                      std::string::npos)
                << readFile(folder / "error.txt");
            EXPECT_FALSE(fs::exists(folder / "matrix.krf"));
        }
}

}  // namespace
