/*
 * Runs the search and generation tabs of QV_DBdialog on the fixture's data base, enlarged by three
 * webs and one machine type. A page takes a direction and a type and opens a dialog with one row
 * per parameter. In a search the checked rows give ranges, and the webs found fill a combo from
 * which tables and parameter windows open. In a generation the texts of the rows go to the web
 * type's Python script, or first to a look-up of the closest web. The store is read when the
 * dialog is built, so files must be written before that.
 */
#include "modules/manufacturingdb/dialogs/QV_DBdialog.h"

#include "app/core/TS.h"
#include "app/generalcommands/GeneralCommandTable.h"
#include "modules/manufacturingdb/dialogs/SearchMaterialDialogPage.h"
#include "modules/manufacturingdb/dialogs/ViewMaterialParameters.h"
#include "modules/manufacturingdb/dialogs/WebGenerDialogPage.h"
#include "modules/manufacturingdb/tests/ManufacturingFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QButtonGroup>
#include <QAbstractButton>

#include <array>
#include <functional>
#include <memory>

namespace tessaro {
namespace {

// Closes every Qt box that opens during the action, recording its texts.
QStringList boxesDuring(const std::function<void()>& action)
{
    // Declared before the timer and so destroyed after it, which keeps the reference in the lambda
    // valid for as long as a timeout can come.
    QStringList texts;
    QTimer poll;
    // The action blocks while a box is open, but the box's own event loop keeps delivering these
    // timeouts.
    QObject::connect(&poll, &QTimer::timeout, [&texts] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            texts << box->windowTitle() + QStringLiteral(": ") + box->text();
            // done() ends the box whatever buttons it has, while a click would need an Ok button
            // to exist.
            box->done(QMessageBox::Ok);
        }
    });
    poll.start(10);
    action();
    return texts;
}

QStringList entries(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Gives the text of a web's file with one parameter in each of its three sets. The permeability is
// fixed at 0.5, so the webs differ only in type, machine, machine value and thickness. The machine
// parameter is called P although Carding's first one is Speed; the machine tests still expect a
// match, so values are paired by their place and not by their name.
std::string web(const std::string& name, const std::string& type, const std::string& machine,
                const std::string& machineValue, const std::string& thickness)
{
    return "<Material>\n  Name " + name + "\n  Description \"\"\n  MaterialTypeName " + type +
           "\n  MachineTypeName " + machine +
           "\n  <MachineParameters>\n    ParamCount 1\n    <Parameter01>\n      Name P\n      Value " + machineValue +
           "\n    </Parameter01>\n  </MachineParameters>\n"
           "  <FunctionalParameters>\n    ParamCount 1\n    <Parameter01>\n      Name Permeability\n"
           "      Value 0.5\n    </Parameter01>\n  </FunctionalParameters>\n"
           "  <StructuralParameters>\n    ParamCount 1\n    <Parameter01>\n      Name Thickness\n      Value " +
           thickness + "\n    </Parameter01>\n  </StructuralParameters>\n</Material>\n";
}

// The fixture's Web1 (Felt on Carding: speed 12, thickness 1.5) and three more:
// Web2 (Felt, Carding 30, thickness 3), Web3 (Felt on an Airlay machine whose
// value is 12, thickness 1.5) and Web4 (Mat, Carding 12, thickness 1.5).
class SearchAndGenerationTest : public testing::ManufacturingFixture
{
protected:
    void SetUp() override
    {
        ManufacturingFixture::SetUp();
        write("Materials/Web2.txt", web("Web2", "Felt", "Carding", "30", "3"));
        write("Materials/Web3.txt", web("Web3", "Felt", "Airlay", "12", "1.5"));
        write("Materials/Web4.txt", web("Web4", "Mat", "Carding", "12", "1.5"));
        // No web is made on this machine type, which gives the tests a type for which there is no
        // closest web.
        write("MachineTypes/Spunbond.txt",
              "<MachineType>\n  Name Spunbond\n  Description \"\"\n  ParamCount 1\n"
              "  <Parameter01>\n    Name Flow\n    ValType CONTINUOUS\n    Range \"0,1\"\n  </Parameter01>\n"
              "</MachineType>\n");
        // Built last, because the dialog would not know files written after it.
        dialog = std::make_unique<QV_DBdialog>();
    }
    void TearDown() override { dialog.reset(); }

    // Goes through the search page as a user does, with the first radio for webs and the second
    // for machines. The radio has to come first: it refills the type combo, and a type chosen
    // earlier would be lost. The dialog returned is the one opened last and belongs to the page,
    // so callers do not delete it.
    SearchMaterials* openSearch(bool machines, const QString& type)
    {
        SearchMaterialDialogPage* page = dialog->search();
        (machines ? page->secondRadio : page->firstRadio)->click();
        page->typeCombo->setCurrentText(type);
        page->openButton->click();
        return page->openedDialog;
    }

    // The click turns the row on and thereby enables its edits. It toggles, so a second call for
    // the same row would switch it off again; tests that only want new bounds set the edits
    // directly.
    static void check(ParameterRow& row, const QString& low, const QString& high)
    {
        row.useBox->click();
        row.firstEdit->setText(low);
        row.secondEdit->setText(high);
    }

    // Searches through the button, as a user would. click() does nothing on a disabled button, so
    // at least one row has to be checked, or the combo keeps what it had.
    static QStringList found(SearchMaterials* search)
    {
        search->executeButton->click();
        return entries(search->resultsCombo);
    }

    // Held by pointer so that a test can write more files and then replace the dialog by one that
    // knows them.
    std::unique_ptr<QV_DBdialog> dialog;
};

// A change of direction fills the combo anew and puts it back on "NONE", which disables the open
// button again until a type is chosen.
TEST_F(SearchAndGenerationTest, PageListsTheTypesOfTheChosenDirection)
{
    SearchMaterialDialogPage* page = dialog->search();
    EXPECT_EQ(page->group->title(), QStringLiteral("Search in data base"));
    // Web4 names the type Mat, for which there is no file. The combo lists the stored types, not
    // those that webs mention, so Mat is absent.
    EXPECT_EQ(entries(page->typeCombo), (QStringList{"NONE", "Felt"}));
    EXPECT_FALSE(page->openButton->isEnabled());
    page->typeCombo->setCurrentIndex(1);
    EXPECT_TRUE(page->openButton->isEnabled());
    page->secondRadio->click();
    EXPECT_EQ(page->typeLabel->text(), QStringLiteral("Choose a machine type "));
    EXPECT_EQ(entries(page->typeCombo), (QStringList{"NONE", "Airlay", "Carding", "Spunbond"}));
    EXPECT_FALSE(page->openButton->isEnabled());
    EXPECT_EQ(dialog->generation()->openButton->text(), QStringLiteral("Create"));
}

// The cells of the page's grid: row, column and column span of each widget.
TEST_F(SearchAndGenerationTest, PagePlacesItsWidgetsInTheirGridCells)
{
    SearchMaterialDialogPage* page = dialog->search();
    auto* grid = qobject_cast<QGridLayout*>(page->group->layout());
    ASSERT_NE(grid, nullptr);
    // For a widget outside the grid indexOf() gives -1, and getItemPosition() then changes
    // nothing. The row and column stay -1 and match no expected cell.
    const auto cell = [grid](QWidget* w) {
        int row = -1, column = -1, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(w), &row, &column, &rows, &columns);
        return std::array<int, 3>{row, column, columns};
    };
    EXPECT_EQ(cell(page->firstLabel), (std::array<int, 3>{0, 0, 1}));
    EXPECT_EQ(cell(page->firstRadio), (std::array<int, 3>{0, 1, 1}));
    EXPECT_EQ(cell(page->secondLabel), (std::array<int, 3>{0, 2, 1}));
    EXPECT_EQ(cell(page->secondRadio), (std::array<int, 3>{0, 3, 1}));
    EXPECT_EQ(cell(page->typeLabel), (std::array<int, 3>{1, 0, 2}));
    EXPECT_EQ(cell(page->typeCombo), (std::array<int, 3>{1, 1, 2}));
    EXPECT_EQ(cell(page->helpButton), (std::array<int, 3>{2, 0, 2}));
    EXPECT_EQ(cell(page->openButton), (std::array<int, 3>{2, 2, 2}));
    // The combo shares the label's second column; neither hides the other.
    page->group->resize(page->group->sizeHint());
    // Applies the new size at once. Without it the geometry read below could still be that of the
    // earlier layout, as a pending layout waits for the event loop.
    grid->activate();
    // A point 4 pixels inside the label's left edge, at half its height. childAt() returns the
    // topmost child at a point, so a combo lying over the label there would be returned instead.
    const QPoint labelText = page->typeLabel->geometry().topLeft() + QPoint(4, page->typeLabel->height() / 2);
    EXPECT_EQ(page->group->childAt(labelText), page->typeLabel);
    EXPECT_EQ(page->group->childAt(page->typeCombo->geometry().center()), page->typeCombo);
}

// Follows one search dialog from its first state through several searches and back to no checked
// row. The thicknesses are 1.5 for Web1, Web3 and Web4 and 3 for Web2.
TEST_F(SearchAndGenerationTest, WebSearchFindsTheWebsOfItsTypeInsideTheRanges)
{
    SearchMaterials* search = openSearch(false, QStringLiteral("Felt"));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->windowTitle(), QStringLiteral("Search for structural parameters"));
    ASSERT_EQ(search->structuralRows.size(), 1u);
    ASSERT_EQ(search->functionalRows.size(), 1u);
    ParameterRow& thickness = search->structuralRows[0];
    EXPECT_EQ(thickness.nameLabel->text(), QStringLiteral("Thickness [mm]: "));
    EXPECT_EQ(thickness.rangeStartLabel->text(), QStringLiteral("Range:[0,"));
    EXPECT_EQ(thickness.secondEdit->text(), QStringLiteral("5"));
    EXPECT_FALSE(thickness.firstEdit->isEnabled());
    EXPECT_FALSE(search->executeButton->isEnabled());
    EXPECT_TRUE(search->resultsCombo->isHidden());

    // Inclusive bounds; Web4 is of another type, Web3's machine does not matter.
    check(thickness, QStringLiteral("1.5"), QStringLiteral("1.5"));
    EXPECT_TRUE(thickness.firstEdit->isEnabled());
    EXPECT_EQ(found(search), (QStringList{"Web1", "Web3"}));
    EXPECT_EQ(search->countEdit->text(), QStringLiteral("2"));
    EXPECT_FALSE(search->resultsCombo->isHidden());
    // From 2 to 4 the range leaves out 1.5 and takes in Web2's 3. The row is already on, so only
    // its edits change.
    thickness.firstEdit->setText(QStringLiteral("2"));
    thickness.secondEdit->setText(QStringLiteral("4"));
    EXPECT_EQ(found(search), (QStringList{"Web2"}));
    // Both sets must hold: no web has a permeability above 0.6.
    check(search->functionalRows[0], QStringLiteral("0.6"), QStringLiteral("1"));
    // Web2 still meets the thickness range, but its permeability of 0.5 is below 0.6. If one
    // matching set were enough, Web2 would remain in the list.
    EXPECT_EQ(found(search), QStringList());
    EXPECT_EQ(search->countEdit->text(), QStringLiteral("0"));

    // Unchecking every row clears the results and disables the search.
    search->functionalRows[0].useBox->click();
    // The second click leaves no row checked, and only then do the button and the results have to
    // change.
    thickness.useBox->click();
    EXPECT_FALSE(search->executeButton->isEnabled());
    EXPECT_EQ(search->resultsCombo->count(), 0);
    EXPECT_FALSE(thickness.firstEdit->isEnabled());
}

TEST_F(SearchAndGenerationTest, AnEmptyBoundCountsAsZeroAndEveryPressOpensAnotherDialog)
{
    // A type of its own with a yes-or-no parameter. The webs Pad0 and Pad1 written below differ
    // just in that value, so it alone decides the result.
    write("MaterialTypes/Pad.txt",
          "<MaterialType>\n  Name Pad\n  MachineTypeName Carding\n  Description \"\"\n"
          "  <FunctionalParameters>\n    ParamCount 1\n    <Parameter01>\n      Name Permeability\n"
          "      ValType CONTINUOUS\n      Range \"0,1\"\n    </Parameter01>\n  </FunctionalParameters>\n"
          "  <StructuralParameters>\n    ParamCount 1\n    <Parameter01>\n      Name Coated\n"
          "      ValType BOOLEAN\n      Range \"0,1\"\n    </Parameter01>\n  </StructuralParameters>\n"
          "</MaterialType>\n");
    for (const char* value : {"0", "1"}) {
        const std::string name = std::string("Pad") + value;
        write("Materials/" + name + ".txt",
              "<Material>\n  Name " + name + "\n  Description \"\"\n  MaterialTypeName Pad\n"
              "  MachineTypeName Carding\n"
              "  <FunctionalParameters>\n    ParamCount 1\n    <Parameter01>\n      Name Permeability\n"
              "      Value 0.5\n    </Parameter01>\n  </FunctionalParameters>\n"
              "  <StructuralParameters>\n    ParamCount 1\n    <Parameter01>\n      Name Coated\n"
              "      Value " + value + "\n    </Parameter01>\n  </StructuralParameters>\n</Material>\n");
    }
    // The dialog from SetUp() was built before these files existed and does not know them. The new
    // one is complete before the assignment destroys the old one.
    dialog = std::make_unique<QV_DBdialog>();
    SearchMaterials* first = nullptr;
    SearchMaterials* second = nullptr;
    // The readers would report a damaged type or web in a message box.
    EXPECT_EQ(boxesDuring([&] {
                  first = openSearch(false, QStringLiteral("Pad"));
                  second = openSearch(false, QStringLiteral("Pad"));
              }).join("|").toStdString(),
              "");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // Both dialogs stay alive as children of the page: the second press neither replaces nor
    // reuses the first.
    EXPECT_EQ(dialog->search()->findChildren<SearchMaterials*>().size(), 2);

    ASSERT_EQ(first->structuralRows.size(), 1u);
    ParameterRow& coated = first->structuralRows[0];
    EXPECT_EQ(coated.rangeStartLabel->text(), QStringLiteral("[0"));
    EXPECT_EQ(coated.rangeEndLabel->text(), QStringLiteral(",1]"));
    // Unlike Thickness, which starts with bounds filled in, this row begins empty. That is what
    // the search below relies on.
    EXPECT_TRUE(coated.firstEdit->text().isEmpty());
    EXPECT_TRUE(coated.secondEdit->text().isEmpty());
    coated.useBox->click();
    QStringList hits;
    EXPECT_EQ(boxesDuring([&] { hits = found(first); }).join("|").toStdString(), "");
    // Two empty bounds make the range 0 to 0. The value 0 of Pad0 lies inside it, and the 1 of
    // Pad1 does not.
    EXPECT_EQ(hits, (QStringList{"Pad0"}));
    // The other dialog keeps its own rows and results.
    EXPECT_FALSE(second->structuralRows[0].useBox->isChecked());
    EXPECT_EQ(second->resultsCombo->count(), 0);
}

TEST_F(SearchAndGenerationTest, MachineSearchFindsWebsMadeOnThatMachineType)
{
    SearchMaterials* search = openSearch(true, QStringLiteral("Carding"));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->windowTitle(), QStringLiteral("Search for machine parameters"));
    EXPECT_EQ(search->executeButton->text(), QStringLiteral("Search machine parameters"));
    // Carding defines two parameters, while the webs written in SetUp() carry one machine value
    // each. The second row stays unchecked, so it takes no part in the search.
    ASSERT_EQ(search->structuralRows.size(), 2u);
    EXPECT_EQ(search->structuralRows[1].rangeEndLabel->text(), QStringLiteral("9]"));
    // From 10 to 20 takes in the 12 of Web1 and Web4 and leaves out the 30 of Web2. Web4 is of
    // type Mat, which does not matter in a machine search.
    check(search->structuralRows[0], QStringLiteral("10"), QStringLiteral("20"));
    // Web3's machine value lies inside, but its machine is an Airlay.
    EXPECT_EQ(found(search), (QStringList{"Web1", "Web4"}));
    // The low bound is still 10, so the range is now 10 to 11 and misses the 12.
    search->structuralRows[0].secondEdit->setText(QStringLiteral("11"));
    EXPECT_EQ(found(search), QStringList());
}

// The user types machine values, the dialog looks for the web whose machine values come closest,
// and executing opens a web dialog filled from that web.
TEST_F(SearchAndGenerationTest, ClosestWebOfTheMachineTypeFillsAGenerationDialog)
{
    WebGenerDialogPage* page = dialog->generation();
    page->secondRadio->click();
    page->typeCombo->setCurrentText(QStringLiteral("Carding"));
    page->openButton->click();
    CreateWebUsingMachines* machines = page->machineDialog;
    ASSERT_NE(machines, nullptr);
    ASSERT_EQ(machines->structuralRows.size(), 2u);
    EXPECT_EQ(machines->structuralRows[0].firstEdit->text(), QStringLiteral("10"));

    // Speed 29: Web1 and Web4 lie 17 away, Web2 1; 12 ties Web1 with Web4.
    machines->structuralRows[0].firstEdit->setText(QStringLiteral("29"));
    EXPECT_EQ(machines->findClosestNeighbor(), QStringLiteral("Web2"));
    // The second edit shows the neighbour's own value beside the typed one, here 30 beside 29, and
    // the note names the web.
    EXPECT_EQ(machines->structuralRows[0].secondEdit->text(), QStringLiteral("30"));
    EXPECT_EQ(machines->structuralRows[0].noteLabel->text(), QStringLiteral("Web2"));
    machines->structuralRows[0].firstEdit->setText(QStringLiteral("12"));
    machines->executeButton->click();
    ASSERT_NE(machines->webDialog, nullptr);
    // At 12 both Web1 and Web4 are at distance 0, and the first in order wins. Felt proves the
    // choice, since Web4 is of type Mat.
    EXPECT_EQ(machines->webDialog->typeName, QStringLiteral("Felt"));
    EXPECT_EQ(machines->webDialog->windowTitle(), QStringLiteral("Structural parameters corresponding to Web1"));
    EXPECT_EQ(machines->webDialog->structuralRows[0].firstEdit->text(), QStringLiteral("1.5"));

    // Candidates all farther than 1e10, or at distances that overflow, still give a web.
    const struct {
        const char* speed;
        const char* closest;
    } farAway[] = {{"1e11", "Web2"}, {"-1e11", "Web1"}, {"1e200", "Web1"}};
    // At 1e11 the 30 of Web2 is nearest. At -1e11 the 12 is nearer than 30, and Web1 comes before
    // Web4. At 1e200 a double no longer registers a difference of 12 or 30, so all webs tie and
    // the first one is given.
    for (const auto& c : farAway) {
        machines->structuralRows[0].firstEdit->setText(QString::fromUtf8(c.speed));
        EXPECT_EQ(machines->findClosestNeighbor(), QString::fromUtf8(c.closest)) << c.speed;
    }

    page->typeCombo->setCurrentText(QStringLiteral("Spunbond"));
    page->openButton->click();
    // Starts as a text that is not empty, so the empty name checked below must come from the call.
    QString name = QStringLiteral("x");
    // The dialog is fetched from the page again, because "machines" still points to the one for
    // Carding. The box has no title, so its recorded text begins with the colon.
    EXPECT_EQ(boxesDuring([&] { name = page->machineDialog->findClosestNeighbor(); }),
              (QStringList{": There is no machine data of type Spunbond"}));
    EXPECT_EQ(name, QString());
}

// Replaces the web type's script by one that writes down its arguments, then compares them with
// what stands in the dialog. The second part removes the script while the dialog is open.
TEST_F(SearchAndGenerationTest, GenerationHandsTheTypedValuesToTheWebTypesScript)
{
    const std::string argvFile = (folder / "argv.txt").string();
    // The slice leaves out the script's own path, which Python puts first in sys.argv. The raw
    // string keeps backslashes in the file path from being read as escapes.
    write("MaterialTypes/Felt/generate.py",
          "import sys\nopen(r'" + argvFile + "', 'w').write('|'.join(sys.argv[1:]))\n");
    WebGenerDialogPage* page = dialog->generation();
    page->typeCombo->setCurrentText(QStringLiteral("Felt"));
    page->openButton->click();
    // The cast is unchecked. It holds because the page is still on its first direction, where it
    // opens a CreateWeb.
    auto* create = static_cast<CreateWeb*>(page->openedDialog);
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->structuralRows[0].nameLabel->text(), QStringLiteral("Thickness:"));
    EXPECT_EQ(create->structuralRows[0].firstEdit->text(), QStringLiteral("2"));
    EXPECT_EQ(create->scriptPath(), path() + QStringLiteral("/MaterialTypes/Felt/generate.py"));
    create->nxEdit->setText(QStringLiteral("64"));
    // The trailing zero shows whether the text is passed on or turned into a number and back,
    // which would give 2.5.
    create->structuralRows[0].firstEdit->setText(QStringLiteral("2.50"));
    EXPECT_EQ(boxesDuring([&] { create->executeButton->click(); }), QStringList());
    // The settings argument, then the texts as typed.
    EXPECT_EQ(read("argv.txt"), "None|6|64|500|250|2.50");

    // The path is tested on each execution and not just when the dialog opens, so a script that
    // has vanished since is reported in a box.
    std::filesystem::remove(folder / "MaterialTypes/Felt/generate.py");
    EXPECT_EQ(boxesDuring([&] { create->executeButton->click(); }),
              (QStringList{"Generation failed: Python script file '" + create->scriptPath() +
                           "' does not exist or is not readable!"}));
}

// The script builds the structure it is asked for through the scripting
// module, as a web type's script does.
TEST_F(SearchAndGenerationTest, GenerateBuildsTheStructureOfTheTextsItPasses)
{
    // The script calls a command by its name, so the commands have to be registered before it
    // runs.
    addGeneralCommands();
    // The structure belongs to a single object shared by the whole program, so one left by an
    // earlier test is removed first.
    TS::instance().deleteVG();
    const std::string argvFile = (folder / "argv.txt").string();
    // The whole argument list is written this time, path included. The settings are therefore at
    // index 1, the voxel length at 2 and the counts at 3 to 5. The length is typed in micrometres
    // and the command takes metres, hence the factor 1e-6.
    write("MaterialTypes/Felt/generate.py",
          "import sys\n"
          "open(r'" + argvFile + "', 'w').write('|'.join(sys.argv))\n"
          "vl, nx, ny, nz = float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])\n"
          "ts.runCmd('Tessaro:MakeEmptyGeometry', {'Domain': {'DomainMode': 'VoxelNumber', 'NX': nx, 'NY': ny,\n"
          "          'NZ': nz, 'VoxelLength': vl * 1e-6, 'OverlapMode': 'OverlapMaterial',\n"
          "          'Material': {'Name': 'Air', 'Type': 'Fluid'}}})\n");
    WebGenerDialogPage* page = dialog->generation();
    page->typeCombo->setCurrentText(QStringLiteral("Felt"));
    page->openButton->click();
    auto* create = static_cast<CreateWeb*>(page->openedDialog);
    ASSERT_NE(create, nullptr);
    // The command's own notes (no material data base here, the old
    // structure erased) may come up; the generation itself must not fail.
    const auto generate = [&] {
        for (const QString& box : boxesDuring([&] { create->executeButton->click(); }))
            EXPECT_FALSE(box.startsWith(QStringLiteral("Generation failed"))) << box.toStdString();
    };
    // As the dialog opens: voxel length 6 µm, 500 x 500 x 250 voxels.
    generate();
    EXPECT_EQ(read("argv.txt"), create->scriptPath().toStdString() + "|None|6|500|500|250|2");
    EXPECT_EQ(TS::getVGDimensions(), (std::vector<int>{500, 500, 250}));
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 6e-6);

    create->voxelLengthEdit->setText(QStringLiteral("2.5"));
    create->nxEdit->setText(QStringLiteral("12"));
    create->nyEdit->setText(QStringLiteral("7"));
    // The zeros must reach the script as typed, where int() reads them as 5. Three different
    // counts also reveal axes that have been swapped.
    create->nzEdit->setText(QStringLiteral("0005"));
    create->structuralRows[0].firstEdit->setText(QStringLiteral("1.50"));
    generate();
    EXPECT_EQ(read("argv.txt"), create->scriptPath().toStdString() + "|None|2.5|12|7|0005|1.50");
    EXPECT_EQ(TS::getVGDimensions(), (std::vector<int>{12, 7, 5}));
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 2.5e-6);
    // Leaves no structure behind for the tests that follow in this program.
    TS::instance().deleteVG();
}

TEST_F(SearchAndGenerationTest, OnlyAStoredWebTypeOfAValidNameGivesTheScript)
{
    // Scripts a type name from a web's file could reach outside the types.
    const std::string argvFile = (folder / "ran.txt").string();
    const std::string script = "open(r'" + argvFile + "', 'w').write('ran')\n";
    // Lies beside MaterialTypes, so "../Evil" seen from there leads to a script that does exist.
    // Unlisted has a folder with a script but no Unlisted.txt, so it is not a stored type. In both
    // cases a mere test for the file would succeed.
    write("Evil/generate.py", script);
    write("MaterialTypes/Unlisted/generate.py", script);
    for (const char* type : {"../Evil", "..", "Unlisted", ""}) {
        // Built directly, because the type combo offers stored types only. The object lives on the
        // stack although it has a parent: its destructor takes it out of the parent's children at
        // the end of each pass.
        CreateWeb create(dialog->generation(), QString::fromUtf8(type));
        EXPECT_EQ(create.scriptPath(), QString()) << type;
        EXPECT_EQ(boxesDuring([&] { create.execute(); }),
                  (QStringList{QStringLiteral("Generation failed: Unknown web type '") + QString::fromUtf8(type) +
                               QStringLiteral("'!")}));
        // The message alone would not prove that nothing ran; the missing file does.
        EXPECT_FALSE(exists("ran.txt")) << type;
    }
}

// item() returns null for a cell that was never set. Such a cell reads as empty text, which the
// check of the separator row relies on.
QString cellText(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

// A web search that finds something opens a table window by itself, with a row for each web and a
// button to load one. Loading leads to a generation dialog filled with that web's values.
TEST_F(SearchAndGenerationTest, FoundWebsAreTabledAndLoadIntoAGenerationDialog)
{
    SearchMaterials* search = openSearch(false, QStringLiteral("Felt"));
    check(search->structuralRows[0], QStringLiteral("1.5"), QStringLiteral("1.5"));
    ASSERT_EQ(found(search), (QStringList{"Web1", "Web3"}));
    EXPECT_TRUE(search->showWebButton->isEnabled());
    const auto windows = search->findChildren<ViewMaterFromCombo*>();
    ASSERT_EQ(windows.size(), 1);
    ViewMaterFromCombo* view = windows.first();
    QTableWidget* table = view->table;
    ASSERT_EQ(table->rowCount(), 3);
    ASSERT_EQ(table->columnCount(), 4);
    QStringList headers;
    for (int c = 0; c < 4; ++c)
        headers << table->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, (QStringList{"Web name", "Thickness[mm]", "Permeability", "Load to Tessaro"}));
    EXPECT_EQ(cellText(table, 1, 0), QStringLiteral("Web3"));
    EXPECT_EQ(cellText(table, 1, 2), QStringLiteral("0.5"));
    // The first row is preselected, so onCreateWeb() below loads Web1 without a click in the
    // table.
    EXPECT_EQ(view->buttonGroup->checkedId(), 0);

    view->onCreateWeb();
    // The new dialog is a child of the page and not of the search dialog. value(0) gives null for
    // an empty list, so the assertion can report it.
    auto* create = search->parentPage->findChildren<CreateWeb*>().value(0);
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->windowTitle(), QStringLiteral("Structural parameters for Web1"));
    EXPECT_EQ(create->structuralRows[0].firstEdit->text(), QStringLiteral("1.5"));
}

// Shows the current web of a machine search twice, first by its machine parameters and then by its
// own, each joined with the definitions from the matching type.
TEST_F(SearchAndGenerationTest, AFoundWebAndItsMachineAreShownWithTheirDefinitions)
{
    // Width and height differ, so the scene's size can be matched to this picture and a swap would
    // show.
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    std::filesystem::create_directories(folder / "Materials" / "Web1");
    // The picture lies in the folder named after the web and bears the web's name. It is saved
    // before the window that looks for it opens.
    ASSERT_TRUE(picture.save(path() + QStringLiteral("/Materials/Web1/Web1.png")));
    SearchMaterials* search = openSearch(true, QStringLiteral("Carding"));
    check(search->structuralRows[0], QStringLiteral("12"), QStringLiteral("12"));
    ASSERT_EQ(found(search), (QStringList{"Web1", "Web4"}));
    // The machine search opens no table.
    EXPECT_TRUE(search->findChildren<ViewMaterFromCombo*>().isEmpty());

    search->showMachineButton->click();
    auto* machine = search->findChildren<ViewMaterialParameters*>().value(0);
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->windowTitle(), QStringLiteral("Web1 parameters"));
    ASSERT_EQ(machine->parameterTable()->rowCount(), 1);
    EXPECT_EQ(cellText(machine->parameterTable(), 0, 0), QStringLiteral("Speed"));
    EXPECT_EQ(cellText(machine->parameterTable(), 0, 1), QStringLiteral("Belt speed"));
    EXPECT_EQ(cellText(machine->parameterTable(), 0, 4), QStringLiteral("50"));
    EXPECT_TRUE(machine->scene->items().isEmpty());
    // Otherwise this window would still be among the search dialog's children, and value(0) below
    // could return it instead of the web's window.
    delete machine;

    // The web's type comes from its file in a machine search.
    search->showWebButton->click();
    auto* web = search->findChildren<ViewMaterialParameters*>().value(0);
    ASSERT_NE(web, nullptr);
    QTableWidget* table = web->parameterTable();
    // One row for the thickness, an empty one between the sets, and one for the permeability.
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), QStringLiteral("Descripton"));
    EXPECT_EQ(cellText(table, 0, 2), QStringLiteral("1.5"));
    EXPECT_EQ(cellText(table, 0, 5), QStringLiteral("mm"));
    EXPECT_EQ(cellText(table, 1, 0), QString());
    EXPECT_EQ(cellText(table, 2, 0), QStringLiteral("Permeability"));
    ASSERT_EQ(web->scene->items().size(), 1);
    EXPECT_EQ(web->scene->sceneRect(), QRectF(0, 0, 4, 3));
}

// Without functional parameters the table holds the structural rows only,
// with no empty row to separate a second set.
TEST_F(SearchAndGenerationTest, AWebWithoutFunctionalParametersHasNoSeparatorRow)
{
    write("Materials/Web5.txt",
          "<Material>\n  Name Web5\n  MaterialTypeName Felt\n  MachineTypeName Carding\n"
          "  <FunctionalParameters>\n    ParamCount 0\n  </FunctionalParameters>\n"
          "  <StructuralParameters>\n    ParamCount 1\n    <Parameter01>\n      Name Thickness\n"
          "      Value 2.5\n    </Parameter01>\n  </StructuralParameters>\n</Material>\n");
    // Web5 is written after the dialog has read its store. The view takes the maps as arguments,
    // so both are read straight from their files here.
    SettingsMap item;
    SettingsMap type;
    ASSERT_TRUE(item.readFile(path() + QStringLiteral("/Materials/Web5.txt")));
    ASSERT_TRUE(type.readFile(path() + QStringLiteral("/MaterialTypes/Felt.txt")));
    QStringList boxes;
    // Declared outside the lambda so that the view outlives it and can be examined afterwards.
    std::unique_ptr<ViewMaterialParameters> view;
    boxes = boxesDuring([&] {
        view = std::make_unique<ViewMaterialParameters>(item, type, QStringLiteral("Web5"), 0, nullptr,
                                                        dialog->dataBase(), Qt::WindowFlags());
    });
    QTableWidget* table = view->parameterTable();
    // The recorded boxes are printed on a failure, since a message from a reader may explain a
    // missing row.
    ASSERT_EQ(table->rowCount(), 1) << boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(cellText(table, 0, 0), QStringLiteral("Thickness"));
    EXPECT_EQ(cellText(table, 0, 2), QStringLiteral("2.5"));
    // The unit is the web type's.
    EXPECT_EQ(cellText(table, 0, 5), QStringLiteral("mm"));
}

}  // namespace
}  // namespace tessaro
