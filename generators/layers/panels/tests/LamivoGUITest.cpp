/*
 * Tests the panel against real files written to a temporary project and a structure installed in
 * the TS singleton. The fixture supplies helpers that write files, install a structure and read
 * the table back, and it installs a recorder for macro commands. Tests that depend on the listed
 * files create them before the panel, because the constructor reads the folder. The cases cover
 * listing and colouring, visibility by mode, the layout, and the attach and record paths down to
 * the stored settings.
 */
#include "generators/layers/panels/LamivoGUI.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdRecording.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/Release.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/MaterialIDInput.h"
#include "gui/widgets/ExtendedTableWidget.h"
#include "solverrun/widgets/ComputationBox.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/tadfile/TadFile.h"
#include "app/commands/tests/NameRecorder.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using LayerRecorder = testing::NameRecorder;

// Follows the order of the buttons, so a value can index attachButton. It is not the stored
// direction: YMinus is 3 here, but its direction is 1.
enum Side { XPlus, XMinus, YPlus, YMinus, ZPlus, ZMinus };

// Builds on a fixture that supplies the project folder, and adds the recorder and the clean-up of
// the shared structure.
class LamivoGUITest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, as the project must exist before a test writes files into it.
        DefaultsProjectTest::SetUp();
        setMacroRecorder(&recorder);
    }
    void TearDown() override
    {
        // Detached before the recorder, a member of this fixture, is destroyed. The structure is
        // deleted as well because TS outlives the test and would carry it into the next one.
        setMacroRecorder(nullptr);
        TS::instance().deleteVG();
        DefaultsProjectTest::TearDown();
    }
    // Writes a structure file with material 1 along the x row at y = 0, z = 0, and the other
    // voxels unset. That single row lets a test see where the file ended up after an attach.
    void file(const QString& name, int nx, int ny, int nz, double h)
    {
        VG grid;
        grid.resize(nx, ny, nz);
        for (int x = 0; x < nx; ++x)
            grid.set(x, 0, 0, 1);
        VolumeFileTST writer(project + "/" + name);
        ASSERT_TRUE(writer.writeStructure(grid, h));
    }
    // Installs a grid without any material set as the current structure, with h as its voxel
    // length; TS takes over ownership.
    static void structure(int nx, int ny, int nz, double h)
    {
        auto grid = std::make_unique<VG>();
        grid->resize(nx, ny, nz);
        grid->gatherStatistics();
        TS::instance().setVG(std::move(grid), h);
    }
    // Texts of one column from top to bottom. Each cell must hold an item, which updateClicked
    // ensures for the rows it inserts.
    static QStringList column(const LamivoGUI& panel, int c)
    {
        QStringList texts;
        for (int r = 0; r < panel.table()->rowCount(); ++r)
            texts << panel.table()->item(r, c)->text();
        return texts;
    }
    static int rowOf(const LamivoGUI& panel, const QString& name)
    {
        // Gives -1 for a name that is not listed.
        return int(column(panel, 0).indexOf(name));
    }
    static QColor background(const LamivoGUI& panel, int row)
    {
        const QBrush brush = panel.table()->item(row, 0)->background();
        // An unset brush still reports black as its colour, so it is turned into an invalid QColor
        // to tell "no colour" apart.
        return brush.style() == Qt::NoBrush ? QColor() : brush.color();
    }
    std::vector<bool> enabledSides(const LamivoGUI& panel) const
    {
        std::vector<bool> on;
        // Asks for enabled and not for visible, so the result holds even if the attach page is
        // hidden.
        for (int i = 0; i < 6; ++i)
            on.push_back(panel.attachButton(i)->isEnabled());
        return on;
    }

    LayerRecorder recorder;
};

TEST_F(LamivoGUITest, ListsStructureFilesAndMarksThoseThatFit)
{
    // The files differ from the 10 x 10 x 5 structure in one respect at a time: no difference, one
    // extent, two extents, no voxel length, another voxel length.
    file("same.tst", 10, 10, 5, 1e-6);
    file("flat.tst", 10, 10, 2, 1e-6);
    file("narrow.tst", 8, 10, 2, 1e-6);
    file("novl.tst", 10, 10, 5, 0.0);
    file("coarse.tst", 10, 10, 5, 2e-6);
    {
        Domain domain;
        domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 10, 10, 5, 1e-6, {true, true, false});
        TadFile tad(project + "/b.tad");
        ASSERT_TRUE(tad.open(0, PresentRelease));
        tad.setDomain(domain);
        ASSERT_TRUE(tad.close());
    }
    // Its suffix matches none of the filters, so it must not appear in the list.
    testing::ProjectTest::put(project + "/notes.txt", "no structure");
    // Installed before the panel is built, so the first fill of the table already has extents to
    // compare with.
    structure(10, 10, 5, 1e-6);
    LamivoGUI panel;
    EXPECT_EQ(panel.title(), "Lamivo");
    // Sorted by name, not in the order the files were written.
    EXPECT_EQ(column(panel, 0),
              (QStringList{"b.tad", "coarse.tst", "flat.tst", "narrow.tst", "novl.tst", "same.tst"}));
    // Column 3 holds NZ.
    EXPECT_EQ(column(panel, 3), (QStringList{"5", "5", "2", "2", "5", "5"}));
    EXPECT_EQ(panel.table()->item(rowOf(panel, "novl.tst"), 4)->text(), "-");
    EXPECT_EQ(panel.table()->item(rowOf(panel, "same.tst"), 4)->text(), "1e-06");

    EXPECT_EQ(background(panel, rowOf(panel, "same.tst")), QColor(Qt::green));
    EXPECT_EQ(background(panel, rowOf(panel, "b.tad")), QColor(Qt::green));
    // Green although the voxel length is unknown, because "-" does not parse and is left out of
    // the comparison.
    EXPECT_EQ(background(panel, rowOf(panel, "novl.tst")), QColor(Qt::green));
    EXPECT_EQ(background(panel, rowOf(panel, "flat.tst")), QColor(Qt::yellow));
    // The extents fit but the voxel length does not: only attachable.
    EXPECT_EQ(background(panel, rowOf(panel, "coarse.tst")), QColor(Qt::yellow));
    EXPECT_FALSE(background(panel, rowOf(panel, "narrow.tst")).isValid());

    panel.table()->selectRow(rowOf(panel, "flat.tst"));
    // The file of 10 x 10 x 2 agrees in x and y, so it can be stacked along z alone.
    EXPECT_EQ(enabledSides(panel), (std::vector<bool>{false, false, false, false, true, true}));
    EXPECT_TRUE(panel.computationBox()->runButton()->isEnabled());
    panel.table()->selectRow(rowOf(panel, "narrow.tst"));
    // With 8 x 10 x 2 every pair of axes includes one that differs, so no side is left.
    EXPECT_EQ(enabledSides(panel), std::vector<bool>(6, false));
}

TEST_F(LamivoGUITest, ModesShowOnlyTheirInputs)
{
    LamivoGUI panel;
    // Needed because isVisible is false for children of a window that is not shown.
    panel.show();
    // The panel starts in "Add".
    EXPECT_EQ(panel.layerMode()->currentIndex(), 1);
    EXPECT_TRUE(panel.offsetsPage()->isVisible());
    EXPECT_TRUE(panel.overlapID()->isVisible());
    EXPECT_TRUE(panel.materialMode()->isVisible());
    EXPECT_EQ(panel.overlapID()->currentIndex(), 15);
    // Picks "MaterialID", for which no overlap ID has to be chosen.
    panel.materialMode()->setCurrentIndex(1);
    EXPECT_FALSE(panel.overlapID()->isVisible());
    // Entering "Add" shows the overlap ID whatever the material mode says.
    panel.layerMode()->setCurrentIndex(0);
    panel.layerMode()->setCurrentIndex(1);
    EXPECT_TRUE(panel.overlapID()->isVisible());
    // Back to "Material", so the overlap ID is visible again and its absence below is the work of
    // the Subtract mode.
    panel.materialMode()->setCurrentIndex(0);
    panel.layerMode()->setCurrentIndex(2);
    EXPECT_FALSE(panel.materialMode()->isVisible());
    EXPECT_FALSE(panel.overlapID()->isVisible());
    EXPECT_FALSE(panel.attachPage()->isVisible());
    EXPECT_TRUE(panel.computationBox()->isVisible());
    panel.layerMode()->setCurrentIndex(0);
    EXPECT_TRUE(panel.attachPage()->isVisible());
    EXPECT_FALSE(panel.offsetsPage()->isVisible());
    EXPECT_FALSE(panel.computationBox()->isVisible());
}

// Rows and column spans of the panel's grid: the offsets page keeps to the
// first column, the table, the attach page and the run box span all three.
TEST_F(LamivoGUITest, GridPlacesEachPartInItsRow)
{
    LamivoGUI panel;
    auto* grid = qobject_cast<QGridLayout*>(panel.layout());
    ASSERT_NE(grid, nullptr);
    struct Place
    {
        QWidget* widget;
        int row;
        int columnSpan;
    };
    // A span of 2 marks the inputs placed through addToLayout, which are expected to start in
    // column 1; the other widgets start in column 0.
    const Place places[] = {{panel.table(), 1, 3},     {panel.layerMode(), 2, 2},       {panel.attachPage(), 3, 3},
                            {panel.materialMode(), 3, 2}, {panel.overlapID(), 4, 2},    {panel.offsetsPage(), 5, 1},
                            {panel.computationBox(), 6, 3}};
    for (const Place& p : places) {
        const int index = grid->indexOf(p.widget);
        // An index of -1 means that the widget is not in the grid at all.
        ASSERT_GE(index, 0) << p.row;
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(row, p.row);
        EXPECT_EQ(columnSpan, p.columnSpan) << "row " << p.row;
        EXPECT_EQ(column, p.columnSpan == 2 ? 1 : 0) << "row " << p.row;
    }
}

TEST_F(LamivoGUITest, OffsetLabelsStandRightAligned)
{
    LamivoGUI panel;
    QStringList texts;
    for (const QLabel* label : panel.offsetsPage()->findChildren<QLabel*>()) {
        texts << label->text();
        // The alignment is a set of flags that also contains the vertical part, so the test masks
        // out the horizontal one.
        EXPECT_TRUE(label->alignment() & Qt::AlignRight) << label->text().toStdString();
    }
    EXPECT_EQ(texts, (QStringList{"Offsets: ", "X", "Y", "Z"}));
}

TEST_F(LamivoGUITest, AttachButtonWritesEveryBlockAndRunsTheAttach)
{
    testing::BoxLog boxes;
    // At 10 x 3 x 5 the file agrees with the structure in x and z, which enables the two Y
    // buttons.
    file("side.tst", 10, 3, 5, 1e-6);
    structure(10, 10, 5, 1e-6);
    LamivoGUI panel;
    panel.layerMode()->setCurrentIndex(0);
    // The attach does not use the offset. It is set to show that the Add and Subtract blocks are
    // written too.
    panel.offset(0)->setValue(-2);
    // A click on a disabled button does nothing, so the checks below would otherwise fail for a
    // misleading reason.
    ASSERT_TRUE(panel.attachButton(YMinus)->isEnabled());
    panel.attachButton(YMinus)->click();
    SettingsMap& current = SettingsStore::instance().current;
    EXPECT_EQ(current.getInt("Lamivo:Attach:Direction"), 1);
    EXPECT_EQ(current.getString("Lamivo:Attach:FileName"), project + "/side.tst");
    EXPECT_EQ(current.getString("Lamivo:Add:FileName"), project + "/side.tst");
    EXPECT_EQ(current.getInt("Lamivo:Add:OffsetX"), -2);
    EXPECT_EQ(current.getInt("Lamivo:Add:OverlapMaterialID"), 15);
    EXPECT_EQ(current.getString("Lamivo:Add:MaterialMode"), "Material");
    EXPECT_EQ(current.getString("Lamivo:Subtract:OffsetX"), "-2");
    const VG* grid = TS::instance().getVG();
    ASSERT_NE(grid, nullptr);
    // The 3 layers of the file and the 10 of the structure add up in y.
    EXPECT_EQ(grid->ny(), 13) << boxes.text().toStdString();
    // The file went before the structure on the low y side.
    EXPECT_EQ(grid->get(4, 0, 0), 1);
    // The first row of the old structure now stands at y = 3, behind the file's layers 0 to 2, and
    // it holds no material.
    EXPECT_EQ(grid->get(4, 3, 0), 0);
}

// Each side button stores its own direction and marks the title modified.
TEST_F(LamivoGUITest, EachSideButtonStoresItsDirection)
{
    testing::BoxLog boxes;
    file("cube.tst", 4, 4, 4, 1e-6);
    // Equal cubes fit on every side, so all six buttons can be tried with one file.
    const std::pair<Side, int> sides[] = {{XMinus, 0}, {YMinus, 1}, {ZMinus, 2},
                                          {XPlus, 3},  {YPlus, 4},  {ZPlus, 5}};
    TS& core = TS::instance();
    for (const auto& [side, direction] : sides) {
        // Renewed in each round because an attach makes the grid grow. After one along x it would
        // be 8 x 4 x 4, and the Y and Z buttons would be disabled.
        structure(4, 4, 4, 1e-6);
        // Resets the title, so a mark found afterwards comes from this click.
        core.setTitle(QStringLiteral("before"));
        LamivoGUI panel;
        panel.layerMode()->setCurrentIndex(0);
        ASSERT_TRUE(panel.attachButton(side)->isEnabled()) << direction;
        panel.attachButton(side)->click();
        EXPECT_EQ(SettingsStore::instance().current.getInt("Lamivo:Attach:Direction"), direction);
        EXPECT_EQ(core.getTitle(), core.getStructureFileName() + " (modified)") << direction;
    }
}

TEST_F(LamivoGUITest, RecordingTheAddLeavesTheTitleAndTheStructure)
{
    testing::BoxLog boxes;
    file("same.tst", 4, 4, 4, 1e-6);
    structure(4, 4, 4, 1e-6);
    TS& core = TS::instance();
    core.setTitle(QStringLiteral("before"));
    const QString title = core.getTitle();
    LamivoGUI panel;
    // The panel starts in Add mode, so the record button reaches addClicked with run false and the
    // AddVolumeCmd is recorded, not executed.
    panel.computationBox()->recordButton()->click();
    EXPECT_EQ(recorder.recorded, QStringList{"Lamivo:Add"}) << boxes.text().toStdString();
    EXPECT_EQ(core.getTitle(), title);
    EXPECT_EQ(core.getVG()->nx(), 4);
}

}  // namespace
}  // namespace tessaro
