/*
 * Runs the beam export on a sphere and two straight fibres, compares the deck text exactly and has
 * meshio read the fibres back. The fixture fills shared state (grid, constituent materials,
 * density settings, current object set) that the command works from, and the tests vary this state
 * or the command's fields before they call checkPreconditions, checkParameters or run. Results are
 * taken from the written file, from ignoredTypes, from the error text and from the message boxes
 * caught by BoxLog.
 */
#include "modules/export/commands/ExportAbaqusBeamsCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"

#include <QProcess>

#include <cstdio>

namespace tessaro {
namespace {

using V = Vec3<double>;

// The command belongs to the fixture, so a test can set fileName, run it and then read
// ignoredTypes and the error text from the same object. TearDown clears the object set and the
// grid because that state outlives a single test.
class ExportAbaqusBeamsCmdTest : public testing::ProjectTest
{
protected:
    // A sphere, a fibre of length 2r (one segment) and one of length 10r
    // (five segments), all of material 1 "Glass" of density 2500.
    void SetUp() override
    {
        ProjectTest::SetUp();
        auto vg = std::make_unique<VG>();
        vg->resize(4, 4, 4);
        TS::instance().setVG(std::move(vg), 1.0);
        std::vector<ConstituentMaterial> materials(16);
        for (auto& m : materials)
            m.setPore();
        // IDs 1 and 2 share the name Glass but get the densities 2500 and 900. The deck expected
        // below holds a single Glass block with 2500, so materials are merged by name and the
        // density of ID 1 is the one written.
        materials[1].makeSolid(QStringLiteral("Glass"));
        materials[2].makeSolid(QStringLiteral("Glass"));
        TS::instance().setConstituentMaterials(materials);
        SettingsStore::instance().current.put(QStringLiteral("ConstituentMaterials:Material01:SolidProperties:Density"),
                                              2500.0);
        SettingsStore::instance().current.put(QStringLiteral("ConstituentMaterials:Material02:SolidProperties:Density"),
                                              900.0);
        std::vector<std::unique_ptr<BaseTAD>> objects;
        objects.push_back(std::make_unique<SphereTAD>(V(5, 5, 5), 1.0));
        objects.push_back(
            std::make_unique<FiniteFiberTAD>(V(0, 0, 0), V(2, 0, 0), 0, 0, std::make_unique<CircularFiberProfile>(1.0)));
        objects.push_back(
            std::make_unique<FiniteFiberTAD>(V(0, 5, 0), V(10, 5, 0), 0, 0, std::make_unique<CircularFiberProfile>(1.0)));
        auto domain = std::make_unique<Domain>();
        domain->setByVoxelNumber(V(0, 0, 0), 20, 20, 20, 1.0, {false, false, false});
        // The ID list runs parallel to the objects: sphere 1, short fibre 1, long fibre 2. The
        // second test relies on this, since a new name for material 2 then touches the long fibre
        // alone.
        setCurrentTad(std::move(objects), {1, 1, 2}, std::move(domain), 0);
        cmd.fileName = project + QStringLiteral("/beams.inp");
    }
    void TearDown() override
    {
        setCurrentTad({}, {}, nullptr, 2);
        TS::instance().deleteVG();
    }

    ExportAbaqusBeamsCmd cmd;
};

TEST_F(ExportAbaqusBeamsCmdTest, FibresBecomeNumberedBeamBlocks)
{
    ASSERT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    EXPECT_EQ(cmd.ignoredTypes, QStringList{QStringLiteral("Sphere")});
    // Fibre names count positions in the object list and the sphere takes position 1, so the
    // fibres become fiber2 and fiber3. A segment is 2r = 2 long, which gives the short fibre one
    // element between nodes 1 and 2.
    std::string expected = "*HEADING\n**written by Tessaro 2017\n*PART, NAME=fiber\n*END PART\n"
                           "*ASSEMBLY, NAME=fiberstructure\n*INSTANCE, NAME=Nemavo , PART=fiber\n"
                           "** fiber2\n*NODE, SYSTEM=R, NSET=fiber2\n"
                           "1, 0.000000e+00, 0.000000e+00, 0.000000e+00\n2, 2.000000e+00, 0.000000e+00, 0.000000e+00\n"
                           "*ELEMENT, TYPE=B31, ELSET=fiber2\n1, 1, 2\n"
                           "*BEAM SECTION, SECTION=CIRC, ELSET=fiber2, MATERIAL=Glass\n1\n** END fiber2\n\n"
                           "** fiber3\n*NODE, SYSTEM=R, NSET=fiber3\n";
    // Node numbers run on from the fibre before. Length 10 / 2 = 5 segments need 6 nodes, numbered
    // 3 to 8, at x = 0, 2, 4, 6, 8 and 10.
    for (int i = 0; i <= 5; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "%d, %le, 5.000000e+00, 0.000000e+00\n", 3 + i, 2.0 * i);
        expected += line;
    }
    expected += "*ELEMENT, TYPE=B31, ELSET=fiber3\n";
    // An element carries the number of its first node: element 3 joins nodes 3 and 4, element 7
    // joins nodes 7 and 8. Number 2 stays unused because node 2 ends the short fibre and starts no
    // segment.
    for (int e = 3; e <= 7; ++e)
        expected += std::to_string(e) + ", " + std::to_string(e) + ", " + std::to_string(e + 1) + "\n";
    expected += "*BEAM SECTION, SECTION=CIRC, ELSET=fiber3, MATERIAL=Glass\n1\n** END fiber3\n\n"
                "*END INSTANCE\n*END ASSEMBLY\n***************** Material Info *****************\n"
                "*MATERIAL, NAME=Glass\n*Density\n2.500000e+03\n";
    EXPECT_EQ(bytes(cmd.fileName).toStdString(), expected);
    // The export only reads the object set: the sphere it ignored and both fibres are still there.
    EXPECT_EQ(getTadObjects().size(), 3u);

    // meshio keeps only the last node block of a deck: one fibre at a time.
    QProcess p;
    p.setWorkingDirectory(project);
    // For each fibre the script copies the text between its opening comment and its beam section
    // into a separate file, then prints the point count and the line element count. A failed
    // import prints "skip" and exits normally, which tells a missing module from a deck that
    // meshio cannot read.
    p.start(QStringLiteral(TESSARO_PYTHON), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, re
try:
    import meshio
except ImportError:
    print('skip'); sys.exit(0)
text = open('beams.inp').read()
out = []
for name, body in re.findall(r'\*\* (fiber\d+)\n(.*?)\*BEAM SECTION', text, re.S):
    open(name + '.inp', 'w').write(body)
    m = meshio.read(name + '.inp', file_format='abaqus')
    out.append('%d %d' % (len(m.points), sum(len(c.data) for c in m.cells if c.type == 'line')))
print(','.join(out))
)")});
    // This is also false when the interpreter could not be started, so that case fails the test
    // instead of skipping it.
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    if (out == "skip")
        GTEST_SKIP() << "meshio is not available to " << TESSARO_PYTHON;
    // fiber2 has 2 nodes and 1 element, fiber3 has 6 nodes and 5 elements.
    EXPECT_EQ(out, QStringLiteral("2 1,6 5")) << p.readAllStandardError().toStdString();
}

// A material name with a comma cannot stand in a beam section line: that
// fibre and its material block are left out, and the final warning names
// its type.
TEST_F(ExportAbaqusBeamsCmdTest, AFibreThatCannotBeWrittenIsNamedInTheWarning)
{
    // A local copy is changed, so the list must be set again before the run for the new name to
    // take effect.
    std::vector<ConstituentMaterial> materials = TS::instance().getConstituentMaterials();
    materials[2].makeSolid(QStringLiteral("Glass, coated"));
    TS::instance().setConstituentMaterials(materials);
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    EXPECT_EQ(cmd.ignoredTypes,
              (QStringList{QStringLiteral("Sphere"), QStringLiteral("GeneralCurvedCircularFiber")}));
    const std::string text = bytes(cmd.fileName).toStdString();
    EXPECT_NE(text.find("** END fiber2\n"), std::string::npos);
    EXPECT_EQ(text.find("fiber3"), std::string::npos);
    // Nor is its material given a block the reader would split at the comma.
    EXPECT_NE(text.find("*MATERIAL, NAME=Glass\n"), std::string::npos);
    EXPECT_EQ(text.find("coated"), std::string::npos) << text;
}

TEST_F(ExportAbaqusBeamsCmdTest, WarnsOfMismatchedObjectsBeforeAndIgnoredTypesAfterTheRun)
{
    using testing::BoxLog;
    setCurrentTad({}, {}, nullptr, 2);
    std::vector<std::unique_ptr<BaseTAD>> objects;
    // Two spheres and no fibre: the type is still named only once in the warning, and the deck
    // keeps its frame and the Glass block although no beam section refers to it.
    objects.push_back(std::make_unique<SphereTAD>(V(5, 5, 5), 1.0));
    objects.push_back(std::make_unique<SphereTAD>(V(8, 8, 8), 1.0));
    // With 1 as the last argument, where SetUp passes 0, checkPreconditions still succeeds but
    // shows a warning box.
    setCurrentTad(std::move(objects), {1, 1}, nullptr, 1);
    BoxLog log;
    ASSERT_TRUE(cmd.checkPreconditions());
    EXPECT_EQ(log.text(), BoxLog::box("Warning", "Analytic Data Warning",
                                      "Analytic data is available but does not match the geometry.\n"
                                      "Exporting analytic data."));
    // Cleared so that the next comparison sees only the boxes shown by run.
    log.clear();
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    EXPECT_EQ(log.text(), BoxLog::box("Warning", "Analytic Data Warning",
                                      "The following TAD object types do not support exporting to Abaqus beam "
                                      "elements and where ignored:\nSphere"));
    EXPECT_EQ(bytes(cmd.fileName).toStdString(),
              "*HEADING\n**written by Tessaro 2017\n*PART, NAME=fiber\n*END PART\n"
              "*ASSEMBLY, NAME=fiberstructure\n*INSTANCE, NAME=Nemavo , PART=fiber\n"
              "*END INSTANCE\n*END ASSEMBLY\n***************** Material Info *****************\n"
              "*MATERIAL, NAME=Glass\n*Density\n2.500000e+03\n");

    // The spheres are still set, so the missing grid alone is enough to refuse the export.
    TS::instance().deleteVG();
    EXPECT_FALSE(cmd.checkPreconditions());
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("No geometry to export."));
}

TEST_F(ExportAbaqusBeamsCmdTest, RefusesWithoutObjectsOrFile)
{
    setCurrentTad({}, {}, nullptr, 2);
    EXPECT_FALSE(cmd.checkPreconditions());
    EXPECT_EQ(cmd.getErrorMessage(),
              QStringLiteral("No analytic data available.\nAnalytic data is necessary to export Abaqus beam elements"));
    cmd.fileName.clear();
    EXPECT_FALSE(cmd.checkParameters());
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("No file name given."));
    // The object set is still empty at this point, yet run reports the file: the missing folder is
    // what stops it.
    cmd.fileName = project + QStringLiteral("/no/such/beams.inp");
    EXPECT_FALSE(cmd.run());
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("Could not write file '") + cmd.fileName + "'.");
}

}  // namespace
}  // namespace tessaro
