// Macroscopic temperature changes in the time steps of the strain and
// stress formulations, through the solver program, against closed forms.

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/driver/tests/MatrixFileSupport.h"
#include "tools/fftsolver/driver/tests/ProgramRunSupport.h"
#include "tools/fftsolver/images/ColorImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::fft::testing::lineValues;
using tessaro::fft::testing::materialBlock;
using Voigt = std::array<double, 6>;

const char* const kKeys =
    "input:GeometryDescriptionFile structure.tst\n"
    "input:BoxelLengthX 1e-06\ninput:BoxelLengthY 1e-06\ninput:BoxelLengthZ 1e-06\n"
    "input:BoxelUnits m\ninput:MaterParamValues:EModulUnit GPa\n"
    "output:Verbose 1\ninput:Scheme Basic\ninput:MethodList VOX\ninput:NumberOfThreads 2\n"
    "input:MaxIterationNumber 3000\ninput:MaxRunTime 24\ninput:StoppingTolerance 1e-13\n"
    "input:EstimateMemory 0\noutput:SaveRestartFile restart.zuz\noutput:WriteEffectiveMatrix 0\n"
    "output:EffectiveMatrixFileName matrix.krf\noutput:ComputeAllLoadCases 0\n"
    "output:ComputeLoadCaseList none\noutput:StressComponents X\noutput:StrainComponents X\n"
    "output:DisplacementComponents L\noutput:EquivalencePrinciple Energy\n"
    "output:WriteSolutionVtk 0\noutput:WriteZurFile 0\noutput:AverageStrainStress 1\n"
    "Postprocessing:EffectiveMatrixPrecision 17\n";

// Two steps at the temperature changes 1 and 2.
const char* const kTwoSteps =
    "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2\n"
    "input:MacroscopicLoadType LinearInterpolation\n"
    "input:MacroscopicLoad 0,0,0,0,0,0,0;2,0,0,0,0,0,0\n"
    "input:MacroscopicTemperatureChange 0,0;2,2\n";

// nx x 2 x 2 voxels, colour 0 below nx / 2 in x and colour 1 above (one
// colour throughout when both are 0).
fs::path makeRun(const std::string& name, std::uint64_t nx, bool layered, const std::string& materials,
                 const std::string& keys)
{
    const fs::path folder = fs::absolute(name);
    fs::create_directories(folder);
    tessaro::fft::ColorImage<unsigned char> image(nx, 2, 2, 1e-6, "structure", 0);
    for (std::uint64_t x = 0; x < nx; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 2; ++z)
                image.at(x, y, z) = layered && x >= nx / 2 ? 1 : 0;
    image.exportTst((folder / "structure.tst").string());
    std::ofstream(folder / "deck.xml") << tessaro::fft::testing::xmlDeck(keys + kKeys, materials);
    return folder;
}

std::string expandingLaw(int number, double e, double nu, double alpha)
{
    std::ostringstream s;
    s.precision(17);
    s << "<E>" << e << "</E><nu>" << nu << "</nu><alpha>" << alpha << "</alpha>";
    return materialBlock(number, "LETE", s.str());
}

std::string formulationKeys(const std::string& unknown, const std::string& load, const std::string& method)
{
    return "input:PrimaryUnknown " + unknown + "\ninput:ProblemFormulation " + load + "\ninput:IterativeMethod " +
           method + "\n";
}

// Runs the deck; the matrix file's text, or empty when the run failed.
std::string solved(const fs::path& folder, const std::string& file = "matrix.krf")
{
    const int code = tessaro::fft::testing::runSolverDeck(folder, folder / "deck.xml");
    const std::string console = readFile(folder / "console.out");
    EXPECT_EQ(code, 0) << readFile(folder / "console.err")
                       << console.substr(console.size() - std::min<std::size_t>(console.size(), 3000));
    return code == 0 ? readFile(folder / file) : std::string();
}

void expectVector(const std::string& text, const std::string& key, const Voigt& expected, double tolerance)
{
    SCOPED_TRACE(key);
    const std::vector<double> got = lineValues(text, key);
    ASSERT_EQ(got.size(), 6u) << text;
    for (std::size_t m = 0; m < 6; ++m)
        EXPECT_NEAR(got[m], expected[m], tolerance) << m << "\n" << text;
}

// Newton steps to a tight correction.
const char* const kNewton = "input:Solution:linearizeWithNR 1\ninput:Solution:maxIterNR 10\n"
                            "input:Solution:ConvergenceCriterionNR 1e-10\n";

// The run took Newton steps, and each of its steps converged.
void expectNewtonConverged(const fs::path& folder)
{
    EXPECT_NE(readFile(folder / "console.out").find("Newton-Raphson-Step  0 - relative Correction = "),
              std::string::npos);
    EXPECT_EQ(readFile(folder / "console.err").find("Maximal number of Newton-Raphson-Iterations exceeded"),
              std::string::npos)
        << readFile(folder / "console.err");
}

struct Lame
{
    double lambda, mu;
    Lame(double e, double nu) : lambda(e * nu / ((1 + nu) * (1 - 2 * nu))), mu(e / (2 * (1 + nu))) {}
    double bulk3() const { return 3 * lambda + 2 * mu; }
    double normal() const { return lambda + 2 * mu; }
};

// A homogeneous cube, alpha 1e-5, heated by 3: held (zero mean strain) it
// carries -(3 lambda + 2 mu) alpha dT on the diagonal, free (zero mean
// stress) it expands by alpha dT; a held cube under a strain adds C eps.
// Each formulation under its own load type, the other one and a mixed one.
TEST(ThermalStepProgram, HomogeneousCubeHeldAndFree)
{
    const double e = 1.0, nu = 0.3, alpha = 1e-5, dT = 3.0;
    const Lame l(e, nu);
    const double held = -l.bulk3() * alpha * dT, free = alpha * dT;
    const Voigt zero{};
    const double s = 0.004;
    const Voigt strained{s, 0, 0, 0, 0, 0};
    const Voigt strainedStress{l.normal() * s + held, l.lambda * s + held, l.lambda * s + held, 0, 0, 0};
    // Held along x only: the lateral strain e frees sigma_yy = sigma_zz.
    const double lateral = l.bulk3() * alpha * dT / (2 * (l.lambda + l.mu));
    const Voigt mixedStrain{0, lateral, lateral, 0, 0, 0}, mixedStress{2 * l.lambda * lateral + held, 0, 0, 0, 0, 0};
    struct Case
    {
        const char* unknown;
        const char* load;
        const char* value;
        Voigt strain, stress;
    };
    const Case cases[] = {
        {"Strain", "Strain", "0,0,0,0,0,0", zero, {held, held, held, 0, 0, 0}},
        {"Stress", "Stress", "0,0,0,0,0,0", {free, free, free, 0, 0, 0}, zero},
        {"Strain", "Stress", "0,0,0,0,0,0", {free, free, free, 0, 0, 0}, zero},
        {"Stress", "Strain", "0,0,0,0,0,0", zero, {held, held, held, 0, 0, 0}},
        {"Strain", "Strain", "0.004,0,0,0,0,0", strained, strainedStress},
        {"Strain", "Mixed\ninput:StrainList XX", "0,0,0,0,0,0", mixedStrain, mixedStress},
        {"Stress", "Mixed\ninput:StrainList XX", "0,0,0,0,0,0", mixedStrain, mixedStress},
    };
    int n = 0;
    for (const Case& c : cases)
        for (const char* method : {"NeumannSeries", "CG", "BiCGSTAB", "slowCG"}) {
            if (std::string(method) == "slowCG" && std::string(c.unknown) != "Strain")
                continue;
            SCOPED_TRACE(std::string(c.unknown) + " unknown, " + c.load + " load " + c.value + ", " + method);
            const fs::path folder =
                makeRun("cube" + std::to_string(n++), 4, false, expandingLaw(0, e, nu, alpha),
                        formulationKeys(c.unknown, c.load, method) +
                            "input:MacroscopicLoadType Constant\ninput:MacroscopicLoad " + c.value +
                            "\ninput:MacroscopicTemperatureChange 3\n");
            const std::string text = solved(folder);
            expectVector(text, "Vector:AverageStrain", c.strain, 1e-12);
            expectVector(text, "Vector:AverageStress", c.stress, 1e-12);
        }
}

// A held cube of an expanding law heated in its step: the load cases start
// from the step's thermal stress, and the effective stiffness (compliance)
// of the step is still the law's C (C^-1) by both principles, in both
// formulations and in the polarization formulation: the step's dual is
// subtracted from each case's at the same temperature change. The thermal
// case on top of the step gives the law's expansion alpha and thermal
// stress -C alpha.
TEST(ThermalStepProgram, HeatedStepKeepsTheLawsStiffness)
{
    const double e = 1.0, nu = 0.3, alpha = 1e-5;
    const Lame l(e, nu);
    const auto stiffness = [&](int i, int j) {
        if (i < 3 && j < 3)
            return l.lambda + (i == j ? 2 * l.mu : 0.0);
        return i == j ? l.mu : 0.0;
    };
    int n = 0;
    for (const char* unknown : {"Strain", "Stress", "PolarizationEigenstrain"})
        for (const char* principle : {"Energy", "Strain"}) {
            SCOPED_TRACE(std::string(unknown) + " unknown, " + principle);
            const std::string load = std::string(unknown) == "Stress" ? "Stress" : "Strain";
            const fs::path folder = makeRun(
                "heatedCube" + std::to_string(n++), 4, false, expandingLaw(0, e, nu, alpha),
                std::string("output:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\n"
                            "output:ComputeThermalExpansion 1\ninput:MacroscopicTemperatureChangeIncrement 2\n"
                            "output:EquivalencePrinciple ") +
                    principle + "\ninput:MacroscopicStrainIncrement 0.01\ninput:MacroscopicStressIncrement 0.01\n" +
                    formulationKeys(unknown, load, "NeumannSeries") +
                    "input:MacroscopicLoadType Constant\ninput:MacroscopicLoad 0,0,0,0,0,0\n"
                    "input:MacroscopicTemperatureChange 3\n");
            const std::string text = solved(folder);
            const auto m = tessaro::fft::testing::matricesOf(text);
            const std::string key = std::string("Matrix:Stiffness:") + principle;
            ASSERT_TRUE(m.count(key)) << text;
            for (int i = 0; i < 6; ++i)
                for (int j = 0; j < 6; ++j)
                    EXPECT_NEAR(m.at(key)(i, j), stiffness(i, j), 1e-9) << i << " " << j << "\n" << text;
            ASSERT_TRUE(m.count("Matrix:ThermalExpansion") && m.count("Matrix:ThermalStress")) << text;
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(m.at("Matrix:ThermalExpansion")(i, i), alpha, 1e-12) << i << "\n" << text;
                EXPECT_NEAR(m.at("Matrix:ThermalStress")(i, i), -l.bulk3() * alpha, 1e-12) << i << "\n" << text;
            }
        }
}

// Layers across x of half the cell each: (E 1, nu 0.3, alpha 1e-5) and
// (E 10, nu 0.2, alpha 2e-6). Held (zero mean strain): the in-plane strains
// vanish, both layers carry one sigma_xx and their eps_xx average to 0, so
// sigma_xx = -<K a dT / M> / <1 / M> (M = lambda + 2 mu, K = 3 lambda + 2 mu)
// and the in-plane stresses are lambda eps_xx - K a dT. Free (zero mean
// stress): sigma_xx = 0, one in-plane strain e in both layers and in-plane
// stresses s = A e + B averaging to 0, A = 2 (lambda + mu) - 2 lambda^2 / M,
// B = (lambda / M - 1) K a dT. Two steps at dT 1 and 2: each step's values
// are those of its own end temperature.
TEST(ThermalStepProgram, LaminateLayersOverTwoSteps)
{
    const Lame l[2] = {Lame(1.0, 0.3), Lame(10.0, 0.2)};
    const double a[2] = {1e-5, 2e-6};
    const std::string materials = expandingLaw(0, 1.0, 0.3, a[0]) + expandingLaw(1, 10.0, 0.2, a[1]);
    // Per layer the strain and the stress of each case at the temperature change dT.
    const auto heldLayers = [&](double dT, std::array<Voigt, 2>& strain, std::array<Voigt, 2>& stress) {
        double num = 0.0, den = 0.0;
        for (int i = 0; i < 2; ++i) {
            num += 0.5 * l[i].bulk3() * a[i] * dT / l[i].normal();
            den += 0.5 / l[i].normal();
        }
        const double sigma = -num / den;
        for (int i = 0; i < 2; ++i) {
            const double exx = (sigma + l[i].bulk3() * a[i] * dT) / l[i].normal();
            const double inPlane = l[i].lambda * exx - l[i].bulk3() * a[i] * dT;
            strain[i] = {exx, 0, 0, 0, 0, 0};
            stress[i] = {sigma, inPlane, inPlane, 0, 0, 0};
        }
    };
    const auto freeLayers = [&](double dT, std::array<Voigt, 2>& strain, std::array<Voigt, 2>& stress) {
        double sumA = 0.0, sumB = 0.0;
        for (int i = 0; i < 2; ++i) {
            sumA += 0.5 * (2 * (l[i].lambda + l[i].mu) - 2 * l[i].lambda * l[i].lambda / l[i].normal());
            sumB += 0.5 * (l[i].lambda / l[i].normal() - 1) * l[i].bulk3() * a[i] * dT;
        }
        const double e = -sumB / sumA;
        for (int i = 0; i < 2; ++i) {
            const double exx = (l[i].bulk3() * a[i] * dT - 2 * l[i].lambda * e) / l[i].normal();
            const double inPlane = l[i].lambda * exx + 2 * (l[i].lambda + l[i].mu) * e - l[i].bulk3() * a[i] * dT;
            strain[i] = {exx, e, e, 0, 0, 0};
            stress[i] = {0, inPlane, inPlane, 0, 0, 0};
        }
    };
    int n = 0;
    for (const char* unknown : {"Strain", "Stress"})
        for (const char* method : {"NeumannSeries", "CG", "BiCGSTAB", "slowCG"}) {
            const bool held = std::string(unknown) == "Strain";
            if (std::string(method) == "slowCG" && !held)
                continue;
            SCOPED_TRACE(std::string(unknown) + " " + method);
            const fs::path folder = makeRun("laminate" + std::to_string(n++), 4, true, materials,
                                            formulationKeys(unknown, unknown, method) + kTwoSteps);
            for (int step = 0; step < 2; ++step) {
                SCOPED_TRACE(step);
                const std::string text = step == 0 ? solved(folder, "matrix_0.krf") : readFile(folder / "matrix_1.krf");
                const double dT = step + 1.0;
                EXPECT_NE(text.find("Parameter:Scalar:TemperatureChange " + std::to_string(step + 1) + "\n"),
                          std::string::npos)
                    << text;
                std::array<Voigt, 2> strain, stress;
                if (held)
                    heldLayers(dT, strain, stress);
                else
                    freeLayers(dT, strain, stress);
                // The values are some 1e-5: 1e-9 of them.
                const double tolerance = 1e-14;
                Voigt meanStrain{}, meanStress{};
                for (int i = 0; i < 2; ++i) {
                    const std::string material = "OfMaterial_" + std::to_string(i);
                    expectVector(text, "Vector:AverageStrain" + material, strain[i], tolerance);
                    expectVector(text, "Vector:AverageStress" + material, stress[i], tolerance);
                    for (std::size_t m = 0; m < 6; ++m) {
                        meanStrain[m] += 0.5 * strain[i][m];
                        meanStress[m] += 0.5 * stress[i][m];
                    }
                }
                expectVector(text, "Vector:AverageStrain", meanStrain, tolerance);
                expectVector(text, "Vector:AverageStress", meanStress, tolerance);
            }
        }
}

// A damage layer (E 10, nu 0, threshold kappa0, hardening h) beside an
// expanding one (E 4, nu 0, alpha 0.01), held at zero mean strain and heated
// by 1.5, then 3: the layers share sigma_xx = (1 - d) 10 e0 = 4 (e1 - alpha
// dT) with e0 + e1 = 0, d of kappa = sqrt(10) |e0|; the expanding layer
// alone carries -4 alpha dT in-plane. The fixed point of the laws' history
// forms gives it, and so do Newton steps with conjugate-gradient
// corrections (taken also without the Newton keys), which linearise the
// damage law at its state and the expanding law by its stiffness. (The
// damage layer softens there, d sigma / d e0 < 0: a fixed-point correction
// diverges on that tangent.)
TEST(ThermalStepProgram, DamageLayerBesideAnExpandingLayer)
{
    const double kappa0 = 0.002 * std::sqrt(10.0), h = 50.0, alpha = 0.01;
    const auto damage = [&](double e0) {
        return std::max(0.0, 1.0 - std::exp(h * (kappa0 - std::sqrt(10.0) * std::fabs(e0))));
    };
    std::ostringstream law;
    law.precision(17);
    law << "<E>10</E><nu>0</nu><DamageThreshold>" << kappa0 << "</DamageThreshold><DamageHardeningModulus>" << h
        << "</DamageHardeningModulus>";
    const std::string materials = materialBlock(0, "LED", law.str()) + expandingLaw(1, 4.0, 0.0, alpha);
    const std::string steps = "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2\n"
                              "input:MacroscopicLoadType LinearInterpolation\n"
                              "input:MacroscopicLoad 0,0,0,0,0,0,0;2,0,0,0,0,0,0\n"
                              "input:MacroscopicTemperatureChange 0,0;2,3\n";
    struct Run
    {
        const char* method;
        bool newton;
    };
    int n = 0;
    for (const Run run : {Run{"NeumannSeries", false}, Run{"CG", false}, Run{"CG", true}}) {
        SCOPED_TRACE(std::string(run.method) + (run.newton ? " Newton" : ""));
        const fs::path folder = makeRun("damage" + std::to_string(n++), 8, true, materials,
                                        formulationKeys("Strain", "Strain", run.method) +
                                            (run.newton ? kNewton : "") + steps);
        for (int step = 0; step < 2; ++step) {
            SCOPED_TRACE(step);
            const double dT = 1.5 * (step + 1);
            // sigma(e0) = (1 - d) 10 e0 falls with e0 < 0, 4 (-e0 - alpha dT) rises.
            double low = -alpha * dT, high = 0.0;
            for (int k = 0; k < 200; ++k) {
                const double e0 = 0.5 * (low + high);
                ((1.0 - damage(e0)) * 10.0 * e0 > 4.0 * (-e0 - alpha * dT) ? high : low) = e0;
            }
            const double e0 = 0.5 * (low + high), sigma = 4.0 * (-e0 - alpha * dT);
            ASSERT_GT(damage(e0), 0.05);
            const std::string text =
                step == 0 ? solved(folder, "matrix_0.krf") : readFile(folder / "matrix_1.krf");
            expectVector(text, "Vector:AverageStrain", {0, 0, 0, 0, 0, 0}, 1e-12);
            expectVector(text, "Vector:AverageStress", {sigma, -2.0 * alpha * dT, -2.0 * alpha * dT, 0, 0, 0},
                         1e-10);
            expectVector(text, "Vector:AverageStrainOfMaterial_0", {e0, 0, 0, 0, 0, 0}, 1e-10);
        }
        if (run.newton)
            expectNewtonConverged(folder);
    }
}

// A homogeneous damage cube (E 10, nu 0.25) below its threshold, solved by
// Newton steps (fixed-point and Krylov corrections) under a
// uniaxial stress s, and under eps_xx = e with the other stresses zero:
// eps = (s, -nu s, -nu s) / E, and sigma_xx = E e with eps_yy = -nu e.
TEST(ThermalStepProgram, NewtonStepsOfADamageCubeUnderStressAndMixedLoads)
{
    const double e = 10.0, nu = 0.25, s = 0.02, exx = 0.001;
    const std::string law = materialBlock(0, "LED",
                                          "<E>10</E><nu>0.25</nu><DamageThreshold>1</DamageThreshold>"
                                          "<DamageHardeningModulus>1</DamageHardeningModulus>");
    struct Case
    {
        const char* load;
        double value;
        Voigt strain, stress;
    };
    const Case cases[] = {
        {"Stress", s, {s / e, -nu * s / e, -nu * s / e, 0, 0, 0}, {s, 0, 0, 0, 0, 0}},
        {"Mixed\ninput:StrainList XX", exx, {exx, -nu * exx, -nu * exx, 0, 0, 0}, {e * exx, 0, 0, 0, 0, 0}},
    };
    int n = 0;
    for (const Case& c : cases)
        for (const char* method : {"NeumannSeries", "CG", "BiCGSTAB", "slowCG"}) {
            SCOPED_TRACE(std::string(c.load) + ", " + method);
            std::ostringstream load;
            load.precision(17);
            load << "input:MacroscopicLoadType Constant\ninput:MacroscopicLoad " << c.value << ",0,0,0,0,0\n";
            const fs::path folder = makeRun("newtonCube" + std::to_string(n++), 4, false, law,
                                            formulationKeys("Strain", c.load, method) + kNewton + load.str());
            const std::string text = solved(folder);
            expectVector(text, "Vector:AverageStrain", c.strain, 1e-12);
            expectVector(text, "Vector:AverageStress", c.stress, 1e-12);
            expectNewtonConverged(folder);
        }
}

}  // namespace
