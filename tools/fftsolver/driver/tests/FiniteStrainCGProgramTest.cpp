/*
 * Checks that solver runs with Newton steps end at the same averages as runs with the plain fixed
 * point. Each run gets its own folder, where runLayers writes a layered image, a material file and
 * a deck before starting the solver; averages then turns the resulting matrix file into a flat
 * list of numbers. The tests compare such lists entry by entry, so the runs being compared must
 * write the same quantities in the same order. A fixed-point run always comes first or alongside
 * as the reference, and a non-zero exit code ends the test before its output is used.
 */
#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/driver/tests/ProgramRunSupport.h"
#include "tools/fftsolver/images/ColorImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;

// Keys common to the decks. They name no problem formulation, load or iterative method, so each
// test has to supply these. The file names structure.tst and materials.cff must match what
// runLayers writes. The stopping tolerance of 1e-12 lies well below the 1e-8 to which runs of
// different methods are compared.
const char* const kKeys =
    "input:GeometryDescriptionFile structure.tst\n"
    "input:BoxelLengthX 1e-06\ninput:BoxelLengthY 1e-06\ninput:BoxelLengthZ 1e-06\n"
    "input:BoxelUnits m\ninput:MaterParamValues:EModulUnit GPa\noutput:Verbose 1\n"
    "input:Scheme Basic\ninput:MaxIterationNumber 2000\n"
    "input:MaxRunTime 24\ninput:StoppingTolerance 1e-12\ninput:EstimateMemory 0\n"
    "output:SaveRestartFile restart.zuz\noutput:WriteEffectiveMatrix 0\n"
    "output:EffectiveMatrixFileName matrix.krf\noutput:ComputeAllLoadCases 0\noutput:ComputeLoadCaseList none\n"
    "output:StressComponents X\noutput:StrainComponents X\noutput:DisplacementComponents L\n"
    "output:EquivalencePrinciple Energy\noutput:WriteSolutionVtk 0\noutput:WriteZurFile 0\n"
    "output:AverageStrainStress 1\ninput:MethodList VOX\ninput:TypeOfDeformation Large\n"
    "input:NumberOfThreads 2\ninput:MaterParamValues:MaterParamFile materials.cff\n"
    "Postprocessing:EffectiveMatrixPrecision 17\n";

// Type0 belongs to colour 0, the layers below the lower bound given to runLayers, and Type1 to
// colour 1, the rest.
const char* const kLaminate = "Materials 2\nType0 NeoHooke\nYoung0 1\nPoisson0 0.3\n"
                              "Type1 NeoHooke\nYoung1 10\nPoisson1 0.2\n";

// A soft phase (Young's modulus 0) below a neo-Hooke layer.
const char* const kSoftLaminate = "Materials 2\nType0 Isotropic\nYoung0 0\nPoisson0 0.3\n"
                                  "Type1 NeoHooke\nYoung1 10\nPoisson1 0.2\n";

// Runs a deck over x-layers (colour 0 below x = lower) in its own folder;
// the test's keys come first (the first of repeated keys wins). Returns
// the exit code.
int runLayers(const fs::path& folder, const std::string& keys, std::uint64_t n, std::uint64_t lower,
              const char* materials = kLaminate)
{
    fs::create_directories(folder);
    // With n = 8 and lower = 3, as in the tests here, x = 0 to 2 gets colour 0 and x = 3 to 7
    // colour 1: 18 of the 48 voxels are in the first phase. The image is constant along y and z.
    tessaro::fft::ColorImage<unsigned char> image(n, 3, 2, 1e-6, "structure", 0);
    for (std::uint64_t x = 0; x < n; ++x)
        for (std::uint64_t y = 0; y < 3; ++y)
            for (std::uint64_t z = 0; z < 2; ++z)
                image.at(x, y, z) = x < lower ? 0 : 1;
    image.exportTst((folder / "structure.tst").string());
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete on disk before the solver starts.
    std::ofstream(folder / "materials.cff") << materials;
    // The keys must end with a line break, otherwise their last line would run into the first
    // shared key.
    std::ofstream(folder / "deck.pde") << keys << kKeys;
    return tessaro::fft::testing::runSolverDeck(folder, folder / "deck.pde");
}

// Every number on the lines of the matrix file that start with "Matrix:"
// or "Vector:", in file order.
std::vector<double> averages(const std::string& text)
{
    std::vector<double> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // rfind with position 0 can match only at the start of the line, so a label further along
        // does not count.
        if (line.rfind("Matrix:", 0) != 0 && line.rfind("Vector:", 0) != 0)
            continue;
        // Skips the label up to the first space. A labelled line without a space would be kept
        // whole (npos + 1 is 0), and stod would throw on the label.
        std::istringstream values(line.substr(line.find(' ') + 1));
        std::string value;
        // "Matrix: 1,2,3" appends 1, 2 and 3. stod skips leading blanks and throws on a piece that
        // holds no number, so a malformed line fails the test instead of shifting later entries.
        while (std::getline(values, value, ','))
            out.push_back(std::stod(value));
    }
    return out;
}

// The laminate under F with shear over two load steps, and under uniaxial
// stress: Newton steps with conjugate-gradient or fixed-point corrections
// write the fixed point's averages, overall and per layer, at every step.
TEST(FiniteStrainCGProgram, LaminateGivesTheFixedPointAverages)
{
    struct Case
    {
        const char* name;
        const char* keys;
        // Matrix files the run is expected to write, one for each load step; all of them are
        // compared.
        std::vector<std::string> files;
    };
    // In the sheared load each group is a time followed by nine components. Halfway, at time 0.5,
    // 1.15 is reached as 1.075 and 0.05 as 0.025.
    const Case cases[] = {
        {"sheared",
         "input:ProblemFormulation DeformationGradient\ninput:SolverTimeStepType UserDefined\n"
         "input:SolverTimeSteps 0,0.5,1\ninput:MacroscopicLoadType LinearInterpolation\n"
         "input:MacroscopicLoad 0,1,0,0,0,1,0,0,0,1;1,1.15,0.05,0,0,1,0,0,0.02,1\n",
         {"matrix_0.krf", "matrix_1.krf"}},
        {"uniaxial",
         "input:ProblemFormulation Mixed\ninput:DeformationGradientList XX\ninput:MacroscopicLoadType Constant\n"
         "input:MacroscopicLoad 1.1,0,0,0,0,0,0,0,0\n",
         {"matrix.krf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Case name and method together make the folder name, so no run overwrites the output of
        // another.
        const fs::path cg = fs::absolute(std::string(c.name) + "CG");
        const fs::path fixed = fs::absolute(std::string(c.name) + "Fixed");
        ASSERT_EQ(runLayers(cg, std::string(c.keys) + "input:IterativeMethod CG\n", 8, 3), 0)
            << readFile(cg / "console.err") << readFile(cg / "console.out");
        // The reference: the same load and materials with NeumannSeries and no linearisation keys.
        ASSERT_EQ(runLayers(fixed, std::string(c.keys) + "input:IterativeMethod NeumannSeries\n", 8, 3), 0)
            << readFile(fixed / "console.err");
        // Equal averages alone would not show that Newton steps ran, since the fixed point gives
        // them too; this console line does. The match is literal, including the two spaces before
        // the 1.
        EXPECT_NE(readFile(cg / "console.out").find("Newton-Raphson-Step  1 - relative Correction"),
                  std::string::npos);
        // Newton steps with fixed-point corrections give the same.
        const fs::path newton = fs::absolute(std::string(c.name) + "Newton");
        ASSERT_EQ(runLayers(newton,
                            std::string(c.keys) + "input:IterativeMethod NeumannSeries\n"
                                                  "input:Solution:linearizeWithNR 1\ninput:Solution:maxIterNR 50\n"
                                                  "input:Solution:ConvergenceCriterionNR 1e-10\n",
                            8, 3),
                  0)
            << readFile(newton / "console.err");
        for (const fs::path& run : {cg, newton})
            for (const std::string& file : c.files) {
                SCOPED_TRACE(run.filename().string() + "/" + file);
                const std::vector<double> a = averages(readFile(run / file)), b = averages(readFile(fixed / file));
                // Overall and two layers: F, P, strain, stress, Cauchy stress at least.
                ASSERT_GT(a.size(), 60u) << readFile(run / file);
                // The loop below indexes b by the size of a, so unequal lengths must end the test
                // here.
                ASSERT_EQ(a.size(), b.size());
                for (std::size_t m = 0; m < a.size(); ++m)
                    EXPECT_NEAR(a[m], b[m], 1e-8) << m;
            }
    }
}

// With Tikhonov regularisation a soft layer beside a neo-Hooke layer under
// uniaxial stress (F11 prescribed, the other first Piola-Kirchhoff
// components 0): Newton steps with conjugate-gradient, fixed-point and
// accelerated corrections write the regularised fixed point's averages,
// which are not the plain run's, and the laws' mean lateral stress is 0.
// Two neo-Hooke layers have no phase to regularise: the same averages with
// the regularisation as without.
TEST(FiniteStrainCGProgram, RegularisedLaminateUnderUniaxialStressGivesTheFixedPointAverages)
{
    const std::string load = "input:ProblemFormulation Mixed\ninput:DeformationGradientList XX\n"
                             "input:MacroscopicLoadType Constant\ninput:MacroscopicLoad 1.1,0,0,0,0,0,0,0,0\n";
    const std::string regularised = "input:TikhonovRegularization 1\ninput:TikhonovRegularizationAlpha 0.5\n";
    // These keys turn NeumannSeries from the plain fixed point into the solver of the Newton
    // corrections. The Newton criterion of 1e-10 stays below the 1e-8 used in the comparison.
    const std::string newton = "input:Solution:linearizeWithNR 1\ninput:Solution:maxIterNR 50\n"
                               "input:Solution:ConvergenceCriterionNR 1e-10\n";
    {
        SCOPED_TRACE("two neo-Hooke layers");
        const fs::path plain = fs::absolute("solidPlain"), fixed = fs::absolute("solidRegularised");
        ASSERT_EQ(runLayers(plain, load + "input:IterativeMethod NeumannSeries\n", 8, 3), 0)
            << readFile(plain / "console.err");
        ASSERT_EQ(runLayers(fixed, regularised + load + "input:IterativeMethod NeumannSeries\n", 8, 3), 0)
            << readFile(fixed / "console.err");
        const std::vector<double> a = averages(readFile(fixed / "matrix.krf")),
                                  b = averages(readFile(plain / "matrix.krf"));
        ASSERT_GT(a.size(), 60u);
        ASSERT_EQ(a.size(), b.size());
        // The tolerance is relative for values above 1 and absolute below: 1e-11 for an average of
        // 10, 1e-12 for one of 0.01, so entries near zero do not demand an impossible accuracy.
        for (std::size_t m = 0; m < a.size(); ++m)
            EXPECT_NEAR(a[m], b[m], 1e-12 * std::max(1.0, std::abs(b[m]))) << m;
    }
    const fs::path plain = fs::absolute("regularisedPlain"), fixed = fs::absolute("regularisedFixed");
    ASSERT_EQ(runLayers(plain, load + "input:IterativeMethod NeumannSeries\n", 8, 3, kSoftLaminate), 0)
        << readFile(plain / "console.err");
    ASSERT_EQ(runLayers(fixed, regularised + load + "input:IterativeMethod NeumannSeries\n", 8, 3, kSoftLaminate),
              0)
        << readFile(fixed / "console.err");
    // Serves as the reference for each of the method cases at the end of the test.
    const std::vector<double> reference = averages(readFile(fixed / "matrix.krf"));
    const std::vector<double> unregularised = averages(readFile(plain / "matrix.krf"));
    ASSERT_GT(reference.size(), 60u);
    ASSERT_EQ(reference.size(), unregularised.size());
    double apart = 0.0;
    for (std::size_t m = 0; m < reference.size(); ++m)
        apart = std::max(apart, std::abs(reference[m] - unregularised[m]));
    // At least one average must move by more than 1e-3. A Newton run that ignored the
    // regularisation would then miss the reference by far more than the 1e-8 allowed below.
    EXPECT_GT(apart, 1e-3);
    // AverageFirstPK follows the nine values of AverageDeformationGradient.
    EXPECT_NEAR(reference[0], 1.1, 1e-12);
    // Entry 9 is the stress component along the prescribed stretch. Its clearly positive value
    // shows that the laminate carries load, so the zeros checked next are not those of an
    // unstressed body.
    EXPECT_GT(reference[9], 0.1);
    for (const std::size_t m : {10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u})
        EXPECT_NEAR(reference[m], 0.0, 1e-9) << m;
    struct Case
    {
        const char* name;
        std::string keys;
    };
    // The three cases differ only in how the corrections are solved; load, regularisation and
    // materials stay those of the reference run.
    const Case cases[] = {{"CG", "input:IterativeMethod CG\n"},
                          {"Newton", newton + "input:IterativeMethod NeumannSeries\n"},
                          {"Accelerated", newton + "input:Solution:accelerateWithEyreMilton 1\n"
                                                   "input:IterativeMethod NeumannSeries\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path run = fs::absolute(std::string("regularised") + c.name);
        ASSERT_EQ(runLayers(run, regularised + load + c.keys, 8, 3, kSoftLaminate), 0)
            << readFile(run / "console.err") << readFile(run / "console.out");
        // As in the laminate test, shows that the run took Newton steps and did not reach the
        // averages by the plain fixed point.
        EXPECT_NE(readFile(run / "console.out").find("Newton-Raphson-Step  1 - relative Correction"),
                  std::string::npos);
        const std::vector<double> a = averages(readFile(run / "matrix.krf"));
        ASSERT_EQ(a.size(), reference.size());
        for (std::size_t m = 0; m < a.size(); ++m)
            EXPECT_NEAR(a[m], reference[m], 1e-8) << m;
    }
}

}  // namespace
