/*
 * Drives the data base editor on real files in a fixture folder and checks the tree, the tabs, the
 * boxes and what is on disk afterwards. Slots are mostly called directly; questions and the folder
 * chooser, which block in exec, are answered by a timer through ModalAnswers. The first fixture
 * holds three small materials for tests of single actions, the second a mixed folder for one full
 * round of reading, editing, saving and reading again. Before reading back, tests clear the loaded
 * flag so that the files count and not an earlier read.
 */
#include "modules/materialdb/dialogs/DataBaseDlg.h"

#include "core/results/Release.h"
#include "core/startup/SettingsStore.h"
#include "core/testsupport/TestDir.h"
#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/TextInput.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "modules/materialdb/panels/MaterialTabs.h"
#include "modules/materialdb/panels/MechanicsSelectorWidget.h"
#include "modules/materialdb/panels/MechanicsWidget.h"
#include "modules/materialdb/tests/DataBaseFixture.h"
#include "modules/materialdb/widgets/MaterialTreeView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>

namespace tessaro {
namespace {

using testing::BoxLog;

// Answers every plain Qt box that opens during the action with the button,
// and the folder chooser with the folder (an empty folder cancels it).
struct ModalAnswers {
    // May be changed between two runs, for example Cancel first and Ok afterwards.
    QMessageBox::StandardButton button = QMessageBox::Ok;
    QString folder;
    // Not emptied by run, so it collects the texts of all runs made with the same object.
    QStringList boxTexts;
    // Counts choosers, not timer ticks; seen keeps a chooser that is still open from being counted
    // twice.
    int folderDialogs = 0;
    QFileDialog* seen = nullptr;

    // The action blocks while a modal window is open, but that window runs its own event loop, in
    // which the timer goes on ticking. So the timer has to start before the action, and it is
    // stopped once the action has returned.
    void run(const std::function<void()>& action)
    {
        // A later chooser may get the address of an earlier one, so the memory of the last run is
        // cleared.
        seen = nullptr;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [this] {
            // A tick that finds no modal window, or one that is not visible yet, does nothing, and
            // the next tick looks again.
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->isVisible()) {
                // Recorded as title, colon, text, for example "Delete Material: Delete the
                // Material 'Steel'?".
                boxTexts << box->windowTitle() + QStringLiteral(": ") + box->text();
                // Clicked, so that the static question functions see the button.
                if (QAbstractButton* b = box->button(button))
                    b->click();
                else
                    box->done(button);
            } else if (auto* chooser = qobject_cast<QFileDialog*>(modal); chooser && chooser->isVisible()) {
                if (chooser != seen) {
                    seen = chooser;
                    ++folderDialogs;
                    EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Select a material database directory"));
                }
                if (folder.isEmpty()) {
                    static_cast<QDialog*>(chooser)->reject();
                } else {
                    // Typed as the user would, and accepted at once: the chooser loads
                    // its folders in the background and its own check would race them.
                    auto* edit = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    ASSERT_NE(edit, nullptr);
                    edit->setText(folder);
                    // done is protected in QFileDialog, so it is called through QDialog; being
                    // virtual, it still reaches the chooser's own version.
                    static_cast<QDialog*>(chooser)->done(QDialog::Accepted);
                }
            }
        });
        poll.start(10);
        action();
        poll.stop();
    }
};

class DataBaseDlgTest : public testing::DataBaseFixture
{
protected:
    void SetUp() override
    {
        DataBaseFixture::SetUp();
        // Written in another order than by name, so that the numbers seen in the tests come from
        // sorting. The lines carry no build date, which lets a test recognise a file that the
        // dialog has written.
        addMaterial("Glass.txt", "Type Solid\nTopics Fibre\nSolid:Parameter None\nSolid:Density 2500 [kg/m^3]");
        addMaterial("Water.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 998 [kg/m^3]");
        addMaterial("Steel.txt", "Type Solid\nSolid:Parameter None\nSolid:Density 7800 [kg/m^3]");
    }

    std::string fileText(const std::string& name) const { return testing::readFile(folder / name); }
    bool hasFile(const std::string& name) const { return std::filesystem::exists(folder / name); }

    // Lists the names by material index, the same order that the entry numbers follow.
    static QStringList treeNames(const DataBaseDlg& dialog)
    {
        QStringList names;
        for (int i = 0; i < dialog.tree()->materialCount(); ++i)
            names << dialog.tree()->materialItem(i)->text(0);
        return names;
    }

    // Checks that the selection has reached the tabs as well. A failed assertion here ends only
    // this helper; the calling test goes on.
    static void select(DataBaseDlg& dialog, const QString& name)
    {
        dialog.selectMaterial(name);
        ASSERT_EQ(dialog.tabs()->nameLabel()->text(), name);
    }

    // Collects the messageBoxCritical texts as title, line break, blank and text. The QMessageBox
    // questions are left to ModalAnswers.
    BoxLog boxes;
};

TEST_F(DataBaseDlgTest, ListsTheMaterialsAndShowsTheFirst)
{
    DataBaseDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Material Data-Base"));
    EXPECT_EQ(dialog.folderLabel()->text(), QString::fromStdString(folder.string()));
    // Read in name order: Glass, Steel, Water.
    EXPECT_EQ(treeNames(dialog), (QStringList{"Glass", "Steel", "Water"}));
    // Nothing was selected so far: the constructor itself puts the tabs on the first entry.
    EXPECT_EQ(dialog.tabs()->shownKey(), QStringLiteral("Material1"));
    EXPECT_EQ(dialog.tabs()->nameLabel()->text(), QStringLiteral("Glass"));
    // The dialog is not shown in this test, so isVisible would be false for both widgets. isHidden
    // tells which one was hidden on purpose.
    EXPECT_FALSE(dialog.tabs()->isHidden());
    EXPECT_TRUE(dialog.emptyLabel()->isHidden());

    // Water was written second but sorts third, so its key has to be Material3.
    select(dialog, QStringLiteral("Water"));
    EXPECT_EQ(dialog.tabs()->shownKey(), QStringLiteral("Material3"));
    EXPECT_EQ(dialog.tabs()->typeInput()->getCurrentKey(), QStringLiteral("Fluid"));
}

TEST_F(DataBaseDlgTest, AnEmptyFolderShowsTheEmptyLabelUntilTheFirstAdd)
{
    // The files go before the dialog is built, because the constructor reads the folder.
    for (const char* name : {"Glass.txt", "Water.txt", "Steel.txt"})
        std::filesystem::remove(folder / name);
    DataBaseDlg dialog;
    EXPECT_TRUE(dialog.tabs()->isHidden());
    EXPECT_FALSE(dialog.emptyLabel()->isHidden());
    EXPECT_EQ(dialog.emptyLabel()->text(), QStringLiteral("No Materials in Databse"));

    dialog.nameEdit()->setText(QStringLiteral("Felt"));
    dialog.addMaterial();
    // The first add has to swap the label for the tabs, although the constructor had hidden them.
    EXPECT_FALSE(dialog.tabs()->isHidden());
    EXPECT_TRUE(dialog.emptyLabel()->isHidden());
    EXPECT_EQ(treeNames(dialog), QStringList{"Felt"});
    EXPECT_EQ(dialog.tabs()->nameLabel()->text(), QStringLiteral("Felt"));
}

TEST_F(DataBaseDlgTest, AddRefusesReservedDuplicateAndEmptyNames)
{
    // The rows run one after the other in the same dialog, so an accepted name stays for the rows
    // after it. The box text is searched for as a part, so its beginning is enough. The last two
    // rows differ from a reserved and from an existing name only in case and have to pass.
    const struct {
        const char* name;
        const char* box;  // empty: accepted
    } cases[] = {
        {"Pore", "Read Material Data-Base\n The material names 'Manual' and 'Pore' are not allowed in the constituent "
                 "material data-base!\nBoth names are preserved for special materials."},
        {"Manual", "Read Material Data-Base\n The material names 'Manual' and 'Pore'"},
        {"Glass", "Error\n This material does already exist!"},
        {"", "Error\n No material name is given!"},
        {"../x", "Error\n The material name '../x' is used as a file name"},
        {"a/b", "Error\n The material name 'a/b' is used as a file name"},
        {".", "Error\n The material name '.' is used as a file name"},
        {"manual", ""},
        {"glass", ""},
    };
    // Sorted, because a directory iterator gives its entries in no defined order.
    const auto listing = [](const std::filesystem::path& dir) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto folderBefore = listing(folder);
    // The parent folder is watched too, as a name such as "../x" would put its file there.
    const auto parentBefore = listing(folder.parent_path());
    DataBaseDlg dialog;
    // The three materials of the fixture; each accepted row raises it by one.
    int count = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each row, so that a message of the row before cannot satisfy the next one.
        boxes.clear();
        dialog.nameEdit()->setText(QString::fromLatin1(c.name));
        dialog.addMaterial();
        EXPECT_TRUE(dialog.nameEdit()->text().isEmpty());
        if (*c.box) {
            EXPECT_TRUE(boxes.text().contains(QString::fromLatin1(c.box))) << boxes.text().toStdString();
            // A refusal leaves the number of materials as it was.
            EXPECT_EQ(dialog.tree()->materialCount(), count);
        } else {
            EXPECT_TRUE(boxes.text().isEmpty()) << boxes.text().toStdString();
            // The increment is part of the expectation: "manual" raises the count from 3 to 4 and
            // must be shown as Material4, "glass" then as Material5.
            EXPECT_EQ(dialog.tree()->materialCount(), ++count);
            EXPECT_EQ(dialog.tabs()->nameLabel()->text(), QString::fromLatin1(c.name));
            EXPECT_EQ(dialog.tabs()->shownKey(), QStringLiteral("Material%1").arg(count));
        }
    }
    // The refused names left nothing behind; the accepted two are saved beside the others.
    dialog.createDB();
    EXPECT_EQ(listing(folder.parent_path()), parentBefore);
    std::vector<std::string> expected = folderBefore;
    // glass.txt has to exist beside Glass.txt, so this test needs a file system that tells case
    // apart.
    expected.push_back("glass.txt");
    expected.push_back("manual.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listing(folder), expected);
}

TEST_F(DataBaseDlgTest, SaveWritesAddedAndEditedMaterialsOnly)
{
    {
        DataBaseDlg dialog;
        // An edit of the shown material survives the change of selection.
        dialog.tabs()->topicsEdit()->setText(QStringLiteral(" Fibre ,  Glass  wool "));
        // Leaving Glass is what carries its edited topics from the tabs into the working map.
        select(dialog, QStringLiteral("Steel"));
        dialog.nameEdit()->setText(QStringLiteral("Felt"));
        dialog.addMaterial();
        // Chosen after the add, so the type has to travel from the tabs through two changes of
        // selection to the file.
        dialog.tabs()->typeInput()->setCurrentItemText(QStringLiteral("Porous"));
        // Selected again before the save, the new material keeps its type.
        select(dialog, QStringLiteral("Glass"));
        select(dialog, QStringLiteral("Felt"));
        EXPECT_EQ(dialog.tabs()->typeInput()->getCurrentKey(), QStringLiteral("Porous"));
        dialog.createDB();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // A material never shown keeps the file the fixture wrote (it has no build
    // date); one shown takes the tabs' colour, topics and description and is written.
    EXPECT_EQ(fileText("Water.txt").find("BuildDate"), std::string::npos);
    // Steel was only looked at, yet being shown is enough to make its entry differ from the copy
    // that was read.
    EXPECT_NE(fileText("Steel.txt").find("BuildDate"), std::string::npos);
    EXPECT_NE(fileText("Glass.txt").find("BuildDate"), std::string::npos);
    ASSERT_TRUE(hasFile("Felt.txt"));

    setMaterialDataBaseLoaded(false);
    SettingsMap map = dataBase();
    // Felt sorts before the others, so the numbers shift against the dialog, where it was
    // Material4: now Felt is 1, Glass 2, Steel 3 and Water 4.
    EXPECT_EQ(map.getString(QStringLiteral("Material1:Name")), QStringLiteral("Felt"));
    EXPECT_EQ(map.getString(QStringLiteral("Material1:Type")), QStringLiteral("Porous"));
    // No colour was chosen for Felt; the grey comes from the tabs.
    EXPECT_EQ(map.getIntVector(QStringLiteral("Material1:Color:RGB")), (std::vector<std::int32_t>{128, 128, 128}));
    EXPECT_EQ(map.getString(QStringLiteral("Material2:Name")), QStringLiteral("Glass"));
    // Typed as " Fibre ,  Glass  wool ": blanks around a topic are dropped and the double blank
    // inside one shrinks to a single blank.
    EXPECT_EQ(map.getStringList(QStringLiteral("Material2:Topics")), (QStringList{"Fibre", "Glass wool"}));
    EXPECT_EQ(map.getDouble(QStringLiteral("Material2:Solid:Density")), 2500.0);
    EXPECT_EQ(map.getString(QStringLiteral("Material2:Solid:Parameter")), QStringLiteral("None"));
    EXPECT_EQ(map.getDouble(QStringLiteral("Material4:Flow:Density")), 998.0);
}

TEST_F(DataBaseDlgTest, CancelWritesNothing)
{
    {
        DataBaseDlg dialog;
        // One edit and one new material, so that both kinds of change are seen to be dropped.
        dialog.tabs()->topicsEdit()->setText(QStringLiteral("Changed"));
        dialog.nameEdit()->setText(QStringLiteral("Felt"));
        dialog.addMaterial();
        dialog.clickedCancel();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_FALSE(hasFile("Felt.txt"));
    // The fixture's file has no build date, so its absence shows that the file was not written
    // again.
    EXPECT_EQ(fileText("Glass.txt").find("BuildDate"), std::string::npos);
}

TEST_F(DataBaseDlgTest, AUmatRowWithoutValueStopsTheSaveUntilItIsMended)
{
    DataBaseDlg dialog;
    select(dialog, QStringLiteral("Glass"));
    dialog.tabs()->propertyBox(1)->setChecked(true);
    MechanicsSelectorWidget* mechanics = dialog.tabs()->mechanicsPage();
    mechanics->addLawInput()->setText(QStringLiteral("user"));
    mechanics->addButton()->click();
    static_cast<QComboBox*>(mechanics->editor()->typeInput())->setCurrentIndex(MechanicsWidget::UmatPage);
    DistributionTableWidget* table = mechanics->editor()->umatParameterTable();
    // The first row is complete and the second has a name only. Cells count from 0 and the message
    // counts from 1, so the gap at row index 1 is reported as row 2.
    table->setRowCount(2);
    table->setCellText(0, 0, QStringLiteral("yield"));
    table->setCellText(0, 1, QStringLiteral("0.25"));
    table->setCellText(1, 0, QStringLiteral("hardening"));

    dialog.createDB();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.text().contains(QStringLiteral("Material 'Glass', mechanical properties:\nMaterial Parameters, "
                                                     "row 2: the row needs a value")))
        << boxes.text().toStdString();
    // The check runs before the save, so not even the part of Glass that could be stored has
    // reached the file.
    EXPECT_EQ(fileText("Glass.txt").find("BuildDate"), std::string::npos);

    // Mended in the same dialog, which shows that the refused save left the edits in place.
    table->setCellText(1, 1, QStringLiteral("1000"));
    dialog.createDB();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    setMaterialDataBaseLoaded(false);
    SettingsMap map = dataBase();
    map.resetPrefix();
    // Searched as text of the whole map, so that the test does not depend on the keys under which
    // the parameters are stored.
    const QString text = map.toText(true, false);
    EXPECT_TRUE(text.contains(QStringLiteral("yield"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("hardening"))) << text.toStdString();
}

TEST_F(DataBaseDlgTest, DeleteRenumbersAndTheSaveRemovesTheFile)
{
    // With these two, three entries follow Steel, so the loop that closes the gap has to move more
    // than one.
    addMaterial("Zinc.txt", "Type Solid");
    addMaterial("Tin.txt", "Type Solid");
    ModalAnswers answers;
    DataBaseDlg dialog;
    // Glass, Steel, Tin, Water, Zinc: delete entry 2.
    select(dialog, QStringLiteral("Steel"));
    // The refused question comes first and must leave all five materials in place.
    answers.button = QMessageBox::Cancel;
    answers.run([&] { dialog.delMaterial(); });
    EXPECT_EQ(answers.boxTexts, QStringList{"Delete Material: Delete the Material 'Steel'?"});
    EXPECT_EQ(dialog.tree()->materialCount(), 5);

    answers.button = QMessageBox::Ok;
    answers.run([&] { dialog.delMaterial(); });
    EXPECT_EQ(dialog.pendingDeletions(), QStringList{"Steel"});
    // A copy, because the dialog hands out a const map and resetPrefix changes the map it is
    // called on.
    SettingsMap map = dialog.workingMap();
    map.resetPrefix();
    const char* expected[] = {"Glass", "Tin", "Water", "Zinc"};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(map.getString(QStringLiteral("Material%1:Name").arg(k + 1)), QString::fromLatin1(expected[k]));
    // The last number has to be free: an old Material5 left behind would show Zinc twice.
    EXPECT_FALSE(map.contains(QStringLiteral("Material5")));
    EXPECT_EQ(treeNames(dialog), (QStringList{"Glass", "Tin", "Water", "Zinc"}));
    EXPECT_EQ(dialog.tabs()->shownKey(), QStringLiteral("Material1"));
    // Up to the save the deletion exists only in the dialog.
    EXPECT_TRUE(hasFile("Steel.txt"));

    dialog.createDB();
    EXPECT_FALSE(hasFile("Steel.txt"));
    EXPECT_TRUE(dialog.pendingDeletions().isEmpty());
    setMaterialDataBaseLoaded(false);
    // Read from disk, the four remaining files get the same numbers that the dialog had given
    // them.
    EXPECT_EQ(dataBase().getString(QStringLiteral("Material4:Name")), QStringLiteral("Zinc"));
}

TEST_F(DataBaseDlgTest, AMaterialDeletedAndAddedAgainIsKept)
{
    ModalAnswers answers;
    DataBaseDlg dialog;
    select(dialog, QStringLiteral("Steel"));
    answers.run([&] { dialog.delMaterial(); });
    // Adding the name again does not take it off this list, so the save meets Steel both as a
    // deletion and as an entry.
    ASSERT_EQ(dialog.pendingDeletions(), QStringList{"Steel"});
    dialog.nameEdit()->setText(QStringLiteral("Steel"));
    dialog.addMaterial();
    // The old Steel was Solid, so Porous tells the new file from the old one.
    dialog.tabs()->typeInput()->setCurrentItemText(QStringLiteral("Porous"));
    // The new Steel is Material3 after Glass and Water. It is compared with the former Material3,
    // which was Water, so it differs and is written.
    dialog.createDB();
    // The deletion ran before the write of the new material.
    ASSERT_TRUE(hasFile("Steel.txt"));
    setMaterialDataBaseLoaded(false);
    SettingsMap map = dataBase();
    bool found = false;
    for (int k = 1; map.contains(QStringLiteral("Material%1").arg(k)); ++k) {
        if (map.getString(QStringLiteral("Material%1:Name").arg(k)) != QLatin1String("Steel"))
            continue;
        found = true;
        EXPECT_EQ(map.getString(QStringLiteral("Material%1:Type").arg(k)), QStringLiteral("Porous"));
    }
    // Without this the test would also pass if the loop met no Steel at all.
    EXPECT_TRUE(found);
}

TEST_F(DataBaseDlgTest, DeletingEveryMaterialShowsTheEmptyLabelAndRemovesOnlyTheMaterialsRead)
{
    // Its unclosed tag makes the reader skip it: it is no material.
    testing::writeFile(folder / "notes.txt", "see <Glass> for the fibres");
    ModalAnswers answers;
    DataBaseDlg dialog;
    ASSERT_EQ(dialog.tree()->materialCount(), 3);
    // Three rounds delete the materials and the fourth finds none and stops. The fixed bound keeps
    // a deletion that fails from looping without end.
    for (int i = 0; i < 4; ++i) {
        const int before = dialog.tree()->materialCount();
        if (before == 0)
            break;
        // The tree is rebuilt by each deletion, so the first material is made current again in
        // each round.
        dialog.tree()->setCurrentItem(dialog.tree()->materialItem(0));
        answers.run([&] { dialog.delMaterial(); });
        EXPECT_EQ(dialog.tree()->materialCount(), before - 1);
    }
    EXPECT_TRUE(dialog.tabs()->isHidden());
    EXPECT_FALSE(dialog.emptyLabel()->isHidden());
    // The names are both in the comparison copy and among the pending deletions, so this save asks
    // for the removal of each file twice.
    dialog.createDB();
    // Only the materials that were read go; other text files stay.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"notes.txt"});
}

TEST_F(DataBaseDlgTest, DeleteWithoutACurrentMaterialChangesNothing)
{
    DataBaseDlg dialog;
    // Without a current item the index is below 0, and delMaterial returns before it asks. That is
    // why no box text is expected.
    dialog.tree()->setCurrentItem(nullptr);
    ModalAnswers answers;
    answers.run([&] { dialog.delMaterial(); });
    EXPECT_TRUE(answers.boxTexts.isEmpty());
    EXPECT_EQ(dialog.tree()->materialCount(), 3);
    EXPECT_TRUE(dialog.pendingDeletions().isEmpty());
}

TEST_F(DataBaseDlgTest, ChoosingAFolderReadsItAndKeepsItAfterCancel)
{
    // The second folder lies inside the first one and holds a single material, so the tree shows
    // at once which folder was read.
    const std::filesystem::path other = folder / "other";
    std::filesystem::create_directories(other);
    testing::writeFile(other / "Copper.txt", "<Header>\nRelease 2017\n</Header>\n<Material>\nType Solid\n</Material>\n");
    ModalAnswers answers;
    {
        DataBaseDlg dialog;
        dialog.tabs()->topicsEdit()->setText(QStringLiteral("Edited"));
        // Yes saves the current data base first; the chooser's cancel then changes nothing else.
        answers.button = QMessageBox::Yes;
        // The folder of the answers is still empty, so the chooser is cancelled after the save.
        answers.run([&] { dialog.pickDBClicked(); });
        EXPECT_EQ(answers.boxTexts,
                  QStringList{"Save Data-Base: Save Current Data-Base '" + QString::fromStdString(folder.string()) +
                              "'?"});
        EXPECT_EQ(answers.folderDialogs, 1);
        // The build date proves that Yes saved the edit to the old folder before the chooser was
        // opened.
        EXPECT_NE(fileText("Glass.txt").find("BuildDate"), std::string::npos);
        EXPECT_EQ(dialog.folder(), QString::fromStdString(folder.string()));

        // No skips the save, and the chooser now gets the second folder.
        answers.button = QMessageBox::No;
        answers.folder = QString::fromStdString(other.string());
        answers.run([&] { dialog.pickDBClicked(); });
        EXPECT_EQ(dialog.folder(), answers.folder);
        EXPECT_EQ(dialog.folderLabel()->text(), answers.folder);
        EXPECT_EQ(treeNames(dialog), QStringList{"Copper"});
        EXPECT_EQ(dialog.tabs()->nameLabel()->text(), QStringLiteral("Copper"));
        // Cancel comes after the change of folder; the checks below show that the stored path
        // stays changed.
        dialog.clickedCancel();
    }
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    // The key counts from the root, so a prefix left by other code has to be dropped first.
    startup.resetPrefix();
    EXPECT_EQ(startup.getString(QStringLiteral("MaterialDataBase:Path")), QString::fromStdString(other.string()));
    EXPECT_EQ(materialDataBasePath(), QString::fromStdString(other.string()));
}

TEST_F(DataBaseDlgTest, TheChoosersEditorOpensModallyOnTheNamedMaterial)
{
    DataBaseDlgHost host;
    QString shown;
    // editMaterialDataBase blocks until the dialog closes, so the check is queued beforehand and
    // runs in the dialog's own event loop. If another window were active, shown would stay empty.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<DataBaseDlg*>(QApplication::activeModalWidget())) {
            shown = dialog->tabs()->nameLabel()->text();
            dialog->clickedCancel();
        }
    });
    host.editMaterialDataBase(nullptr, QStringLiteral("Water"));
    // Water is not the first entry, so this cannot be met by the material that the constructor
    // shows by default.
    EXPECT_EQ(shown, QStringLiteral("Water"));
}

// A folder as users keep it: a fluid with a table, a solid, a porous
// material with per-fluid conductivities, a broken file and a reserved name.
class DataBaseFilesTest : public testing::DataBaseFixture
{
protected:
    void SetUp() override
    {
        DataBaseFixture::SetUp();
        // The last two arguments are the release and the description. The description uses both
        // forms of the line break, which the save has to bring to one form.
        addMaterial("water.txt",
                    "Type Fluid\nFlow:Parameter Temperature\nFlow:Temperature 0,100\nFlow:Density 999.8,958.4\n"
                    "Flow:Viscosity 0.00179,0.000282",
                    "2017", "Clean<br />water<br>");
        addMaterial("Glass.txt", "Type Solid\nSolid:Parameter None\nSolid:Density 2500\n"
                                 "Thermal:Parameter None\nThermal:Type Isotropic\nThermal:Conductivity 1");
        // The two fluid blocks have the same inner keys, so a save that mixed up or flattened the
        // blocks would show.
        addMaterial("felt.txt", "Type Porous\nSolid:Parameter None\nSolid:Density 300\n"
                                "Thermal:Fluid1:Name Air\nThermal:Fluid1:Parameter None\n"
                                "Thermal:Fluid1:Conductivity 0.04\nThermal:Fluid2:Name Water\n"
                                "Thermal:Fluid2:Parameter None\nThermal:Fluid2:Conductivity 0.5");
        // The material block is closed by the wrong tag, which the reader has to report instead of
        // taking the file for a material.
        testing::writeFile(folder / "Broken.txt", "<Material>\nType Solid\n</Header>\n");
        addMaterial("Manual.txt", "Type Fluid");
        testing::writeFile(folder / "notes.txt", "see <Felt> first");
    }

    // Counts up from 1 and stops at the first missing number, as the dialog itself does.
    static QStringList names(SettingsMap& map)
    {
        QStringList result;
        for (int k = 1; map.contains(QStringLiteral("Material%1").arg(k)); ++k)
            result << map.getString(QStringLiteral("Material%1:Name").arg(k));
        return result;
    }

    // The parts of a written file after its header block, which must hold
    // the seven header lines with this release.
    std::string bodyOf(const std::string& file) const
    {
        const std::string text = testing::readFile(folder / file);
        // The counted blanks check the alignment: each name and its blanks fill 25 characters, for
        // example Release with 7 + 18 and BuildDate with 9 + 16. Date and time are checked by form
        // only, as their values change from run to run.
        const std::regex header("<Header>\n  Release {18}" + releaseName(PresentRelease)
                                + "\n  Revision {17}[0-9]+\n  BuildDate {16}[^\n]*\n  CreationDate {13}[0-9]{2} [A-Z][a-z]{2}"
                                  " [0-9]{4}\n  CreationTime {13}[0-9]{2}:[0-9]{2}:[0-9]{2}\n  Creator {18}[^\n]*\n"
                                  "  Platform {17}[^\n]+\n</Header>\n\n");
        std::smatch match;
        // match_continuous ties the match to the start of the file, so text before the header
        // fails. EXPECT is used because a function that returns a value cannot hold an ASSERT.
        EXPECT_TRUE(std::regex_search(text, match, header, std::regex_constants::match_continuous)) << text;
        // Without a match the result is empty, and the caller's check for the description block
        // then fails too.
        return match.empty() ? std::string() : match.suffix().str();
    }
};

TEST_F(DataBaseFilesTest, ReadEditSaveAndReadAgain)
{
    // Has to exist before the read, which reports the broken file and the reserved name through
    // boxes.
    BoxLog boxes;
    // Kept to the end of the test as the reference for what the files held before the save.
    SettingsMap first = readMaterialDataBase(true);
    // Name order without regard to case; the broken file and the reserved name take no number.
    EXPECT_EQ(names(first), (QStringList{"felt", "Glass", "water"}));
    EXPECT_TRUE(boxes.text().contains(QStringLiteral("The material names 'Manual' and 'Undefined' are not allowed")))
        << boxes.text().toStdString();
    EXPECT_TRUE(boxes.text().contains(QStringLiteral("is closed by"))) << boxes.text().toStdString();
    EXPECT_EQ(first.getString(QStringLiteral("Material3:Description")), QStringLiteral("Clean<br />water<br>"));
    EXPECT_EQ(first.getString(QStringLiteral("Material1:Thermal:Fluid2:Name")), QStringLiteral("Water"));

    {
        ModalAnswers answers;
        DataBaseDlg dialog;
        dialog.nameEdit()->setText(QStringLiteral("Steel"));
        dialog.addMaterial();
        MaterialTabs* tabs = dialog.tabs();
        // Index 2 is Solid, as the block expected for Steel.txt below shows.
        tabs->typeInput()->setCurrentIndex(2);
        tabs->topicsEdit()->setText(QStringLiteral(" Metal ,  Tool steel"));
        tabs->descriptionEdit()->setHtml(QStringLiteral("Hard<br />and<br>heavy"));
        tabs->solidDensityInput()->setValue(7850);
        // Leaving Steel carries its typed values into the working map. The order is now felt,
        // Glass, water, Steel, so deleting Glass moves water from 3 to 2 and Steel from 4 to 3.
        dialog.selectMaterial(QStringLiteral("Glass"));
        answers.run([&] { dialog.delMaterial(); });
        ASSERT_EQ(answers.boxTexts, QStringList{QStringLiteral("Delete Material: Delete the Material 'Glass'?")});
        // Showing water makes the tabs add their colour and topics to the entry, which is why its
        // written block holds lines that the original file lacked.
        dialog.selectMaterial(QStringLiteral("water"));
        dialog.createDB();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }

    EXPECT_FALSE(std::filesystem::exists(folder / "Glass.txt"));
    // Neither this file nor the broken one was read as a material, so the save has to leave both
    // alone.
    EXPECT_TRUE(std::filesystem::exists(folder / "notes.txt"));
    EXPECT_TRUE(std::filesystem::exists(folder / "Broken.txt"));
    // Shown again, water is written back with its table and the editor's
    // defaults; Steel holds what was typed. Each "<br>" of the editor's rich
    // text ends its line, and no empty line is left in the description.
    const struct {
        const char* file;
        const char* lines;      // of the description, in this order
        const char* material;   // the whole material block
    } written[] = {
        {"water.txt", ">Clean<br>\nwater<br>\n",
         "<Material>\n  Type Fluid\n  <Color>\n    RGB 128,128,128\n  </Color>\n  Topics \n  <Flow>\n"
         "    Parameter Temperature\n    Temperature 0,100 [Celsius]\n    Viscosity 0.00179,0.000282 [kg/(ms)]\n"
         "    Density 999.8,958.4 [kg/m^3]\n  </Flow>\n</Material>\n"},
        {"Steel.txt", ">Hard<br>\nand<br>\nheavy",
         "<Material>\n  Type Solid\n  <Color>\n    RGB 128,128,128\n  </Color>\n  Topics Metal,Tool steel\n"
         "  <Solid>\n    Parameter None\n    Density 7850 [kg/m^3]\n  </Solid>\n</Material>\n"},
    };
    for (const auto& w : written) {
        SCOPED_TRACE(w.file);
        const std::string body = bodyOf(w.file);
        const std::string open = "<Description>\n";
        const std::string close = "\n</Description>\n\n";
        // Searching backwards from position 0 can match only there, so this tests that the body
        // starts with the description.
        ASSERT_EQ(body.rfind(open, 0), 0u) << body;
        const std::size_t end = body.find(close);
        ASSERT_NE(end, std::string::npos) << body;
        // The text between the two tags, without the line breaks that belong to them.
        const std::string description = body.substr(open.size(), end - open.size());
        EXPECT_NE(description.find(w.lines), std::string::npos) << description;
        EXPECT_EQ(description.find("\n\n"), std::string::npos) << description;
        EXPECT_EQ(description.find("<br />"), std::string::npos) << description;
        // All that follows the description is compared as a whole, so an extra or missing line
        // fails as well.
        EXPECT_EQ(body.substr(end + close.size()), w.material);
    }

    setMaterialDataBaseLoaded(false);
    SettingsMap second = readMaterialDataBase(false);
    // Steel now sorts between the other two. So water, which was Material2 in the dialog after the
    // deletion, is Material3 again, as at the first read.
    EXPECT_EQ(names(second), (QStringList{"felt", "Steel", "water"}));
    EXPECT_EQ(second.getString(QStringLiteral("Material2:Type")), QStringLiteral("Solid"));
    EXPECT_EQ(second.getStringList(QStringLiteral("Material2:Topics")), (QStringList{"Metal", "Tool steel"}));
    EXPECT_EQ(second.getDouble(QStringLiteral("Material2:Solid:Density")), 7850.0);
    // Moved up by the deletion of Glass, water keeps both lines of its description.
    QTextDocument description;
    // The editor stores rich text with its own markup, so the comparison goes through the plain
    // text of a document.
    description.setHtml(second.getString(QStringLiteral("Material3:Description")));
    EXPECT_EQ(description.toPlainText().trimmed(), QStringLiteral("Clean\nwater"));
    // Entries keep their blocks through the save: (key now, key at the first read).
    const std::pair<const char*, const char*> same[] = {
        {"Material3:Flow:Density", "Material3:Flow:Density"},
        {"Material3:Flow:Temperature", "Material3:Flow:Temperature"},
        {"Material3:Flow:Viscosity", "Material3:Flow:Viscosity"},
        {"Material1:Thermal:Fluid1:Conductivity", "Material1:Thermal:Fluid1:Conductivity"},
        {"Material1:Thermal:Fluid2:Name", "Material1:Thermal:Fluid2:Name"},
    };
    for (const auto& [now, before] : same) {
        SCOPED_TRACE(now);
        // Guards the comparison below: a key missing from both maps would give two empty texts,
        // which are equal.
        EXPECT_FALSE(first.getString(QString::fromLatin1(before)).isEmpty());
        EXPECT_EQ(second.getString(QString::fromLatin1(now)), first.getString(QString::fromLatin1(before)));
    }
}

}  // namespace
}  // namespace tessaro
