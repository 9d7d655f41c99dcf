#include "tools/fftsolver/materials/MaterialVector.h"

#include "tools/fftsolver/geometry/InternalVariables.h"
#include "tools/fftsolver/images/tests/FatalExit.h"
#include "tools/fftsolver/materials/tests/LawTestSupport.h"
#include "tools/fftsolver/output/VtiWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace tessaro::fft {
namespace {

using testing::CubicLaw;

// A law without internal variables, and one with a set "S" of three values
// per point whose start values depend on the voxel.
class PlainLaw : public CubicLaw
{
public:
    PlainLaw(unsigned char colour, Geometry* geometry)
        : CubicLaw(1.0, 0.0, 0.0, 0.0, colour, geometry)
    {
    }
    bool hasInternalVariablesStrain() const override { return false; }
    bool hasInternalVariablesStress() const override { return false; }
    bool hasInternalVariablesPolarization() const override { return false; }
    bool hasInternalVariablesEigenstrain() const override { return false; }
    bool hasInternalVariablesDeformationGradient() const override { return false; }
    bool isLinearStrain() const override { return linearInStrain; }
    bool isLinearStress() const override { return true; }
    bool isLinearEigenstrain() const override { return true; }
    bool linearInStrain = true;
};

class StateLaw : public CubicLaw
{
public:
    StateLaw(unsigned char colour, Geometry* geometry)
        : CubicLaw(1.0, 0.0, 0.0, 0.0, colour, geometry)
        , state("S")
    {
    }
    bool hasInternalVariablesStrain() const override { return true; }
    void initInternalVariablesStrain(const Colours& colours) override { sizeInternalVariables(state, 3, colours); }
    void initializeInternalVariablesStrain(Index q, Index x, Index y, Index z) override
    {
        *state.at(q, x, y, z, 0) = double(100 * x + 10 * y + z);
        *state.at(q, x, y, z, 1) = -1.0;
        *state.at(q, x, y, z, 2) = 0.5;
    }
    void loadInternalVariablesStrain(const std::string& path) override { readRestartVariables(path); }
    void getRestartVariables(std::vector<InternalVariables*>& sets, std::vector<std::string>& names) override
    {
        sets = {&state};
        names = {"S"};
    }
    void getOutputVariables(std::vector<InternalVariables*>& sets, std::vector<std::string>& names,
                            std::vector<std::string>& units) override
    {
        sets = {&state};
        names = {"S"};
        units = {"MPa"};
    }
    InternalVariables state;
};

// A table filled law by law.
class Table : public MaterialVector
{
public:
    template <typename Law>
    Law& add(unsigned char colour, Geometry* geometry)
    {
        auto material = std::make_unique<Material>();
        auto law = std::make_unique<Law>(colour, geometry);
        Law& ref = *law;
        material->elastic = std::move(law);
        store(std::move(material), colour);
        return ref;
    }
};

// Colours 0 and 3 are present, 9 is not: only colour 3's variables are laid
// out, started, written and read back; colour 9 keeps no storage.
TEST(MaterialInternalVariablesTest, WalksReachThePresentLawsWithVariables)
{
    auto g = testing::makeGeometry(2, 2, 1, {3, 0, 3, 3});
    const testing::FormulationKeywords strain("Strain");
    Table table;
    table.add<PlainLaw>(0, g.get());
    StateLaw& present = table.add<StateLaw>(3, g.get());
    StateLaw& absent = table.add<StateLaw>(9, g.get());

    const auto withVariables = [](const DiscretizedElasticMaterial& l) { return l.hasInternalVariablesStrain(); };
    EXPECT_EQ(table.coloursWithProperty(withVariables), (std::vector<unsigned char>{3, 9}));
    EXPECT_TRUE(table.coloursWithProperty([](const DiscretizedElasticMaterial& l) { return l.isHybrid(); }).empty());

    table.setUpInternalVariables(strain, *g);
    EXPECT_EQ(present.state.getVoxelCount(), 3u);
    EXPECT_EQ(absent.state.getVoxelCount(), 0u);
    table.initializeInternalVariablesParallel(strain, *g);
    EXPECT_EQ(*present.state.at(0, 1, 1, 0, 0), 110.0);
    EXPECT_EQ(*present.state.at(0, 1, 0, 0, 2), 0.5);

    VtiWriter writer("out.vti", false, false, 2, 2, 1);
    present.addOutputVariables(writer, 0, 0);
    ::testing::internal::CaptureStdout();
    writer.announceExport();
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(table.internalVariablesPresentInFile("out.vti"));

    // The same variables read back into a fresh table.
    Table again;
    again.add<PlainLaw>(0, g.get());
    StateLaw& reread = again.add<StateLaw>(3, g.get());
    again.setUpInternalVariables(strain, *g);
    EXPECT_EQ(*reread.state.at(0, 1, 1, 0, 0), 0.0);
    again.loadInternalVariables("out.vti", strain, *g);
    EXPECT_EQ(*reread.state.at(0, 1, 1, 0, 0), 110.0);
    EXPECT_EQ(*reread.state.at(0, 0, 0, 0, 1), -1.0);

    // A present law whose variables the file lacks ("S_0").
    Table missing;
    missing.add<StateLaw>(0, g.get());
    EXPECT_FALSE(missing.internalVariablesPresentInFile("out.vti"));
    // Without variables every file passes.
    Table none;
    none.add<PlainLaw>(0, g.get());
    EXPECT_TRUE(none.internalVariablesPresentInFile("out.vti"));
}

// The table's state files: one per law of a present colour and set, named
// after the path, the set and the colour; a fresh table reads them back, from
// the ".zuz" files or from a result file's arrays.
TEST(MaterialInternalVariablesTest, TableWritesAndReadsTheLawsStateFiles)
{
    auto g = testing::makeGeometry(2, 2, 1, {3, 0, 3, 3});
    const testing::FormulationKeywords strain("Strain");
    Table table;
    table.add<PlainLaw>(0, g.get());
    StateLaw& present = table.add<StateLaw>(3, g.get());
    table.add<StateLaw>(9, g.get());
    table.setUpInternalVariables(strain, *g);
    table.initializeInternalVariablesParallel(strain, *g);
    *present.state.at(0, 1, 0, 0, 1) = 7.25;
    std::filesystem::create_directories("state");
    table.writeInternalVariables("state/run.zuz");
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator("state"))
        written.push_back(entry.path().filename().string());
    EXPECT_EQ(written, (std::vector<std::string>{"run_S_3.zuz"}));

    VtiWriter writer("state.vti", false, false, 2, 2, 1);
    present.addOutputVariables(writer, 0, 0);
    ::testing::internal::CaptureStdout();
    writer.announceExport();
    ::testing::internal::GetCapturedStdout();

    for (const char* path : {"state/run.zuz", "state.vti"}) {
        SCOPED_TRACE(path);
        Table again;
        again.add<PlainLaw>(0, g.get());
        StateLaw& reread = again.add<StateLaw>(3, g.get());
        again.setUpInternalVariables(strain, *g);
        again.readInternalVariables(path);
        EXPECT_EQ(*reread.state.at(0, 1, 1, 0, 0), 110.0);
        EXPECT_EQ(*reread.state.at(0, 1, 0, 0, 1), 7.25);
        EXPECT_EQ(*reread.state.at(0, 0, 0, 0, 2), 0.5);
    }
}

// A law in material axes: not isotropic, transversely isotropic or not.
class TurnedLaw : public PlainLaw
{
public:
    TurnedLaw(unsigned char colour, Geometry* geometry)
        : PlainLaw(colour, geometry)
    {
    }
    bool isIsotropic() const override { return false; }
    bool isTransversalIsotropic() const override { return transversal; }
    bool transversal = true;
};

class RunKeywords : public testing::FormulationKeywords
{
public:
    RunKeywords(const std::string& formulation, const std::string& method)
        : FormulationKeywords(formulation)
    {
        m_iterativeMethod.value = method;
        // The schemes' default pair.
        m_alpha.value = 2.0;
        m_beta.value = -2.0;
    }
    using FormulationKeywords::m_alpha;
    using FormulationKeywords::m_deformGeometry;
    using FormulationKeywords::m_externalForce;
};

// A 4 x 3 x 5 grid: N = 60 bytes, one padded component (4 + 2) * 4 * 3 = 72
// doubles; linear laws without internal variables, so the fields are the
// method's (1, 4, 3, 7) times 6 (9 for large deformations) components.
TEST(MaterialInternalVariablesTest, MemoryEstimateCountsTheRunsFieldsInKB)
{
    std::vector<int> colours(60);
    for (std::size_t v = 0; v < colours.size(); ++v)
        colours[v] = int(v % 5);
    auto g = testing::makeGeometry(4, 3, 5, colours);
    Table table;
    for (unsigned char c = 0; c < 5; ++c)
        table.add<PlainLaw>(c, g.get());

    struct Case
    {
        const char* formulation;
        const char* method;
        bool force, deform, alphaBeta;
        std::uint64_t kb;
    } cases[] = {
        // 60 + 8 * 432 = 3516 bytes.
        {"Strain", "NeumannSeries", false, false, true, 3},
        // 60 + 8 * 4 * 432 = 13884 (13.56 KB).
        {"Stress", "CG", false, false, true, 14},
        // slowCG: 60 + 8 * 3 * 432 = 10428 (10.18 KB).
        {"Strain", "slowCG", false, false, true, 10},
        // 60 + 8 * (7 * 432 + 3 * 72) = 25980 (25.37 KB).
        {"Strain", "BiCGSTAB", true, false, true, 25},
        // Five colours deform the geometry: + 2 * 60 doubles: 60 + 8 * 552 = 4476 (4.37 KB).
        {"Strain", "NeumannSeries", false, true, true, 4},
        // The general polarization scheme doubles its fields: 60 + 8 * 864 = 6972 (6.81 KB).
        {"Polarization", "NeumannSeries", false, false, false, 7},
        {"Polarization", "NeumannSeries", false, false, true, 3},
        // Nine components: 60 + 8 * 648 = 5244 (5.12 KB).
        {"DeformationGradient", "NeumannSeries", false, false, true, 5},
    };
    for (const Case& c : cases) {
        RunKeywords k(c.formulation, c.method);
        k.m_externalForce.value = c.force;
        k.m_deformGeometry.value = c.deform;
        if (!c.alphaBeta)
            k.m_alpha.value = 1.5;
        EXPECT_EQ(table.estimateMemoryKB(k, *g), c.kb) << c.formulation << " " << c.method;
    }

    // Orientations: two angles per voxel with a transversely isotropic law
    // (60 + 8 * 552 = 4476), three with another (60 + 8 * 612 = 4956, 4.84 KB).
    // A law not linear in the strain costs CG one more field: 60 + 8 * 5 * 432
    // = 17340 (16.93 KB).
    Table nonlinear;
    nonlinear.add<PlainLaw>(0, g.get()).linearInStrain = false;
    for (unsigned char c = 1; c < 5; ++c)
        nonlinear.add<PlainLaw>(c, g.get());
    EXPECT_EQ(nonlinear.estimateMemoryKB(RunKeywords("Strain", "CG"), *g), 17u);
    EXPECT_EQ(nonlinear.estimateMemoryKB(RunKeywords("Strain", "NeumannSeries"), *g), 3u);

    Table turned;
    for (unsigned char c = 0; c < 4; ++c)
        turned.add<PlainLaw>(c, g.get());
    TurnedLaw& law = turned.add<TurnedLaw>(4, g.get());
    const RunKeywords strain("Strain", "NeumannSeries");
    EXPECT_EQ(turned.estimateMemoryKB(strain, *g), 4u);
    law.transversal = false;
    EXPECT_EQ(turned.estimateMemoryKB(strain, *g), 5u);

    EXPECT_FATAL_EXIT(table.estimateMemoryKB(RunKeywords("Strain", "GMRES"), *g),
                      "^Unknown iterative methodGMRES\n$");
}

}  // namespace
}  // namespace tessaro::fft
