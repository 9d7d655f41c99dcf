/*
 * Exercises the IngrevoCadGUI panel on small box-shaped STL files that the tests write themselves.
 * A test picks a file, lets the panel suggest a domain or edits the fields, and reads the results
 * back as text, because rounding and unit conversion show up there. An import goes through the
 * ImportSTL block of the shared settings map to the grid in TS. One test then feeds that block to
 * ImportStlCmd directly and expects the same voxels.
 */
#include "modules/import/panels/IngrevoCadGUI.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/commands/tests/NameRecorder.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "core/startup/tests/ScriptedFileDialogs.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "modules/import/commands/ImportStlCmd.h"
#include "modules/import/commands/tests/ImportTestSupport.h"
#include "structure/grid/VG.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tessaro {
namespace {

using importtest::testPath;

// A closed box with outward faces as ASCII STL; such a file names no unit.
void writeBoxStl(const char* name, const double lo[3], const double hi[3])
{
    // The corner number is a bit mask: bit 0 picks the high x, bit 1 the high y and bit 2 the high
    // z. Corner 5 is thus high x, low y, high z.
    const auto corner = [&](int i) {
        return QStringLiteral("%1 %2 %3")
            .arg(i & 1 ? hi[0] : lo[0])
            .arg(i & 2 ? hi[1] : lo[1])
            .arg(i & 4 ? hi[2] : lo[2]);
    };
    // Two triangles per side, counter-clockwise seen from outside.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    // Listed in the same order as the quads; the two tables have to be changed together.
    const char* const normals[6] = {"0 0 -1", "0 0 1", "0 -1 0", "0 1 0", "-1 0 0", "1 0 0"};
    QString text = QStringLiteral("solid box\n");
    for (int side = 0; side < 6; ++side) {
        const int* q = quads[side];
        // Splits the quad along the diagonal from its first to its third corner, which keeps the
        // winding. The first side, 0 2 3 1, becomes 0 2 3 and 0 3 1.
        const int triangles[2][3] = {{q[0], q[1], q[2]}, {q[0], q[2], q[3]}};
        for (const auto& t : triangles)
            text += QStringLiteral("facet normal %1\nouter loop\nvertex %2\nvertex %3\nvertex %4\nendloop\nendfacet\n")
                        .arg(QLatin1String(normals[side]), corner(t[0]), corner(t[1]), corner(t[2]));
    }
    text += QStringLiteral("endsolid box\n");
    QFile f(testPath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toLatin1());
}

// Clears the global structure around the test body, because the surface-only test depends on
// starting without one. The recorder is unhooked in TearDown before the member it points to is
// destroyed.
class IngrevoCadGUITest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        TS::instance().deleteVG();
        setMacroRecorder(&recorder);
    }
    void TearDown() override
    {
        setMacroRecorder(nullptr);
        TS::instance().deleteVG();
    }
    // Returns false if the slot cannot be invoked as well as when the import itself fails; the
    // former also records a test failure.
    static bool import(IngrevoCadGUI& panel)
    {
        bool result = false;
        EXPECT_TRUE(QMetaObject::invokeMethod(&panel, "import", Q_RETURN_ARG(bool, result)));
        return result;
    }
    // Reads one value of the import block as text, so that the exact number format is compared.
    // The prefix is set and reset within the call, which leaves the shared map ready for the next
    // user.
    static QString block(const char* key)
    {
        SettingsMap& map = SettingsStore::instance().current;
        map.setPrefix(QStringLiteral("Ingrevo:ImportSTL"));
        const QString value = map.getString(QLatin1String(key));
        map.resetPrefix();
        return value;
    }
    static std::array<QString, 3> texts(const std::array<QLineEdit*, 3>& edits)
    {
        return {edits[0]->text(), edits[1]->text(), edits[2]->text()};
    }
    static std::array<QString, 3> lengths(IngrevoCadGUI& p) { return texts({p.lengthEdit(0), p.lengthEdit(1), p.lengthEdit(2)}); }
    static std::array<QString, 3> origins(IngrevoCadGUI& p) { return texts({p.originEdit(0), p.originEdit(1), p.originEdit(2)}); }
    static std::array<int, 3> counts(IngrevoCadGUI& p)
    {
        return {p.countBox(0)->value(), p.countBox(1)->value(), p.countBox(2)->value()};
    }

    testing::BoxLog boxes;
    testing::ScriptedFileDialogs files;
    testing::NameRecorder recorder;
};

TEST_F(IngrevoCadGUITest, RoundsToSignificantDigits)
{
    // The digits count from the first non-zero one, on either side of the decimal point: 12345
    // becomes 12000 and 0.0123456 becomes 0.012. The value 0.125 is exact in binary and so a true
    // tie, which must round away from zero for both signs. Zero has no leading digit and must come
    // back unchanged.
    const struct
    {
        double value;
        int digits;
        double rounded;
    } cases[] = {{0.02, 2, 0.02}, {0.0123456, 2, 0.012}, {-0.04, 4, -0.04}, {12345.0, 2, 12000.0},
                 {0.125, 2, 0.13}, {-0.125, 2, -0.13}, {0.0, 3, 0.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(IngrevoCadGUI::roundToSignificantDigits(c.value, c.digits), c.rounded) << c.value;
}

TEST_F(IngrevoCadGUITest, BrowseShortensTheNameAndMissingFilesWarn)
{
    const double lo[3] = {0, 0, 0}, hi[3] = {1, 2, 4};
    writeBoxStl("box.stl", lo, hi);
    IngrevoCadGUI panel;
    EXPECT_FALSE(panel.loadButton()->isEnabled());
    EXPECT_FALSE(panel.suggestButton()->isEnabled());
    // The answers are used up in order: the first browse gets the missing file, the second the
    // existing one.
    files.answers << testPath("none.stl") << testPath("box.stl");
    QMetaObject::invokeMethod(&panel, "browse");
    EXPECT_TRUE(boxes.text().contains(
        testing::BoxLog::box("Warning", QStringLiteral("Ingrevo-CAD"), QStringLiteral("File does not exist."))));
    EXPECT_FALSE(panel.loadButton()->isEnabled());
    QMetaObject::invokeMethod(&panel, "browse");
    EXPECT_EQ(files.asked().last(), QStringLiteral("Ingrevo-CAD|STL File (*.stl)"));
    // The label shows just the last 15 characters of the path after the dots.
    EXPECT_EQ(panel.fileLabel()->text(), QStringLiteral("Current file: ...") + testPath("box.stl").right(15));
    EXPECT_TRUE(panel.loadButton()->isEnabled());
    EXPECT_TRUE(panel.suggestButton()->isEnabled());
}

TEST_F(IngrevoCadGUITest, SuggestFitsTheBoundingBoxAndUnitsConvertTheFields)
{
    const double lo[3] = {0, 0, 0}, hi[3] = {1, 2, 4};
    writeBoxStl("box.stl", lo, hi);
    IngrevoCadGUI panel;
    ASSERT_TRUE(panel.chooseFile(testPath("box.stl")));
    QMetaObject::invokeMethod(&panel, "suggest");
    EXPECT_EQ(panel.unitsBox()->currentIndex(), 2);
    EXPECT_EQ(panel.fileUnitBox()->currentIndex(), 2);
    // The longest side, 4, spans 200 voxels of 0.02. The domain begins two voxels below the box,
    // at -0.04, and ends two above it, so the counts are 50 + 4, 100 + 4 and 200 + 4, and the x
    // length is 54 * 0.02 = 1.08.
    EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("0.02"));
    EXPECT_EQ(origins(panel), (std::array<QString, 3>{"-0.04", "-0.04", "-0.04"}));
    EXPECT_EQ(counts(panel), (std::array<int, 3>{54, 104, 204}));
    EXPECT_EQ(lengths(panel), (std::array<QString, 3>{"1.08", "2.08", "4.08"}));

    // Display unit um -> mm: every shown length / 1000, counts kept.
    panel.unitsBox()->setCurrentIndex(1);
    EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("2e-05"));
    EXPECT_EQ(lengths(panel), (std::array<QString, 3>{"0.00108", "0.00208", "0.00408"}));
    EXPECT_EQ(origins(panel)[0], QStringLiteral("-4e-05"));
    EXPECT_TRUE(panel.lengthLabel(0)->text().endsWith(QStringLiteral("[mm]")));
    EXPECT_EQ(counts(panel), (std::array<int, 3>{54, 104, 204}));

    // File unit um -> mm -> um restores the fields.
    const auto shownLengths = lengths(panel);
    panel.fileUnitBox()->setCurrentIndex(1);
    // The file's numbers now stand for millimetres, so the domain grows a thousandfold while the
    // display unit stays: 2e-05 mm turns into 0.02 mm.
    EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("0.02"));
    panel.fileUnitBox()->setCurrentIndex(2);
    EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("2e-05"));
    EXPECT_EQ(lengths(panel), shownLengths);
    EXPECT_EQ(counts(panel), (std::array<int, 3>{54, 104, 204}));

    // A count keeps the length and moves the voxel length and the other counts.
    panel.countBox(0)->setValue(27);
    // 0.00108 / 27 = 4e-05, and at that voxel length the other sides hold 0.00208 / 4e-05 = 52 and
    // 0.00408 / 4e-05 = 102 voxels.
    EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("4e-05"));
    EXPECT_EQ(counts(panel), (std::array<int, 3>{27, 52, 102}));
}

TEST_F(IngrevoCadGUITest, SurfaceOnlyModeNeedsAStructureOrOverwrittenSettings)
{
    const double lo[3] = {0, 0, 0}, hi[3] = {1, 2, 4};
    writeBoxStl("box.stl", lo, hi);
    IngrevoCadGUI panel;
    ASSERT_TRUE(panel.chooseFile(testPath("box.stl")));
    // Index 2 is the surface-only mode. It voxelizes nothing, so the counts are hidden and the
    // domain fields are locked until the overwrite box is checked.
    panel.importModeBox()->setCurrentIndex(2);
    EXPECT_FALSE(panel.overwriteBox()->isHidden());
    EXPECT_TRUE(panel.countBox(0)->isHidden());
    EXPECT_TRUE(panel.perComponentBox()->isHidden());
    EXPECT_FALSE(panel.voxelLengthEdit()->isEnabled());
    panel.overwriteBox()->setChecked(true);
    EXPECT_TRUE(panel.originEdit(1)->isEnabled());
    // Switched off again so that the import has neither a structure nor typed settings to place
    // the surface with.
    panel.overwriteBox()->setChecked(false);

    EXPECT_FALSE(import(panel));
    EXPECT_TRUE(boxes.text().contains(QStringLiteral("No structure in memory and no domain specified!")));
    // A refused import must not leave a command in the macro.
    EXPECT_TRUE(recorder.recorded.isEmpty());

    auto grid = std::make_unique<VG>();
    grid->resize(4, 4, 4);
    // TS takes ownership of the grid; the local pointer is empty from here on.
    TS::instance().setVG(std::move(grid), 2e-6);
    panel.fileUnitBox()->setCurrentIndex(1);
    // setText works on a locked field too. The typed 5 must be ignored because overwriting is off,
    // hence the origin of 0 in the block.
    panel.originEdit(0)->setText(QStringLiteral("5"));
    // Without a window no surface can be shown; the block is written all the same.
    import(panel);
    EXPECT_EQ(block("OriginX"), QStringLiteral("0"));
    // The block gives the voxel length in file units: 2e-6 m at 0.001 m per unit is 0.002.
    EXPECT_EQ(block("VoxelLength"), QStringLiteral("0.002"));
    EXPECT_EQ(block("ScalingFactor"), QStringLiteral("0.001"));
    EXPECT_EQ(block("STLSurface"), QStringLiteral("2"));
    // The structure in memory must survive a surface-only import.
    EXPECT_EQ(TS::instance().getVG()->nx(), 4);
    // A structure without a voxel length places the surface at one file unit
    // per voxel, whatever the unit of the file.
    TS::instance().setVoxelLength(0.0);
    import(panel);
    EXPECT_EQ(block("VoxelLength"), QStringLiteral("1"));
    EXPECT_EQ(block("ScalingFactor"), QStringLiteral("0.001"));
}

// A cube of side 10 file units at voxel length 0.4 holds (10 / 0.4)^3 voxel
// centres: the domain starts 0.1 below it and reaches past it, so no centre
// lies on a face.
TEST_F(IngrevoCadGUITest, SuggestedDomainImportsTheCubeAndTheBlockRepeatsIt)
{
    const double lo[3] = {0, 0, 0}, hi[3] = {10, 10, 10};
    writeBoxStl("cube.stl", lo, hi);
    IngrevoCadGUI panel;
    ASSERT_TRUE(panel.chooseFile(testPath("cube.stl")));
    QMetaObject::invokeMethod(&panel, "suggest");
    // Two voxels of 10 / 200 = 0.05 below the cube.
    EXPECT_EQ(origins(panel)[2], QStringLiteral("-0.1"));
    panel.voxelLengthEdit()->setText(QStringLiteral("0.4"));
    for (int a = 0; a < 3; ++a)
        panel.lengthEdit(a)->setText(QStringLiteral("12"));
    // 12 / 0.4 = 30 voxels per axis, reaching from -0.1 to 11.9.
    EXPECT_EQ(counts(panel), (std::array<int, 3>{30, 30, 30}));
    ASSERT_TRUE(import(panel)) << boxes.text().toStdString();
    EXPECT_EQ(recorder.recorded, QStringList{QStringLiteral("Ingrevo:ImportSTL")});
    EXPECT_EQ(block("VoxelLength"), QStringLiteral("0.4"));
    EXPECT_EQ(block("ScalingFactor"), QStringLiteral("1e-06"));
    EXPECT_EQ(block("VoxelizeComponents"), QStringLiteral("1"));

    const VG* grid = TS::instance().getVG();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->nx(), 30);
    std::vector<int> first;
    long solid = 0;
    for (int z = 0; z < 30; ++z)
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                first.push_back(grid->get(x, y, z));
                solid += first.back() != 0;
            }
    // Voxel i has its centre at -0.1 + 0.4 * (i + 0.5) = 0.1 + 0.4 * i. Centre 24 lies at 9.7,
    // inside the cube, and centre 25 at 10.1, outside, which leaves 25 per axis.
    EXPECT_EQ(solid, 25L * 25 * 25);
    // 0.4 file units times the scaling factor 1e-06 is 4e-7 m. The small tolerance allows for
    // rounding in that product.
    EXPECT_NEAR(TS::instance().getVoxelLength(), 4e-7, 1e-18);

    // Dropped so that the grid compared below can only come from the replayed command.
    TS::instance().deleteVG();
    ImportStlCmd replay;
    SettingsMap& map = SettingsStore::instance().current;
    map.setPrefix(QStringLiteral("Ingrevo:ImportSTL"));
    ASSERT_TRUE(replay.readParameters(map));
    map.resetPrefix();
    ASSERT_TRUE(replay.checkPreconditions() && replay.checkParameters() && replay.run())
        << replay.getErrorMessage().toStdString();
    const VG* again = TS::instance().getVG();
    ASSERT_NE(again, nullptr);
    // The loops take their bounds from the new grid, so a wrong size shows up as unequal lists and
    // not as a read out of range.
    std::vector<int> second;
    for (int z = 0; z < again->nz(); ++z)
        for (int y = 0; y < again->ny(); ++y)
            for (int x = 0; x < again->nx(); ++x)
                second.push_back(again->get(x, y, z));
    EXPECT_EQ(second, first);
}

}  // namespace
}  // namespace tessaro
