/*
 * Drives the analysis panel through its real widgets and checks what each entry shows, creates,
 * opens and records. The dialogs are modal, so a test queues a zero-delay timer before it clicks;
 * the callback reads the dialog and rejects it, which lets the click return. One table of keys and
 * command names feeds the loops of the first two tests. Settings and project structure are reached
 * through shared instances, so a value put there by a test is seen by the panel without being
 * passed to it.
 */
#include "modules/poreanalysis/panels/LacuvarGUI.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdRecording.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"
#include "gui/dialogs/TDialog.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "solverrun/widgets/ComputationBox.h"
#include "app/commands/tests/NameRecorder.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::BoxLog;

using Recorder = testing::NameRecorder;

// The macro recorder is registered by pointer, so the fixture owns it as a member and has to keep
// it alive for as long as it is registered.
class LacuvarGUITest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        setMacroRecorder(&recorder);
    }
    // Withdraws the pointer while the member still exists; gtest destroys the fixture only after
    // TearDown, so nothing can record into a dead object.
    void TearDown() override { setMacroRecorder(nullptr); }
    Recorder recorder;
};

// Option page labels by key.
const char* const kLabels[] = {"PSD Options",          "Intrusion Options", "Path Options",       "Surface Area Options",
                               "Contact Line Options", "Porosity Options",  "Distribution Options", "Wetting Parameters",
                               "EDT Options",          "Watershed Options"};

// Keys run from 0 to 9 without gaps and also index kLabels, so a new row needs a label at the same
// position. The entry count of 10 and the unknown key 10 at the end of the first test must move
// along with it.
const std::vector<std::pair<int, const char*>> kRows = {
    {0, "Lacuvar:GeometricPSD"},          {1, "Lacuvar:PorosimetryPSD"},       {2, "Lacuvar:Path"},
    {3, "Lacuvar:EstimateSurface"},
    {4, "Lacuvar:ThreePhaseLine"},        {5, "Lacuvar:OpenAndClosedPorosity"}, {6, "Lacuvar:ChordLengthDistribution"},
    {7, "Lacuvar:BubblePoint"},           {8, "Lacuvar:EDT"},
    {9, "Lacuvar:WaterShed"},
};

TEST_F(LacuvarGUITest, EachEntryEditsAndCreatesItsCommand)
{
    LacuvarGUI panel;
    EXPECT_EQ(panel.title(), "Lacuvar");
    EXPECT_EQ(panel.analysisChoice()->getCurrentKey(), 0);
    EXPECT_EQ(panel.analysisChoice()->comboBox()->currentText(), "Pore Size Distribution (Granulometry)");
    EXPECT_EQ(panel.editButton(7)->text(), "Edit...");
    BoxLog log;
    // Held by reference, so both toText calls in the loop read the live settings; a copy would
    // compare equal whatever the dialog did.
    const SettingsMap& current = SettingsStore::instance().current;
    for (const auto& [key, name] : kRows) {
        // A cancelled dialog leaves the current settings as they were.
        const QString before = current.toText(false, true);
        // Label and button share one row of the page: row 1 up to key 6, row 0 after.
        QWidget* page = panel.editButton(key)->parentWidget();
        auto* pageGrid = qobject_cast<QGridLayout*>(page->layout());
        // An ASSERT, because the following lines dereference the pointer; it leaves the whole
        // test, so later keys are not checked after a failure.
        ASSERT_NE(pageGrid, nullptr) << key;
        const int row = key <= 6 ? 1 : 0;
        ASSERT_NE(pageGrid->itemAtPosition(row, 0), nullptr) << key;
        auto* label = qobject_cast<QLabel*>(pageGrid->itemAtPosition(row, 0)->widget());
        ASSERT_NE(label, nullptr) << key;
        EXPECT_EQ(label->text(), kLabels[key]);
        ASSERT_NE(pageGrid->itemAtPosition(row, 1), nullptr) << key;
        EXPECT_EQ(pageGrid->itemAtPosition(row, 1)->widget(), panel.editButton(key)) << key;
        EXPECT_EQ(panel.editButton(key)->text(), key == 7 ? "Edit..." : "Edit ...");
        // Key 0 is the one page with a tooltip: isEmpty() has to be false there and true for keys
        // 1 to 9.
        EXPECT_EQ(page->toolTip().isEmpty(), key != 0) << key;
        std::unique_ptr<Cmd> command = LacuvarGUI::createCommand(key);
        ASSERT_NE(command, nullptr) << key;
        EXPECT_EQ(command->getName(), name);
        QString opened;
        // Must be queued before the click, which does not return until the modal dialog closes;
        // the dialog's own event loop then fires it. If no TDialog is active, opened stays empty
        // and the name comparison fails.
        QTimer::singleShot(0, [&opened] {
            if (auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget())) {
                opened = dialog->commandName();
                dialog->reject();
            }
        });
        panel.editButton(key)->click();
        EXPECT_EQ(opened, name) << key;
        EXPECT_EQ(current.toText(false, true), before) << key;
    }
    EXPECT_EQ(panel.analysisChoice()->comboBox()->count(), 10);
    EXPECT_EQ(LacuvarGUI::createCommand(10), nullptr);
}

// A main window for the dialogs to find; boxes stay on the console.
class WindowHost : public MessageBoxHost
{
public:
    // The initializer reads the installed host before the body replaces it; the destructor needs
    // that pointer to put the old host back.
    WindowHost() : m_saved(MessageBoxHost::instance()) { MessageBoxHost::install(this); }
    ~WindowHost() override { MessageBoxHost::install(m_saved); }
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    bool canShowBox() const override { return false; }
    unsigned int showBox(int, QWidget*, const QString&, const QString&, unsigned int, unsigned int defaultButton,
                         bool) override
    {
        return defaultButton;
    }
    QWidget* mainWindow() const override { return const_cast<QWidget*>(&window); }
    void setMainWindow(QWidget*) override {}

    QWidget window;

private:
    MessageBoxHost* m_saved;
};

TEST_F(LacuvarGUITest, EditOpensItsDialogWithoutAParentButThePoreSizePairs)
{
    // The two pore size dialogs take the main window themselves.
    WindowHost host;
    ASSERT_EQ(programMainWindow(), &host.window);
    LacuvarGUI panel;
    BoxLog log;
    for (const auto& [key, name] : kRows) {
        bool seen = false;
        // Starts as the panel, a parent that no row expects, so a variable left untouched cannot
        // pass for the null parent of keys 2 to 9.
        QWidget* parent = &panel;
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget())) {
                seen = true;
                parent = dialog->parentWidget();
                dialog->reject();
            }
        });
        panel.editButton(key)->click();
        ASSERT_TRUE(seen) << key;
        EXPECT_EQ(parent, key <= 1 ? &host.window : nullptr) << name;
    }
}

TEST_F(LacuvarGUITest, RecordStatesTheChordFractionsAndRecordsTheSelectedCommand)
{
    SettingsMap& current = SettingsStore::instance().current;
    // Deliberately differs from the 10, 50, 90 expected below, so the check proves that recording
    // replaced it.
    current.put("Lacuvar:ChordLengthDistribution:Fractions", "5,25");
    current.put("Lacuvar:GeometricPSD:BinSize", 2.0);
    current.put("Lacuvar:GeometricPSD:ResultFileName", "psd.tsr");
    auto vg = std::make_unique<VG>();
    vg->resize(4, 4, 4);
    vg->set(0, 0, 0, 1);
    vg->gatherStatistics();
    ConstituentMaterial solid = TS::instance().getConstituentMaterial(1);
    solid.materialType = 1;
    TS::instance().setConstituentMaterial(1, solid);
    TS::instance().setVG(std::move(vg), 1e-6);
    LacuvarGUI panel;
    BoxLog log;
    panel.computationBox()->recordButton()->click();
    // Nothing was picked in the panel, so the selection is still key 0 and its command is the one
    // recorded.
    EXPECT_EQ(recorder.recorded, QStringList{"Lacuvar:GeometricPSD"}) << log.text().toStdString();
    EXPECT_EQ(current.getDoubleVector("Lacuvar:ChordLengthDistribution:Fractions"), (std::vector<double>{10, 50, 90}));
    // The result file named above must be absent: the command was recorded, not run.
    EXPECT_FALSE(QFileInfo::exists(project + "/psd.tsr"));
    TS::instance().deleteVG();
}

}  // namespace
}  // namespace tessaro
