#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/driver/tests/ProgramRunSupport.h"
#include "tools/fftsolver/images/ColorImage.h"
#include "tools/fftsolver/output/VtiReader.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tessaro::fft::testing::firstErrorOfStep2;
using tessaro::testing::readFile;

// Runs the solver program on the folder's deck, its console streams going
// to console.out and console.err there; returns the exit code.
int runDeck(const fs::path& folder)
{
    return tessaro::fft::testing::runSolverDeck(folder, folder / "deck.pde");
}

const char* const kFiniteStrainKeys =
    "input:GeometryDescriptionFile structure.tst\n"
    "input:BoxelLengthX 1e-06\ninput:BoxelLengthY 1e-06\ninput:BoxelLengthZ 1e-06\n"
    "input:BoxelUnits m\ninput:MaterParamValues:EModulUnit GPa\noutput:Verbose 1\n"
    "input:IterativeMethod NeumannSeries\ninput:Scheme Basic\ninput:MaxIterationNumber 2000\n"
    "input:MaxRunTime 24\ninput:StoppingTolerance 1e-12\ninput:EstimateMemory 0\n"
    "output:SaveRestartFile restart.zuz\noutput:WriteEffectiveMatrix 0\n"
    "output:EffectiveMatrixFileName matrix.krf\noutput:ComputeAllLoadCases 0\noutput:ComputeLoadCaseList none\n"
    "output:StressComponents X\noutput:StrainComponents X\noutput:DisplacementComponents L\n"
    "output:EquivalencePrinciple Energy\noutput:WriteSolutionVtk 0\noutput:WriteZurFile 0\n"
    "output:AverageStrainStress 1\ninput:MethodList VOX\ninput:TypeOfDeformation Large\n"
    "input:NumberOfThreads 2\ninput:MaterParamValues:MaterParamFile materials.cff\n"
    "Postprocessing:EffectiveMatrixPrecision 17\n";

// A deck over nx x ny x nz voxels, colour 0 below x = lower and 1 above.
fs::path finiteStrainRun(const std::string& name, const std::string& cff, const std::string& keys, std::uint64_t nx,
                         std::uint64_t ny, std::uint64_t nz, std::uint64_t lower)
{
    const fs::path folder = fs::absolute(name);
    fs::create_directories(folder);
    tessaro::fft::ColorImage<unsigned char> image(nx, ny, nz, 1e-6, "structure", 0);
    for (std::uint64_t x = 0; x < nx; ++x)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t z = 0; z < nz; ++z)
                image.at(x, y, z) = x < lower ? 0 : 1;
    image.exportTst((folder / "structure.tst").string());
    std::ofstream(folder / "materials.cff") << cff;
    // The first of repeated keys wins: the test's keys come first.
    std::ofstream(folder / "deck.pde") << keys << kFiniteStrainKeys;
    return folder;
}

// force.tsj in the folder: the body force b0 sin(2 pi (x + 1/2) / nx) along
// x over nx x ny x nz voxels, none along y and z.
void writeSineForce(const fs::path& folder, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, double b0)
{
    const double pi = 3.141592653589793;
    std::string header = "Nx " + std::to_string(nx) + "\nNy " + std::to_string(ny) + "\nNz " +
                         std::to_string(nz) + "\nEntriesOfImages 3\nImage1:Types double,double,double\n";
    header.resize(512, '\0');
    std::ofstream force(folder / "force.tsj", std::ios::binary);
    force.write(header.data(), std::streamsize(header.size()));
    for (std::uint64_t z = 0; z < nz; ++z)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t x = 0; x < nx; ++x)
                for (int c = 0; c < 3; ++c) {
                    const double v = c == 0 ? b0 * std::sin(2 * pi * (double(x) + 0.5) / double(nx)) : 0.0;
                    force.write(reinterpret_cast<const char*>(&v), sizeof v);
                }
}

// The values after the key (comma separated), or none.
std::vector<double> lineValues(const std::string& text, const std::string& key)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(key + " ", 0) != 0 && line.rfind(key + "  ", 0) != 0)
            continue;
        std::vector<double> out;
        std::istringstream values(line.substr(key.size() + 1));
        std::string value;
        while (std::getline(values, value, ','))
            out.push_back(std::stod(value));
        return out;
    }
    return {};
}

// The 3 x 3 matrix of the three rows "<name>:1" to "<name>:3", row by row.
std::vector<double> matrixRows(const std::string& text, const std::string& name)
{
    std::vector<double> out;
    for (int r = 1; r <= 3; ++r)
        for (double v : lineValues(text, name + ":" + std::to_string(r)))
            out.push_back(v);
    return out;
}

const char* const kLoadSteps = "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,0.25,0.5,0.75,1\n"
                               "input:MacroscopicLoadType LinearInterpolation\n";

// Newton-Raphson steps with fixed-point corrections, and with accelerated
// fixed-point corrections.
const char* const kNewtonFixedPoint = "input:Solution:linearizeWithNR 1\ninput:Solution:maxIterNR 50\n"
                                      "input:Solution:ConvergenceCriterionNR 1e-10\n";
const std::string kNewtonEyreMilton = std::string(kNewtonFixedPoint) + "input:Solution:accelerateWithEyreMilton 1\n";

// A homogeneous cube stretched to F = diag(1.2, 1, 1) over four steps: each
// step's averages are the laws' closed forms, neo-Hooke and the linear law
// (St. Venant-Kirchhoff in the deformation-gradient form).
TEST(FiniteStrainProgram, HomogeneousCubeGivesTheClosedFormStressesAtEveryStep)
{
    struct Case
    {
        const char* type;
        const char* scheme;
        double S11, S22;
        std::string method;
    };
    const Case cases[] = {{"NeoHooke", "Basic", 0.190567, 0.105186, ""},
                          {"Isotropic", "Basic", 0.296154, 0.126923, ""},
                          {"NeoHooke", "Q1FE", 0.190567, 0.105186, ""},
                          {"NeoHooke", "Basic", 0.190567, 0.105186, kNewtonFixedPoint},
                          {"NeoHooke", "Basic", 0.190567, 0.105186, kNewtonEyreMilton},
                          {"Isotropic", "Q1FE", 0.296154, 0.126923, kNewtonEyreMilton},
                          {"NeoHooke", "Basic", 0.190567, 0.105186, "input:IterativeMethod CG\n"},
                          {"NeoHooke", "Basic", 0.190567, 0.105186, "input:IterativeMethod BiCGSTAB\n"},
                          {"NeoHooke", "Q1FE", 0.190567, 0.105186, "input:IterativeMethod slowCG\n"},
                          {"NeoHooke", "Basic", 0.190567, 0.105186, "input:Filter Periodize\n"},
                          {"NeoHooke", "Q1FE", 0.190567, 0.105186, "input:Filter NonConsistent\n"},
                          {"NeoHooke", "Hex8RHourGlassControl", 0.190567, 0.105186, ""}};
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(std::string(c.type) + c.scheme + c.method);
        const std::string cff = std::string("Materials 2\nType0 ") + c.type + "\nYoung0 1\nPoisson0 0.3\nType1 " +
                                c.type + "\nYoung1 1\nPoisson1 0.3\n";
        const fs::path folder = finiteStrainRun(
            std::string("cube") + std::to_string(n), cff,
            c.method + kLoadSteps + "input:Scheme " + c.scheme + "\ninput:ProblemFormulation DeformationGradient\n"
                                    "input:MacroscopicLoad 0,1,0,0,0,1,0,0,0,1;1,1.2,0,0,0,1,0,0,0,1\n",
            4, 4, 4, 2);
        ASSERT_EQ(runDeck(folder), 0) << readFile(folder / "console.err") << readFile(folder / "console.out");
        const double E = 1.0, nu = 0.3;
        const double lambda = E * nu / ((1 + nu) * (1 - 2 * nu)), mu = E / (2 * (1 + nu));
        for (int step = 0; step < 4; ++step) {
            SCOPED_TRACE(step);
            const std::string text = readFile(folder / ("matrix_" + std::to_string(step) + ".krf"));
            const double f = 1.0 + 0.05 * (step + 1), e = (f * f - 1) / 2;
            double s11, s22;
            if (std::string(c.type) == "NeoHooke") {
                s11 = lambda * std::log(f) / (f * f) + mu * (1 - 1 / (f * f));
                s22 = lambda * std::log(f);
            } else {
                s11 = (lambda + 2 * mu) * e;
                s22 = lambda * e;
            }
            const std::vector<double> F = matrixRows(text, "Matrix:AverageDeformationGradient");
            const std::vector<double> P = matrixRows(text, "Matrix:AverageFirstPK");
            const std::vector<double> strain = lineValues(text, "Vector:AverageGreenLagrangeStrain");
            const std::vector<double> stress = lineValues(text, "Vector:AverageSecondPKStress");
            ASSERT_EQ(F.size(), 9u) << text;
            ASSERT_EQ(P.size(), 9u) << text;
            ASSERT_EQ(stress.size(), 6u) << text;
            const std::vector<double> expectedF{f, 0, 0, 0, 1, 0, 0, 0, 1};
            const std::vector<double> expectedP{f * s11, 0, 0, 0, s22, 0, 0, 0, s22};
            for (int m = 0; m < 9; ++m) {
                EXPECT_NEAR(F[m], expectedF[m], 1e-12) << m;
                EXPECT_NEAR(P[m], expectedP[m], 1e-12) << m;
            }
            const std::vector<double> expectedStrain{e, 0, 0, 0, 0, 0}, expectedStress{s11, s22, s22, 0, 0, 0};
            for (int m = 0; m < 6; ++m) {
                EXPECT_NEAR(strain[m], expectedStrain[m], 1e-12) << m;
                EXPECT_NEAR(stress[m], expectedStress[m], 1e-12) << m;
            }
            // The measures and the per-colour lines carry the formulation's words too.
            const std::vector<double> vonMises =
                lineValues(text, "Scalar:VonMisesStrainStress:AverageVonMisesGreenLagrangeStrain");
            ASSERT_EQ(vonMises.size(), 1u) << text;
            EXPECT_NEAR(vonMises[0], e, 1e-12);
            // Per colour the same state.
            EXPECT_NEAR(lineValues(text, "Vector:AverageSecondPKStressOfMaterial_1").at(0), s11, 1e-12);
            EXPECT_NEAR(lineValues(text, "Vector:AverageGreenLagrangeStrainOfMaterial_0").at(0), e, 1e-12);
            if (step == 3) {
                EXPECT_NEAR(stress[0], c.S11, 1e-6);
                EXPECT_NEAR(stress[1], c.S22, 1e-6);
            }
        }
    }
}

// The face forces of a stretched homogeneous cube: the second
// Piola-Kirchhoff stress's columns times the cross section, outward normals
// ("X+" is the lower x face).
TEST(FiniteStrainProgram, SurfaceForcesOfAStretchedCubeAreThoseOfItsSecondPiolaKirchhoffStress)
{
    const fs::path folder = finiteStrainRun(
        "surfaceforces", "Materials 2\nType0 NeoHooke\nYoung0 1\nPoisson0 0.3\nType1 NeoHooke\nYoung1 1\nPoisson1 0.3\n",
        std::string("output:AverageSurfaceForces 1\ninput:ProblemFormulation DeformationGradient\n") +
            "input:MacroscopicLoadType Constant\ninput:MacroscopicLoad 1.2,0,0,0,1,0,0,0,1\n",
        4, 4, 4, 2);
    ASSERT_EQ(runDeck(folder), 0) << readFile(folder / "console.err") << readFile(folder / "console.out");
    const double E = 1.0, nu = 0.3, f = 1.2;
    const double lambda = E * nu / ((1 + nu) * (1 - 2 * nu)), mu = E / (2 * (1 + nu));
    const double S[3] = {lambda * std::log(f) / (f * f) + mu * (1 - 1 / (f * f)), lambda * std::log(f),
                         lambda * std::log(f)};
    const double section = 16e-12;
    const std::string text = readFile(folder / "matrix.krf");
    const std::pair<const char*, int> faces[6] = {{"X+", 0}, {"X-", 0}, {"Y-", 1}, {"Y+", 1}, {"Z-", 2}, {"Z+", 2}};
    for (const auto& [face, axis] : faces) {
        const std::vector<double> force = lineValues(text, std::string("Vector:AverageSurfaceForce") + face);
        ASSERT_EQ(force.size(), 3u) << face << "\n" << text;
        const double sign = (face[1] == '+') != (face[0] == 'X') ? 1.0 : -1.0;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(force[std::size_t(c)], c == axis ? sign * S[axis] * section : 0.0, 1e-12 * section)
                << face << c;
    }
}

// The thermal variant over several steps without a temperature change is
// the plain law at every step: the laws see temperature changes, not times.
TEST(FiniteStrainProgram, ThermalLawWithoutTemperatureChangeOverSteps)
{
    const fs::path folder = finiteStrainRun(
        "thermal", "Materials 1\nType0 NeoHookeTE\nYoung0 1\nPoisson0 0.3\nAlpha0 0.01\n",
        "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,0.5,1\ninput:MacroscopicLoadType Constant\n"
        "input:MacroscopicTemperatureChange 0\ninput:ProblemFormulation DeformationGradient\n"
        "input:MacroscopicLoad 1.2,0,0,0,1,0,0,0,1\n",
        2, 2, 2, 2);
    ASSERT_EQ(runDeck(folder), 0) << readFile(folder / "console.err") << readFile(folder / "console.out");
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        const std::vector<double> stress =
            lineValues(readFile(folder / ("matrix_" + std::to_string(step) + ".krf")), "Vector:AverageSecondPKStress");
        ASSERT_EQ(stress.size(), 6u);
        EXPECT_NEAR(stress[0], 0.190567, 1e-6);
        EXPECT_NEAR(stress[1], 0.105186, 1e-6);
    }
}

// The hyperelastic and thermal laws run from a deck: a homogeneous cube
// under a prescribed F (or with the diagonal stress-free) gives each law's
// closed-form P, overall and per material. The material file has no words
// for the Knowles and fibre laws: their blocks stand in an ".xml" deck.
TEST(FiniteStrainProgram, LawsGiveTheirClosedFormsThroughADeck)
{
    const double E = 1.0, nu = 0.3;
    const double lambda = E * nu / ((1 + nu) * (1 - 2 * nu)), mu = E / (2 * (1 + nu));
    const double s = 1.2;
    // Knowles (b 0.5, n 2) under F = diag(s, 1, 1): J = s, C^-1 = diag(1/s^2, 1, 1).
    const double b = 0.5, n = 2.0;
    const double i1 = std::pow(s, -2.0 / 3.0) * (s * s + 2), g = 1 + b / n * (i1 - 3);
    const double k11 = lambda * (s - 1) / s + mu * std::pow(g, n - 1) * (std::pow(s, -2.0 / 3.0) - i1 / (3 * s * s));
    const double k22 = lambda * s * (s - 1) + mu * std::pow(g, n - 1) * (std::pow(s, -2.0 / 3.0) - i1 / 3);
    // The fibre law (E1 10 along x, E2 1, nu 0.3), the same F.
    const double E1 = 10.0, kappa = 1.0 / (3 * (1 - 2 * nu));
    const double a11 = kappa * s * (s - 1) / (s * s) + mu * (std::pow(s, -2.0 / 3.0) - i1 / (3 * s * s)) +
                       E1 / 3 * (1 - std::pow(s * s, -2.0 / 3.0));
    const double a22 = kappa * s * (s - 1) + mu * (std::pow(s, -2.0 / 3.0) - i1 / 3);
    // Neo-Hooke with alpha 0.01 heated by 5: clamped (F = I) its mechanical
    // strain is -0.05 I, C = 0.9 I; free it stretches to sqrt(1.1) stress-free.
    const double c = 0.9, J = std::pow(c, 1.5);
    const double clamped = lambda * std::log(J) / c + mu * (1 - 1 / c);
    const double free = std::sqrt(1.1);
    struct Case
    {
        const char* name;
        const char* cff;
        const char* load;
        double F[3];
        double P[3];
        bool oriented = false;
        // With a block type the law is the ".xml" deck's block, cff its parameters.
        const char* blockType = nullptr;
    };
    const Case cases[] = {
        {"knowles", "<E>1</E><nu>0.3</nu><b>0.5</b><n>2</n>",
         "input:ProblemFormulation DeformationGradient\ninput:MacroscopicLoad 1.2,0,0,0,1,0,0,0,1\n",
         {s, 1, 1},
         {s * k11, k22, k22},
         false,
         "KNOWLES"},
        {"fibre", "<E1>10</E1><E2>1</E2><nu>0.3</nu>",
         "input:ProblemFormulation DeformationGradient\ninput:MacroscopicLoad 1.2,0,0,0,1,0,0,0,1\n",
         {s, 1, 1},
         {s * a11, a22, a22},
         true,
         "ANHP"},
        {"heatedclamped", "Type0 NeoHookeTE\nYoung0 1\nPoisson0 0.3\nAlpha0 0.01\n",
         "input:MacroscopicTemperatureChange 5\ninput:ProblemFormulation DeformationGradient\n"
         "input:MacroscopicLoad 1,0,0,0,1,0,0,0,1\n",
         {1, 1, 1},
         {clamped, clamped, clamped}},
        {"heatedfree", "Type0 NeoHookeTE\nYoung0 1\nPoisson0 0.3\nAlpha0 0.01\n",
         "input:MacroscopicTemperatureChange 5\ninput:ProblemFormulation Mixed\n"
         "input:DeformationGradientList XY,XZ,YX,YZ,ZX,ZY\ninput:MacroscopicLoad 0,0,0,0,0,0,0,0,0\n",
         {free, free, free},
         {0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Two colours of the same law: the per-material averages must agree too.
        std::string cff = std::string("Materials 2\n") + k.cff, second = k.cff;
        for (std::size_t at = second.find('0'); at != std::string::npos; at = second.find('0', at + 1))
            if (at + 1 < second.size() && second[at + 1] == ' ')
                second[at] = '1';
        const std::string orientation = k.oriented ? "input:OrientationDescriptionFile o.tof\n" : "";
        const fs::path folder =
            finiteStrainRun(std::string("laws") + k.name, k.blockType ? std::string("Materials 2\n") : cff + second,
                            orientation + "input:MacroscopicLoadType Constant\n" + k.load, 3, 3, 3, 1);
        if (k.blockType) {
            std::string blocks;
            for (int colour : {0, 1})
                blocks += "<Material><MaterNumber>" + std::to_string(colour) + "</MaterNumber><MaterName>Material " +
                          std::to_string(colour) + "</MaterName><Type>" + k.blockType +
                          "</Type><MaterialParameters>" + k.cff + "</MaterialParameters></Material>";
            std::ofstream(folder / "deck.xml") << tessaro::fft::testing::xmlDeck(
                orientation + "input:MacroscopicLoadType Constant\n" + k.load + kFiniteStrainKeys, blocks);
        }
        if (k.oriented) {
            // Zero angles in every voxel: the fibre lies along x.
            std::string header = "HeaderLength 256\nNx 3\nNy 3\nNz 3\nEntriesOfImages 3\n"
                                 "Image1:Types double,double,double\nImage1:Format XZX\n"
                                 "Image1:ReferenceSystem XYZ\nImage1:ObjectSystem TP1P2\n";
            header.resize(256, '\0');
            const std::vector<double> angles(3 * 27, 0.0);
            std::ofstream out(folder / "o.tof", std::ios::binary);
            out.write(header.data(), std::streamsize(header.size()));
            out.write(reinterpret_cast<const char*>(angles.data()), std::streamsize(angles.size() * sizeof(double)));
        }
        const fs::path deck = folder / (k.blockType ? "deck.xml" : "deck.pde");
        ASSERT_EQ(tessaro::fft::testing::runSolverDeck(folder, deck), 0)
            << readFile(folder / "console.err") << readFile(folder / "console.out");
        const std::string text = readFile(folder / "matrix.krf");
        for (const std::string suffix : {"", "OfMaterial_0", "OfMaterial_1"}) {
            SCOPED_TRACE(suffix);
            const std::vector<double> F = matrixRows(text, "Matrix:AverageDeformationGradient" + suffix);
            const std::vector<double> P = matrixRows(text, "Matrix:AverageFirstPK" + suffix);
            ASSERT_EQ(F.size(), 9u) << text;
            ASSERT_EQ(P.size(), 9u) << text;
            for (int m = 0; m < 9; ++m) {
                const bool diagonal = m % 4 == 0;
                EXPECT_NEAR(F[m], diagonal ? k.F[m / 4] : 0.0, 1e-12) << m;
                EXPECT_NEAR(P[m], diagonal ? k.P[m / 4] : 0.0, 1e-12) << m;
            }
        }
    }
}

// The header entries of a .zur file (key in the first 16 characters of a
// line, up to the blank lines that end the header).
std::map<std::string, std::string> zurHeader(const fs::path& file)
{
    const std::string raw = readFile(file);
    std::istringstream lines(raw.substr(0, raw.find("\n\n\n")));
    std::map<std::string, std::string> keys;
    std::string line;
    while (std::getline(lines, line)) {
        const auto trim = [](std::string t) {
            t.erase(0, t.find_first_not_of(' '));
            t.erase(t.find_last_not_of(" \r") + 1);
            return t;
        };
        keys[trim(line.substr(0, 16))] = line.size() > 16 ? trim(line.substr(16)) : "";
    }
    return keys;
}

// A homogeneous neo-Hooke cube under a general, non-symmetric F writes the
// finite-strain result fields: in every voxel of the .vti the nine
// components of the Green-Lagrange strain (F^T F - I) / 2 and of the second
// Piola-Kirchhoff stress mu (I - C^-1) + lambda ln J C^-1, its von Mises
// value, no residuum, the affine displacement of F - I; the .zur holds the
// same fields with six components per tensor. The files store floats.
TEST(FiniteStrainProgram, ResultFilesHoldTheFiniteStrainFieldsOfTheGradient)
{
    Eigen::Matrix3d F;
    F << 1.10, 0.07, -0.03, -0.05, 0.95, 0.12, 0.02, -0.08, 1.04;
    std::ostringstream load;
    load.precision(17);
    load << "input:MacroscopicLoad ";
    for (int m = 0; m < 9; ++m)
        load << (m ? "," : "") << F(m / 3, m % 3);
    const fs::path folder = finiteStrainRun(
        "fields", "Materials 2\nType0 NeoHooke\nYoung0 1\nPoisson0 0.3\nType1 NeoHooke\nYoung1 1\nPoisson1 0.3\n",
        "input:ProblemFormulation DeformationGradient\ninput:MacroscopicLoadType Constant\n" + load.str() +
            "\noutput:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n"
            "output:WriteZurFile 1\noutput:SolutionOutputFile result.zur\n"
            "output:StrainComponents X Y Z YZ XZ XY\noutput:StressComponents X Y Z YZ XZ XY Mises\n"
            "output:DisplacementComponents X Y Z\ninput:Solution:CalculateResiduum 1\n"
            "Postprocessing:ResiduumComponents X Y Z\n",
        5, 4, 3, 2);
    ASSERT_EQ(runDeck(folder), 0) << readFile(folder / "console.err") << readFile(folder / "console.out");
    const std::string console = readFile(folder / "console.out");
    const std::size_t residuum = console.find("relative Residuum = ");
    ASSERT_NE(residuum, std::string::npos) << console;
    EXPECT_LT(std::stod(console.substr(residuum + 20)), 1e-12);

    const double lambda = 0.3 / (1.3 * 0.4), mu = 1 / 2.6;
    const Eigen::Matrix3d I = Eigen::Matrix3d::Identity();
    const Eigen::Matrix3d E = 0.5 * (F.transpose() * F - I);
    const Eigen::Matrix3d Ci = (F.transpose() * F).inverse();
    const Eigen::Matrix3d S = mu * (I - Ci) + lambda * std::log(F.determinant()) * Ci;
    const double mises = std::sqrt(std::abs(S(0, 0) * S(0, 0) + S(1, 1) * S(1, 1) + S(2, 2) * S(2, 2) -
                                            (S(0, 0) * S(1, 1) + S(1, 1) * S(2, 2) + S(0, 0) * S(2, 2)) +
                                            3 * (S(1, 2) * S(1, 2) + S(0, 2) * S(0, 2) + S(0, 1) * S(0, 1))));
    const std::uint64_t n[3] = {5, 4, 3};
    tessaro::fft::VtiReader reader((folder / "result.vti").string());
    std::vector<std::string> names;
    for (const auto& array : reader.arrays())
        names.push_back(array.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Materials", "Residuum", "GreenLagrangeStrain", "SecondPKStress",
                                               "vonMisesSecondPKStress", "Displacement"}));
    const auto each = [&](const std::string& name, std::uint64_t components, const auto& expected) {
        reader.readField(name);
        ASSERT_EQ(reader.selected().components, components) << name;
        for (std::uint64_t x = 0; x < n[0]; ++x)
            for (std::uint64_t y = 0; y < n[1]; ++y)
                for (std::uint64_t z = 0; z < n[2]; ++z)
                    for (std::uint64_t m = 0; m < components; ++m) {
                        const double want = expected(x, y, z, m);
                        ASSERT_NEAR(reader.valueAt<double>(m, x, y, z), want, 1e-7 * std::max(1.0, std::abs(want)))
                            << name << " " << x << y << z << " " << m;
                    }
    };
    each("GreenLagrangeStrain", 9, [&](auto, auto, auto, std::uint64_t m) { return E(int(m / 3), int(m % 3)); });
    each("SecondPKStress", 9, [&](auto, auto, auto, std::uint64_t m) { return S(int(m / 3), int(m % 3)); });
    each("vonMisesSecondPKStress", 1, [&](auto, auto, auto, auto) { return mises; });
    each("Residuum", 3, [&](auto, auto, auto, auto) { return 0.0; });
    // u_r = sum_a h (F - I)_ra (i_a - n_a / 2).
    each("Displacement", 3, [&](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t r) {
        const std::uint64_t at[3] = {x, y, z};
        double u = 0.0;
        for (int a = 0; a < 3; ++a)
            u += 1e-6 * (F(int(r), a) - I(int(r), a)) * (double(at[a]) - 0.5 * double(n[a]));
        return u;
    });

    auto header = zurHeader(folder / "result.zur");
    ASSERT_TRUE(header.count("NamesOfImages")) << readFile(folder / "result.zur").substr(0, 400);
    EXPECT_EQ(header.at("NamesOfImages"),
              "Residuum,GreenLagrangeStrain,SecondPKStress,vonMisesSecondPKStress,Displacement");
    EXPECT_EQ(header.at("EntriesOfImages"), "3,6,6,1,3");
    // The strain is dimensionless, the stress and lengths in the deck's units.
    EXPECT_EQ(header["Image2:Names"], "GreenLagrangeStrainXX,GreenLagrangeStrainYY,GreenLagrangeStrainZZ,"
                                      "GreenLagrangeStrainYZ,GreenLagrangeStrainXZ,GreenLagrangeStrainXY");
    EXPECT_EQ(header["Image2:Units"], "1,1,1,1,1,1");
    EXPECT_EQ(header["Image3:Units"], "GPa,GPa,GPa,GPa,GPa,GPa");
    EXPECT_EQ(header["Image4:Units"], "GPa");
    EXPECT_EQ(header["Image5:Units"], "m,m,m");
    const std::string raw = readFile(folder / "result.zur");
    const std::size_t start = std::stoul(header.at("HeaderLength"));
    const std::uint64_t voxels = n[0] * n[1] * n[2];
    ASSERT_EQ(raw.size(), start + 4 * voxels * 19);
    const auto value = [&](std::uint64_t index) {
        float v;
        std::memcpy(&v, raw.data() + start + 4 * index, 4);
        return double(v);
    };
    const int voigt[6][2] = {{0, 0}, {1, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    for (std::uint64_t voxel = 0; voxel < voxels; ++voxel)
        for (int m = 0; m < 6; ++m) {
            EXPECT_NEAR(value(3 * voxels + 6 * voxel + m), E(voigt[m][0], voigt[m][1]), 1e-7) << voxel << m;
            EXPECT_NEAR(value(9 * voxels + 6 * voxel + m), S(voigt[m][0], voigt[m][1]), 1e-7) << voxel << m;
        }
}

// A legacy .vtk file of the same run holds both tensors as nine-component
// TENSORS (big-endian floats), every voxel the closed form of its F.
TEST(FiniteStrainProgram, LegacyVtkFileHoldsTheFiniteStrainTensors)
{
    const fs::path folder = finiteStrainRun(
        "legacy", "Materials 2\nType0 NeoHooke\nYoung0 1\nPoisson0 0.3\nType1 NeoHooke\nYoung1 1\nPoisson1 0.3\n",
        "input:ProblemFormulation DeformationGradient\ninput:MacroscopicLoadType Constant\n"
        "input:MacroscopicLoad 1.1,0.07,-0.03,-0.05,0.95,0.12,0.02,-0.08,1.04\n"
        "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vtk\n"
        "output:StrainComponents X Y Z YZ XZ XY\noutput:StressComponents X Y Z YZ XZ XY\n",
        3, 2, 2, 1);
    ASSERT_EQ(runDeck(folder), 0) << readFile(folder / "console.err") << readFile(folder / "console.out");
    Eigen::Matrix3d F;
    F << 1.1, 0.07, -0.03, -0.05, 0.95, 0.12, 0.02, -0.08, 1.04;
    const double lambda = 0.3 / (1.3 * 0.4), mu = 1 / 2.6;
    const Eigen::Matrix3d I = Eigen::Matrix3d::Identity(), Ci = (F.transpose() * F).inverse();
    const Eigen::Matrix3d E = 0.5 * (F.transpose() * F - I);
    const Eigen::Matrix3d S = mu * (I - Ci) + lambda * std::log(F.determinant()) * Ci;
    const std::string raw = readFile(folder / "result.vtk");
    for (const auto& [name, t] : {std::pair<std::string, Eigen::Matrix3d>{"GreenLagrangeStrain", E},
                                  {"SecondPKStress", S}}) {
        const std::string line = "TENSORS " + name + " float\n";
        const std::size_t at = raw.find(line);
        ASSERT_NE(at, std::string::npos) << name;
        ASSERT_GE(raw.size(), at + line.size() + 12 * 9 * 4);
        for (int voxel = 0; voxel < 12; ++voxel)
            for (int m = 0; m < 9; ++m) {
                unsigned char b[4];
                std::memcpy(b, raw.data() + at + line.size() + 4 * (9 * voxel + m), 4);
                const std::uint32_t bits = std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 |
                                           std::uint32_t(b[2]) << 8 | std::uint32_t(b[3]);
                float v;
                std::memcpy(&v, &bits, 4);
                EXPECT_NEAR(v, t(m / 3, m % 3), 1e-7) << name << " " << voxel << " " << m;
            }
    }
}

// On the deformed geometry of a stretch F = diag(1.2, 1, 1) of 10 voxels
// along x the result file spans 12; its stress is the Cauchy stress
// F S F^T / det F, its strain the Green-Lagrange strain.
TEST(FiniteStrainProgram, DeformedResultFileHoldsTheCauchyStress)
{
    const fs::path folder = finiteStrainRun(
        "deformed", "Materials 2\nType0 NeoHooke\nYoung0 1\nPoisson0 0.3\nType1 NeoHooke\nYoung1 1\nPoisson1 0.3\n",
        "input:ProblemFormulation DeformationGradient\ninput:MacroscopicLoadType Constant\n"
        "input:MacroscopicLoad 1.2,0,0,0,1,0,0,0,1\n"
        "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n"
        "output:StrainComponents X Y Z YZ XZ XY\noutput:StressComponents X Y Z YZ XZ XY\n"
        "input:WriteDeformedGeometry 1\ninput:DeformedGeometryFileName deformed.tst\n"
        "input:WriteDeformedSolutionFields 1\n",
        10, 4, 4, 5);
    ASSERT_EQ(runDeck(folder), 0) << readFile(folder / "console.err") << readFile(folder / "console.out");
    tessaro::fft::VtiReader deformed((folder / "result_deformed.vti").string());
    EXPECT_EQ(deformed.wholeExtent(), (std::array<std::uint64_t, 6>{0, 12, 0, 4, 0, 4}));
    const double lambda = 0.3 / (1.3 * 0.4), mu = 1 / 2.6, f = 1.2;
    const double S11 = lambda * std::log(f) / (f * f) + mu * (1 - 1 / (f * f)), S22 = lambda * std::log(f);
    deformed.readField("SecondPKStress");
    EXPECT_NEAR(deformed.valueAt<double>(0, 6, 2, 2), f * S11, 1e-6);
    EXPECT_NEAR(deformed.valueAt<double>(4, 6, 2, 2), S22 / f, 1e-6);
    EXPECT_NEAR(deformed.valueAt<double>(1, 6, 2, 2), 0.0, 1e-9);
    deformed.readField("GreenLagrangeStrain");
    EXPECT_NEAR(deformed.valueAt<double>(0, 6, 2, 2), (f * f - 1) / 2, 1e-6);
    // The undeformed file keeps S.
    tessaro::fft::VtiReader plain((folder / "result.vti").string());
    plain.readField("SecondPKStress");
    EXPECT_NEAR(plain.valueAt<double>(0, 6, 2, 2), S11, 1e-6);
}

// Uniaxial stress: F11 = 1.2 prescribed, every other component stress-free.
TEST(FiniteStrainProgram, UniaxialStressFindsTheLateralContraction)
{
    // The fixed point, Newton steps with conjugate-gradient corrections
    // stopped by the Stress norm, and Newton steps with fixed-point
    // corrections.
    const std::string methods[] = {"", "input:IterativeMethod CG\ninput:Solution:ConvergenceNorm Stress\n",
                                   kNewtonFixedPoint};
    for (std::size_t n = 0; n < std::size(methods); ++n) {
        const std::string& method = methods[n];
        SCOPED_TRACE(method);
        const fs::path folder =
            finiteStrainRun("uniaxial" + std::to_string(n),
                            "Materials 1\nType0 NeoHooke\nYoung0 1\nPoisson0 0.3\n",
                            method + "input:ProblemFormulation Mixed\ninput:DeformationGradientList XX\n"
                                     "input:MacroscopicLoadType Constant\ninput:MacroscopicLoad 1.2,0,0,0,0,0,0,0,0\n",
                            3, 3, 3, 3);
        ASSERT_EQ(runDeck(folder), 0) << readFile(folder / "console.err") << readFile(folder / "console.out");
        const std::string text = readFile(folder / "matrix.krf");
        const std::vector<double> F = matrixRows(text, "Matrix:AverageDeformationGradient");
        const std::vector<double> P = matrixRows(text, "Matrix:AverageFirstPK");
        ASSERT_EQ(F.size(), 9u) << text;
        ASSERT_EQ(P.size(), 9u) << text;
        EXPECT_NEAR(F[0], 1.2, 1e-12);
        EXPECT_NEAR(F[4], 0.945633, 1e-6);
        EXPECT_NEAR(F[8], 0.945633, 1e-6);
        EXPECT_NEAR(P[0], 0.174929, 1e-6);
        for (int m = 1; m < 9; ++m)
            EXPECT_NEAR(P[m], 0.0, 1e-9) << m;
    }
}

// A load given in a frame turned by 30 degrees about z: the cell takes
// F = Q^T T Q, the averages in the "User" frame are the load and, the law
// being isotropic, its stress P(T); in the "Reference" frame, as under any
// other word, Q^T T Q and Q^T P(T) Q.
TEST(FiniteStrainProgram, RotatedLoadFrameGivesTheLoadBackInItsFrame)
{
    const double c = std::cos(3.141592653589793 / 6), s = std::sin(3.141592653589793 / 6);
    const double Q[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
    std::ostringstream axes;
    axes.precision(17);
    axes << "input:CoordinateSystem " << c << "," << s << ",0," << -s << "," << c << ",0,0,0,1\n";
    const double lambda = 0.3 / (1.3 * 0.4), mu = 1 / 2.6;
    const double T[9] = {1.2, 0, 0, 0, 1, 0, 0, 0, 1};
    const double PT[9] = {1.2 * (lambda * std::log(1.2) / 1.44 + mu * (1 - 1 / 1.44)), 0, 0, 0,
                          lambda * std::log(1.2), 0, 0, 0, lambda * std::log(1.2)};
    // Q^T A Q.
    const auto turned = [&](const double* A) {
        std::vector<double> out(9, 0.0);
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                for (int k = 0; k < 3; ++k)
                    for (int l = 0; l < 3; ++l)
                        out[3 * a + b] += Q[k][a] * A[3 * k + l] * Q[l][b];
        return out;
    };
    for (const char* frame : {"User", "Reference", "Laboratory"}) {
        SCOPED_TRACE(frame);
        const fs::path folder = finiteStrainRun(
            std::string("rotated") + frame, "Materials 1\nType0 NeoHooke\nYoung0 1\nPoisson0 0.3\n",
            axes.str() + "Postprocessing:AverageStrainStressCoordinateSystem " + frame +
                "\ninput:ProblemFormulation DeformationGradient\ninput:MacroscopicLoadType Constant\n"
                "input:MacroscopicLoad 1.2,0,0,0,1,0,0,0,1\n",
            3, 3, 3, 3);
        ASSERT_EQ(runDeck(folder), 0) << readFile(folder / "console.err") << readFile(folder / "console.out");
        const std::string text = readFile(folder / "matrix.krf");
        const std::vector<double> F = matrixRows(text, "Matrix:AverageDeformationGradient");
        const std::vector<double> P = matrixRows(text, "Matrix:AverageFirstPK");
        ASSERT_EQ(F.size(), 9u) << text;
        ASSERT_EQ(P.size(), 9u) << text;
        const bool user = std::string(frame) == "User";
        const std::vector<double> expectedF = user ? std::vector<double>(T, T + 9) : turned(T);
        const std::vector<double> expectedP = user ? std::vector<double>(PT, PT + 9) : turned(PT);
        for (int m = 0; m < 9; ++m) {
            EXPECT_NEAR(F[m], expectedF[m], 1e-12) << m;
            EXPECT_NEAR(P[m], expectedP[m], 1e-12) << m;
        }
    }
}

// The root in [a, b] of a function that changes sign there, by 200 halvings.
template <class F>
double bisectRoot(F mismatch, double a, double b)
{
    for (int i = 0; i < 200; ++i) {
        const double c = 0.5 * (a + b);
        (mismatch(a) * mismatch(c) <= 0 ? b : a) = c;
    }
    return 0.5 * (a + b);
}

// P11 of a neo-Hooke law under F = diag(f, 1, 1): mu (f - 1/f) + lambda ln(f) / f.
double neoHookeStretchStress(double e, double nu, double f)
{
    const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    return mu * (f - 1 / f) + lambda * std::log(f) / f;
}

// Two neo-Hooke layers of equal thickness (E 1 and 10) stretched across
// them to a mean F11 of 1.1: each layer keeps F = diag(f, 1, 1) (the
// in-plane columns of the load) with the traction P e_x equal in both,
// P11(f_soft) = P11(2.2 - f_soft), by every method of the solve and with
// the Divergence norm.
TEST(FiniteStrainProgram, LaminateStretchedAcrossItsLayersGivesTheAnalyticSolution)
{
    const double soft = bisectRoot(
        [](double f) { return neoHookeStretchStress(1, 0.3, f) - neoHookeStretchStress(10, 0.2, 2.2 - f); }, 1.0,
        1.2);
    const double stiff = 2.2 - soft;
    const double traction = neoHookeStretchStress(1, 0.3, soft);
    ASSERT_GT(soft - stiff, 0.1);
    const std::pair<const char*, std::string> methods[] = {{"fixed point", ""},
                                                           {"Newton", kNewtonFixedPoint},
                                                           {"accelerated Newton", kNewtonEyreMilton},
                                                           {"CG", "input:IterativeMethod CG\n"},
                                                           {"BiCGSTAB", "input:IterativeMethod BiCGSTAB\n"},
                                                           {"slowCG", "input:IterativeMethod slowCG\n"},
                                                           {"slowCG, accelerated",
                                                            "input:IterativeMethod slowCG\n"
                                                            "input:Solution:accelerateWithEyreMilton 1\n"},
                                                           {"fixed point, Divergence", "input:Solution:ConvergenceNorm Divergence\n"},
                                                           {"CG, SimpleAndDivergence",
                                                            "input:IterativeMethod CG\n"
                                                            "input:Solution:ConvergenceNorm SimpleAndDivergence\n"},
                                                           {"eight-point element",
                                                            "input:Scheme Hex8RHourGlassControl\n"
                                                            "input:Solution:HourGlassControl 0.5\n"},
                                                           {"Newton, Divergence",
                                                            kNewtonFixedPoint + std::string("input:Solution:ConvergenceNorm Divergence\n")}};
    for (std::size_t n = 0; n < std::size(methods); ++n) {
        const auto& [name, keys] = methods[n];
        SCOPED_TRACE(name);
        const fs::path folder = finiteStrainRun(
            "laminate" + std::to_string(n),
            "Materials 2\nType0 NeoHooke\nYoung0 1\nPoisson0 0.3\nType1 NeoHooke\nYoung1 10\nPoisson1 0.2\n",
            keys + "input:ProblemFormulation DeformationGradient\ninput:MacroscopicLoadType Constant\n"
                   "input:MacroscopicLoad 1.1,0,0,0,1,0,0,0,1\n",
            8, 2, 2, 4);
        ASSERT_EQ(runDeck(folder), 0) << readFile(folder / "console.err") << readFile(folder / "console.out");
        const std::string text = readFile(folder / "matrix.krf");
        for (int colour = 0; colour < 2; ++colour) {
            SCOPED_TRACE(colour);
            const std::string suffix = "OfMaterial_" + std::to_string(colour);
            const std::vector<double> F = matrixRows(text, "Matrix:AverageDeformationGradient" + suffix);
            const std::vector<double> P = matrixRows(text, "Matrix:AverageFirstPK" + suffix);
            ASSERT_EQ(F.size(), 9u) << text;
            ASSERT_EQ(P.size(), 9u) << text;
            const std::vector<double> expectedF{colour == 0 ? soft : stiff, 0, 0, 0, 1, 0, 0, 0, 1};
            for (int m = 0; m < 9; ++m)
                EXPECT_NEAR(F[m], expectedF[m], 1e-9) << m;
            // The traction column P e_x: rows 0, 1, 2 of column 0.
            EXPECT_NEAR(P[0], traction, 1e-9);
            EXPECT_NEAR(P[3], 0.0, 1e-9);
            EXPECT_NEAR(P[6], 0.0, 1e-9);
        }
    }
}

// The reference medium of a finite-strain run follows the laws' tangents:
// with input/Solution/UpdateReferenceMaterial each step after the first
// chooses it at the gradient it starts from, without it the first choice
// stays; the layered solution is the analytic one either way.
TEST(FiniteStrainProgram, EachStepChoosesTheReferenceMediumAtItsStartState)
{
    const double soft = bisectRoot(
        [](double f) { return neoHookeStretchStress(1, 0.3, f) - neoHookeStretchStress(10, 0.2, 2.4 - f); }, 1.0,
        1.4);
    const double stiff = 2.4 - soft;
    const auto shearModuli = [](const std::string& log) {
        std::vector<double> out;
        std::istringstream lines(log);
        std::string line;
        while (std::getline(lines, line))
            if (line.rfind("    Mu = ", 0) == 0)
                out.push_back(std::stod(line.substr(9)));
        return out;
    };
    std::vector<double> moduli[2];
    for (int update = 0; update < 2; ++update) {
        SCOPED_TRACE(update);
        const fs::path folder = finiteStrainRun(
            "referencePerStep" + std::to_string(update),
            "Materials 2\nType0 NeoHooke\nYoung0 1\nPoisson0 0.3\nType1 NeoHooke\nYoung1 10\nPoisson1 0.2\n",
            "input:Solution:Noisy 1\ninput:Solution:UpdateReferenceMaterial " + std::to_string(update) +
                "\ninput:ProblemFormulation DeformationGradient\ninput:SolverTimeStepType UserDefined\n"
                "input:SolverTimeSteps 0,0.5,1\ninput:MacroscopicLoadType LinearInterpolation\n"
                "input:MacroscopicLoad 0,1,0,0,0,1,0,0,0,1;1,1.2,0,0,0,1,0,0,0,1\n",
            8, 2, 2, 4);
        ASSERT_EQ(runDeck(folder), 0) << readFile(folder / "console.err") << readFile(folder / "console.out");
        moduli[update] = shearModuli(readFile(folder / "console.out"));
        const std::string text = readFile(folder / "matrix_1.krf");
        for (int colour = 0; colour < 2; ++colour) {
            SCOPED_TRACE(colour);
            const std::vector<double> F =
                matrixRows(text, "Matrix:AverageDeformationGradientOfMaterial_" + std::to_string(colour));
            ASSERT_EQ(F.size(), 9u) << text;
            EXPECT_NEAR(F[0], colour == 0 ? soft : stiff, 1e-9);
        }
    }
    ASSERT_EQ(moduli[0].size(), 1u);
    ASSERT_EQ(moduli[1].size(), 2u);
    EXPECT_EQ(moduli[1][0], moduli[0][0]);
    // Stretched, the stiff layer's tangent differs from its start tangent.
    EXPECT_GT(std::abs(moduli[1][1] - moduli[1][0]), 1e-3 * moduli[1][0]);
}

// Neo-Hooke layers stretched in proportion (F11 1.1 at t = 1, 1.2 at t = 2):
// with "AffinLinear" the previous step has a field of its own and the
// second step starts from the extrapolation of the two gradients before it
// (the first from F = I), nearer its solution than the first step's
// gradient it starts from with "None"; both end at the same gradient.
TEST(FiniteStrainProgram, StepsStartFromTheExtrapolatedGradient)
{
    std::map<std::string, std::string> logs, results;
    for (const char* extrapolation : {"AffinLinear", "None"}) {
        SCOPED_TRACE(extrapolation);
        const fs::path folder = finiteStrainRun(
            std::string("extrapolatedGradient") + extrapolation,
            "Materials 2\nType0 NeoHooke\nYoung0 1\nPoisson0 0.3\nType1 NeoHooke\nYoung1 10\nPoisson1 0.2\n",
            std::string("input:Solution:Extrapolation ") + extrapolation +
                "\ninput:ProblemFormulation DeformationGradient\ninput:SolverTimeStepType UserDefined\n"
                "input:SolverTimeSteps 0,1,2\ninput:MacroscopicLoadType LinearInterpolation\n"
                "input:MacroscopicLoad 0,1,0,0,0,1,0,0,0,1;1,1.1,0,0,0,1,0,0,0,1;2,1.2,0,0,0,1,0,0,0,1\n",
            8, 2, 2, 4);
        ASSERT_EQ(runDeck(folder), 0) << readFile(folder / "console.err") << readFile(folder / "console.out");
        logs[extrapolation] = readFile(folder / "console.out");
        results[extrapolation] = readFile(folder / "matrix_1.krf");
    }
    const double predicted = firstErrorOfStep2(logs["AffinLinear"]), plain = firstErrorOfStep2(logs["None"]);
    ASSERT_GE(predicted, 0.0) << logs["AffinLinear"];
    ASSERT_GT(plain, 0.0) << logs["None"];
    EXPECT_LT(predicted, 0.1 * plain);
    for (int colour = 0; colour < 2; ++colour) {
        const std::string name = "Matrix:AverageDeformationGradientOfMaterial_" + std::to_string(colour);
        const std::vector<double> a = matrixRows(results["AffinLinear"], name), b = matrixRows(results["None"], name);
        ASSERT_EQ(a.size(), 9u) << results["AffinLinear"];
        ASSERT_EQ(b.size(), 9u);
        for (std::size_t m = 0; m < 9; ++m)
            EXPECT_NEAR(a[m], b[m], 1e-9) << colour << " " << m;
    }
}

// P11 of the law "IsotropicTE" (St. Venant-Kirchhoff of the elastic
// Green-Lagrange strain E - alpha dT I) under F = diag(f, 1, 1), and P22.
double heatedStretchStress(double e, double nu, double s, double f)
{
    const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    const double strain = (f * f - 1) / 2;
    return f * (lambda * (strain - 3 * s) + 2 * mu * (strain - s));
}

double heatedLateralStress(double e, double nu, double s, double f)
{
    const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    return lambda * ((f * f - 1) / 2 - 3 * s) - 2 * mu * s;
}

// Two layers of equal thickness (E 1, nu 0.3, alpha 0.01 and E 3, nu 0.2,
// alpha 0.001) held at F = I and heated: each layer keeps F = diag(f, 1, 1)
// with f_soft + f_stiff = 2 and the traction P11 equal in both. Every
// method of the solve finds it, its Newton corrections linearised at the
// heated laws; over two steps the half-way temperature change gives its
// own root first.
TEST(FiniteStrainProgram, HeatedHeldLaminateGivesTheAnalyticSolutionWithEveryMethod)
{
    const double alpha[2] = {0.01, 0.001}, young[2] = {1, 3}, poisson[2] = {0.3, 0.2};
    struct Root
    {
        double f[2];
        double traction;
        double lateral[2];
    };
    const auto root = [&](double dT) {
        const auto mismatch = [&](double f) {
            return heatedStretchStress(young[0], poisson[0], alpha[0] * dT, f) -
                   heatedStretchStress(young[1], poisson[1], alpha[1] * dT, 2 - f);
        };
        Root r;
        r.f[0] = bisectRoot(mismatch, 0.8, 1.2);
        r.f[1] = 2 - r.f[0];
        r.traction = heatedStretchStress(young[0], poisson[0], alpha[0] * dT, r.f[0]);
        for (int k = 0; k < 2; ++k)
            r.lateral[k] = heatedLateralStress(young[k], poisson[k], alpha[k] * dT, r.f[k]);
        return r;
    };
    const Root half = root(2.5), full = root(5.0);
    // The soft layer expands into the stiff one by far more than the
    // tolerances, and the traction is a compression.
    ASSERT_GT(full.f[0] - full.f[1], 0.04);
    ASSERT_LT(full.traction, -0.01);
    const std::string oneStep = "input:MacroscopicLoadType Constant\ninput:MacroscopicLoad 1,0,0,0,1,0,0,0,1\n"
                                "input:MacroscopicTemperatureChange 5\n";
    const std::string twoSteps = "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,0.5,1\n"
                                 "input:MacroscopicLoadType LinearInterpolation\n"
                                 "input:MacroscopicLoad 0,1,0,0,0,1,0,0,0,1;1,1,0,0,0,1,0,0,0,1\n"
                                 "input:MacroscopicTemperatureChange 0,0;1,5\n";
    const std::pair<const char*, std::string> methods[] = {
        {"fixed point", oneStep},
        {"Newton", kNewtonFixedPoint + oneStep},
        {"accelerated Newton", kNewtonEyreMilton + oneStep},
        {"CG", "input:IterativeMethod CG\n" + oneStep},
        {"BiCGSTAB", "input:IterativeMethod BiCGSTAB\n" + oneStep},
        {"slowCG", "input:IterativeMethod slowCG\n" + oneStep},
        {"slowCG, accelerated", "input:IterativeMethod slowCG\ninput:Solution:accelerateWithEyreMilton 1\n" + oneStep},
        {"BiCGSTAB, Divergence", "input:IterativeMethod BiCGSTAB\ninput:Solution:ConvergenceNorm Divergence\n" +
                                     oneStep},
        {"BiCGSTAB, two steps", "input:IterativeMethod BiCGSTAB\n" + twoSteps},
        {"Newton, two steps", kNewtonFixedPoint + twoSteps}};
    for (std::size_t n = 0; n < std::size(methods); ++n) {
        const auto& [name, keys] = methods[n];
        SCOPED_TRACE(name);
        const bool stepped = keys.find("SolverTimeSteps") != std::string::npos;
        const fs::path folder = finiteStrainRun(
            "heatedLaminate" + std::to_string(n),
            "Materials 2\nType0 IsotropicTE\nYoung0 1\nPoisson0 0.3\nAlpha0 0.01\n"
            "Type1 IsotropicTE\nYoung1 3\nPoisson1 0.2\nAlpha1 0.001\n",
            keys + "input:ProblemFormulation DeformationGradient\n", 8, 2, 2, 4);
        ASSERT_EQ(runDeck(folder), 0) << readFile(folder / "console.err") << readFile(folder / "console.out");
        for (int step = 0; step < (stepped ? 2 : 1); ++step) {
            SCOPED_TRACE(step);
            const Root& expected = stepped && step == 0 ? half : full;
            const std::string text =
                readFile(folder / (stepped ? "matrix_" + std::to_string(step) + ".krf" : "matrix.krf"));
            const std::vector<double> P = matrixRows(text, "Matrix:AverageFirstPK");
            ASSERT_EQ(P.size(), 9u) << text;
            const double lateral = 0.5 * (expected.lateral[0] + expected.lateral[1]);
            const std::vector<double> expectedP{expected.traction, 0, 0, 0, lateral, 0, 0, 0, lateral};
            for (int m = 0; m < 9; ++m)
                EXPECT_NEAR(P[m], expectedP[m], 1e-9) << m;
            for (int colour = 0; colour < 2; ++colour) {
                SCOPED_TRACE(colour);
                const std::string suffix = "OfMaterial_" + std::to_string(colour);
                const std::vector<double> F = matrixRows(text, "Matrix:AverageDeformationGradient" + suffix);
                const std::vector<double> Pk = matrixRows(text, "Matrix:AverageFirstPK" + suffix);
                ASSERT_EQ(F.size(), 9u) << text;
                ASSERT_EQ(Pk.size(), 9u) << text;
                const std::vector<double> expectedF{expected.f[colour], 0, 0, 0, 1, 0, 0, 0, 1};
                const std::vector<double> expectedPk{expected.traction,      0, 0, 0, expected.lateral[colour], 0,
                                                     0, 0, expected.lateral[colour]};
                for (int m = 0; m < 9; ++m) {
                    EXPECT_NEAR(F[m], expectedF[m], 1e-9) << m;
                    EXPECT_NEAR(Pk[m], expectedPk[m], 1e-9) << m;
                }
            }
        }
    }
}

// The memory estimate counts the Newton correction "deltaF": on 8^3
// voxels a nine-component field holds 9 * 8 * 8 * 10 doubles (45 KB), and
// Newton steps add it and the separate solution "E" to the fixed point's
// fields, 90 KB.
TEST(FiniteStrainProgram, MemoryEstimateCountsTheNewtonCorrection)
{
    std::map<std::string, long> estimates;
    for (const char* method : {"", kNewtonFixedPoint}) {
        const fs::path folder = finiteStrainRun(
            std::string("estimate") + (*method ? "Newton" : "FixedPoint"),
            "Materials 1\nType0 NeoHooke\nYoung0 1\nPoisson0 0.3\n",
            std::string("input:EstimateMemory 1\n") + method +
                "input:ProblemFormulation DeformationGradient\ninput:MacroscopicLoadType Constant\n"
                "input:MacroscopicLoad 1.1,0,0,0,1,0,0,0,1\n",
            8, 8, 8, 8);
        ASSERT_EQ(runDeck(folder), 0) << readFile(folder / "console.err");
        const std::string log = readFile(folder / "console.out");
        const std::string tag = "###EstimatedMemoryRequirement### ";
        const auto at = log.find(tag);
        ASSERT_NE(at, std::string::npos) << log;
        estimates[method] = std::stol(log.substr(at + tag.size()));
    }
    EXPECT_EQ(estimates[kNewtonFixedPoint] - estimates[""], 90);
}

// A homogeneous neo-Hooke cube stretched to F = diag(s, 1, 1) under the
// body force b0 sin(2 pi x / L) along x: F stays diagonal and, to first
// order in the force, F11 - s = b0 cos(2 pi x / L) / (q A) with
// A = dP11/dF11 = mu (1 + 1/s^2) + lambda (1 - ln s) / s^2, q = 2 pi / L;
// the displacement is its integral plus the affine part of the stretch
// (the rest is of second order, 1e-4 of it here; unit voxels keep the
// residuum's scale that of the stress). The residuum adds the
// force to div P and vanishes; the fixed point, Newton steps with Krylov
// corrections and with accelerated corrections give it, the divergence
// test included (on the Newton corrections too).
TEST(FiniteStrainProgram, BodyForceGivesTheLinearDisplacementToFirstOrder)
{
    const double pi = 3.141592653589793, h = 1, b0 = 5e-5;
    const std::uint64_t n = 16, ny = 4, nz = 2;
    const double L = double(n) * h, stretch = 1.05, lambda = 0.3 / (1.3 * 0.4), mu = 1 / 2.6;
    const double A = mu * (1 + 1 / (stretch * stretch)) + lambda * (1 - std::log(stretch)) / (stretch * stretch);
    struct Case
    {
        const char* name;
        std::string keys;
        // Relative to the amplitude; the elements' displacement sits half a
        // voxel off the force (qh/2 = 0.2), and their residuum, of the
        // continuous divergence, is not theirs.
        double tolerance = 1e-3;
        bool residuum = true;
    };
    const Case methods[] = {
        {"fixed point", ""},
        {"fixed point, Divergence", "input:Solution:ConvergenceNorm Divergence\n"},
        {"CG", "input:IterativeMethod CG\n"},
        {"BiCGSTAB", "input:IterativeMethod BiCGSTAB\n"},
        {"slowCG", "input:IterativeMethod slowCG\n"},
        {"accelerated Newton", kNewtonEyreMilton},
        {"Newton, Divergence", std::string(kNewtonFixedPoint) + "input:Solution:ConvergenceNorm Divergence\n"},
        {"Newton with CG, Divergence",
         std::string(kNewtonFixedPoint) + "input:IterativeMethod CG\ninput:Solution:ConvergenceNorm Divergence\n"},
        {"Q1FE", "input:Scheme Q1FE\n", 0.25, false},
        {"eight-point element", "input:Scheme Hex8RHourGlassControl\ninput:Solution:HourGlassControl 0.5\n", 0.25,
         false},
    };
    for (const Case& c : methods) {
        const char* name = c.name;
        const std::string& keys = c.keys;
        SCOPED_TRACE(name);
        const fs::path folder = finiteStrainRun(
            std::string("force ") + name, "Materials 1\nType0 NeoHooke\nYoung0 1\nPoisson0 0.3\n",
            keys + "input:BoxelLengthX 1\ninput:BoxelLengthY 1\ninput:BoxelLengthZ 1\n"
                   "input:ProblemFormulation DeformationGradient\ninput:MacroscopicLoadType Constant\n"
                   "input:MacroscopicLoad 1.05,0,0,0,1,0,0,0,1\n"
                   "input:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.tsj\n"
                   "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n"
                   "output:DisplacementComponents X Y Z\ninput:Solution:CalculateResiduum 1\n",
            n, ny, nz, n);
        writeSineForce(folder, n, ny, nz, b0);
        ASSERT_EQ(runDeck(folder), 0) << readFile(folder / "console.err") << readFile(folder / "console.out");
        const std::string console = readFile(folder / "console.out");
        const std::size_t residuum = console.find("relative Residuum = ");
        ASSERT_NE(residuum, std::string::npos) << console;
        if (c.residuum) {
            EXPECT_LT(std::stod(console.substr(residuum + 20)), 1e-9);
        }
        tessaro::fft::VtiReader reader((folder / "result.vti").string());
        reader.readField("Displacement");
        ASSERT_EQ(reader.selected().components, 3u);
        const double amplitude = b0 * std::pow(L / (2 * pi), 2) / A;
        // The affine part the displacement output adds.
        const auto affine = [&](std::uint64_t x) { return h * (stretch - 1) * (double(x) - 0.5 * double(n)); };
        double mean = 0.0;
        for (std::uint64_t x = 0; x < n; ++x)
            mean += (reader.valueAt<double>(0, x, 0, 0) - affine(x)) / double(n);
        for (std::uint64_t x = 0; x < n; ++x)
            for (std::uint64_t y = 0; y < ny; ++y)
                for (std::uint64_t z = 0; z < nz; ++z) {
                    const double ux = amplitude * std::sin(2 * pi * (double(x) + 0.5) / double(n));
                    ASSERT_NEAR(reader.valueAt<double>(0, x, y, z) - affine(x) - mean, ux, c.tolerance * amplitude)
                        << x << y << z;
                    ASSERT_NEAR(reader.valueAt<double>(1, x, y, z), 0.0, 1e-6 * amplitude) << x << y << z;
                }
    }
}

// The strain a body force causes in the reference medium is made again
// when a step chooses another medium: stretched over two steps, the run
// that chooses the medium anew at the second step (its shear modulus
// moves with the stretch) is in equilibrium with the force there as the run
// that keeps the first medium is.
TEST(FiniteStrainProgram, BodyForceFollowsTheReferenceMediumOfEachStep)
{
    const double b0 = 5e-5;
    const std::uint64_t n = 16, ny = 4, nz = 2;
    std::vector<double> moduli[2];
    for (int update = 0; update < 2; ++update) {
        SCOPED_TRACE(update);
        const fs::path folder = finiteStrainRun(
            "forceSteps" + std::to_string(update), "Materials 1\nType0 NeoHooke\nYoung0 1\nPoisson0 0.3\n",
            "input:Solution:Noisy 1\ninput:Solution:UpdateReferenceMaterial " + std::to_string(update) +
                "\ninput:BoxelLengthX 1\ninput:BoxelLengthY 1\ninput:BoxelLengthZ 1\n"
                "input:ProblemFormulation DeformationGradient\ninput:SolverTimeStepType UserDefined\n"
                "input:SolverTimeSteps 0,0.5,1\ninput:MacroscopicLoadType LinearInterpolation\n"
                "input:MacroscopicLoad 0,1,0,0,0,1,0,0,0,1;1,1.1,0,0,0,1,0,0,0,1\n"
                "input:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.tsj\n"
                "input:Solution:CalculateResiduum 1\n",
            n, ny, nz, n);
        writeSineForce(folder, n, ny, nz, b0);
        ASSERT_EQ(runDeck(folder), 0) << readFile(folder / "console.err") << readFile(folder / "console.out");
        const std::string console = readFile(folder / "console.out");
        const std::size_t residuum = console.rfind("relative Residuum = ");
        ASSERT_NE(residuum, std::string::npos) << console;
        EXPECT_LT(std::stod(console.substr(residuum + 20)), 1e-9);
        std::istringstream lines(console);
        std::string line;
        while (std::getline(lines, line))
            if (line.rfind("    Mu = ", 0) == 0)
                moduli[update].push_back(std::stod(line.substr(9)));
    }
    ASSERT_EQ(moduli[0].size(), 1u);
    ASSERT_EQ(moduli[1].size(), 2u);
    EXPECT_GT(std::abs(moduli[1][1] - moduli[1][0]), 1e-3 * moduli[1][0]);
}

TEST(FiniteStrainProgram, RefusesWhatItDoesNotSolve)
{
    struct Case
    {
        const char* name;
        const char* keys;
        const char* message;
    };
    const Case cases[] = {
        {"helmholtz", "input:Scheme Helmholtz\n",
         "The Green operator Helmholtz with the filter None in the DeformationGradient formulation "
         "(input/Scheme) is not available yet"},
        {"minres", "input:IterativeMethod MINRES\n",
         "The finite-strain solution with MINRES (input/IterativeMethod) is not available yet"},
        {"force on the closed-form operator",
         "input:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.tsj\ninput:Solution:SpecializeOperators 1\n",
         "Psi0OperatorSpecialized is not implemented yet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = finiteStrainRun(
            std::string("refused") + c.name, "Materials 1\nType0 NeoHooke\nYoung0 1\nPoisson0 0.3\n",
            std::string(c.keys) + "input:ProblemFormulation DeformationGradient\ninput:MacroscopicLoadType Constant\n"
                                  "input:MacroscopicLoad 1.1,0,0,0,1,0,0,0,1\n",
            2, 2, 2, 2);
        // A force of the grid's size along x.
        std::string header = "Nx 2\nNy 2\nNz 2\nEntriesOfImages 3\nImage1:Types double,double,double\n";
        header.resize(512, '\0');
        std::ofstream force(folder / "force.tsj", std::ios::binary);
        force.write(header.data(), std::streamsize(header.size()));
        for (int v = 0; v < 8; ++v)
            for (const double value : {1.0, 0.0, 0.0})
                force.write(reinterpret_cast<const char*>(&value), sizeof value);
        force.close();
        EXPECT_EQ(runDeck(folder), 1);
        EXPECT_NE(readFile(folder / "console.err").find(c.message), std::string::npos)
            << readFile(folder / "console.err");
    }
}

// A homogeneous neo-Hooke cube under a non-symmetric F: the matrix lines of
// the result file are the rows of F and of P = F S, S = lambda ln J C^-1 +
// mu (I - C^-1), and the Cauchy stress is F S F^T / J of those rows.
TEST(FiniteStrainProgram, NonSymmetricGradientIsWrittenRowByRow)
{
    using M3 = Eigen::Matrix3d;
    const fs::path folder = finiteStrainRun("sheared", "Materials 1\nType0 NeoHooke\nYoung0 1\nPoisson0 0.3\n",
                                            "input:ProblemFormulation DeformationGradient\n"
                                            "input:MacroscopicLoadType Constant\n"
                                            "input:MacroscopicLoad 1.1,0.05,0,0.02,0.97,0.03,0,-0.01,1.04\n",
                                            2, 2, 2, 2);
    ASSERT_EQ(runDeck(folder), 0) << readFile(folder / "console.err") << readFile(folder / "console.out");
    const std::string text = readFile(folder / "matrix.krf");
    M3 F;
    F << 1.1, 0.05, 0, 0.02, 0.97, 0.03, 0, -0.01, 1.04;
    const double lambda = 0.3 / (1.3 * 0.4), mu = 1 / 2.6, J = F.determinant();
    const M3 Cinv = (F.transpose() * F).inverse();
    const M3 S = lambda * std::log(J) * Cinv + mu * (M3::Identity() - Cinv);
    const M3 P = F * S, sigma = F * S * F.transpose() / J;
    ASSERT_GT((P - P.transpose()).norm(), 1e-3);
    for (const std::string suffix : {"", "OfMaterial_0"}) {
        SCOPED_TRACE(suffix);
        const std::vector<double> f = matrixRows(text, "Matrix:AverageDeformationGradient" + suffix);
        const std::vector<double> p = matrixRows(text, "Matrix:AverageFirstPK" + suffix);
        const std::vector<double> cauchy = lineValues(text, "Vector:AverageCauchyStress" + suffix);
        ASSERT_EQ(f.size(), 9u) << text;
        ASSERT_EQ(p.size(), 9u) << text;
        ASSERT_EQ(cauchy.size(), 6u) << text;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(f[std::size_t(3 * r + c)], F(r, c), 1e-12) << r << c;
                EXPECT_NEAR(p[std::size_t(3 * r + c)], P(r, c), 1e-10) << r << c;
            }
        const double voigt[6] = {sigma(0, 0), sigma(1, 1), sigma(2, 2), sigma(1, 2), sigma(0, 2), sigma(0, 1)};
        for (std::size_t m = 0; m < 6; ++m)
            EXPECT_NEAR(cauchy[m], voigt[m], 1e-10) << m;
    }
}

}  // namespace
