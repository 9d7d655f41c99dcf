/*
 * Checks a widget that sets up saturation states, spaced evenly, typed by hand or taken from a
 * capillary pressure result file. Settings go in as a text block, and the tests look at the table,
 * the enabled controls and the keys written back. For the browse test, fake commands write real
 * result files while a structure is held by the TS singleton, and a script answers the file
 * dialog. The structure has to be in place before the results are written, because the widget
 * later compares the two.
 */
#include "modules/twophase/dialogs/DynWettingWidget.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/commands/tests/FakeCmd.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/tests/ScriptedFileDialogs.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/plots/GraphWidget.h"
#include "gui/widgets/ExtendedTableWidget.h"
#include "structure/grid/VG.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

using testing::BoxLog;

// A capillary pressure result as the command leaves it: the curve, the model
// and the closed-pore flag among its input parameters.
class PcResult : public testing::FakeCmd
{
public:
    PcResult(int mode, bool closed)
        : FakeCmd(QStringLiteral("Imbuvar:CapillaryPressure"))
        , m_mode(mode)
        , m_closed(closed)
    {
    }
    // The base writes its own parameters first, then come the two that the widget looks at in a
    // result: Mode gives the model named in the info label, and the closed-pore flag makes it
    // refuse the file.
    bool writeParameters(SettingsMap& map) override
    {
        FakeCmd::writeParameters(map);
        map.put(QStringLiteral("Mode"), m_mode);
        map.put(QStringLiteral("ConsiderClosedPorosity"), m_closed);
        return true;
    }

private:
    int m_mode;
    bool m_closed;
};

// Fixture with helpers for structures, result files and settings blocks. The structure belongs to
// the TS singleton and would outlive a test, so TearDown removes it.
class DynWettingWidgetTest : public testing::DefaultsProjectTest
{
protected:
    // Runs after tests that set no structure or deleted it themselves, so deleteVG has to cope
    // with there being none.
    void TearDown() override { TS::instance().deleteVG(); }

    // Builds a cube of n voxels per edge with one voxel of material 1 at the origin and a voxel
    // length of 1 um. Calling it again replaces the structure, which is how the browse test gets a
    // geometry that no longer fits.
    static void setStructure(int n)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(n, n, n);
        vg->set(0, 0, 0, 1);
        vg->gatherStatistics();
        // Ownership moves to TS here, so vg must not be used afterwards.
        TS::instance().setVG(std::move(vg), 1e-6);
    }

    // Writes a five-point curve, with pressure falling as saturation rises, as the result of the
    // given command. The absolute path is returned because the widget's file field is compared
    // with it after browsing.
    static QString writeResult(testing::FakeCmd& source, const QString& file)
    {
        source.setResultFileName(file);
        SettingsMap results;
        results.put(QStringLiteral("Saturation"), std::vector<double>{0.0, 0.1, 0.5, 0.6, 1.0});
        results.put(QStringLiteral("Pressure"), std::vector<double>{500.0, 400.0, 300.0, 200.0, 100.0});
        source.writeResultFile(results, QStringLiteral("page"));
        return QFileInfo(file).absoluteFilePath();
    }

    // Wraps the lines in a WettingParameters block, so the text has to end with a line break
    // before the closing tag. The parse is tested with EXPECT because ASSERT returns without a
    // value and would not compile in a function that returns a map.
    static SettingsMap block(const QString& text)
    {
        SettingsMap map;
        EXPECT_TRUE(map.readString(QStringLiteral("<WettingParameters>\n") + text + "</WettingParameters>\n"));
        return map;
    }

    static QStringList tableTexts(const DynWettingWidget& w)
    {
        QStringList texts;
        for (int row = 0; row < w.table()->rowCount(); ++row) {
            const QTableWidgetItem* item = w.table()->item(row, 0);
            // A cell that was never given an item returns null; the placeholder keeps such a row
            // apart from one whose text is empty.
            texts << (item ? item->text() : QStringLiteral("<none>"));
        }
        return texts;
    }
};

TEST_F(DynWettingWidgetTest, GuessByPoreSizeSpacesTheStatesEvenly)
{
    DynWettingWidget w(0);
    SettingsMap map = block("FromFile false\nSaturationMode GUESS\nSaturations 4\nWettingPhaseEnabled 0\n"
                            "NonWettingPhaseEnabled 1\n");
    w.read(map);
    EXPECT_TRUE(w.byPoreSizeButton()->isChecked());
    EXPECT_TRUE(w.guessButton()->isChecked());
    EXPECT_TRUE(w.guessCount()->isEnabled());
    EXPECT_FALSE(w.allButton()->isEnabled());
    EXPECT_FALSE(w.fileEdit()->isEnabled());
    EXPECT_TRUE(w.graph()->isHidden());
    // With n states the step is 1 / (n + 1), so 4 states lie 0.2 apart and the ends 0 and 1 are
    // left out.
    EXPECT_EQ(tableTexts(w), (QStringList{"0.2", "0.4", "0.6", "0.8"}));
    EXPECT_FALSE(w.wettingPhaseButton()->isChecked());
    EXPECT_TRUE(w.nonWettingPhaseButton()->isChecked());

    // Changing the count refills the table at once, without another read.
    w.guessCount()->setValue(5);
    EXPECT_EQ(tableTexts(w).size(), 5);
    SettingsMap out;
    w.write(out);
    out.setPrefix("WettingParameters");
    EXPECT_EQ(out.getInt("Saturations"), 5);
    EXPECT_EQ(out.getString("SaturationMode"), "GUESS");
    EXPECT_FALSE(out.getBool("FromFile"));
    EXPECT_EQ(out.getString("NonWettingPhaseEnabled"), "1");
    EXPECT_EQ(out.getString("WettingPhaseEnabled"), "0");
    // The states were not taken from a file, so no file key is written.
    EXPECT_FALSE(out.contains("SaturationResultFile"));
}

// The table's one column is as wide as its header text, so
// "Saturation (non-wetting phase)" is not cut off.
TEST_F(DynWettingWidgetTest, StatesColumnShowsItsWholeHeader)
{
    DynWettingWidget w(0);
    SettingsMap map = block("FromFile false\nSaturationMode GUESS\nSaturations 3\n");
    w.read(map);
    w.show();
    // Layout and header sizes settle once the widget is shown and its pending events are handled;
    // measured earlier, the section width would mean little.
    QApplication::processEvents();
    const QHeaderView* header = w.table()->horizontalHeader();
    EXPECT_EQ(w.table()->model()->headerData(0, Qt::Horizontal).toString(), "Saturation (non-wetting phase)");
    EXPECT_GE(header->sectionSize(0), header->sectionSizeHint(0));
}

TEST_F(DynWettingWidgetTest, ManualEntriesAreSortedAndCheckedAgainstTheUnitInterval)
{
    DynWettingWidget w(2);
    // Built with 2 the widget has no flow phase box, and the write further down therefore leaves
    // out the phase keys.
    EXPECT_EQ(w.flowPhaseBox(), nullptr);
    SettingsMap map = block("FromFile false\nSaturationMode MANUAL\nSaturation 0.3\n");
    w.read(map);
    EXPECT_TRUE(w.manualButton()->isChecked());
    // One stored state gives two rows: the table keeps an empty one at the end for the next entry.
    EXPECT_EQ(tableTexts(w), (QStringList{"0.3", "<none>"}));
    w.table()->setRowCount(3);
    w.table()->setItem(0, 0, new QTableWidgetItem("0.7"));
    w.table()->setItem(1, 0, new QTableWidgetItem("0.2"));
    w.table()->setItem(2, 0, new QTableWidgetItem(" 0.5 "));
    // The 0.7 replaced the 0.3, the blanks around 0.5 were trimmed, the values were sorted, and a
    // new empty row was added at the end.
    EXPECT_EQ(tableTexts(w), (QStringList{"0.2", "0.5", "0.7", "<none>"}));
    QString message = "earlier";
    // The empty last row is no error, and it is not written below either.
    EXPECT_TRUE(w.check(message));

    SettingsMap out;
    w.write(out);
    EXPECT_EQ(out.getDoubleVector("WettingParameters:Saturation"), (std::vector<double>{0.2, 0.5, 0.7}));
    EXPECT_FALSE(out.contains("WettingParameters:WettingPhaseEnabled"));

    // Row 3 is the empty last row, filled here as a user would add a state. The message quotes the
    // value that lies outside.
    w.table()->setItem(3, 0, new QTableWidgetItem("1.5"));
    EXPECT_FALSE(w.check(message));
    EXPECT_EQ(message, "Saturation 1.5 not within interval [0,1].");
}

TEST_F(DynWettingWidgetTest, BrowseTakesOnlyCapillaryPressureResultsOfThisStructure)
{
    // Must precede the results: they are written for this 6-voxel cube and later refused for a
    // cube of 7.
    setStructure(6);
    PcResult drainage(3, false);
    PcResult closed(1, true);
    testing::FakeCmd other(QStringLiteral("Imbuvar:RelativePermeability"));
    const QString good = writeResult(drainage, "pc.tsr");
    const QString closedFile = writeResult(closed, "closed.tsr");
    const QString otherFile = writeResult(other, "perm.tsr");

    DynWettingWidget w(1);
    SettingsMap map = block("FromFile false\nSaturationMode GUESS\nSaturations 1\n");
    w.read(map);
    w.fileEdit()->setText("kept.tsr");
    // In place before browseClicked, which would otherwise open a real file dialog and wait. One
    // answer is queued for each call.
    testing::ScriptedFileDialogs files;
    BoxLog log;
    const struct
    {
        QString file;
        const char* message;
    } refused[] = {
        {QStringLiteral("missing.tsr"), "The selected result file is not valid. Please choose a valid result file."},
        {otherFile, "The selected result file does not belong to a capillary pressure simulation."},
        {closedFile, "Saturation result files where the feature 'Ignore Closed Pores' was used are not supported yet."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.message);
        log.clear();
        files.answers << c.file;
        w.browseClicked();
        // A refused file leaves the earlier name in the field, even though kept.tsr was never
        // written.
        EXPECT_EQ(w.fileEdit()->text(), "kept.tsr");
        EXPECT_EQ(log.text(), BoxLog::box("Warning", "Warning", c.message));
    }
    EXPECT_EQ(files.asked().value(0), "SaturationResult|Tessaro Result Files (*.tsr)");

    // A fitting result: the label names the model, the states come from the
    // curve (0.5 splits it widest), the graph shows both curves.
    log.clear();
    files.answers << good;
    w.browseClicked();
    EXPECT_EQ(log.text(), QString());
    EXPECT_EQ(w.fileEdit()->text(), good);
    EXPECT_EQ(w.infoLabel()->text(), "Imbuvar:CapillaryPressure - Drainage Process(NWP-Reservoir, Drainage  I)");
    EXPECT_TRUE(w.fromFileButton()->isChecked());
    EXPECT_TRUE(w.allButton()->isEnabled());
    EXPECT_TRUE(w.guessButton()->isChecked());
    // Choosing 0.5 leaves a widest gap of 0.5 on the curve, while 0.1 would leave 0.9 and 0.6
    // would leave 0.6.
    EXPECT_EQ(tableTexts(w), QStringList{"0.5"});
    EXPECT_EQ(w.graph()->curveCount(), 2);
    // Takes the file's points as they are, including the ends 0 and 1 that even spacing leaves
    // out.
    w.allButton()->click();
    EXPECT_EQ(tableTexts(w), (QStringList{"0", "0.1", "0.5", "0.6", "1"}));
    SettingsMap out;
    w.write(out);
    EXPECT_EQ(out.getString("WettingParameters:SaturationResultFile"), good);
    EXPECT_EQ(out.getString("WettingParameters:SaturationMode"), "ALL");

    // Another structure, then none: the geometry refusals.
    setStructure(7);
    log.clear();
    files.answers << good;
    // The accepted browse had put the good path here. Resetting it lets the last line show that
    // neither geometry refusal touched the field.
    w.fileEdit()->setText("kept.tsr");
    w.browseClicked();
    EXPECT_EQ(log.text(), BoxLog::box("Warning", "Warning",
                                      "The loaded geometry does not fit with the geometry of the capillary "
                                      "pressure run."));
    TS::instance().deleteVG();
    log.clear();
    files.answers << good;
    w.browseClicked();
    EXPECT_EQ(log.text(), BoxLog::box("Warning", "Warning", "No geometry loaded."));
    EXPECT_EQ(w.fileEdit()->text(), "kept.tsr");
}

}  // namespace
}  // namespace tessaro
