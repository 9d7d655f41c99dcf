// Runs on composite voxels: the result files on the deformed geometry and
// the bounds of the effective stiffness.

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/driver/tests/MatrixFileSupport.h"
#include "tools/fftsolver/driver/tests/ProgramRunSupport.h"
#include "tools/fftsolver/images/ColorImage.h"
#include "tools/fftsolver/output/VtiReader.h"

#include <Eigen/LU>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using tessaro::fft::testing::isotropicStiffness;
using tessaro::fft::testing::materialBlock;
using tessaro::fft::testing::matricesOf;
using tessaro::fft::testing::Matrix6;
using tessaro::fft::testing::maxDifference;
using tessaro::fft::testing::xmlDeck;
using tessaro::testing::readFile;

const char* const kKeys =
    "input:GeometryDescriptionFile structure.tst\ninput:BoxelLengthX 1e-06\ninput:BoxelLengthY 1e-06\n"
    "input:BoxelLengthZ 1e-06\ninput:BoxelUnits m\ninput:MaterParamValues:EModulUnit GPa\noutput:Verbose 1\n"
    "input:MaxIterationNumber 1000\ninput:MaxRunTime 24\ninput:StoppingTolerance 1e-14\ninput:EstimateMemory 0\n"
    "input:Scheme Basic\ninput:IterativeMethod NeumannSeries\noutput:SaveRestartFile restart.zuz\n"
    "output:WriteEffectiveMatrix 0\noutput:EffectiveMatrixFileName matrix.krf\noutput:ComputeAllLoadCases 0\n"
    "output:ComputeLoadCaseList none\noutput:StressComponents X Y Z YZ XZ XY\n"
    "output:StrainComponents X Y Z YZ XZ XY\noutput:DisplacementComponents L\n"
    "output:EquivalencePrinciple Energy\noutput:WriteZurFile 0\noutput:WriteSolutionVtk 1\n"
    "output:SolutionVtkFileName result.vti\ninput:ProblemFormulation Strain\ninput:MacroscopicLoadType Constant\n"
    "input:MacroscopicLoad 0,0.01,0,0,0,0\n"
    "input:Mesh:ResamplingMode HybridVoxels\ninput:Mesh:ResamplingResolutionX 3\n"
    "input:Mesh:ResamplingResolutionY 2\ninput:Mesh:ResamplingResolutionZ 2\n"
    "input:WriteDeformedGeometry 1\ninput:WriteDeformedSolutionFields 1\n"
    "input:DeformedGeometryFileName deformed.tst\ninput:MethodList VOX,Voigt,Reuss\ninput:NumberOfThreads 2\n"
    "Postprocessing:EffectiveMatrixPrecision 17\n";

constexpr int kTensorOrder[9] = {0, 5, 4, 5, 1, 3, 4, 3, 2};

// A layer of (E 1, nu 0.3) at x = 2 in (E 10, nu 0.3), 6 x 4 x 4 voxels
// solved on 3 x 2 x 2 composite voxels: solver voxel X = 1 holds both
// halves, a laminate with the layers' normal.
fs::path runLayers(const std::string& name, bool reconstruct)
{
    const fs::path folder = fs::absolute(name);
    fs::create_directories(folder);
    tessaro::fft::ColorImage<unsigned char> image(6, 4, 4, 1e-6, "structure", 0);
    for (std::uint64_t x = 0; x < 6; ++x)
        for (std::uint64_t y = 0; y < 4; ++y)
            for (std::uint64_t z = 0; z < 4; ++z)
                image.at(x, y, z) = x == 2 ? 0 : 1;
    image.exportTst((folder / "structure.tst").string());
    std::ofstream(folder / "deck.xml") << xmlDeck(
        std::string(reconstruct ? "output:ReconstructSolution 1\n" : "") + kKeys,
        materialBlock(0, "LE", "<E>1</E><nu>0.3</nu>") + materialBlock(1, "LE", "<E>10</E><nu>0.3</nu>") +
            materialBlock(2, "MHE", "<mixingFormula><value>rotatedLaminate</value></mixingFormula>"));
    EXPECT_EQ(tessaro::fft::testing::runSolverDeck(folder, folder / "deck.xml"), 0)
        << readFile(folder / "console.err") << readFile(folder / "error.txt");
    EXPECT_NE(readFile(folder / "console.out").find("(Geometry) Using hybrid voxels."), std::string::npos);
    return folder;
}

// Under the in-plane strain yy = 0.01 every layer, and so every member of
// the mixed voxel, carries that strain. The boxes of the three solver
// voxels tile the middle deformed cell whole (the outer cells lose or gain
// slivers at the ends of x), so the deformed file shows that strain on the
// mixed voxel's structure voxels x = 2, 3. Every component moves the same
// whether the solution is reconstructed or not: a solver voxel moves as a
// whole, its members by their volumes.
TEST(HybridDeformedResultsProgram, DeformedFilesShowTheMovedCompositeVoxels)
{
    const fs::path folders[2] = {runLayers("deformedBuffered", false), runLayers("deformedReconstructed", true)};
    tessaro::fft::VtiReader files[2] = {tessaro::fft::VtiReader((folders[0] / "result_deformed.vti").string()),
                                        tessaro::fft::VtiReader((folders[1] / "result_deformed.vti").string())};
    for (auto& f : files) {
        f.readField("Strain");
        ASSERT_EQ(f.wholeExtent(), (std::array<std::uint64_t, 6>{0, 6, 0, 4, 0, 4}));
    }
    double spread = 0.0;
    for (std::uint64_t x = 0; x < 6; ++x)
        for (std::uint64_t y = 0; y < 4; ++y)
            for (std::uint64_t z = 0; z < 4; ++z) {
                if (x == 2 || x == 3) {
                    for (auto& f : files)
                        EXPECT_NEAR(f.valueAt<double>(4, x, y, z), 0.01, 1e-8) << x << " " << y << " " << z;
                }
                for (std::uint64_t c = 0; c < 9; ++c) {
                    const double buffered = files[0].valueAt<double>(c, x, y, z);
                    EXPECT_NEAR(files[1].valueAt<double>(c, x, y, z), buffered, 1e-9)
                        << x << " " << y << " " << z << " " << c;
                    if (kTensorOrder[c] == 0)
                        spread = std::max(spread, std::abs(buffered - files[0].valueAt<double>(c, 2, y, z)));
                }
            }
    // The layers' xx strains differ: the comparison above is not of zeros.
    EXPECT_GT(spread, 1e-3);
}

// The bounds count each hybrid voxel by its materials' fractions: those of
// the structure, 1/6 of the soft layer and 5/6 of the stiff one (equal
// Poisson ratios: the arithmetic and the harmonic mean of E). Counting
// whole voxels only would miss the soft layer.
TEST(HybridDeformedResultsProgram, BoundsOfAHybridGridAreThoseOfTheStructure)
{
    const fs::path folder = runLayers("bounds", false);
    const auto matrices = matricesOf(readFile(folder / "matrix.krf"));
    ASSERT_TRUE(matrices.count("Matrix:Stiffness:Voigt") && matrices.count("Matrix:Stiffness:Reuss"))
        << readFile(folder / "matrix.krf");
    const Matrix6 voigt = isotropicStiffness(1.0 / 6 + 10.0 * 5 / 6, 0.3);
    const Matrix6 reuss = isotropicStiffness(1.0 / (1.0 / 6 + 0.1 * 5 / 6), 0.3);
    EXPECT_LT(maxDifference(matrices.at("Matrix:Stiffness:Voigt"), voigt), 1e-12 * voigt.norm());
    EXPECT_LT(maxDifference(matrices.at("Matrix:Compliance:Voigt"), voigt.inverse()), 1e-12 * voigt.inverse().norm());
    EXPECT_LT(maxDifference(matrices.at("Matrix:Stiffness:Reuss"), reuss), 1e-12 * reuss.norm());
    EXPECT_LT(maxDifference(matrices.at("Matrix:Compliance:Reuss"), reuss.inverse()), 1e-12 * reuss.inverse().norm());
}

}  // namespace
