// The solver program on composites against known answers: sphere composites
// within their bounds, an Eshelby inclusion, oriented laws, pore pressure, the
// hourglass element, the homogenisation window and load steps.

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/driver/tests/MatrixFileSupport.h"
#include "tools/fftsolver/driver/tests/ProgramRunSupport.h"
#include "tools/fftsolver/driver/tests/SolverProgramSupport.h"
#include "tools/fftsolver/images/ColorImage.h"
#include "tools/fftsolver/materials/EshelbyTensor.h"

#include <Eigen/Geometry>
#include <Eigen/LU>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::fft::testing::Matrix6;
using Vector6 = Eigen::Matrix<double, 6, 1>;
using tessaro::fft::testing::isotropicStiffness;
using tessaro::fft::testing::laminateRun;
using tessaro::fft::testing::laminateStiffness;
using tessaro::fft::testing::lineValues;
using tessaro::fft::testing::materialBlock;
using tessaro::fft::testing::matricesOf;
using tessaro::fft::testing::maxDifference;
using tessaro::fft::testing::runProgram;
using tessaro::fft::testing::twoPhaseRun;
using tessaro::fft::testing::writeSphereComposite;
using tessaro::fft::testing::xmlDeckOf;
using tessaro::fft::testing::kDeckKeys;
using tessaro::fft::testing::kLaminatePhases;
using tessaro::fft::testing::kTwoIsotropicPhases;

// A random composite of (E 10, nu 0.2) spheres in (E 1, nu 0.3), solved by
// conjugate gradients for all six load cases: the isotropic parts of the
// effective stiffness lie within the Hashin-Shtrikman bounds of the
// realised fraction, and one and four threads agree to 1e-12.
TEST(SolverProgram, SphereCompositeLiesWithinTheHashinShtrikmanBounds)
{
    std::map<std::string, Matrix6> byThreads;
    double f = 0.0;
    for (const char* threads : {"1", "4"}) {
        const fs::path folder = twoPhaseRun(std::string("spheres") + threads, "VOX", threads, kLaminatePhases,
                                            "input:IterativeMethod CG\ninput:Scheme Basic\n"
                                            "input:StoppingTolerance 1e-8\ninput:MaxIterationNumber 500\n"
                                            "output:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\n"
                                            "input:MacroscopicStrainIncrement 0.01\n");
        f = writeSphereComposite(folder / "structure.tst", 32, 0.30);
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        EXPECT_FALSE(fs::exists(folder / "error.txt")) << readFile(folder / "error.txt");
        const auto matrices = matricesOf(readFile(folder / "matrix.krf"));
        ASSERT_TRUE(matrices.count("Matrix:Stiffness:Energy"));
        byThreads[threads] = matrices.at("Matrix:Stiffness:Energy");
    }
    EXPECT_LT(maxDifference(byThreads["1"], byThreads["4"]), 1e-12);
    const Matrix6& c = byThreads["1"];
    const double normal = c(0, 0) + c(1, 1) + c(2, 2), cross = c(0, 1) + c(0, 2) + c(1, 2);
    const double shear = c(3, 3) + c(4, 4) + c(5, 5);
    const double k = (normal + 2 * cross) / 9, g = (normal - cross + 3 * shear) / 15;
    const auto moduli = [](double e, double nu) { return std::pair{e / (3 * (1 - 2 * nu)), e / (2 * (1 + nu))}; };
    const auto [k1, g1] = moduli(1.0, 0.3);
    const auto [k2, g2] = moduli(10.0, 0.2);
    const double kLower = k1 + f / (1 / (k2 - k1) + 3 * (1 - f) / (3 * k1 + 4 * g1));
    const double kUpper = k2 + (1 - f) / (1 / (k1 - k2) + 3 * f / (3 * k2 + 4 * g2));
    const double gLower = g1 + f / (1 / (g2 - g1) + 6 * (1 - f) * (k1 + 2 * g1) / (5 * g1 * (3 * k1 + 4 * g1)));
    const double gUpper = g2 + (1 - f) / (1 / (g1 - g2) + 6 * f * (k2 + 2 * g2) / (5 * g2 * (3 * k2 + 4 * g2)));
    EXPECT_GT(f, 0.29);
    EXPECT_LT(f, 0.32);
    EXPECT_GT(k, kLower);
    EXPECT_LT(k, kUpper);
    EXPECT_GT(g, gLower);
    EXPECT_LT(g, gUpper);
    // Nearly isotropic: the three normal entries agree to a few per cent.
    EXPECT_LT(std::fabs(c(0, 0) - c(1, 1)) / c(0, 0), 0.05) << c;
}

// Linear laws: the stiffness does not depend on the step's load. Under a
// step load each load case starts from the step's solution; from the case
// before (same load norm for zz after yy, xz after yz, xy after xz) the
// first step kept the field's norm and the stop test passed at once with
// the previous case's fluctuation, C33 16 % and C55 24 % off.
TEST(SolverProgram, StepLoadLeavesTheLinearStiffnessUnchanged)
{
    const struct
    {
        const char* name;
        const char* load;
    } loads[] = {{"Unloaded", "0,0,0,0,0,0"}, {"Loaded", "0.002,0,0,0,0,0"}};
    for (const char* method : {"NeumannSeries", "CG"}) {
        std::map<std::string, Matrix6> byLoad;
        for (const auto& load : loads) {
            SCOPED_TRACE(std::string(method) + ", step load " + load.load);
            const std::string keys = std::string("input:IterativeMethod ") + method +
                                     "\ninput:Scheme Basic\ninput:StoppingTolerance 1e-12\n"
                                     "input:MaxIterationNumber 5000\noutput:WriteEffectiveMatrix 1\n"
                                     "output:ComputeAllLoadCases 1\ninput:MacroscopicStrainIncrement 0.01\n"
                                     "input:MacroscopicLoad " + load.load + "\n";
            const fs::path folder =
                twoPhaseRun(std::string("stepLoad") + method + load.name, "VOX", "2", kLaminatePhases, keys);
            writeSphereComposite(folder / "structure.tst", 16, 0.30);
            ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
            const auto matrices = matricesOf(readFile(folder / "matrix.krf"));
            ASSERT_TRUE(matrices.count("Matrix:Stiffness:Energy"));
            byLoad[load.name] = matrices.at("Matrix:Stiffness:Energy");
        }
        const Matrix6& unloaded = byLoad["Unloaded"];
        EXPECT_GT(unloaded(2, 2), 1.0);
        EXPECT_LT(maxDifference(byLoad["Loaded"], unloaded), 1e-9 * unloaded(2, 2))
            << method << "\n" << byLoad["Loaded"] << "\n\n" << unloaded;
    }
}

// A deck without a planner flag estimates its plans and keeps none; one that
// asks for measured plans keeps them in the settings folder, and the
// transforms they pick give the estimated plans' stiffness to rounding, on
// one thread and on four.
TEST(SolverProgram, MeasuredPlansGiveTheStiffnessOfTheDefaultEstimatedPlans)
{
    const char* const oldSettings = std::getenv("TESSARO_SETTINGS_DIR");
    const std::string restore = oldSettings ? oldSettings : "";
    for (const char* threads : {"1", "4"}) {
        std::map<std::string, Matrix6> byFlag;
        for (const char* flag : {"", "Measure"}) {
            SCOPED_TRACE(std::string(threads) + " threads, flag '" + flag + "'");
            const fs::path settings = fs::absolute(std::string("plannerSettings") + threads + flag);
            fs::create_directories(settings);
            setenv("TESSARO_SETTINGS_DIR", settings.c_str(), 1);
            const std::string planner = *flag ? std::string("input:Solution:PlannerFlag ") + flag + "\n" : "";
            const std::string keys = planner +
                                     "input:IterativeMethod CG\ninput:Scheme Basic\n"
                                     "input:StoppingTolerance 1e-8\ninput:MaxIterationNumber 500\n"
                                     "output:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\n"
                                     "input:MacroscopicStrainIncrement 0.01\n"
                                     "Postprocessing:EffectiveMatrixPrecision 17\n";
            const fs::path folder =
                twoPhaseRun(std::string("planner") + threads + flag, "VOX", threads, kLaminatePhases, keys);
            writeSphereComposite(folder / "structure.tst", 24, 0.30);
            ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
            const auto matrices = matricesOf(readFile(folder / "matrix.krf"));
            ASSERT_TRUE(matrices.count("Matrix:Stiffness:Energy"));
            byFlag[flag] = matrices.at("Matrix:Stiffness:Energy");
            std::vector<std::string> kept;
            for (const auto& entry : fs::directory_iterator(settings))
                kept.push_back(entry.path().filename().string());
            if (!*flag) {
                EXPECT_TRUE(kept.empty()) << kept.front();
            } else {
                ASSERT_EQ(kept.size(), 1u);
                EXPECT_EQ(kept[0].rfind("FftWisdom_", 0), 0u) << kept[0];
            }
        }
        EXPECT_GT(byFlag[""](0, 0), 1.0);
        EXPECT_LT(maxDifference(byFlag[""], byFlag["Measure"]), 1e-12 * byFlag[""](0, 0))
            << threads << " threads";
    }
    setenv("TESSARO_SETTINGS_DIR", restore.c_str(), 1);
}

// The same composite by the three load-case Krylov methods: MINRES and LSQR
// give CG's stiffness, and each method's energy and strain forms agree, as
// they do only for a solution that is both compatible and in equilibrium.
// (At this tolerance both meet to about 1e-7.)
TEST(SolverProgram, SphereCompositeStiffnessAgreesAcrossKrylovMethods)
{
    std::map<std::string, std::map<std::string, Matrix6>> byMethod;
    for (const char* method : {"CG", "MINRES", "LSQR"}) {
        SCOPED_TRACE(method);
        const fs::path folder = twoPhaseRun(std::string("krylov") + method, "VOX", "4", kLaminatePhases,
                                            std::string("input:IterativeMethod ") + method +
                                                "\ninput:Scheme Basic\n"
                                                "input:StoppingTolerance 1e-9\ninput:MaxIterationNumber 500\n"
                                                "output:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\n"
                                                "output:EquivalencePrinciple EnergyAndStrain\n"
                                                "input:MacroscopicStrainIncrement 0.01\n");
        writeSphereComposite(folder / "structure.tst", 32, 0.30);
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        const auto matrices = matricesOf(readFile(folder / "matrix.krf"));
        for (const char* principle : {"Energy", "Strain"}) {
            const std::string key = std::string("Matrix:Stiffness:") + principle;
            ASSERT_TRUE(matrices.count(key)) << key;
            byMethod[method][principle] = matrices.at(key);
        }
        EXPECT_LT(maxDifference(byMethod[method]["Energy"], byMethod[method]["Strain"]), 1e-4)
            << byMethod[method]["Energy"] << "\n\n" << byMethod[method]["Strain"];
    }
    for (const char* method : {"MINRES", "LSQR"})
        for (const char* principle : {"Energy", "Strain"})
            EXPECT_LT(maxDifference(byMethod[method][principle], byMethod["CG"][principle]), 1e-6)
                << method << " " << principle;
}

// One (E 10, nu 0.3) inclusion in a 128^3 cell of (E 1, nu 0.3), under 1 %
// of the cell: a sphere of radius 16 and an ellipsoid of semi-axes 20, 12,
// 8 along x, y, z. The inclusion's mean strain is Eshelby's dilute one,
// A E with A = [I + S (D_m C_i - I)]^-1, turned into A (f A + (1 - f) I)^-1 E
// by the neighbours at the fraction f, within 2 % of its size (what remains
// is the voxelised surface: 3 % for a sphere of radius 8).
TEST(SolverProgram, InclusionStrainIsEshelbys)
{
    const std::uint64_t n = 128;
    const Matrix6 cm = isotropicStiffness(1.0, 0.3), ci = isotropicStiffness(10.0, 0.3);
    const Vector6 load = (Vector6() << 0.01, 0.004, -0.002, 0, 0, 0).finished();
    const struct {
        const char* name;
        double a[3];
    } shapes[] = {{"sphere", {16, 16, 16}}, {"ellipsoid", {20, 12, 8}}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const fs::path folder =
            twoPhaseRun(shape.name, "VOX", "4",
                        "Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 0.3\n"
                        "Type1 Isotropic\nYoung1 10\nPoisson1 0.3\n",
                        "input:IterativeMethod CG\ninput:Scheme Basic\n"
                        "input:StoppingTolerance 1e-8\ninput:MaxIterationNumber 500\n"
                        "input:MacroscopicLoad 0.01,0.004,-0.002,0,0,0\noutput:AverageStrainStress 1\n");
        tessaro::fft::ColorImage<unsigned char> image(n, n, n, 1e-6, "structure", 0);
        std::uint64_t inside = 0;
        for (std::uint64_t x = 0; x < n; ++x)
            for (std::uint64_t y = 0; y < n; ++y)
                for (std::uint64_t z = 0; z < n; ++z) {
                    const double p[3] = {x + 0.5 - n / 2.0, y + 0.5 - n / 2.0, z + 0.5 - n / 2.0};
                    double r = 0.0;
                    for (int k = 0; k < 3; ++k)
                        r += p[k] * p[k] / (shape.a[k] * shape.a[k]);
                    if (r <= 1.0) {
                        image.at(x, y, z) = 1;
                        ++inside;
                    }
                }
        EXPECT_LE(double(inside), 0.01 * double(n * n * n));
        image.exportTst((folder / "structure.tst").string());
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        const std::vector<double> got = lineValues(readFile(folder / "matrix.krf"), "Vector:AverageStrainOfMaterial_1");
        ASSERT_EQ(got.size(), 6u);

        const Matrix6 s = tessaro::fft::eshelbyTensor(0.3, shape.a[0], shape.a[1], shape.a[2]);
        const Matrix6 dilute = (Matrix6::Identity() + s * (cm.inverse() * ci - Matrix6::Identity())).inverse();
        // The periodic neighbours at the realised fraction, as Mori-Tanaka
        // counts them (0.6 % here).
        const double f = double(inside) / double(n * n * n);
        const Vector6 expected = dilute * (f * dilute + (1 - f) * Matrix6::Identity()).inverse() * load;
        const Vector6 strain = Eigen::Map<const Vector6>(got.data());
        EXPECT_LT((strain - expected).norm(), 0.02 * expected.norm())
            << strain.transpose() << "\nagainst " << expected.transpose();
        // Axes along the cell's: no shear in the mean.
        EXPECT_LT(strain.tail<3>().norm(), 1e-9);
    }
}

// The stiffness turned as a fourth-order tensor: C'_ijkl = Q_ip Q_jq Q_kr Q_ls C_pqrs.
Matrix6 turnedAsTensor(const Matrix6& voigt, const Eigen::Matrix3d& Q)
{
    const auto v = [](int i, int j) { return i == j ? i : 6 - i - j; };
    const int pairs[6][2] = {{0, 0}, {1, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    Matrix6 out = Matrix6::Zero();
    for (int I = 0; I < 6; ++I)
        for (int J = 0; J < 6; ++J) {
            const int i = pairs[I][0], j = pairs[I][1], k = pairs[J][0], l = pairs[J][1];
            for (int p = 0; p < 3; ++p)
                for (int q = 0; q < 3; ++q)
                    for (int r = 0; r < 3; ++r)
                        for (int t = 0; t < 3; ++t)
                            out(I, J) += Q(i, p) * Q(j, q) * Q(k, r) * Q(l, t) * voigt(v(p, q), v(r, t));
        }
    return out;
}

Eigen::Matrix3d axisRotation(int axis, double t)
{
    return Eigen::AngleAxisd(t, Eigen::Vector3d::Unit(axis)).toRotationMatrix();
}

// A homogeneous 4^3 cell of a law in material axes with one orientation
// (X-Z-X angles from the orientation file) in every voxel: the effective
// stiffness is the law's own stiffness turned by Q = Rx(phi1) Rz(Phi) Rx(phi2)
// as a fourth-order tensor (the fibre law reads two angles, the full
// matrix all three).
TEST(SolverProgram, OrientedHomogeneousCellGivesTheTurnedStiffness)
{
    const double phi1 = 0.4, Phi = 0.9, phi2 = -0.3;
    const auto compliance = tessaro::fft::testing::orthotropicCompliance;
    const struct {
        const char* name;
        const char* cff;
        Matrix6 stiffness;
        Eigen::Matrix3d q;
    } laws[] = {
        {"orthotropic",
         "Materials 1\nType0 Orthotropic\nYoungX0 100\nYoungY0 50\nYoungZ0 30\nPoissonsXY0 0.3\n"
         "PoissonsXZ0 0.25\nPoissonsYZ0 0.35\nShearXY0 20\nShearXZ0 15\nShearYZ0 10\n",
         compliance(100, 50, 30, 0.3, 0.25, 0.35, 20, 15, 10).inverse(),
         axisRotation(0, phi1) * axisRotation(2, Phi) * axisRotation(0, phi2)},
        {"fibre",
         "Materials 1\nType0 TransverseIsotropic\nYoungInDirection0 120\nYoungOrthogonal0 40\n"
         "PoissonsParallel0 0.28\nPoissonsOrthogonal0 0.4\nShear0 25\n",
         compliance(120, 40, 40, 0.28, 0.28, 0.4, 25, 25, 40 / (2 * 1.4)).inverse(),
         axisRotation(0, phi1) * axisRotation(2, Phi)},
        // A full matrix without symmetries of its own, turned only when the
        // law is not marked isotropic.
        {"anisotropic",
         "Materials 1\nType0 Anisotropic\nIsoMaterialLaw0 0\nStiffnessMatrix0 "
         "200,60,50,5,-8,10;60,180,55,-6,7,4;50,55,160,9,3,-5;5,-6,9,60,4,-3;-8,7,3,4,50,6;10,4,-5,-3,6,40\n",
         (Matrix6() << 200, 60, 50, 5, -8, 10, 60, 180, 55, -6, 7, 4, 50, 55, 160, 9, 3, -5, 5, -6, 9, 60, 4, -3,
          -8, 7, 3, 4, 50, 6, 10, 4, -5, -3, 6, 40)
             .finished(),
         axisRotation(0, phi1) * axisRotation(2, Phi) * axisRotation(0, phi2)},
    };
    for (const auto& law : laws) {
        SCOPED_TRACE(law.name);
        const fs::path folder = twoPhaseRun(law.name, "VOX", "2", law.cff,
                                            "input:OrientationDescriptionFile angles.tof\n"
                                            "output:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\n"
                                            "input:MacroscopicStrainIncrement 0.01\ninput:StoppingTolerance 1e-12\n");
        tessaro::fft::ColorImage<unsigned char> image(4, 4, 4, 1e-6, "structure", 0);
        image.exportTst((folder / "structure.tst").string());
        std::string header = "HeaderLength 256\nNx 4\nNy 4\nNz 4\nEntriesOfImages 3\nImage1:Types double,double,double\n"
                             "Image1:Format XZX\nImage1:ReferenceSystem XYZ\nImage1:ObjectSystem TP1P2\n";
        header.resize(256, '\0');
        std::ofstream tof(folder / "angles.tof", std::ios::binary);
        tof.write(header.data(), std::streamsize(header.size()));
        for (int voxel = 0; voxel < 64; ++voxel)
            for (double a : {phi1, Phi, phi2})
                tof.write(reinterpret_cast<const char*>(&a), sizeof a);
        tof.close();
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0)
            << readFile(folder / "console.err") << readFile(folder / "error.txt");
        const auto matrices = matricesOf(readFile(folder / "matrix.krf"));
        ASSERT_TRUE(matrices.count("Matrix:Stiffness:Energy"));
        const Matrix6 expected = turnedAsTensor(law.stiffness, law.q);
        EXPECT_LT(maxDifference(matrices.at("Matrix:Stiffness:Energy"), expected), 1e-10 * expected.norm())
            << matrices.at("Matrix:Stiffness:Energy") << "\nagainst\n" << expected;
        // Not the unturned law: the orientation reached the laws.
        EXPECT_GT(maxDifference(law.stiffness, expected), 1.0);
    }
}

// Transversely isotropic laws ignore the third Euler angle, so their runs
// keep two angles per voxel: the estimate of a 16^3 fibre run is one double
// per voxel (4096 * 8 bytes = 32 KB) below that of an orthotropic run.
TEST(SolverProgram, TransverselyIsotropicRunsKeepTwoAnglesPerVoxel)
{
    const std::pair<const char*, const char*> laws[] = {
        {"orthotropic", "Materials 1\nType0 Orthotropic\nYoungX0 100\nYoungY0 50\nYoungZ0 30\nPoissonsXY0 0.3\n"
                        "PoissonsXZ0 0.25\nPoissonsYZ0 0.35\nShearXY0 20\nShearXZ0 15\nShearYZ0 10\n"},
        {"fibre", "Materials 1\nType0 TransverseIsotropic\nYoungInDirection0 120\nYoungOrthogonal0 40\n"
                  "PoissonsParallel0 0.28\nPoissonsOrthogonal0 0.4\nShear0 25\n"}};
    std::map<std::string, long> estimates;
    for (const auto& [name, cff] : laws) {
        const fs::path folder = twoPhaseRun(std::string("angles") + name, "VOX", "2", cff,
                                            "input:OrientationDescriptionFile angles.tof\ninput:EstimateMemory 1\n");
        tessaro::fft::ColorImage<unsigned char> image(16, 16, 16, 1e-6, "structure", 0);
        image.exportTst((folder / "structure.tst").string());
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "console.err");
        const std::string log = readFile(folder / "stdout.txt");
        const std::string tag = "###EstimatedMemoryRequirement### ";
        const auto at = log.find(tag);
        ASSERT_NE(at, std::string::npos) << log;
        estimates[name] = std::stol(log.substr(at + tag.size()));
    }
    EXPECT_EQ(estimates["orthotropic"] - estimates["fibre"], 32);
}

// The mean stress of an 8^3 cell with a cubic pore (colour 1, SOFT under the
// pressure p) in a matrix of E 1, nu 0.3, under the strain scale * E0 with
// E0 = (0.01, 0.004, 0, 0.002, 0, 0).
fs::path porePressureRun(const std::string& name, const std::string& pressure, double scale, const std::string& keys)
{
    const fs::path folder = fs::absolute(name);
    fs::create_directories(folder);
    tessaro::fft::ColorImage<unsigned char> image(8, 8, 8, 1e-6, "structure", 0);
    for (std::uint64_t x = 2; x < 6; ++x)
        for (std::uint64_t y = 2; y < 6; ++y)
            for (std::uint64_t z = 3; z < 5; ++z)
                image.at(x, y, z) = 1;
    image.exportTst((folder / "structure.tst").string());
    const std::string load = std::to_string(0.01 * scale) + "," + std::to_string(0.004 * scale) + ",0," +
                             std::to_string(0.002 * scale) + ",0,0";
    std::ofstream(folder / "deck.xml") << xmlDeckOf(
        keys + "input:MacroscopicLoad " + load + "\noutput:AverageStrainStress 1\ninput:IterativeMethod NeumannSeries\n"
        "input:StoppingTolerance 1e-14\ninput:MaxIterationNumber 20000\ninput:NumberOfThreads 2\n"
        "input:MethodList VOX\n" +
            kDeckKeys,
        materialBlock(0, "LE", "<E>1</E><nu>0.3</nu>") + materialBlock(1, "SOFT", "<p>" + pressure + "</p>"));
    EXPECT_EQ(runProgram(folder, {(folder / "deck.xml").string()}), 0)
        << readFile(folder / "console.err") << readFile(folder / "error.txt");
    return folder;
}

Vector6 porePressureMeanStress(const std::string& name, const std::string& pressure, double scale,
                               const std::string& keys = "")
{
    const fs::path folder = porePressureRun(name, pressure, scale, keys);
    const std::vector<double> v = lineValues(readFile(folder / "matrix.krf"), "Vector:AverageStress");
    EXPECT_EQ(v.size(), 6u) << name;
    Vector6 out = Vector6::Constant(std::nan(""));
    if (v.size() == 6)
        out = Eigen::Map<const Vector6>(v.data());
    return out;
}

// A pore under the pressure p adds a fixed stress to the linear response:
// the mean stress of a cell with a pressurised cubic pore at the strain 2E
// less that at E is the mean stress of the same cell without pressure at E.
TEST(SolverProgram, PorePressureOffsetsTheLinearResponse)
{
    const auto meanStress = [](const std::string& name, const std::string& pressure, double scale) {
        return porePressureMeanStress(name, pressure, scale);
    };
    const Vector6 once = meanStress("pressured1", "0.003", 1.0), twice = meanStress("pressured2", "0.003", 2.0);
    const Vector6 free = meanStress("free", "0", 1.0);
    EXPECT_LT((twice - once - free).norm(), 1e-8 * free.norm()) << (twice - once).transpose() << "\n" << free.transpose();
    // The pressure is felt: the offset is not zero.
    EXPECT_GT((once - free).norm(), 1e-4);
}

// The pressure alone loads the run: with no macroscopic strain the cell is
// solved, and its mean stress is the offset the pressure adds at any strain,
// for the strain unknown and for the polarization.
TEST(SolverProgram, PorePressureAloneIsSolved)
{
    const struct
    {
        const char* name;
        const char* keys;
    } cases[] = {
        {"strain", ""},
        {"polarization", "input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Strain\n"},
    };
    for (const auto& c : cases) {
        const std::string name = c.name;
        const Vector6 unloaded = porePressureMeanStress(name + "Only", "0.003", 0.0, c.keys);
        const Vector6 offset = porePressureMeanStress(name + "Once", "0.003", 1.0, c.keys) -
                               porePressureMeanStress(name + "Free", "0", 1.0, c.keys);
        EXPECT_GT(offset.norm(), 1e-4) << name;
        EXPECT_LT((unloaded - offset).norm(), 1e-8 * offset.norm())
            << name << "\n" << unloaded.transpose() << "\n" << offset.transpose();
    }
}

// An estimate counts the fields of the solve the pressure alone needs: as
// many as under a load, none without pressure and load.
TEST(SolverProgram, EstimateCountsThePressureSolve)
{
    const auto estimate = [](const std::string& name, const std::string& pressure, double scale) {
        const fs::path folder = porePressureRun(name, pressure, scale, "input:EstimateMemory 1\n");
        const std::string log = readFile(folder / "stdout.txt");
        const std::string tag = "###EstimatedMemoryRequirement### ";
        const auto at = log.find(tag);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_FALSE(fs::exists(folder / "matrix.krf")) << name;
        return at == std::string::npos ? -1L : std::stol(log.substr(at + tag.size()));
    };
    const long pressureOnly = estimate("estimatePressure", "0.003", 0.0);
    EXPECT_EQ(pressureOnly, estimate("estimateLoaded", "0.003", 1.0));
    EXPECT_GT(pressureOnly, estimate("estimateNothing", "0", 0.0));
}

const char* const kHourglassKeys = "input:Scheme Hex8RHourGlassControl\ninput:Solution:HourGlassControl 0.5\n";

// The eight-point element with hourglass control through the program: a
// homogeneous cube is solved by the first iteration (the hourglass pair
// printed with it is h a / 2, a = 2 mu the softest stiffness eigenvalue);
// the laminate, whose strains vary along x only, gets the exact stiffness
// by the fixed point and by conjugate gradients.
TEST(SolverProgram, HourglassElementSolvesTheCubeAndTheLaminate)
{
    {
        const fs::path folder =
            twoPhaseRun("hourglassCube", "VOX", "2", "Materials 1\nType0 Isotropic\nYoung0 1\nPoisson0 0.3\n",
                        std::string(kHourglassKeys) +
                            "input:IterativeMethod NeumannSeries\ninput:MacroscopicLoad 0.01,0,0,0,0,0\n"
                            "output:WriteEffectiveMatrix 1\noutput:ComputeLoadCaseList 1\n"
                            "output:ComputeAllLoadCases 0\ninput:MacroscopicStrainIncrement 0.01\n");
        tessaro::fft::ColorImage<unsigned char> image(8, 8, 8, 1e-6, "structure", 0);
        image.exportTst((folder / "structure.tst").string());
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        const std::string log = readFile(folder / "stdout.txt");
        std::size_t count = 0;
        for (std::size_t at = log.find("Iteration "); at != std::string::npos; at = log.find("Iteration ", at + 1))
            ++count;
        EXPECT_EQ(count, 2u) << log;
        EXPECT_NE(log.find("Iteration 0 - relative Error = 0\n"), std::string::npos) << log;
        // mu = 1/2.6: mu_hg = 0.5 * (2 mu) / 2.
        EXPECT_NE(log.find("\nHourglass Control Stiffness:\nLambda_hg = 0\n    Mu_hg = 0.192308\n"
                           "     K_hg = 0.128205\n\n"),
                  std::string::npos)
            << log;
        const auto matrices = matricesOf(readFile(folder / "matrix.krf"));
        ASSERT_TRUE(matrices.count("Matrix:Stiffness:Energy"));
        EXPECT_NEAR(matrices.at("Matrix:Stiffness:Energy")(0, 0), isotropicStiffness(1.0, 0.3)(0, 0), 1e-12);
    }
    // The stress formulation scales the hourglass pair with the softest
    // stiffness too (the inverse of the largest compliance eigenvalue): the
    // same pair as the strain formulation's for the same laws.
    const std::pair<const char*, const char*> runs[] = {
        {"NeumannSeries", "input:IterativeMethod NeumannSeries\ninput:MacroscopicStrainIncrement 0.01\n"},
        {"CG", "input:IterativeMethod CG\ninput:MacroscopicStrainIncrement 0.01\n"},
        {"Stress", "input:IterativeMethod NeumannSeries\ninput:PrimaryUnknown Stress\n"
                   "input:ProblemFormulation Stress\ninput:MacroscopicStressIncrement 0.01\n"},
    };
    for (const auto& [name, keys] : runs) {
        SCOPED_TRACE(name);
        const fs::path folder = laminateRun(std::string("hourglassLaminate") + name, "2",
                                            std::string(kHourglassKeys) + keys +
                                                "output:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\n"
                                                "output:EquivalencePrinciple EnergyAndStrain\n");
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        EXPECT_NE(readFile(folder / "stdout.txt").find("    Mu_hg = 0.192308\n"), std::string::npos);
        const auto matrices = matricesOf(readFile(folder / "matrix.krf"));
        for (const char* key : {"Matrix:Stiffness:Energy", "Matrix:Stiffness:Strain"}) {
            ASSERT_TRUE(matrices.count(key)) << key;
            EXPECT_LT(maxDifference(matrices.at(key), laminateStiffness()), 1e-9) << key << "\n" << matrices.at(key);
        }
    }
}

// A 16^3 sphere composite with the hourglass element: the stiffness lies
// between the Reuss and Voigt bounds of the same file, the hourglass term
// stiffens it against the one-point element, and one and four threads
// write the same file.
TEST(SolverProgram, HourglassElementOnSpheresLiesWithinTheBounds)
{
    std::map<std::string, std::string> files;
    for (const std::string scheme : {"hourglass1", "hourglass4", "onePoint"}) {
        const bool onePoint = scheme == "onePoint";
        const fs::path folder = twoPhaseRun(
            "spheres" + scheme, "VOX,Voigt,Reuss", onePoint ? "2" : scheme.substr(9), kLaminatePhases,
            std::string(onePoint ? "input:Scheme TrilinearFE\n" : kHourglassKeys) +
                "input:IterativeMethod CG\ninput:StoppingTolerance 1e-8\ninput:MaxIterationNumber 1000\n"
                "output:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\ninput:MacroscopicStrainIncrement 0.01\n",
            16);
        writeSphereComposite(folder / "structure.tst", 16, 0.25);
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        EXPECT_FALSE(fs::exists(folder / "error.txt")) << readFile(folder / "error.txt");
        files[scheme] = readFile(folder / "matrix.krf");
    }
    EXPECT_EQ(files["hourglass1"], files["hourglass4"]);
    const auto matrices = matricesOf(files["hourglass1"]);
    ASSERT_TRUE(matrices.count("Matrix:Stiffness:Energy") && matrices.count("Matrix:Stiffness:Voigt") &&
                matrices.count("Matrix:Stiffness:Reuss"))
        << files["hourglass1"];
    const Matrix6 c = matrices.at("Matrix:Stiffness:Energy");
    const Matrix6 one = matricesOf(files["onePoint"]).at("Matrix:Stiffness:Energy");
    for (int k = 0; k < 6; ++k) {
        EXPECT_LT(c(k, k), matrices.at("Matrix:Stiffness:Voigt")(k, k)) << k;
        EXPECT_GT(c(k, k), matrices.at("Matrix:Stiffness:Reuss")(k, k)) << k;
        EXPECT_GT(c(k, k), one(k, k)) << k;
    }
}

// Kinds 8 and 9 are other equations: the reference medium refuses them.
TEST(SolverProgram, HelmholtzAndBilaplacianStopAtTheReferenceMedium)
{
    for (const std::string scheme : {"Helmholtz", "Bilaplacian"}) {
        const fs::path folder = twoPhaseRun("refused" + scheme, "VOX", "2", kTwoIsotropicPhases,
                                            "input:Scheme " + scheme +
                                                "\noutput:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\n");
        EXPECT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 1) << scheme;
        EXPECT_EQ(readFile(folder / "error.txt"), "Reference material not implemented for Green operator" + scheme + "\n");
        EXPECT_FALSE(fs::exists(folder / "matrix.krf"));
    }
}

// A 16^3 sphere composite (contrast 10) solved for all six load cases by
// BiCGSTAB and by the accelerated fixed point: one and four threads write
// the same matrix file, and the stiffness is that of the conjugate
// gradients to 1e-8 of its largest entry.
TEST(SolverProgram, BiCGSTABAndSlowCGMatchConjugateGradientsOnAnyThreadCount)
{
    std::map<std::string, std::string> files;
    for (const std::string method : {"CG", "BiCGSTAB", "slowCG"})
        for (const std::string threads : {"1", "4"}) {
            if (method == "CG" && threads == "4")
                continue;
            const fs::path folder =
                twoPhaseRun("spheres" + method + threads, "VOX", threads, kLaminatePhases,
                            "input:IterativeMethod " + method +
                                "\ninput:Scheme Basic\ninput:StoppingTolerance 1e-14\ninput:MaxIterationNumber 2000\n"
                                "output:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\n"
                                "input:MacroscopicStrainIncrement 0.01\n",
                            16);
            writeSphereComposite(folder / "structure.tst", 16, 0.25);
            ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0)
                << method << ": " << readFile(folder / "error.txt");
            EXPECT_FALSE(fs::exists(folder / "error.txt")) << method << ": " << readFile(folder / "error.txt");
            files[method + threads] = readFile(folder / "matrix.krf");
        }
    const Matrix6 cg = matricesOf(files["CG1"]).at("Matrix:Stiffness:Energy");
    for (const std::string method : {"BiCGSTAB", "slowCG"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(files[method + "1"], files[method + "4"]);
        const auto matrices = matricesOf(files[method + "1"]);
        ASSERT_TRUE(matrices.count("Matrix:Stiffness:Energy")) << files[method + "1"];
        EXPECT_LT(maxDifference(matrices.at("Matrix:Stiffness:Energy"), cg), 1e-8 * cg.cwiseAbs().maxCoeff())
            << matrices.at("Matrix:Stiffness:Energy") << "\n" << cg;
    }
}


// The homogenisation window: on a laminate of 3 + 5 layers the centred half
// along x holds one soft and three stiff layers. The strain principle sees
// the constant normal stress, C11 = 1/<1/M>; the energy principle weighs
// the window's strains, C11^2 (1/M_soft + 3/M_stiff)/4 (M = lambda + 2 mu).
TEST(SolverProgram, SubvolumeWindowWeighsTheLayersInside)
{
    const fs::path folder = laminateRun("window", "2",
                                        "output:WriteEffectiveMatrix 1\noutput:ComputeLoadCaseList 1\n"
                                        "output:ComputeAllLoadCases 0\noutput:EquivalencePrinciple EnergyAndStrain\n"
                                        "input:MacroscopicStrainIncrement 0.01\n"
                                        "Postprocessing:UseSubvolumeForHomogenization 1\n"
                                        "Postprocessing:SubvolumeForHomogenizationSizeX 0.5\n");
    tessaro::fft::ColorImage<unsigned char> image(8, 2, 2, 1e-6, "structure", 0);
    for (std::uint64_t x = 0; x < 8; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 2; ++z)
                image.at(x, y, z) = x < 3 ? 0 : 1;
    image.exportTst((folder / "structure.tst").string());
    ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
    const std::string text = readFile(folder / "matrix.krf");
    const double soft = isotropicStiffness(1.0, 0.3)(0, 0), stiff = isotropicStiffness(10.0, 0.2)(0, 0);
    const double c11 = 1.0 / (3.0 / 8.0 / soft + 5.0 / 8.0 / stiff);
    const std::vector<double> energy = lineValues(text, "Matrix:Stiffness:Energy:1 ");
    const std::vector<double> strain = lineValues(text, "Matrix:Stiffness:Strain:1 ");
    ASSERT_EQ(energy.size(), 1u) << text;
    ASSERT_EQ(strain.size(), 6u) << text;
    EXPECT_NEAR(energy[0], c11 * c11 * (1.0 / soft + 3.0 / stiff) / 4.0, 1e-9);
    EXPECT_NEAR(strain[0], c11, 1e-9);

    // A size outside (0, 1] leaves no window: refused, naming the deck's key.
    const std::pair<const char*, const char*> refused[] = {
        {"Postprocessing:SubvolumeForHomogenizationSizeX 0\n",
         "Postprocessing/SubvolumeForHomogenizationSizeX must lie in (0, 1], found 0\n"},
        {"Postprocessing:SubvolumeForHomogenizationSizeZ 1.5\n",
         "Postprocessing/SubvolumeForHomogenizationSizeZ must lie in (0, 1], found 1.5\n"},
    };
    int n = 0;
    for (const auto& [keys, message] : refused) {
        const fs::path bad = laminateRun("windowRefused" + std::to_string(n++), "2",
                                         std::string(keys) +
                                             "output:WriteEffectiveMatrix 1\noutput:ComputeLoadCaseList 1\n"
                                             "output:ComputeAllLoadCases 0\ninput:MacroscopicStrainIncrement 0.01\n"
                                             "Postprocessing:UseSubvolumeForHomogenization 1\n");
        EXPECT_EQ(runProgram(bad, {(bad / "deck.pde").string()}), 1) << message;
        EXPECT_EQ(readFile(bad / "error.txt"), message);
    }
}

// Two load steps along a strain table: each step's file holds the strain
// and the laminate's stress of its end time, and the load case of each step
// starts again from that step's solution.
TEST(SolverProgram, LoadStepsFollowTheStrainTable)
{
    for (const char* method : {"NeumannSeries", "CG", "BiCGSTAB", "slowCG"}) {
        SCOPED_TRACE(method);
        const fs::path folder = laminateRun(std::string("steps") + method, "2",
                                            std::string("input:IterativeMethod ") + method +
                                                "\ninput:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2\n"
                                                "input:MacroscopicLoadType LinearInterpolation\n"
                                                "input:MacroscopicLoad 0,0,0,0,0,0,0;2,0.02,0,0,0,0,0\n"
                                                "output:AverageStrainStress 1\noutput:WriteEffectiveMatrix 1\n"
                                                "output:ComputeLoadCaseList 1\noutput:ComputeAllLoadCases 0\n"
                                                "input:MacroscopicStrainIncrement 0.01\n");
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        const Matrix6 c = laminateStiffness();
        for (int step = 0; step < 2; ++step) {
            SCOPED_TRACE(step);
            const fs::path file = folder / ("matrix_" + std::to_string(step) + ".krf");
            ASSERT_TRUE(fs::exists(file)) << [&] {
                std::string names;
                for (const auto& e : fs::directory_iterator(folder))
                    names += e.path().filename().string() + " ";
                return names;
            }();
            const std::string text = readFile(file);
            const double e = 0.01 * (step + 1);
            // The step's parameter block heads the file; a load table with
            // no temperature table gives a temperature change of 0.
            const std::string block = std::string("Parameter:Scalar:Time ") + (step ? "2" : "1")
                                      + "\nParameter:Scalar:TemperatureChange 0\nParameter:Scalar:StrainXX "
                                      + (step ? "0.02" : "0.01")
                                      + "\nParameter:Scalar:StrainYY 0\nParameter:Scalar:StrainZZ 0\n"
                                        "Parameter:Scalar:StrainYZ 0\nParameter:Scalar:StrainXZ 0\n"
                                        "Parameter:Scalar:StrainXY 0\n"
                                        "Parameter:Scalar:StrainIncrementForHomogenization 0.01\nLoadcases 1\n";
            EXPECT_EQ(text.substr(0, block.size()), block);
            const std::vector<double> strain = lineValues(text, "Vector:AverageStrain");
            const std::vector<double> stress = lineValues(text, "Vector:AverageStress");
            ASSERT_EQ(strain.size(), 6u) << text;
            ASSERT_EQ(stress.size(), 6u) << text;
            EXPECT_NEAR(strain[0], e, 1e-12);
            EXPECT_NEAR(stress[0], e * c(0, 0), 1e-10);
            // The load case adds the increment to the step's strain, so its
            // difference to the step solution is the stiffness column.
            const auto matrices = matricesOf(text);
            ASSERT_TRUE(matrices.count("Matrix:Stiffness:Energy")) << text;
            EXPECT_NEAR(matrices.at("Matrix:Stiffness:Energy")(0, 0), c(0, 0), 1e-9);
        }
    }
}

}  // namespace
