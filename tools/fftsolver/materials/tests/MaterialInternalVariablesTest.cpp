#include "tools/fftsolver/materials/MaterialVector.h"

#include "tools/fftsolver/geometry/InternalVariables.h"
#include "tools/fftsolver/materials/tests/LawTestSupport.h"
#include "tools/fftsolver/output/VtiWriter.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tessaro::fft
