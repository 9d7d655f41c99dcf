/*
 * Exercises the shared Sonivar dialog base through a bare subclass, with a project's settings and
 * real files in the working directory. Settings and material files are put in place first, because
 * the dialog built afterwards reports what it found there. The table and graph tests then hand
 * shared entries to the dialog and watch edits in the item model come back through the same
 * pointers. Export is tested by answering the file chooser and comparing the bytes written, and
 * warnings are compared as recorded message boxes.
 */
#include "modules/acoustics/dialogs/SonivarBaseDlg.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/plots/GraphWidget.h"
#include "modules/acoustics/MaterialFile.h"
#include "modules/acoustics/dialogs/tests/FileChooserAnswer.h"

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

namespace tessaro::Sonivar {
namespace {

using tessaro::testing::BoxLog;

// Supplies just the two overrides the base asks for. The layout is empty, so a table or graph
// exists only after a test has called createTable or createGraph and placed the result.
class Probe : public SonivarBaseDlg
{
public:
    void clickedOk() override { accept(); }
    // The layouts of the table and the graph go into the dialog, as a
    // subclass's own layout would take them.
    void place(QLayout* layout) { (new QWidget(this))->setLayout(layout); }

protected:
    QLayout* buildWidgets() override { return new QGridLayout; }
};

VliessDataPtr curveEntry(const char* name, AbsorptionCurve curve)
{
    auto e = std::make_shared<VliessData>();
    e->name = name;
    e->curve = std::move(curve);
    return e;
}

class SonivarBaseDlgTest : public tessaro::testing::DefaultsProjectTest
{
protected:
    SettingsMap& current() { return SettingsStore::instance().current; }
    // Gives an absolute path, so it can be compared directly with databasePath(). mkpath also
    // succeeds when the folder already exists.
    QString folder(const char* name)
    {
        const QString path = QDir::current().absoluteFilePath(name);
        QDir().mkpath(path);
        return path;
    }
};

TEST_F(SonivarBaseDlgTest, LoadsReadableMaterialsAndWarnsAboutTheOthers)
{
    const QString db = folder("db");
    current().put("Sonivar:ConfigDlg:DatabasePath", db);
    // The unreadable middle item is kept as 0 and not dropped, so three items give three
    // frequencies.
    current().put("Sonivar:ConfigDlg:DefaultFrequencies", "250,x,1000");
    // The resistivity is left unset, so the mean of 100000 expected below is what an entry without
    // one yields.
    auto felt = std::make_shared<VliessData>();
    felt->kind = VliessData::FlowResistivity;
    felt->thickness = 10.0;
    writeMaterialFile(db + "/Felt.snv", {felt}, 300, 1200);
    // A readable file without entries is listed by name but left out of materials(), and it raises
    // no warning.
    writeMaterialFile(db + "/empty.snv", {}, 1, 1);
    // A directory with the material suffix is listed like a file and then fails to load.
    QDir().mkpath(db + "/Folder.snv");
    {
        // The inner block closes the file, and so flushes it, before the dialog reads the folder.
        QFile junk(db + "/b.junk.snv");
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a container");
    }
    // The log must exist before the dialog, so that warnings raised during construction are
    // recorded.
    BoxLog log;
    Probe dialog;
    EXPECT_EQ(dialog.databasePath(), db);
    EXPECT_EQ(dialog.defaultFrequencies(), (std::vector<int>{250, 0, 1000}));
    // The order ignores case, since "empty" stands before "Felt", and only the last suffix is cut,
    // which leaves "b.junk".
    EXPECT_EQ(dialog.materialNames(), (QStringList{"b.junk", "empty", "Felt", "Folder"}));
    const std::vector<MaterialPtr>& materials = dialog.materials();
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(materials[0]->name, "Felt");
    EXPECT_EQ(materials[0]->grammage, 300);
    EXPECT_EQ(materials[0]->minThickness, 10.0);
    EXPECT_EQ(materials[0]->meanFlowResistivity, 100000.0);
    ASSERT_EQ(materials[0]->entries.size(), 1u);
    // The entry was written without a curve; after loading it has one point for each of the three
    // default frequencies.
    EXPECT_EQ(materials[0]->entries[0]->curve.size(), 3u);
    EXPECT_EQ(log.text(), BoxLog::box("Warning", "Warning", "Could not not load material " + db + "/b.junk.snv") +
                              BoxLog::box("Warning", "Warning", "Could not not load material " + db + "/Folder.snv"));
}

TEST_F(SonivarBaseDlgTest, TableEditsReachTheEntriesInFrequencyOrder)
{
    Probe dialog;
    dialog.place(dialog.createTable(false));
    dialog.place(dialog.createGraph());
    auto a = curveEntry("10mm", {{100, 12.5}, {200, 20}});
    auto b = curveEntry("", {{100, 15}, {200, 30}});
    // Both entries share the frequencies 100 and 200, which gives two rows: column 0 holds the
    // frequency, columns 1 and 2 the values of a and b.
    dialog.setTableCurves({a, b});
    dialog.setGraphCurves({a, b});
    QStandardItemModel* model = dialog.tableModel;
    ASSERT_EQ(model->rowCount(), 2);
    // b has an empty name, so its column falls back to this general heading.
    EXPECT_EQ(model->horizontalHeaderItem(2)->text(), "Absorption [%]");
    EXPECT_EQ(model->item(0, 1)->text(), "12.5");

    // A frequency below the first moves its row to the front of the curve;
    // a non-numeric absorption counts as 0.
    model->item(1, 0)->setText("50");
    // Row 1 is still the row now at 50: only the entries' curves are sorted, not the table. Had
    // the row moved, the 0 would have landed on 100.
    model->item(1, 2)->setText("abc");
    EXPECT_EQ(a->curve, (AbsorptionCurve{{50, 20}, {100, 12.5}}));
    EXPECT_EQ(b->curve, (AbsorptionCurve{{50, 0}, {100, 15}}));
    // A new empty row does not reach the entries; Delete without a
    // selection removes the first row.
    dialog.tableView->clearSelection();
    dialog.insertRowButtonClicked();
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(a->curve.size(), 2u);
    dialog.deleteRowButtonClicked();
    dialog.deleteRowButtonClicked();
    // Of three rows two were removed from the top. The row left still gives a point, so the empty
    // row was not inserted at the end.
    EXPECT_EQ(model->rowCount(), 1);
    ASSERT_EQ(a->curve.size(), 1u);
    EXPECT_EQ(dialog.graph->curveCount(), 2);

}

// Answers the next file chooser with the path (cancels it when the path is
// empty) while the slot runs; returns the chooser's title.
QString saveTableThrough(SonivarBaseDlg& dialog, const QString& path)
{
    return tessaro::testing::answerFileChooser(path, [&] { dialog.saveTableClicked(); });
}

TEST_F(SonivarBaseDlgTest, TableExportAsksUnderItsOwnTitleAndWritesTheEntries)
{
    Probe dialog;
    dialog.place(dialog.createTable(true));
    dialog.setTableCurves({curveEntry("10mm", {{100, 12.5}}), curveEntry("20mm", {{100, 15}})});
    const QString file = QDir::current().absoluteFilePath("table.txt");
    EXPECT_EQ(saveTableThrough(dialog, file), "Save table");
    QFile text(file);
    // Opened without the Text flag, so line ends are compared exactly as written.
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(text.readAll()),
              "#  \"Frequency [1/s]\"   \"10mm\"  \"20mm\" \n100.000000 12.500000 15.000000 \n");

    BoxLog log;
    // The folder "missing" does not exist, so the file cannot be opened for writing.
    const QString unopenable = QDir::current().absoluteFilePath("missing/table.txt");
    saveTableThrough(dialog, unopenable);
    EXPECT_EQ(log.text(), BoxLog::box("Critical", "Error", "Unable to open file " + unopenable + " for writing!"));
    // Cancelled: nothing is written and nothing is said.
    QFile::remove(file);
    saveTableThrough(dialog, QString());
    EXPECT_FALSE(QFile::exists(file));
    // The log was not cleared, so finding the one earlier box again proves that cancelling added
    // none.
    EXPECT_EQ(log.text(), BoxLog::box("Critical", "Error", "Unable to open file " + unopenable + " for writing!"));
}

TEST_F(SonivarBaseDlgTest, ReadOnlyTableHasNoButtonsAndEmptyGraphSpansTheDefaults)
{
    // Without this settings branch the dialog falls back to its built-in frequencies, whose ends
    // are the 100 and 5000 expected of the graph.
    current().remove("Sonivar:ConfigDlg");
    Probe dialog;
    dialog.place(dialog.createTable(true));
    dialog.place(dialog.createGraph());
    EXPECT_EQ(dialog.insertRowButton, nullptr);
    EXPECT_EQ(dialog.deleteRowButton, nullptr);
    // Only the table gets this curve. The graph stays empty, which is why its axis spans 100 to
    // 5000 and not 100 to 200.
    dialog.setTableCurves({curveEntry("a", {{100, 1}, {200, 2}})});
    EXPECT_FALSE(dialog.tableModel->item(0, 1)->isEditable());
    EXPECT_TRUE(dialog.graph->logX());
    EXPECT_EQ(dialog.graph->xMin(), 100.0);
    EXPECT_EQ(dialog.graph->xMax(), 5000.0);
    EXPECT_EQ(dialog.graph->yMax(), 100.0);
}

}  // namespace
}  // namespace tessaro::Sonivar
