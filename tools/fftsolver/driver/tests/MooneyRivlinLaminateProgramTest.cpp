#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/driver/tests/ProgramRunSupport.h"
#include "tools/fftsolver/images/ColorImage.h"
#include "tools/fftsolver/materials/tests/MooneyRivlinLaminateReference.h"

#include <gtest/gtest.h>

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
using tessaro::fft::test::Laminate;
using tessaro::fft::test::Matrix3;

const char* const kKeys =
    "input:GeometryDescriptionFile structure.tst\n"
    "input:BoxelLengthX 1e-06\ninput:BoxelLengthY 1e-06\ninput:BoxelLengthZ 1e-06\n"
    "input:BoxelUnits m\ninput:MaterParamValues:EModulUnit GPa\noutput:Verbose 1\n"
    "input:IterativeMethod NeumannSeries\ninput:Scheme Basic\ninput:MaxIterationNumber 5000\n"
    "input:MaxRunTime 24\ninput:StoppingTolerance 1e-13\ninput:EstimateMemory 0\n"
    "output:SaveRestartFile restart.zuz\noutput:WriteEffectiveMatrix 0\n"
    "output:EffectiveMatrixFileName matrix.krf\noutput:ComputeAllLoadCases 0\noutput:ComputeLoadCaseList none\n"
    "output:StressComponents X\noutput:StrainComponents X\noutput:DisplacementComponents L\n"
    "output:EquivalencePrinciple Energy\noutput:WriteSolutionVtk 0\noutput:WriteZurFile 0\n"
    "output:AverageStrainStress 1\ninput:MethodList VOX\ninput:TypeOfDeformation Large\n"
    "input:NumberOfThreads 2\ninput:MaterParamValues:MaterParamFile materials.cff\n"
    "Postprocessing:EffectiveMatrixPrecision 17\ninput:ProblemFormulation DeformationGradient\n"
    "input:MacroscopicLoadType Constant\n";

// The two layers' Young's moduli (Poisson's ratio 0.3 both) and the first
// layer's share of the x extent.
constexpr double kSoftE = 1.0, kStiffE = 10.0, kNu = 0.3;
constexpr int kNx = 8, kLower = 3;
constexpr double kC1 = double(kLower) / kNx;

const tessaro::fft::test::MooneyRivlinLayers kLayers{kSoftE, kStiffE, kNu, kC1};

// The values after the key (comma separated), or none.
std::vector<double> lineValues(const std::string& text, const std::string& key)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(key + " ", 0) != 0)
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

std::vector<double> matrixRows(const std::string& text, const std::string& name)
{
    std::vector<double> out;
    for (int r = 1; r <= 3; ++r)
        for (double v : lineValues(text, name + ":" + std::to_string(r)))
            out.push_back(v);
    return out;
}

// Runs the laminate deck under the mean deformation gradient F in a new
// folder; the extra keys come first (the first of repeated keys wins).
// Returns the folder, or an empty path when the run failed.
fs::path runLaminate(const std::string& name, const Matrix3& F, const std::string& extraKeys)
{
    const fs::path folder = fs::absolute(name);
    fs::create_directories(folder);
    tessaro::fft::ColorImage<unsigned char> image(kNx, 2, 2, 1e-6, "structure", 0);
    for (std::uint64_t x = 0; x < kNx; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 2; ++z)
                image.at(x, y, z) = x < kLower ? 0 : 1;
    image.exportTst((folder / "structure.tst").string());
    std::ofstream(folder / "materials.cff") << "Materials 2\nType0 MooneyRivlin\nYoung0 " << kSoftE << "\nPoisson0 "
                                            << kNu << "\nType1 MooneyRivlin\nYoung1 " << kStiffE << "\nPoisson1 "
                                            << kNu << "\n";
    std::ostringstream load;
    load.precision(17);
    load << "input:MacroscopicLoad ";
    for (int m = 0; m < 9; ++m)
        load << (m ? "," : "") << F[m];
    std::ofstream(folder / "deck.pde") << extraKeys << load.str() << "\n" << kKeys;
    const int code = tessaro::fft::testing::runSolverDeck(folder, folder / "deck.pde");
    EXPECT_EQ(code, 0) << readFile(folder / "console.err") << readFile(folder / "console.out");
    return code == 0 ? folder : fs::path();
}

// The number of lines of the text that contain the word.
int linesWith(const std::string& text, const std::string& word)
{
    std::istringstream lines(text);
    std::string line;
    int n = 0;
    while (std::getline(lines, line))
        n += line.find(word) != std::string::npos;
    return n;
}

// A soft (E 1) and a stiff (E 10) Mooney-Rivlin layer stretched by 20 %,
// along the layer normal, across it and with shear: the program's mean and
// per-layer deformation gradients and first Piola-Kirchhoff stresses are the
// laminate's, whose layer stresses are solved here from the law's formula.
TEST(MooneyRivlinLaminateProgram, TwentyPercentStretchGivesTheLaminateSolution)
{
    struct Case
    {
        const char* name;
        Matrix3 F;
    };
    const Case cases[] = {
        {"alongNormal", {1.2, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"acrossLayers", {1, 0, 0, 0, 1.2, 0, 0, 0, 1}},
        {"withShear", {1.2, 0.1, 0, 0.05, 1, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Laminate reference = tessaro::fft::test::solveLaminate(c.F, kLayers);
        // The stiff layer takes the smaller part of a stretch along the normal.
        if (std::string(c.name) == "alongNormal") {
            ASSERT_GT(reference.F1[0], reference.F2[0] + 0.1);
        }

        const fs::path folder = runLaminate(c.name, c.F, "");
        ASSERT_FALSE(folder.empty());
        const std::string text = readFile(folder / "matrix.krf");
        const struct
        {
            const char* suffix;
            Matrix3 F, P;
        } expected[] = {
            {"", c.F, reference.meanStress(kC1)},
            {"OfMaterial_0", reference.F1, reference.P1},
            {"OfMaterial_1", reference.F2, reference.P2},
        };
        for (const auto& e : expected) {
            SCOPED_TRACE(e.suffix);
            const std::vector<double> F = matrixRows(text, std::string("Matrix:AverageDeformationGradient") + e.suffix);
            const std::vector<double> P = matrixRows(text, std::string("Matrix:AverageFirstPK") + e.suffix);
            ASSERT_EQ(F.size(), 9u) << text;
            ASSERT_EQ(P.size(), 9u) << text;
            for (int m = 0; m < 9; ++m) {
                EXPECT_NEAR(F[m], e.F[m], 1e-10) << m;
                EXPECT_NEAR(P[m], e.P[m], 1e-10) << m;
            }
        }
    }
}

// One thread and two take the same iterations to the same laminate.
TEST(MooneyRivlinLaminateProgram, OneThreadAndTwoGiveTheSameIterationsAndResults)
{
    const Matrix3 F{1.2, 0.1, 0, 0.05, 1, 0, 0, 0, 1};
    const fs::path two = runLaminate("twoThreads", F, "");
    const fs::path one = runLaminate("oneThread", F, "input:NumberOfThreads 1\n");
    ASSERT_FALSE(two.empty());
    ASSERT_FALSE(one.empty());
    const int iterations = linesWith(readFile(two / "console.out"), "Iteration");
    EXPECT_GT(iterations, 10) << readFile(two / "console.out");
    EXPECT_EQ(linesWith(readFile(one / "console.out"), "Iteration"), iterations);
    const std::string a = readFile(one / "matrix.krf"), b = readFile(two / "matrix.krf");
    for (const char* name : {"Matrix:AverageFirstPK", "Matrix:AverageFirstPKOfMaterial_0",
                             "Matrix:AverageDeformationGradientOfMaterial_1"}) {
        const std::vector<double> x = matrixRows(a, name), y = matrixRows(b, name);
        ASSERT_EQ(x.size(), 9u) << name;
        ASSERT_EQ(y.size(), 9u) << name;
        for (int m = 0; m < 9; ++m)
            EXPECT_NEAR(x[m], y[m], 1e-12) << name << " " << m;
    }
}

}  // namespace
