#include "tools/fftsolver/driver/FieldResults.h"

#include "tools/fftsolver/output/ResultFiles.h"
#include "tools/fftsolver/output/VtiReader.h"
#include "tools/fftsolver/output/tests/OutputTestSupport.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro::fft {
namespace {

// A homogeneous strain field of E 1, nu 0.3 under exx 0.01 written as a
// .vti: the strain as solved, the stress of the law, its von Mises value,
// and the displacement of the mean strain, integrated once for both of its
// fields; the solution comes back from its step file afterwards.
TEST(FieldResultsTest, StrainFieldWritesItsLawsStressAndItsDisplacement)
{
    ASSERT_TRUE(initFftThreads());
    auto keywords = test::keywordsOf("");
    test::SchemeGrid grid(4, 3, 2);
    grid.laws.push_back(test::isotropic(1.0, 0.3));
    grid.finish(*keywords);
    auto field = grid.field(*keywords);
    for (std::uint64_t i = 0; i < 4; ++i)
        for (std::uint64_t j = 0; j < 3; ++j)
            for (std::uint64_t k = 0; k < 2; ++k)
                for (std::uint64_t c = 0; c < 6; ++c)
                    field->valueAt(0, c, i, j, k) = c == 0 ? 0.01 : 0.0;
    field->setStepFile("step.zuz", true);

    ResultFileContext context;
    context.source = smallStrainResultSource(*field, grid.context, "Average", {});
    context.selection.primary[0] = true;
    context.selection.dual.fill(true);
    context.selection.dualMises = true;
    context.selection.displacement = {true, false, false, true};
    field->writeVtiFields("res.vti", ResultGrid{}, context, false);

    const double lambda = 0.3 / (1.3 * 0.4), mu = 1.0 / 2.6;
    const double sxx = (lambda + 2 * mu) * 0.01, syy = lambda * 0.01;
    auto read = [](const char* name, std::uint64_t c, std::uint64_t x) {
        VtiReader r("res.vti");
        r.readField(name);
        return r.valueAt<double>(c, x, 1, 1);
    };
    EXPECT_NEAR(read("StrainXX", 0, 2), 0.01, 1e-9);
    // Row by row: xx, xy, xz / yx, yy, yz / zx, zy, zz.
    EXPECT_NEAR(read("Stress", 0, 1), sxx, 1e-8);
    EXPECT_NEAR(read("Stress", 4, 1), syy, 1e-8);
    EXPECT_NEAR(read("Stress", 8, 1), syy, 1e-8);
    EXPECT_NEAR(read("Stress", 1, 1), 0.0, 1e-12);
    EXPECT_NEAR(read("vonMisesStress", 0, 3), std::abs(sxx - syy), 1e-8);
    for (std::uint64_t x = 0; x < 4; ++x) {
        const double u = 0.01 * (double(x) - 2.0);
        EXPECT_NEAR(read("DisplacementX", 0, x), u, 1e-9) << x;
        EXPECT_NEAR(read("DisplacementMagnitude", 0, x), std::abs(u), 1e-9) << x;
    }
    EXPECT_EQ(field->getStateCode(), SolutionBufferState::Displacement);
    context.source.restoreSolution();
    EXPECT_EQ(field->getStateCode(), SolutionBufferState::Solution);
    EXPECT_DOUBLE_EQ(field->valueAt(0, 0, 3, 2, 1), 0.01);
}

// The residuum fields hold the divergence of the stress: for a strain
// exx = a cos(2 pi x / L) of a homogeneous law, -(lambda + 2 mu) a (2 pi / L)
// sin(2 pi x / L) along x and nothing along y and z; the solution comes back
// for the strain written after it.
TEST(FieldResultsTest, ResiduumIsTheDivergenceOfTheStress)
{
    ASSERT_TRUE(initFftThreads());
    auto keywords = test::keywordsOf("");
    test::SchemeGrid grid(8, 2, 2);
    grid.laws.push_back(test::isotropic(1.0, 0.3));
    grid.finish(*keywords);
    auto field = grid.field(*keywords);
    const double a = 0.01, pi = 3.141592653589793, k = 2 * pi / 8.0;
    for (std::uint64_t i = 0; i < 8; ++i)
        for (std::uint64_t j = 0; j < 2; ++j)
            for (std::uint64_t l = 0; l < 2; ++l)
                for (std::uint64_t c = 0; c < 6; ++c)
                    field->valueAt(0, c, i, j, l) = c == 0 ? a * std::cos(k * double(i)) : 0.0;
    field->setStepFile("step.zuz", true);

    ResultFileContext context;
    context.source = smallStrainResultSource(*field, grid.context, "Average", {});
    context.selection.residuum = {true, true, true};
    context.selection.primary[0] = true;
    field->writeVtiFields("res.vti", ResultGrid{}, context, false);

    const double m = 0.3 / (1.3 * 0.4) + 2.0 / 2.6;
    VtiReader r("res.vti");
    r.readField("Residuum");
    VtiReader strain("res.vti");
    strain.readField("StrainXX");
    // 32-bit floats in the file.
    for (std::uint64_t x = 0; x < 8; ++x) {
        EXPECT_NEAR(r.valueAt<double>(0, x, 1, 0), -m * a * k * std::sin(k * double(x)), 1e-9) << x;
        EXPECT_NEAR(r.valueAt<double>(1, x, 0, 1), 0.0, 1e-15) << x;
        EXPECT_NEAR(r.valueAt<double>(2, x, 1, 1), 0.0, 1e-15) << x;
        EXPECT_NEAR(strain.valueAt<double>(0, x, 0, 0), a * std::cos(k * double(x)), 1e-9) << x;
    }
}

// A law whose stress answers the strain since the previous step's:
// C (E - E_ref).
class StrainSincePreviousLaw : public IsotropicLinearElasticMaterial
{
public:
    using IsotropicLinearElasticMaterial::S;
    void S(Index q, Index x, Index y, Index z, const VoigtVector& Eref, const VoigtVector& E,
           VoigtVector& out) override
    {
        S(q, x, y, z, VoigtVector(E - Eref), out);
    }
};

// The residuum of a step after the first is the divergence of the stress
// the laws answer relative to the previous step's field: a field that
// differs from it by a uniform strain has a uniform stress, in equilibrium,
// where the laws from a zero state answer the varying C E.
TEST(FieldResultsTest, ResiduumOfALawWithHistoryIsRelativeToThePreviousField)
{
    ASSERT_TRUE(initFftThreads());
    auto keywords = test::keywordsOf("input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2\n");
    test::SchemeGrid grid(8, 2, 2);
    auto law = std::make_unique<StrainSincePreviousLaw>();
    law->setLameParameters(2.0, 1.5);
    grid.laws.push_back(std::move(law));
    grid.finish(*keywords);
    auto field = grid.field(*keywords);
    auto previous = grid.field(*keywords);
    const double a = 0.01, k = 2 * 3.141592653589793 / 8.0;
    for (std::uint64_t i = 0; i < 8; ++i)
        for (std::uint64_t j = 0; j < 2; ++j)
            for (std::uint64_t l = 0; l < 2; ++l)
                for (std::uint64_t c = 0; c < 6; ++c) {
                    const double e = c == 0 ? a * std::cos(k * double(i)) : 0.0;
                    field->valueAt(0, c, i, j, l) = e;
                    previous->valueAt(0, c, i, j, l) = e - (c == 0 ? 0.003 : 0.0);
                }
    field->setStepFile("history.zuz", true);

    ResultFileContext context;
    context.source = smallStrainResultSource(*field, grid.context, "Average", {}, nullptr, previous.get());
    context.selection.residuum = {true, false, false};
    field->writeVtiFields("history.vti", ResultGrid{}, context, false);
    VtiReader r("history.vti");
    r.readField("ResiduumX");
    for (std::uint64_t x = 0; x < 8; ++x)
        EXPECT_NEAR(r.valueAt<double>(0, x, 1, 0), 0.0, 1e-12) << x;
}

}  // namespace
}  // namespace tessaro::fft

namespace tessaro::fft {
namespace {

TEST(FieldResultsTest, SelectionComesFromTheComponentKeys)
{
    auto keywords = test::keywordsOf("output:StrainComponents X YZ XY Mises\noutput:StressComponents Y Hydrostatic\n"
                                     "output:DisplacementComponents X Z L\n");
    const auto strainFirst = ResultFieldSelection::fromKeywords(*keywords, true);
    EXPECT_EQ(strainFirst.primary, (std::array<bool, 6>{true, false, false, true, false, true}));
    EXPECT_TRUE(strainFirst.primaryMises);
    EXPECT_FALSE(strainFirst.primaryHydrostatic);
    EXPECT_EQ(strainFirst.dual, (std::array<bool, 6>{false, true, false, false, false, false}));
    EXPECT_TRUE(strainFirst.dualHydrostatic);
    EXPECT_EQ(strainFirst.displacement, (std::array<bool, 4>{true, false, true, true}));
    EXPECT_EQ(strainFirst.residuum, (std::array<bool, 3>{false, false, false})) << "no residuum calculated";
    // A stress-type primary takes the stress components.
    const auto stressFirst = ResultFieldSelection::fromKeywords(*keywords, false);
    EXPECT_EQ(stressFirst.primary, strainFirst.dual);
    EXPECT_EQ(stressFirst.dual, strainFirst.primary);
}

TEST(FieldResultsTest, ResampledRunsWriteOnTheStructureGrid)
{
    struct Case
    {
        const char* keys;
        bool output;
        bool buffer;
    };
    for (const Case& c : {Case{"", false, true}, Case{"input:Downsampling 1\n", true, true},
                          Case{"input:Downsampling 1\noutput:ReconstructSolution 1\n", true, false}}) {
        auto keywords = test::keywordsOf(c.keys);
        const ResultGrid grid = stepResultGrid(*keywords, {16, 16, 16}, 0.5);
        EXPECT_EQ(grid.output.has_value(), c.output) << c.keys;
        if (c.output) {
            EXPECT_EQ(*grid.output, (std::array<std::uint64_t, 3>{16, 16, 16}));
        }
        EXPECT_EQ(grid.bufferValues, c.buffer) << c.keys;
        EXPECT_EQ(grid.voxelLength, 0.5);
    }
}

}  // namespace
}  // namespace tessaro::fft

#include "tools/fftsolver/driver/DeformedOutputs.h"
#include "tools/fftsolver/driver/RunFiles.h"

namespace tessaro::fft {
namespace {

// The solved field of a solid 20^3 cube strained 10 % along x: the deformed
// geometry is a .tst of 22 x 20 x 20 solid voxels, and the strain written on
// it keeps its value inside the block.
TEST(FieldResultsTest, StretchedCubeGivesItsDeformedGeometryAndFields)
{
    ASSERT_TRUE(initFftThreads());
    auto keywords = test::keywordsOf("input:WriteDeformedGeometry 1\ninput:WriteDeformedSolutionFields 1\n"
                                     "input:DeformedGeometryFileName deformed.tst\n");
    const std::uint64_t n = 20;
    test::SchemeGrid grid(n, n, n);
    grid.colours.assign(n * n * n, 1);
    grid.laws.push_back(test::isotropic(1.0, 0.3));
    grid.laws.push_back(test::isotropic(1.0, 0.3));
    grid.finish(*keywords);
    grid.context.presentColours = {1};
    auto field = grid.field(*keywords);
    for (std::uint64_t i = 0; i < n; ++i)
        for (std::uint64_t j = 0; j < n; ++j)
            for (std::uint64_t k = 0; k < n; ++k)
                for (std::uint64_t c = 0; c < 6; ++c)
                    field->valueAt(0, c, i, j, k) = c == 0 ? 0.1 : 0.0;
    field->setStepFile("step.zuz", true);
    ColorImage<unsigned char> computational(n, n, n, 1.0, "real", 0);
    computational.fill(1);

    field->allocateDeformationBuffers(1, false, true);
    ResultFileContext context;
    context.source = smallStrainResultSource(*field, grid.context, "Average", {});
    context.selection.primary[0] = true;
    setRunFolder("");
    field->writeDeformedGeometry(context.source, grid.context, *keywords, computational, {n, n, n}, "deformed.tst");
    EXPECT_EQ(field->writtenDeformedGrid(), (std::array<std::uint64_t, 3>{22, 20, 20}));
    ColorImage<unsigned char> back(22, 20, 20, "back", 0);
    back.readTstVoxels("deformed.tst");
    back.updateColorStatistics();
    EXPECT_EQ(back.countColor(1), 22u * 20u * 20u);

    context.geometry = nullptr;
    ResultFileContext withMaterials = context;
    writeDeformedResultFileOf(*field, ResultFileKind::Vti, "res_deformed.vti", "deformed.tst", *keywords,
                              {n, n, n}, {n, n, n}, 1.0, withMaterials);
    VtiReader r("res_deformed.vti");
    EXPECT_EQ(r.wholeExtent(), (std::array<std::uint64_t, 6>{0, 22, 0, 20, 0, 20}));
    r.readField("StrainXX");
    for (std::uint64_t x = 1; x < 20; ++x)
        EXPECT_NEAR(r.valueAt<double>(0, x, 10, 10), 0.1, 1e-7) << x;  // 32-bit floats in the file
}

}  // namespace
}  // namespace tessaro::fft

#include "tools/fftsolver/driver/RunControl.h"
#include "tools/fftsolver/geometry/StaticGeometry.h"

#include <filesystem>

namespace tessaro::fft {
namespace {

// Two steps written by the small-strain writers as the step loop writes
// them; a second run resumes at step 2 with the strains of steps 1 and 0
// read back from the VTI files; without them it starts fresh and deletes
// what is left of the old results.
TEST(FieldResultsTest, WrittenStepsAreResumedFrom)
{
    ASSERT_TRUE(initFftThreads());
    setRunFolder("");
    // Result files of other tests in the same folder would count as steps.
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().filename().string().rfind("res", 0) == 0 || e.path().filename() == "outputLock")
            std::filesystem::remove(e.path());
    auto keywords = test::keywordsOf(
        "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2,3\noutput:WriteSolutionVtk 1\n"
        "output:SolutionVtkFileName res.vti\noutput:SolutionOutputFile res.zur\n"
        "output:StrainComponents X Y Z YZ XZ XY\n"
        "output:StressComponents X Y Z YZ XZ XY Mises\n");
    test::SchemeGrid grid(3, 2, 2);
    grid.laws.push_back(test::isotropic(1.0, 0.3));
    grid.finish(*keywords);
    StaticGeometry geometry;
    ColorImage<unsigned char> colours(3, 2, 2, 1.0, "real", 0);
    geometry.setRealVoxelImage(colours);
    auto field = grid.field(*keywords);
    auto strainOf = [](int step, std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t z) {
        return 0.001 * (step + 1) * (1.0 + c + x + 3 * y + 6 * z);
    };
    for (int step = 0; step < 2; ++step) {
        for (std::uint64_t x = 0; x < 3; ++x)
            for (std::uint64_t y = 0; y < 2; ++y)
                for (std::uint64_t z = 0; z < 2; ++z)
                    for (std::uint64_t c = 0; c < 6; ++c)
                        field->valueAt(0, c, x, y, z) = strainOf(step, c, x, y, z);
        field->setStepFile("restart.zuz", true);
        writeStepOutputs(*keywords, step, false, smallStrainStepWriters(*field, grid.context, *keywords, geometry));
        // As the step loop does once the step's files have their names.
        removeOutputLock("");
    }
    ASSERT_TRUE(std::filesystem::exists("res_1.vti"));
    EXPECT_FALSE(std::filesystem::exists("res_1.vti.tmp"));
    {
        VtiReader r("res_1.vti");
        std::vector<std::string> names;
        for (const auto& a : r.arrays())
            names.push_back(a.name);
        EXPECT_EQ(names, (std::vector<std::string>{"Materials", "Strain", "Stress", "vonMisesStress", "DisplacementMagnitude"}));
    }

    auto solution = grid.field(*keywords);
    auto previous = grid.field(*keywords);
    EXPECT_EQ(resumeOrStartFresh(*keywords, *solution, previous.get(), nullptr), 2);
    for (std::uint64_t x = 0; x < 3; ++x)
        for (std::uint64_t c = 0; c < 6; ++c) {
            // 32-bit floats in the file.
            EXPECT_NEAR(solution->valueAt(0, c, x, 1, 1), strainOf(1, c, x, 1, 1), 1e-8) << c;
            EXPECT_NEAR(previous->valueAt(0, c, x, 1, 1), strainOf(0, c, x, 1, 1), 1e-8) << c;
        }

    // A lock left by step 1 drops it: resuming at 1 reads only step 0.
    createOutputLock("");
    EXPECT_EQ(resumeOrStartFresh(*keywords, *solution, nullptr, nullptr), 1);
    EXPECT_NEAR(solution->valueAt(0, 2, 1, 0, 1), strainOf(0, 2, 1, 0, 1), 1e-8);
    removeOutputLock("");

    // Only a stray first ZUR step: a fresh start, which deletes nothing
    // before its own files replace the old ones.
    for (const char* name : {"res_0.vti", "res_1.vti"})
        std::filesystem::remove(name);
    std::ofstream("res_0.zur").put('x');
    std::ofstream("res.vti").put('x');
    EXPECT_EQ(resumeOrStartFresh(*keywords, *solution, nullptr, nullptr), 0);
    EXPECT_TRUE(std::filesystem::exists("res_0.zur"));
    EXPECT_TRUE(std::filesystem::exists("res.vti"));
}

}  // namespace
}  // namespace tessaro::fft

#include "tools/fftsolver/geometry/InternalVariables.h"
#include "tools/fftsolver/output/ZurWriter.h"

namespace tessaro::fft {
namespace {

// A law with one scalar variable per voxel of its colour.
class LawWithDamage : public IsotropicLinearElasticMaterial
{
public:
    explicit LawWithDamage(const Geometry& g, unsigned char colour)
        : damage(g, colour, 1, std::make_shared<QuadratureRule>(), "damage")
    {
        setLameParameters(1.0, 1.0);
    }
    void getOutputVariables(std::vector<InternalVariables*>& sets, std::vector<std::string>& names,
                            std::vector<std::string>& units) override
    {
        sets.push_back(&damage);
        names.push_back("Damage");
        units.push_back("1");
    }
    InternalVariables damage;
};

// The variables of the present laws become fields named after them and
// their colour; a law whose colour is absent gives none.
TEST(FieldResultsTest, InternalVariablesOfPresentLawsAreWritten)
{
    StaticGeometry geometry;
    ColorImage<unsigned char> colours(2, 1, 1, 1.0, "real", 0);
    colours.at(1, 0, 0) = 1;
    geometry.setRealVoxelImage(colours);
    LawWithDamage present(geometry, 1), absent(geometry, 7);
    present.damage.setAtAllPoints(1, 0, 0, 0, 0.25);
    SchemeContext context;
    SmallStrainLaw a, b;
    a.law = &present;
    b.law = &absent;
    context.laws[1] = &a;
    context.laws[7] = &b;
    context.presentColours = {0, 1};
    ZurWriter w("iv.zur", 1.0, 2, 1, 1);
    internalVariablesOf(context, geometry, false)(w, false);
    ASSERT_EQ(w.fields().size(), 1u);
    EXPECT_EQ(w.fields()[0].name, "Damage_1");
    EXPECT_EQ(w.fields()[0].unit, "1");
    double value = -1;
    w.fields()[0].valueAt(1, 0, 0, 1, 0, 0, &value);
    EXPECT_EQ(value, 0.25);
    w.fields()[0].valueAt(0, 0, 0, 0, 0, 0, &value);
    EXPECT_EQ(value, 0.0) << "a voxel of another colour";
}

// The result files list the laws' variables in the table's entry order,
// not in the order of the colours: a deck whose block of colour 2 comes
// before that of colour 1.
TEST(FieldResultsTest, InternalVariablesFollowTheTableEntryOrder)
{
    StaticGeometry geometry;
    ColorImage<unsigned char> colours(3, 1, 1, 1.0, "real", 0);
    colours.at(1, 0, 0) = 1;
    colours.at(2, 0, 0) = 2;
    geometry.setRealVoxelImage(colours);
    LawWithDamage first(geometry, 2), second(geometry, 1);
    SchemeContext context;
    SmallStrainLaw a, b;
    a.law = &first;
    b.law = &second;
    context.laws[2] = &a;
    context.laws[1] = &b;
    context.presentColours = {0, 1, 2};
    context.entryOrder = {&first, &second};
    for (const bool vtk : {false, true}) {
        ZurWriter w("iv.zur", 1.0, 3, 1, 1);
        internalVariablesOf(context, geometry, false)(w, vtk);
        ASSERT_EQ(w.fields().size(), 2u);
        EXPECT_EQ(w.fields()[0].name, "Damage_2");
        EXPECT_EQ(w.fields()[1].name, "Damage_1");
    }
}

// The step's solution file is the restart file of the single solve; it is
// written at once only when the effective matrix follows, else the save is
// left pending. Either way the buffer counts as the solution again.
TEST(FieldResultsTest, SaveSolutionForStepResetsTheSolutionFile)
{
    ASSERT_TRUE(initFftThreads());
    setRunFolder("");
    for (const bool effectiveMatrix : {true, false}) {
        SCOPED_TRACE(effectiveMatrix);
        std::filesystem::remove("state.zuz");
        auto keywords = test::keywordsOf(std::string("output:SaveRestartFile state.zuz\noutput:WriteEffectiveMatrix ") +
                                         (effectiveMatrix ? "1\n" : "0\n"));
        test::SchemeGrid grid(2, 2, 2);
        grid.laws.push_back(test::isotropic(1.0, 0.3));
        grid.finish(*keywords);
        auto field = grid.field(*keywords);
        field->valueAt(0, 0, 1, 1, 1) = 0.5;
        field->setBufferState(SolutionBufferState::Displacement);
        field->saveSolutionForStep(*keywords);
        EXPECT_EQ(field->stepFile(), "state.zuz");
        EXPECT_EQ(field->getStateCode(), SolutionBufferState::Solution);
        EXPECT_FALSE(field->loadCaseMode());
        EXPECT_EQ(field->stepSavePending(), !effectiveMatrix);
        EXPECT_EQ(std::filesystem::exists("state.zuz"), effectiveMatrix);
        if (effectiveMatrix) {
            // The file holds the solution: a borrowed buffer comes back from it.
            field->valueAt(0, 0, 1, 1, 1) = 9.0;
            field->setBufferState(SolutionBufferState::Derived);
            EXPECT_TRUE(field->applyPendingUpdate());
            EXPECT_EQ(field->valueAt(0, 0, 1, 1, 1), 0.5);
        }
    }
}

}  // namespace
}  // namespace tessaro::fft

#include "tools/fftsolver/fields/PolarizationField.h"
#include "tools/fftsolver/materials/SoftMaterial.h"

namespace tessaro::fft {
namespace {

// A field of one small-strain family on the grid's laws, each voxel holding
// `value` (six Voigt values).
std::unique_ptr<ElasticityHyperelasticityImage> familyField(const std::string& family, test::SchemeGrid& grid,
                                                            const KeyWordsTessaro& keywords, const double* value)
{
    auto rule = std::make_shared<QuadratureRule>();
    std::unique_ptr<ElasticityHyperelasticityImage> f;
    if (family == "Polarization" || family == "Eigenstrain") {
        grid.context.strainBased = family == "Polarization";
        std::ostringstream quiet;
        setupPolarizationReferenceMaterial(grid.context, keywords, quiet);
        if (family == "Polarization")
            f = std::make_unique<PolarizationImage>(grid.nx, grid.ny, grid.nz, rule, rule, "E");
        else
            f = std::make_unique<EigenstrainImage>(grid.nx, grid.ny, grid.nz, rule, rule, "E");
    } else {
        f = grid.field(keywords);
    }
    for (std::uint64_t i = 0; i < grid.nx; ++i)
        for (std::uint64_t j = 0; j < grid.ny; ++j)
            for (std::uint64_t k = 0; k < grid.nz; ++k)
                for (std::uint64_t c = 0; c < 6; ++c)
                    f->valueAt(0, c, i, j, k) = value[c];
    f->setStepFile("step.zuz", true);
    return f;
}

std::unique_ptr<KeyWordsTessaro> familyKeywords(const std::string& family)
{
    if (family == "Polarization" || family == "Eigenstrain")
        return test::keywordsOf("input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation " +
                                std::string(family == "Polarization" ? "Strain" : "Stress") + "\n");
    return test::keywordsOf("input:PrimaryUnknown " + family + "\ninput:ProblemFormulation " + family + "\n");
}

// The nine tensor entries (row by row) of Voigt values.
constexpr int kTensorOrder[9] = {0, 5, 4, 5, 1, 3, 4, 3, 2};

// A homogeneous cube of E 1, nu 0.3 in the pure shear of the engineering
// strains g = (gyz, gxz, gxy), stored as each family's unknown: the strain
// tensor of the file holds g/2 off the diagonal and the stress tensor mu g,
// whichever of the two is the unknown; the measures follow from the tensor
// values (von Mises of the strain sqrt(3) |g/2|, no hydrostatic part).
TEST(FieldResultsTest, ShearedCubeWritesTheStrainTensorOfEveryFamily)
{
    ASSERT_TRUE(initFftThreads());
    const double mu = 1.0 / 2.6;
    const double strain[6] = {0, 0, 0, 0.004, -0.005, 0.006};
    const double stress[6] = {0, 0, 0, mu * strain[3], mu * strain[4], mu * strain[5]};
    const double tensorStrain[6] = {0, 0, 0, strain[3] / 2, strain[4] / 2, strain[5] / 2};
    const double g2 = strain[3] * strain[3] + strain[4] * strain[4] + strain[5] * strain[5];
    const struct
    {
        const char* family;
        const double* value;
        double factor;
    } cases[] = {{"Strain", strain, 1.0}, {"Stress", stress, 1.0}, {"Polarization", stress, 2.0},
                 {"Eigenstrain", strain, 2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        auto keywords = familyKeywords(c.family);
        test::SchemeGrid grid(3, 2, 2);
        grid.laws.push_back(test::isotropic(1.0, 0.3));
        grid.finish(*keywords);
        double value[6];
        for (int m = 0; m < 6; ++m)
            value[m] = c.factor * c.value[m];
        auto field = familyField(c.family, grid, *keywords, value);

        ResultFileContext context;
        context.source = smallStrainResultSource(*field, grid.context, "Average", {});
        context.selection.primary.fill(true);
        context.selection.dual.fill(true);
        context.selection.primaryMises = context.selection.dualMises = true;
        context.selection.primaryHydrostatic = context.selection.dualHydrostatic = true;
        field->writeVtiFields("shear.vti", ResultGrid{}, context, false);

        const auto read = [](const char* name, std::uint64_t component) {
            VtiReader r("shear.vti");
            r.readField(name);
            return r.valueAt<double>(component, 2, 1, 0);
        };
        // 32-bit floats in the file.
        for (std::uint64_t t = 0; t < 9; ++t) {
            EXPECT_NEAR(read("Strain", t), tensorStrain[kTensorOrder[t]], 1e-9) << t;
            EXPECT_NEAR(read("Stress", t), stress[kTensorOrder[t]], 1e-9) << t;
        }
        EXPECT_NEAR(read("vonMisesStrain", 0), std::sqrt(3.0 * g2) / 2, 1e-9);
        EXPECT_NEAR(read("vonMisesStress", 0), std::sqrt(3.0 * g2) * mu, 1e-9);
        EXPECT_NEAR(read("HydrostaticStrain", 0), 0.0, 1e-12);
        EXPECT_NEAR(read("HydrostaticStress", 0), 0.0, 1e-12);
        context.source.restoreSolution();
        EXPECT_DOUBLE_EQ(field->valueAt(0, 5, 2, 1, 1), value[5]) << "the solution keeps its own shears";
    }
}

// Stands for a hybrid law whose members make it count as soft: it mixes
// materials inside its voxels, so they are evaluated all the same.
class SoftHybridLaw : public IsotropicLinearElasticMaterial
{
public:
    SoftHybridLaw() { setLameParameters(0.3 / (1.3 * 0.4), 1.0 / 2.6); }
    bool isSoft() const override { return true; }
    bool isHybrid() const override { return true; }
};

// Layers normal to x, the upper two of four a pore: the strain (or the
// polarization's strain) written there is zero, while the solid keeps its
// strain with tensor shears and its stress. A
// hybrid law that answers soft is evaluated like the solid.
TEST(FieldResultsTest, SoftPhaseShowsNoStrainUnlessItIsHybrid)
{
    ASSERT_TRUE(initFftThreads());
    const double lambda = 0.3 / (1.3 * 0.4), mu = 1.0 / 2.6;
    const double e[6] = {0.01, -0.002, 0.003, 0.004, -0.005, 0.006};
    const double trace = e[0] + e[1] + e[2];
    double tensor[6], sigma[6];
    for (int m = 0; m < 6; ++m) {
        tensor[m] = m < 3 ? e[m] : e[m] / 2;
        sigma[m] = m < 3 ? lambda * trace + 2 * mu * e[m] : mu * e[m];
    }
    SoftMaterial soft;
    SoftHybridLaw hybrid;
    const struct
    {
        const char* family;
        DiscretizedElasticMaterial* upper;
        bool zeroStrain;
    } cases[] = {{"Strain", &soft, true}, {"Polarization", &soft, true}, {"Strain", &hybrid, false},
                 {"Polarization", &hybrid, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.family) + (c.zeroStrain ? " soft" : " hybrid"));
        auto keywords = familyKeywords(c.family);
        test::SchemeGrid grid(4, 2, 2);
        test::layerAlongX(grid, 2);
        grid.laws.push_back(test::isotropic(1.0, 0.3));
        grid.laws.push_back(test::isotropic(1.0, 0.3));
        grid.finish(*keywords);
        const bool polarization = std::string(c.family) == "Polarization";
        double value[6];
        for (int m = 0; m < 6; ++m)
            value[m] = polarization ? 2 * sigma[m] : e[m];
        auto field = familyField(c.family, grid, *keywords, value);
        // The reference medium stays the solid's; the pore's law answers the voxels.
        grid.context.laws[1]->law = c.upper;

        ResultFileContext context;
        context.source = smallStrainResultSource(*field, grid.context, "Average", {});
        context.selection.primary.fill(true);
        // The soft law has no compliance for the polarization's stress.
        context.selection.dual.fill(!polarization);
        field->writeVtiFields("pore.vti", ResultGrid{}, context, false);

        VtiReader strain("pore.vti");
        strain.readField("Strain");
        // 32-bit floats in the file.
        for (std::uint64_t x = 0; x < 4; ++x)
            for (std::uint64_t t = 0; t < 9; ++t) {
                const double expected = x >= 2 && c.zeroStrain ? 0.0 : tensor[kTensorOrder[t]];
                EXPECT_NEAR(strain.valueAt<double>(t, x, 1, 0), expected, 1e-9) << x << " " << t;
            }
        if (!polarization) {
            VtiReader stress("pore.vti");
            stress.readField("Stress");
            for (std::uint64_t t = 0; t < 9; ++t) {
                EXPECT_NEAR(stress.valueAt<double>(t, 1, 0, 1), sigma[kTensorOrder[t]], 1e-9) << t;
                EXPECT_NEAR(stress.valueAt<double>(t, 3, 0, 1), c.zeroStrain ? 0.0 : sigma[kTensorOrder[t]], 1e-9)
                    << t;
            }
        }
    }
}

// Stands for a law of mixed voxels: the member of colour 5 carries three
// times the voxel's strain. It keeps the temperature pair it was asked at.
class ThreefoldMemberLaw : public IsotropicLinearElasticMaterial
{
public:
    ThreefoldMemberLaw() { setLameParameters(0.3 / (1.3 * 0.4), 1.0 / 2.6); }
    void phaseStrain(unsigned char phase, Index, Index, Index, Index, double Tref, double T, const VoigtVector&,
                     const VoigtVector& E, VoigtVector& out) override
    {
        pair = {Tref, T};
        out = phase == 5 ? VoigtVector(3.0 * E) : E;
    }
    std::array<double, 2> pair{-1.0, -1.0};
};

// Two voxels of one law, the second shown with the colour 5 of the
// structure: a strain field writes the member's strain there (asked at the
// step's temperature pair), while a stress field's stress and the
// polarization's strain are the voxel's own; the duals stay the voxel's.
TEST(FieldResultsTest, StrainOfTheShownMemberOnlyForStrainFields)
{
    ASSERT_TRUE(initFftThreads());
    const double lambda = 0.3 / (1.3 * 0.4), mu = 1.0 / 2.6;
    const double e[6] = {0.01, -0.002, 0.003, 0.004, -0.005, 0.006};
    const double trace = e[0] + e[1] + e[2];
    double tensor[6], sigma[6];
    for (int m = 0; m < 6; ++m) {
        tensor[m] = m < 3 ? e[m] : e[m] / 2;
        sigma[m] = m < 3 ? lambda * trace + 2 * mu * e[m] : mu * e[m];
    }
    ColorImage<unsigned char> structure(2, 1, 1, 1.0, "structure", 0);
    structure.at(1, 0, 0) = 5;
    const struct
    {
        const char* family;
        const double* value;
        double factor;
        double memberScale;
    } cases[] = {{"Strain", e, 1.0, 3.0}, {"Stress", sigma, 1.0, 1.0}, {"Polarization", sigma, 2.0, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        auto keywords = familyKeywords(c.family);
        test::SchemeGrid grid(2, 1, 1);
        grid.laws.push_back(test::isotropic(1.0, 0.3));
        grid.finish(*keywords);
        double value[6];
        for (int m = 0; m < 6; ++m)
            value[m] = c.factor * c.value[m];
        auto field = familyField(c.family, grid, *keywords, value);
        field->updateElasticity(0.25, 0.0);
        ThreefoldMemberLaw law;
        grid.context.laws[0]->law = &law;

        ResultFileContext context;
        context.source = smallStrainResultSource(*field, grid.context, "Average", {}, &structure);
        context.selection.primary.fill(true);
        context.selection.dual.fill(true);
        field->writeVtiFields("member.vti", ResultGrid{}, context, false);

        VtiReader strain("member.vti");
        strain.readField("Strain");
        VtiReader stress("member.vti");
        stress.readField("Stress");
        // 32-bit floats in the file.
        for (std::uint64_t x = 0; x < 2; ++x)
            for (std::uint64_t t = 0; t < 9; ++t) {
                const double scale = x == 1 && std::string(c.family) == "Strain" ? c.memberScale : 1.0;
                EXPECT_NEAR(strain.valueAt<double>(t, x, 0, 0), scale * tensor[kTensorOrder[t]], 1e-9) << x << t;
                EXPECT_NEAR(stress.valueAt<double>(t, x, 0, 0), sigma[kTensorOrder[t]], 1e-9) << x << t;
            }
        if (std::string(c.family) == "Strain")
            EXPECT_EQ(law.pair, (std::array<double, 2>{0.25, 0.0}));
        else
            EXPECT_EQ(law.pair, (std::array<double, 2>{-1.0, -1.0})) << "the law's member strain is not asked";
    }
}

}  // namespace
}  // namespace tessaro::fft

namespace tessaro::fft {
namespace {

// The deck's voxel lengths go to the structure read from a file of other
// lengths, announced on standard output.
TEST(FieldResultsTest, DeckVoxelLengthsReplaceThoseOfTheStructure)
{
    auto keywords = test::keywordsOf("input:BoxelLengthX 0.5\ninput:BoxelLengthY 1\ninput:BoxelLengthZ 2.25\n");
    StaticGeometry geometry;
    geometry.setRealVoxelImage(ColorImage<unsigned char>(2, 2, 2, 3.0, "real", 0));
    ::testing::internal::CaptureStdout();
    keywords->applyVoxelLength(geometry);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Resolution of original geometry will be set to 0.5x1x2.25\n");
    EXPECT_DOUBLE_EQ(geometry.voxelLengthX(), 0.5);
    EXPECT_DOUBLE_EQ(geometry.voxelLengthY(), 1.0);
    EXPECT_DOUBLE_EQ(geometry.voxelLengthZ(), 2.25);
    EXPECT_EQ(geometry.voxelLength, (std::array<double, 3>{0.5, 1.0, 2.25}));
}

}  // namespace
}  // namespace tessaro::fft

#include "tools/fftsolver/output/VtiWriter.h"

#include <fstream>
#include <iterator>

namespace tessaro::fft {
namespace {

// A geometry with an orientation image puts its "EulerAngles" into the VTK
// result file, with the angles of each voxel; without one, or in a .zur
// file, there is no such field.
TEST(FieldResultsTest, OrientationsGoIntoTheVtkResultFile)
{
    ASSERT_TRUE(initFftThreads());
    auto keywords = test::keywordsOf("");
    test::SchemeGrid grid(2, 1, 1);
    grid.laws.push_back(test::isotropic(1.0, 0.3));
    grid.finish(*keywords);
    auto field = grid.field(*keywords);
    for (const bool oriented : {false, true}) {
        StaticGeometry geometry;
        geometry.setRealVoxelImage(ColorImage<unsigned char>(2, 1, 1, 1.0, "real", 0));
        if (oriented) {
            geometry.eulerAnglesImage() = EulerAnglesImage(3, 2, 1, 1, 0.0, "EulerAnglesImage");
            geometry.eulerAnglesImage().at(1, 1, 0, 0) = 0.75;
        }
        ResultFileContext context;
        context.source = smallStrainResultSource(*field, grid.context, "Average", {});
        completeResultFileContext(context, *field, grid.context, *keywords, geometry, false, nullptr, false);
        context.selection = ResultFieldSelection{};

        VtiWriter vti("angles.vti", false, false, 2, 1, 1);
        ::testing::internal::CaptureStdout();
        field->writeVtkFields(vti, context);
        ZurWriter zur("angles.zur", 1.0, 2, 1, 1);
        field->writeZurFields(zur, context, "GPa", "m");
        ::testing::internal::GetCapturedStdout();
        std::vector<std::string> names;
        for (const auto& f : vti.fields())
            names.push_back(f.name);
        if (!oriented) {
            EXPECT_EQ(names, (std::vector<std::string>{"Materials"}));
            continue;
        }
        ASSERT_EQ(names, (std::vector<std::string>{"Materials", "EulerAngles"}));
        EXPECT_TRUE(zur.fields().empty());
        VtiReader r("angles.vti");
        r.readField("EulerAngles");
        EXPECT_EQ(r.valueAt<double>(1, 1, 0, 0), 0.75);
        EXPECT_EQ(r.valueAt<double>(1, 0, 0, 0), 0.0);
    }
}

}  // namespace
}  // namespace tessaro::fft
