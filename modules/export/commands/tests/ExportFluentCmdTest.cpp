/*
 * Covers the Fluent export as a flow command, built with 0, and as a heat command, built with 1:
 * its checks, its parameters and its mesh files. The grid of the fixture decides which
 * conductivities are checked, since only IDs with voxels count, here 0 and 1. The parameter tests
 * go through SettingsMap objects, while the mesh test sets the fields directly and calls run.
 */
#include "modules/export/commands/ExportFluentCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace tessaro {
namespace {

class ExportFluentCmdTest : public testing::ProjectTest
{
protected:
    // Material 1 in a column of a 4 x 3 x 5 pore grid.
    void SetUp() override
    {
        ProjectTest::SetUp();
        auto vg = std::make_unique<VG>();
        vg->resize(4, 3, 5);
        for (int z = 0; z < 5; ++z)
            vg->set(1, 1, z, 1);
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
    }
    void TearDown() override { TS::instance().deleteVG(); }
};

TEST_F(ExportFluentCmdTest, HeatNeedsTheConductivityOfEveryMaterialInUse)
{
    ExportFluentCmd heat(1);
    EXPECT_EQ(heat.name(), QStringLiteral("Emitrex:FluentHeat"));
    heat.materials[1].makeSolid(QStringLiteral("Glass"));
    // ID 0 has voxels as well, so it gets a valid value and the complaint can only be about ID 1.
    heat.conductivities[0].setIsotropic(0.025);
    heat.conductivities[1].setState(PropertyState::NotDefined);
    heat.conductivities[7].setState(PropertyState::OutOfRange);  // no voxels: not looked at
    EXPECT_FALSE(heat.checkPreconditions());
    EXPECT_EQ(heat.getErrorMessage(), QStringLiteral("The conductivity of material 'Glass' is not defined."));
    heat.conductivities[1].setState(PropertyState::OutOfRange);
    EXPECT_FALSE(heat.checkPreconditions());
    EXPECT_EQ(heat.getErrorMessage(), QStringLiteral("The temperature is out of the range for which the "
                                                     "conductivity is defined for material 'Glass'."));
    // The conductivity of ID 1 is still out of range here, but checkParameters reports the file
    // name, which was never set.
    EXPECT_FALSE(heat.checkParameters());
    EXPECT_EQ(heat.getErrorMessage(), QStringLiteral("No file name given."));
}

TEST_F(ExportFluentCmdTest, FlowParametersRoundTripAndGiveTheVelocity)
{
    SettingsMap map;
    ASSERT_TRUE(map.readString(QStringLiteral(
        "FileName flow.msh\n<SolverData>\nExperimentIO FlowRate\nFlowRate 6\nFlowArea 2\nMeanVelocity 0.1\n"
        "FlowDirection 1\nSolverType 3\n<Grid>\nUseBoxels true\nBoxelLengthX 2e-6\n</Grid>\n</SolverData>\n")));
    ExportFluentCmd flow(0);
    ASSERT_TRUE(flow.readParameters(map));
    // The plain quotient 6 / 2 would be 3 and the MeanVelocity entry is 0.1. The expected 0.5 thus
    // comes from rate and area, with more than a bare division.
    EXPECT_DOUBLE_EQ(flow.velocityValue(), 0.5);
    EXPECT_FALSE(flow.pressureDrop);
    SettingsMap written;
    flow.writeParameters(written);
    // A fresh command reads the written map, so nothing it holds can be left over from the first
    // read.
    ExportFluentCmd again(0);
    again.readParameters(written);
    EXPECT_DOUBLE_EQ(again.flowRate, 6.0);
    EXPECT_DOUBLE_EQ(again.flowArea, 2.0);
    EXPECT_EQ(again.flowDirection, 1);
    EXPECT_TRUE(again.useBoxels);
    EXPECT_DOUBLE_EQ(again.boxelLengths[0], 2e-6);
    // The comparison with FlowRate is case sensitive: in lower case the rate no longer counts and
    // the mean velocity 0.1 is returned, which also shows that this value survived the round trip.
    again.experimentIO = QStringLiteral("flowrate");
    EXPECT_DOUBLE_EQ(again.velocityValue(), 0.1);
}

// Heat sets before 2015 kept temperature, names and constants in
// "Parameters", numbered without leading zeros; 2013 and older had no names.
TEST_F(ExportFluentCmdTest, OlderHeatSetsReadTheirParametersBlock)
{
    SettingsMap map;
    ASSERT_TRUE(map.readString(QStringLiteral("<Parameters>\nTemperature 300\nMaterial1 Glass\nMaterial10 Steel\n"
                                              "Material01 Wrong\nBeta1 1.5\nBeta10 40\n</Parameters>\n")));
    // Both cases read the same map, so the release alone makes the difference and must be set
    // before reading. For 2013 the temperature stays 293.15 and the names stay Manual although the
    // map holds others, while the Beta values are taken in both cases. ID 10 shows that the whole
    // number is matched and not just its first digit, and the entry Material01 must not replace
    // Material1.
    const struct
    {
        int release;
        double temperature;
        const char* name1;
        const char* name10;
    } cases[] = {{Release2013, 293.15, "Manual", "Manual"}, {Release2014, 300.0, "Glass", "Steel"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release);
        ExportFluentCmd heat(1);
        heat.setRelease(c.release);
        ASSERT_TRUE(heat.readParameters(map));
        EXPECT_DOUBLE_EQ(heat.temperature, c.temperature);
        EXPECT_EQ(heat.materials[1].solidName, QLatin1String(c.name1));
        EXPECT_EQ(heat.materials[10].solidName, QLatin1String(c.name10));
        EXPECT_DOUBLE_EQ(heat.conductivities[1].value(0), 1.5);
        EXPECT_DOUBLE_EQ(heat.conductivities[10].value(0), 40.0);
    }
}

// meshio's reader of the CFD mesh finds the node and face counts that the
// file declares.
TEST_F(ExportFluentCmdTest, FlowAndHeatMeshesAreReadByMeshio)
{
    ExportFluentCmd flow(0);
    flow.fileName = project + QStringLiteral("/flow.msh");
    flow.flowDirection = 2;
    flow.density = 1.2;
    flow.viscosity = 1.8e-5;
    // No settings are read in this test, so the text and the flag that goes with it are both set
    // by hand.
    flow.experimentIO = QStringLiteral("PressureDrop");
    flow.pressureDrop = true;
    ExportFluentCmd heat(1);
    // The heat export gets its own folder because the mesh is found below by listing the folder,
    // and the first .msh there must come from this command.
    heat.fileName = project + QStringLiteral("/heat/heat.msh");
    QDir().mkpath(project + QStringLiteral("/heat"));
    heat.materials[1].makeSolid(QStringLiteral("Glass"));
    heat.conductivities[0].setIsotropic(0.025);
    heat.conductivities[1].setIsotropic(1.0);
    heat.heatDirection = 2;
    for (ExportFluentCmd* cmd : {&flow, &heat}) {
        SCOPED_TRACE(cmd->name().toStdString());
        const QString folder = QFileInfo(cmd->fileName).absolutePath();
        ASSERT_TRUE(cmd->run()) << cmd->getErrorMessage().toStdString();
        const QStringList written = QDir(folder).entryList(QDir::Files);
        const QStringList meshes = written.filter(QStringLiteral(".msh"));
        ASSERT_FALSE(meshes.isEmpty()) << written.join(' ').toStdString();
        QProcess p;
        p.setWorkingDirectory(folder);
        // The regular expression picks the node (10) and face (13) sections of zone 0, whose last
        // index, in hexadecimal, is the total: a declared 78 means 120. The last printed value
        // requires more than zero nodes, so that an empty mesh cannot pass by comparing 0 with 0.
        p.start(QStringLiteral(TESSARO_PYTHON), {QStringLiteral("-c"), QStringLiteral(R"(
import sys
try:
    import meshio
except ImportError:
    print('skip'); sys.exit(0)
import re
text = open(sys.argv[1], 'rb').read()
declared = {k.decode(): int(v, 16) for k, v in re.findall(rb'\((1[03]) \(0 1 ([0-9a-f]+)', text)}
m = meshio.read(sys.argv[1], file_format='ansys')
faces = sum(len(c.data) for c in m.cells if c.type == 'quad')
print(len(m.points) == declared['10'], faces == declared['13'], declared['10'] > 0)
)"), meshes.first()});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        // Skipping leaves the whole test, so without meshio the loop ends at the flow command and
        // the heat export is not run.
        if (out == "skip")
            GTEST_SKIP() << "meshio is not available to " << TESSARO_PYTHON;
        EXPECT_EQ(out, QStringLiteral("True True True")) << p.readAllStandardError().toStdString();
    }
}

}  // namespace
}  // namespace tessaro
