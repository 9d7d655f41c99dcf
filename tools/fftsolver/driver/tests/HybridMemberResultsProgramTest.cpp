// The result files of a run on composite voxels, written on the structure's grid.

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/driver/tests/MatrixFileSupport.h"
#include "tools/fftsolver/driver/tests/ProgramRunSupport.h"
#include "tools/fftsolver/images/ColorImage.h"
#include "tools/fftsolver/output/VtiReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using tessaro::fft::testing::materialBlock;
using tessaro::fft::testing::xmlDeck;
using tessaro::testing::readFile;
using Voigt = std::array<double, 6>;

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
    "input:MacroscopicLoad 0.01,-0.002,0.003,0.004,-0.005,0.006\n"
    "input:Mesh:ResamplingMode HybridVoxels\ninput:Mesh:ResamplingResolutionX 3\n"
    "input:Mesh:ResamplingResolutionY 2\ninput:Mesh:ResamplingResolutionZ 2\n"
    "input:MethodList VOX\ninput:NumberOfThreads 2\n";

constexpr int kTensorOrder[9] = {0, 5, 4, 5, 1, 3, 4, 3, 2};

struct Phase
{
    double lambda, mu;
};

Phase phaseOf(double e, double nu)
{
    return {e * nu / ((1 + nu) * (1 - 2 * nu)), e / (2 * (1 + nu))};
}

Voigt stressOf(const Phase& p, const Voigt& e)
{
    const double trace = e[0] + e[1] + e[2];
    Voigt s{};
    for (int m = 0; m < 6; ++m)
        s[m] = m < 3 ? p.lambda * trace + 2 * p.mu * e[m] : p.mu * e[m];
    return s;
}

// x-layers of (E 1, nu 0.3) and (E 10, nu 0.2), 6 x 4 x 4 voxels with the
// boundary at x = 3, solved on 3 x 2 x 2 composite voxels: the middle one holds
// both phases half and half and is itself a laminate with the layers' normal,
// so each of its members carries the strain of its own layer. The layers of a
// laminate of halves share the in-plane strains and the tractions on the x
// planes. With the solution reconstructed the structure's voxels of each
// member show that strain (tensor shears); otherwise they show the mixed
// voxel's strain, the mean of the two. The stress is the mixed voxel's either
// way.
TEST(HybridMemberResultsProgram, MembersOfAMixedVoxelShowTheirLayersStrain)
{
    const Voigt load{0.01, -0.002, 0.003, 0.004, -0.005, 0.006};
    const Phase phases[2] = {phaseOf(1, 0.3), phaseOf(10, 0.2)};
    double invM = 0, lambdaOverM = 0, invMu = 0;
    for (const Phase& p : phases) {
        invM += 0.5 / (p.lambda + 2 * p.mu);
        lambdaOverM += 0.5 * p.lambda / (p.lambda + 2 * p.mu);
        invMu += 0.5 / p.mu;
    }
    const double t = load[1] + load[2];
    const double sxx = (load[0] + t * lambdaOverM) / invM;
    Voigt layer[2], layerStress[2], mixed{}, mixedStress{};
    for (int i = 0; i < 2; ++i) {
        const Phase& p = phases[i];
        layer[i] = load;
        layer[i][0] = (sxx - p.lambda * t) / (p.lambda + 2 * p.mu);
        layer[i][4] = load[4] / (p.mu * invMu);
        layer[i][5] = load[5] / (p.mu * invMu);
        layerStress[i] = stressOf(p, layer[i]);
        for (int m = 0; m < 6; ++m) {
            mixed[m] += 0.5 * layer[i][m];
            mixedStress[m] += 0.5 * layerStress[i][m];
        }
    }
    // The hand values hold the laminate's conditions.
    EXPECT_NEAR(layerStress[0][0], layerStress[1][0], 1e-15);
    EXPECT_NEAR(layerStress[0][5], layerStress[1][5], 1e-15);
    EXPECT_NEAR(mixed[0], load[0], 1e-15);

    for (const bool reconstruct : {true, false}) {
        SCOPED_TRACE(reconstruct ? "reconstructed" : "buffered");
        const fs::path folder = fs::absolute(reconstruct ? "reconstructed" : "buffered");
        fs::create_directories(folder);
        tessaro::fft::ColorImage<unsigned char> image(6, 4, 4, 1e-6, "structure", 0);
        for (std::uint64_t x = 0; x < 6; ++x)
            for (std::uint64_t y = 0; y < 4; ++y)
                for (std::uint64_t z = 0; z < 4; ++z)
                    image.at(x, y, z) = x < 3 ? 0 : 1;
        image.exportTst((folder / "structure.tst").string());
        // The voxels mixing colours 0 and 1 have colour 2.
        std::ofstream(folder / "deck.xml") << xmlDeck(
            std::string(reconstruct ? "output:ReconstructSolution 1\n" : "") + kKeys,
            materialBlock(0, "LE", "<E>1</E><nu>0.3</nu>") + materialBlock(1, "LE", "<E>10</E><nu>0.2</nu>") +
                materialBlock(2, "MHE", "<mixingFormula><value>rotatedLaminate</value></mixingFormula>"));
        ASSERT_EQ(tessaro::fft::testing::runSolverDeck(folder, folder / "deck.xml"), 0)
            << readFile(folder / "console.err") << readFile(folder / "error.txt");
        ASSERT_NE(readFile(folder / "console.out").find("(Geometry) Using hybrid voxels."), std::string::npos);

        tessaro::fft::VtiReader strain((folder / "result.vti").string());
        strain.readField("Strain");
        tessaro::fft::VtiReader stress((folder / "result.vti").string());
        stress.readField("Stress");
        const auto extent = strain.wholeExtent();
        ASSERT_EQ(extent[1], 6u);
        for (std::uint64_t x = 0; x < 6; ++x) {
            const bool inMixed = x == 2 || x == 3;
            const Voigt& e = inMixed && !reconstruct ? mixed : layer[x < 3 ? 0 : 1];
            const Voigt& s = inMixed ? mixedStress : layerStress[x < 3 ? 0 : 1];
            for (std::uint64_t y : {0u, 3u})
                for (std::uint64_t z : {1u, 2u})
                    for (std::uint64_t c = 0; c < 9; ++c) {
                        const int m = kTensorOrder[c];
                        const double tensor = m < 3 ? e[m] : e[m] / 2;
                        // 32-bit floats in the file.
                        EXPECT_NEAR(strain.valueAt<double>(c, x, y, z), tensor, 1e-6 * std::abs(tensor) + 1e-12)
                            << x << " " << y << " " << z << " " << c;
                        EXPECT_NEAR(stress.valueAt<double>(c, x, y, z), s[m], 1e-6 * std::abs(s[m]) + 1e-12)
                            << x << " " << y << " " << z << " " << c;
                    }
        }
    }
}

}  // namespace
