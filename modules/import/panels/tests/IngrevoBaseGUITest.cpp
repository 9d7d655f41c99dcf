/*
 * Drives the IngrevoBaseGUI panel through its widgets and invokable slots, as a user would, and
 * checks what it shows, stores and imports. The import tests write a small input file, pass it to
 * chooseFile, edit fields and call load. They then look at two pieces of process-wide state: the
 * settings map in SettingsStore, where the panel leaves its parameter block, and the TS singleton,
 * which holds the resulting grid. Message boxes, file dialogs and recorded command names are
 * captured by the fixture's helpers, so warnings and dialog filters can be compared as text.
 */
#include "modules/import/panels/IngrevoBaseGUI.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/commands/tests/NameRecorder.h"
#include "app/core/TS.h"
#include "app/core/TadFileWriting.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "core/startup/tests/ScriptedFileDialogs.h"
#include "gui/dialogs/TSDialog.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/widgets/EditRangeSlider.h"
#include "modules/import/commands/ImportTadCmd.h"
#include "modules/import/commands/tests/ImportTestSupport.h"
#include "structure/files/VolumeFile.h"
#include "structure/grid/VG.h"
#include "structure/objects/BoxTAD.h"
#include "structure/objects/Domain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tessaro {
namespace {

using importtest::testPath;

// In metres, the unit of the grid's voxel length. It appears as "1e-06" in a panel whose unit box
// stands at index 0.
constexpr double kH = 1e-6;

// Copies the current structure into a flat list with x running fastest, so voxel (x, y, z) sits at
// (z * ny + y) * nx + x. Being a copy, the list stays usable after deleteVG, which lets a test
// compare two imports made one after the other.
std::vector<int> structureVoxels()
{
    std::vector<int> v;
    const VG* g = TS::instance().getVG();
    // Without a structure the list is empty, so a comparison with a filled list fails instead of
    // reading through a null pointer.
    if (!g)
        return v;
    for (int z = 0; z < g->nz(); ++z)
        for (int y = 0; y < g->ny(); ++y)
            for (int x = 0; x < g->nx(); ++x)
                v.push_back(g->get(x, y, z));
    return v;
}

// The structure and the macro recorder are global, while tests run in one process. The structure
// is therefore dropped both before and after the test body, so that a grid found after a load can
// come from that load alone.
class IngrevoBaseGUITest : public testing::DefaultsProjectTest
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
        // The recorder is a member of this fixture and dies with it, so the global pointer has to
        // be cleared while the object still exists.
        setMacroRecorder(nullptr);
        TS::instance().deleteVG();
    }

    static void writeText(const char* name, const QByteArray& text)
    {
        // The QFile closes when it leaves scope, so the text is on disk when the helper returns. A
        // failed ASSERT leaves this helper but not the calling test.
        QFile f(testPath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A 16-voxel cube domain (voxel length 1 um) holding one cube of material
    // 1 centred at (4, 4, 4) voxels, whose side is 4 voxels.
    static void writeCubeTad(const char* name)
    {
        Domain domain;
        domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 16, 16, 16, kH, {false, false, false});
        std::vector<ConstituentMaterial> materials(16);
        // Material 0 is the pore space and the remaining fifteen are solids, so any non-zero voxel
        // counts as solid in the tests.
        materials[0].setPore();
        for (std::size_t i = 1; i < 16; ++i)
            materials[i].setManualSolid();
        // Centre 4 and side 4 give a cube from 2 to 6 voxels on each axis. Its faces lie on voxel
        // boundaries, so voxelizing it fills whole voxels 2 to 5.
        BoxTAD cube(Vec3<double>(4 * kH, 4 * kH, 4 * kH), Vec3<double>(1, 0, 0), Vec3<double>(0, 1, 0), 4 * kH,
                    4 * kH, 4 * kH, 0.0, 0);
        QString error;
        ASSERT_TRUE(writeTadFileWithObjects(testPath(name), Release2017, error, domain, {&cube}, {1}, materials))
            << error.toStdString();
    }
    // Selects the file type through the combo box, so the panel reacts as it does to a user's
    // choice. The selection stays as it was if no filter has the wanted code.
    static void selectType(IngrevoBaseGUI& panel, int typeCode)
    {
        const QStringList filters = IngrevoBaseGUI::fileTypeFilters();
        // The suffix is cut out of the filter text: "Tessaro 32BIT (*.t32)" leaves "t32)" after
        // the section call and "t32" after chopped(1). The loop does not stop at a match, so the
        // last matching entry wins.
        for (int i = 0; i < filters.size(); ++i)
            if (IngrevoBaseGUI::fileTypeOfSuffix(filters[i].section(QStringLiteral("(*."), 1).chopped(1)) == typeCode)
                panel.fileTypeBox()->setCurrentIndex(i);
    }
    // Calls the slot by name through the meta-object system. The result starts as false, so a call
    // that cannot be made also counts as a failed load.
    static bool load(IngrevoBaseGUI& panel)
    {
        bool result = false;
        EXPECT_TRUE(QMetaObject::invokeMethod(&panel, "load", Q_RETURN_ARG(bool, result)));
        return result;
    }

    testing::BoxLog boxes;
    testing::ScriptedFileDialogs files;
    testing::NameRecorder recorder;
};

TEST_F(IngrevoBaseGUITest, FileTypesChooseTheirParameterGroup)
{
    // Upper and lower case give the same code, and an unknown or empty suffix falls back to 0, the
    // code of the tst type.
    const std::pair<const char*, int> suffixes[] = {{"tst", 0}, {"TST", 0}, {"leS", 1}, {"LES", 1},
                                                    {"t32", 2}, {"tad", 3}, {"raw", 0}, {"", 0}};
    for (const auto& [suffix, code] : suffixes)
        EXPECT_EQ(IngrevoBaseGUI::fileTypeOfSuffix(QString::fromLatin1(suffix)), code) << suffix;

    IngrevoBaseGUI panel;
    EXPECT_EQ(panel.title(), QStringLiteral("Ingrevo-Base"));
    EXPECT_EQ(panel.fileFilter(), QStringLiteral("Tessaro Binary (*.tst)"));
    EXPECT_FALSE(panel.fileGroup()->isHidden());
    EXPECT_TRUE(panel.domainGroup()->isHidden());
    EXPECT_EQ(panel.fileGroup()->title(), QStringLiteral("TST Parameters"));
    // A null title marks the type that shows the domain group in place of the file group; the two
    // groups are never visible together here.
    const struct
    {
        int code;
        const char* groupTitle;
    } cases[] = {{IngrevoBaseGUI::Tad, nullptr},
                 {IngrevoBaseGUI::Les, "LES Parameters"},
                 {IngrevoBaseGUI::T32, "T32 Parameters"}};
    // The order matters for the browse check further down: the last case leaves T32 selected, and
    // that is the filter the file dialog must then offer.
    for (const auto& c : cases) {
        selectType(panel, c.code);
        EXPECT_EQ(panel.domainGroup()->isHidden(), c.groupTitle != nullptr) << c.code;
        EXPECT_EQ(panel.fileGroup()->isHidden(), c.groupTitle == nullptr) << c.code;
        if (c.groupTitle) {
            EXPECT_EQ(panel.fileGroup()->title(), QLatin1String(c.groupTitle));
        }
        // Choosing a type is not enough to enable loading as long as no file has been chosen.
        EXPECT_FALSE(panel.loadButton()->isEnabled());
    }

    files.answers << testPath("none.tst");
    QMetaObject::invokeMethod(&panel, "browse");
    EXPECT_EQ(files.asked(), QStringList{QStringLiteral("Ingrevo-Base|Tessaro 32BIT (*.t32)")});
    EXPECT_TRUE(boxes.text().contains(
        testing::BoxLog::box("Warning", QStringLiteral("Ingrevo-Base"), QStringLiteral("File does not exist."))));
    EXPECT_FALSE(panel.loadButton()->isEnabled());
}

TEST_F(IngrevoBaseGUITest, StructureFileImportsTheBoxOfSlices)
{
    // Three different extents make a mix-up of axes visible in the sizes alone.
    VG grid;
    grid.resize(20, 15, 10);
    // Modulo 4, a step along x or y adds 3 and a step along z adds 1. Neighbours on an axis
    // therefore always differ, and a cut that is off by one slice changes every compared voxel.
    for (int z = 0; z < 10; ++z)
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 20; ++x)
                grid.set(x, y, z, static_cast<unsigned char>((x * 7 + y * 3 + z) % 4));
    const auto writer = VolumeFile::create(testPath("s.tst"));
    ASSERT_TRUE(writer && writer->writeStructure(grid, 5e-6));

    IngrevoBaseGUI panel;
    ASSERT_TRUE(panel.chooseFile(testPath("s.tst")));
    EXPECT_TRUE(panel.loadButton()->isEnabled());
    EXPECT_EQ(panel.browseButton()->toolTip(), testPath("s.tst"));
    EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("5e-06"));
    EXPECT_EQ(panel.rangeSlider(1)->highValue(), 15);

    std::vector<double> thresholds;
    std::vector<ConstituentMaterial> materials;
    // Fills the settings block without importing anything. With the sliders untouched, the cut is
    // the whole grid: start 1 and a length equal to the dimension.
    panel.writeImportParameters(IngrevoBaseGUI::Tst, thresholds, materials);
    // This is a reference to the shared map, so the reads after load see what load wrote. The
    // prefix is reset after each group of reads to keep later lookups from being resolved inside
    // this block.
    SettingsMap& map = SettingsStore::instance().current;
    map.push(QStringLiteral("Ingrevo:Import"));
    EXPECT_EQ(map.getInt(QStringLiteral("DimensionX")), 20);
    EXPECT_EQ(map.getInt(QStringLiteral("CutStartX")), 1);
    EXPECT_EQ(map.getInt(QStringLiteral("CutLengthX")), 20);
    EXPECT_EQ(map.getInt(QStringLiteral("CutLengthZ")), 10);
    map.resetPrefix();

    // Slider positions count from 0 and the upper one is exclusive, whereas the block counts
    // slices from 1. Thus (2, 12) means slices 2 to 11, stored as start 3 and length 10, and (3,
    // 10) on z gives start 4 and 7 slices.
    panel.rangeSlider(0)->setValue(2, 12);
    panel.rangeSlider(2)->setValue(3, 10);
    EXPECT_EQ(panel.rangeLabel(0)->text(), QStringLiteral("NX : 10"));
    ASSERT_TRUE(load(panel)) << boxes.text().toStdString();
    map.push(QStringLiteral("Ingrevo:Import"));
    // The dimension remains that of the file; the cut is described by its start and length alone.
    EXPECT_EQ(map.getInt(QStringLiteral("DimensionX")), 20);
    EXPECT_EQ(map.getInt(QStringLiteral("CutStartX")), 3);
    EXPECT_EQ(map.getInt(QStringLiteral("CutLengthX")), 10);
    EXPECT_EQ(map.getInt(QStringLiteral("CutStartZ")), 4);
    map.resetPrefix();
    EXPECT_EQ(recorder.recorded, QStringList{QStringLiteral("Ingrevo:Import")});

    const VG* loaded = TS::instance().getVG();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->nx(), 10);
    ASSERT_EQ(loaded->ny(), 15);
    ASSERT_EQ(loaded->nz(), 7);
    int differing = 0;
    // Loaded voxel (0, 0, 0) has to be source voxel (2, 0, 3), the lower slider positions.
    // Mismatches are summed so that a wrong offset gives one failure instead of hundreds.
    for (int z = 0; z < 7; ++z)
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 10; ++x)
                differing += loaded->get(x, y, z) != grid.get(x + 2, y, z + 3);
    EXPECT_EQ(differing, 0);
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 5e-6);

    // A missing file is warned about and keeps the fields, but is the one
    // Load now names: the import fails instead of reading the earlier file.
    files.answers << testPath("gone.tst");
    QMetaObject::invokeMethod(&panel, "browse");
    EXPECT_TRUE(boxes.text().contains(
        testing::BoxLog::box("Warning", QStringLiteral("Ingrevo-Base"), QStringLiteral("File does not exist."))));
    EXPECT_TRUE(panel.loadButton()->isEnabled());
    EXPECT_EQ(panel.rangeLabel(0)->text(), QStringLiteral("NX : 10"));
    // The block is filled before the import fails, which is why the missing name can be read from
    // it afterwards.
    EXPECT_FALSE(load(panel));
    map.push(QStringLiteral("Ingrevo:Import"));
    EXPECT_EQ(map.getString(QStringLiteral("FileName")), testPath("gone.tst"));
    map.resetPrefix();
}

TEST_F(IngrevoBaseGUITest, AsciiFileWithOneVoxelLengthLocksTheEdit)
{
    // The header holds the three voxel counts, then either one voxel length or one per axis. The
    // 12 zeros are the 3 * 2 * 2 voxels.
    writeText("one.leS", "3 2 2 2e-06\n0 0 0 0 0 0 0 0 0 0 0 0\n");
    writeText("three.leS", "3 2 2 1e-06 2e-06 3e-06\n0 0 0 0 0 0 0 0 0 0 0 0\n");
    IngrevoBaseGUI panel;
    ASSERT_TRUE(panel.chooseFile(testPath("one.leS")));
    // The panel starts on the tst type, so this title shows that chooseFile switches the type by
    // the file's suffix.
    EXPECT_EQ(panel.fileGroup()->title(), QStringLiteral("LES Parameters"));
    EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("2e-06"));
    EXPECT_FALSE(panel.voxelLengthEdit()->isEnabled());
    EXPECT_EQ(panel.rangeSlider(0)->highValue(), 3);
    // The lock belongs to the chosen file, and changing the type lifts it.
    selectType(panel, IngrevoBaseGUI::T32);
    EXPECT_TRUE(panel.voxelLengthEdit()->isEnabled());

    ASSERT_TRUE(panel.chooseFile(testPath("three.leS")));
    // With three lengths the first is shown and stays editable, since no single value describes
    // the file.
    EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("1e-06"));
    EXPECT_TRUE(panel.voxelLengthEdit()->isEnabled());
    EXPECT_TRUE(boxes.text().contains(testing::BoxLog::box(
        "Warning", QStringLiteral("Ingrevo"), QStringLiteral("Different voxel lengths are currently not supported"))));
}

TEST_F(IngrevoBaseGUITest, DomainEditsKeepLengthsCountsAndVoxelLengthConsistent)
{
    writeCubeTad("cube.tad");
    IngrevoBaseGUI panel;
    ASSERT_TRUE(panel.chooseFile(testPath("cube.tad")));
    EXPECT_FALSE(panel.domainGroup()->isHidden());
    EXPECT_EQ(panel.lengthEdit(0)->text(), QStringLiteral("1.6e-05"));
    EXPECT_EQ(panel.countBox(2)->value(), 16);
    EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("1e-06"));

    // A length changes the size at the voxel length; a count keeps the size.
    panel.lengthEdit(0)->setText(QStringLiteral("3.2e-05"));
    // 3.2e-05 / 1e-06 = 32 voxels.
    EXPECT_EQ(panel.countBox(0)->value(), 32);
    EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("1e-06"));
    panel.countBox(0)->setValue(8);
    // The x length of 3.2e-05 over 8 voxels gives 4e-06. The other axes keep their 1.6e-05, so
    // their counts drop to 1.6e-05 / 4e-06 = 4.
    EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("4e-06"));
    EXPECT_EQ(panel.countBox(1)->value(), 4);
    EXPECT_EQ(panel.countBox(2)->value(), 4);
    EXPECT_DOUBLE_EQ(panel.length(1), 1.6e-5);
    // A count of 0 keeps the voxel length.
    panel.countBox(1)->setValue(0);
    EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("4e-06"));
    // Puts back the count that matches the length and voxel length, so the unit change below
    // starts from consistent fields.
    panel.countBox(1)->setValue(4);

    // Index 1 is millimetres. The texts are multiplied by 1000, while voxelLength() and length()
    // go on returning metres and the counts do not move.
    panel.unitsBox()->setCurrentIndex(1);
    EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("0.004"));
    EXPECT_EQ(panel.lengthEdit(0)->text(), QStringLiteral("0.032"));
    EXPECT_EQ(panel.lengthEdit(1)->text(), QStringLiteral("0.016"));
    EXPECT_TRUE(panel.lengthLabel(0)->text().endsWith(QStringLiteral("[mm]")));
    EXPECT_TRUE(panel.originLabel(2)->text().endsWith(QStringLiteral("[mm]")));
    EXPECT_DOUBLE_EQ(panel.voxelLength(), 4e-6);
    EXPECT_DOUBLE_EQ(panel.length(0), 3.2e-5);
    EXPECT_EQ(panel.countBox(0)->value(), 8);

    // A file without a readable domain shows the reset domain.
    writeText("bad.tad", "no objects here\n");
    // chooseFile succeeds even though no domain can be read. The millimetre setting and the edits
    // made above must be gone: 100 voxels of 1e-06 give the length 0.0001.
    ASSERT_TRUE(panel.chooseFile(testPath("bad.tad")));
    EXPECT_EQ(panel.unitsBox()->currentIndex(), 0);
    EXPECT_EQ(panel.lengthEdit(0)->text(), QStringLiteral("0.0001"));
    EXPECT_EQ(panel.countBox(0)->value(), 100);
    EXPECT_EQ(panel.voxelLengthEdit()->text(), QStringLiteral("1e-06"));
}

TEST_F(IngrevoBaseGUITest, TadImportVoxelizesIntoTheTypedDomainAndTheBlockRepeatsIt)
{
    writeCubeTad("cube.tad");
    IngrevoBaseGUI panel;
    ASSERT_TRUE(panel.chooseFile(testPath("cube.tad")));
    // Half the domain along x at the file's voxel length: the cube (x 2..6) stays whole.
    panel.lengthEdit(0)->setText(QStringLiteral("8e-06"));
    panel.deleteInvisibleBox()->setChecked(true);
    ASSERT_TRUE(load(panel)) << boxes.text().toStdString();
    EXPECT_EQ(recorder.recorded, QStringList{QStringLiteral("Ingrevo:ImportTad")});

    SettingsMap& map = SettingsStore::instance().current;
    map.push(QStringLiteral("Ingrevo:ImportTad"));
    EXPECT_EQ(map.getString(QStringLiteral("KeepStructure")), QStringLiteral("false"));
    EXPECT_EQ(map.getString(QStringLiteral("DeleteNotVgTad")), QStringLiteral("true"));
    EXPECT_EQ(map.getString(QStringLiteral("ImportCompleteTad")), QStringLiteral("true"));
    EXPECT_EQ(map.getString(QStringLiteral("TADFileName")), testPath("cube.tad"));
    map.resetPrefix();

    const VG* grid = TS::instance().getVG();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->nx(), 8);
    EXPECT_EQ(grid->ny(), 16);
    EXPECT_EQ(grid->nz(), 16);
    const std::vector<int> first = structureVoxels();
    int solid = 0;
    for (int z = 0; z < 16; ++z)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool inCube = x >= 2 && x < 6 && y >= 2 && y < 6 && z >= 2 && z < 6;
                // Uses the index order of structureVoxels with nx = 8 and ny = 16.
                solid += first[std::size_t((z * 16 + y) * 8 + x)] != 0;
                EXPECT_EQ(first[std::size_t((z * 16 + y) * 8 + x)], inCube ? 1 : 0) << x << " " << y << " " << z;
            }
    // Voxels 2 to 5 on each axis make 4 * 4 * 4 = 64.
    EXPECT_EQ(solid, 64);

    // The recorded block alone gives the same structure.
    TS::instance().deleteVG();
    // The command takes its input from the settings map and not from the panel, so an equal result
    // proves that the block holds everything the import needs.
    ImportTadCmd replay;
    map.push(QStringLiteral("Ingrevo:ImportTad"));
    ASSERT_TRUE(replay.readParameters(map));
    map.resetPrefix();
    // The order is fixed: the parameters are read first, and run is reached only if both checks
    // pass.
    ASSERT_TRUE(replay.checkPreconditions() && replay.checkParameters() && replay.run())
        << replay.getErrorMessage().toStdString();
    EXPECT_EQ(structureVoxels(), first);
}

TEST_F(IngrevoBaseGUITest, RotatedPeriodicImportWarnsAndANewFileForgetsTheRotation)
{
    writeCubeTad("cube.tad");
    IngrevoBaseGUI panel;
    ASSERT_TRUE(panel.chooseFile(testPath("cube.tad")));
    // The rotation dialog: Phi (about z) is its first input.
    QString title;
    // rotTad does not return until its modal dialog is closed, so the dialog has to be operated
    // from a timer that fires in the dialog's own event loop. The timer is started before the call
    // and polls until a TSDialog is the active modal widget.
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TSDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the click, so that the handler cannot act on a dialog a second time.
        driver.stop();
        title = dialog->windowTitle();
        const QList<QLineEdit*> inputs = dialog->findChildren<QLineEdit*>();
        if (!inputs.isEmpty())
            inputs.first()->setText(QStringLiteral("30"));
        dialog->okButton->click();
    });
    driver.start();
    QMetaObject::invokeMethod(&panel, "rotTad");
    EXPECT_EQ(title, QStringLiteral("TAD Rotation"));
    SettingsMap& map = SettingsStore::instance().current;
    map.push(QStringLiteral("Ingrevo:ImportTad"));
    // Accepting the dialog writes the angles into the block at once, before any load.
    EXPECT_EQ(map.getDouble(QStringLiteral("Phi")), 30.0);
    EXPECT_EQ(map.getDouble(QStringLiteral("Psi")), 0.0);
    map.resetPrefix();
    panel.periodicBox(0)->setChecked(true);
    // The combination is warned about but not refused: the import still succeeds and keeps the
    // full 16 voxels along x.
    ASSERT_TRUE(load(panel)) << boxes.text().toStdString();
    EXPECT_TRUE(boxes.text().contains(testing::BoxLog::box(
        "Warning", QStringLiteral("warning"), QStringLiteral("To import a rotated tad-file as periodic may lead to artifacts!"))));
    ASSERT_NE(TS::instance().getVG(), nullptr);
    EXPECT_EQ(TS::instance().getVG()->nx(), 16);

    // Choosing the very same file again is enough to clear both the rotation and the periodic
    // flag.
    ASSERT_TRUE(panel.chooseFile(testPath("cube.tad")));
    map.push(QStringLiteral("Ingrevo:ImportTad"));
    EXPECT_EQ(map.getDouble(QStringLiteral("Phi")), 0.0);
    map.resetPrefix();
    EXPECT_FALSE(panel.periodicBox(0)->isChecked());
}

}  // namespace
}  // namespace tessaro
