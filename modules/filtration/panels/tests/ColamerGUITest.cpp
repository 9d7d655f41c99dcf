/*
 * Exercises the panel by selecting process types, pressing Edit and Record, and calling the import
 * slot, then looks at the settings and at what reached the macro recorder. The fixture installs a
 * recorder that keeps command names and parameters, so Record can be checked without running a
 * simulation. Modal dialogs are handled by a timer queued before the dialog opens, which fires
 * inside its event loop. File dialogs take scripted answers, and message boxes end up in a log.
 * Result files for the import are written by a helper with chosen folder, command and geometry
 * hash.
 */
#include "modules/filtration/panels/ColamerGUI.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdRecording.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/results/ResultInfo.h"
#include "core/results/ResultPage.h"
#include "core/startup/tests/ScriptedFileDialogs.h"
#include "gui/dialogs/TDialog.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "solverrun/widgets/ComputationBox.h"
#include "structure/grid/VG.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace tessaro {
namespace {

using testing::BoxLog;

// Keeps the names of the recorded commands.
struct NameRecorder : MacroRecorderHooks
{
    // Reports an active recording, so that commands started with Record are handed to
    // recordCommand().
    bool isRecording() override { return true; }
    bool commandRunning() override { return running; }
    void setCommandRunning(bool on) override { running = on; }
    void recordCommand(Cmd& cmd, bool record) override
    {
        // Skips a command that comes in while another one is running, so names holds the outer
        // commands only.
        if (record && !running) {
            names << cmd.getName();
            // Starts from an empty map, so keys of an earlier command cannot mix with those of the
            // last one.
            parameters = SettingsMap();
            cmd.writeParameters(parameters);
        }
    }
    bool running = false;
    QStringList names;
    // What the last recorded command writes into the macro.
    SettingsMap parameters;
};

// Gives each test no structure, no stored process type and a recorder of its own.
class ColamerGUITest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        TS::instance().deleteVG();
        // Without a stored type a media panel starts with efficiency, whatever an earlier test
        // selected.
        SettingsStore::instance().startupSettings.remove("Colamer:GUI:ProcessType");
        setMacroRecorder(&recorder);
    }
    void TearDown() override
    {
        // The recorder is a member of the fixture, so its registration has to end before the
        // fixture is destroyed.
        setMacroRecorder(nullptr);
        TS::instance().deleteVG();
        DefaultsProjectTest::TearDown();
    }
    SettingsMap& current() { return SettingsStore::instance().current; }

    // Writes a small result file and returns its path. Folder, command and hash are the properties
    // the import checks, so a test can spoil just one of them. A failed write is reported but does
    // not stop the test.
    QString writeResult(const QString& folder, const QString& name, const QString& command, int hash)
    {
        ResultPage page;
        page.resultFilePath = folder + "/" + name + ".tsr";
        page.resultFolderPath = folder + "/" + name;
        page.commandName = command;
        page.header.parse(QString("Release %1\n").arg(QString::fromStdString(releaseName(PresentRelease))));
        page.hash = hash;
        // A hash of 0 stands for a result without known geometry.
        page.geometryKnown = hash != 0;
        page.nx = page.ny = page.nz = 4;
        page.voxelLength = 1e-6;
        page.inputMap.put("ResultFileName", name + ".tsr");
        // The seed 7 marks an import: finding it in the current settings shows that the file's
        // parameters were merged.
        page.inputMap.put("RandomSeed", 7);
        ResultInfo info;
        info.setFromPage(page);
        QString error;
        EXPECT_TRUE(info.write(error)) << error.toStdString();
        return page.resultFilePath;
    }
    NameRecorder recorder;
};

// For each media type, Edit has to open the dialog that belongs to the same command; the dialog's
// commandName() is the proof.
TEST_F(ColamerGUITest, EditOpensTheDialogOfTheChosenType)
{
    ColamerGUI panel(0);
    EXPECT_EQ(panel.title(), "Colamer-Media");
    EXPECT_EQ(panel.currentProcessType(), ColamerGUI::Efficiency);
    const struct
    {
        int key;
        const char* command;
    } cases[] = {{ColamerGUI::Efficiency, "Colamer:Efficiency"},
                 {ColamerGUI::LifeTimeSinglePass, "Colamer:LifeTimeSinglePass"},
                 {ColamerGUI::LifeTimeMultiPass, "Colamer:LifeTimeMultiPass"}};
    BoxLog log;
    for (const auto& c : cases) {
        panel.processTypes->selectKey(c.key);
        QString opened;
        // Has to be queued before the click: exec() blocks inside solverButtonClicked(), and its
        // event loop fires the timer. Rejecting the dialog lets exec() return. If no dialog came
        // up, the name would stay empty and the comparison fail.
        QTimer::singleShot(0, [&opened] {
            if (auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget())) {
                opened = dialog->commandName();
                dialog->reject();
            }
        });
        panel.solverButtonClicked();
        EXPECT_EQ(opened, c.command);
    }
}

// The choice survives in the start-up settings; a key the panel has not
// leaves the first entry selected.
TEST_F(ColamerGUITest, StoresTheProcessType)
{
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    {
        // The inner scope destroys this panel, so the next one can know the choice from the
        // settings alone.
        ColamerGUI panel(0);
        panel.processTypes->selectKey(ColamerGUI::LifeTimeMultiPass);
        EXPECT_EQ(startup.getInt("Colamer:GUI:ProcessType"), 4);
    }
    EXPECT_EQ(ColamerGUI(0).currentProcessType(), ColamerGUI::LifeTimeMultiPass);
    // 5 is the element type: unknown to the media panel, which falls back to efficiency, and the
    // sole entry of the element panel.
    startup.put("Colamer:GUI:ProcessType", 5);
    EXPECT_EQ(ColamerGUI(0).currentProcessType(), ColamerGUI::Efficiency);
    EXPECT_EQ(ColamerGUI(1).currentProcessType(), ColamerGUI::ElementLifeTime);
    // Neither building nor refreshing the element panel overwrites the media
    // panel's choice.
    startup.put("Colamer:GUI:ProcessType", 3);
    ColamerGUI element(1);
    EXPECT_EQ(element.currentProcessType(), ColamerGUI::ElementLifeTime);
    element.refreshProcessTypes();
    EXPECT_EQ(startup.getInt("Colamer:GUI:ProcessType"), 3);
}

// The element panel holds the element life-time simulation alone: Edit
// opens its dialog, Record hands on the restart switch and records it.
TEST_F(ColamerGUITest, ElementPanelOpensAndRecordsTheElementLifeTime)
{
    ColamerGUI panel(1);
    EXPECT_EQ(panel.title(), "Colamer-Element");
    EXPECT_EQ(panel.currentProcessType(), ColamerGUI::ElementLifeTime);
    // Selecting a key without an entry changes nothing.
    panel.processTypes->selectKey(ColamerGUI::Efficiency);
    EXPECT_EQ(panel.currentProcessType(), ColamerGUI::ElementLifeTime);
    BoxLog log;
    QString opened;
    QTimer::singleShot(0, [&opened] {
        if (auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget())) {
            opened = dialog->commandName();
            dialog->reject();
        }
    });
    panel.solverButtonClicked();
    EXPECT_EQ(opened, "Colamer-Element:LifeTimeSinglePass");

    TS::instance().createEmptyStructure(8, 8, 12, 2e-6);
    VG* grid = TS::instance().getVG();
    // Fills z = 8 to 11 with material 1 and leaves eight empty slices before it.
    for (int z = 8; z < 12; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                grid->set(x, y, z, 1);
    grid->gatherStatistics();
    // Replaces the whole map, so the fluid values and the switch have to be set afterwards.
    current() = SettingsStore::instance().builtinDefaults;
    // The test data base has no air.
    current().put("Colamer-Element:LifeTimeSinglePass:ConstituentMaterials:ChosenFluid:Density", 1.2);
    current().put("Colamer-Element:LifeTimeSinglePass:ConstituentMaterials:ChosenFluid:Viscosity", 1.8e-5);
    // Set before Record, because run() copies the switch into the settings at the click.
    panel.restartSwitch->setChecked(true);
    panel.runBox()->recordButton()->click();
    EXPECT_TRUE(current().getBool("Colamer-Element:LifeTimeSinglePass:ContinuePreviousRun"));
    // A single entry also shows that one click records the command once.
    EXPECT_EQ(recorder.names, QStringList{"Colamer-Element:LifeTimeSinglePass"}) << log.text().toStdString();
}

// Edit opens the efficiency dialog, OK writes its block, and Record records
// the command with the dialog's values: every recorded key outside the
// material records (the command writes those through the materials writer)
// is one the dialog wrote, with its value. The dialog also keeps the tabs of
// the flow sources not chosen, which the command does not record.
TEST_F(ColamerGUITest, RecordedEfficiencyCarriesTheDialogsValues)
{
    // The largest default particle needs 20 empty slices at 1 um.
    TS::instance().createEmptyStructure(4, 4, 24, 1e-6);
    VG* grid = TS::instance().getVG();
    // Material fills z = 22 and 23, which leaves 22 empty slices, two more than the particle
    // needs.
    for (int z = 22; z < 24; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                grid->set(x, y, z, 1);
    grid->gatherStatistics();
    current() = SettingsStore::instance().builtinDefaults;
    ColamerGUI panel(0);
    ASSERT_EQ(panel.currentProcessType(), ColamerGUI::Efficiency);
    BoxLog log;
    int result = -1;
    // Captures the fixture for current() and the result by reference; the result has to be read in
    // here, since the dialog is gone once solverButtonClicked() returns.
    QTimer::singleShot(0, [this, &result] {
        if (auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget())) {
            // The dialog has read the block; what is there after OK it wrote.
            current().remove("Colamer:Efficiency");
            dialog->clickedOk();
            result = dialog->result();
            // A refused OK leaves the dialog open; without the reject exec() would not return and
            // the test would hang.
            if (result != QDialog::Accepted)
                dialog->reject();
        }
    });
    panel.solverButtonClicked();
    ASSERT_EQ(result, QDialog::Accepted) << log.text().toStdString();
    // A copy, so that recording cannot change what is compared. The prefix is set on the copy
    // alone and leaves the shared map untouched.
    SettingsMap written = current();
    written.setPrefix("Colamer:Efficiency");

    panel.runBox()->recordButton()->click();
    ASSERT_EQ(recorder.names, QStringList{"Colamer:Efficiency"}) << log.text().toStdString();
    int compared = 0;
    for (const QString& key : recorder.parameters.keys(true)) {
        if (key.startsWith("ConstituentMaterials:"))
            continue;
        // Fatal, as a key the dialog did not write has no value to compare.
        ASSERT_TRUE(written.contains(key)) << key.toStdString();
        const QString a = written.getString(key, QString());
        const QString b = recorder.parameters.getString(key, QString());
        // The dialog's text decides how to compare. Numbers are compared as doubles, because one
        // value can be written in two ways, such as 1e-6 and 0.000001; everything else has to
        // match as text.
        bool numeric = false;
        const double x = a.toDouble(&numeric);
        if (numeric)
            EXPECT_DOUBLE_EQ(b.toDouble(), x) << key.toStdString();
        else
            EXPECT_EQ(b.toStdString(), a.toStdString()) << key.toStdString();
        ++compared;
    }
    // Keeps the test from passing on an empty or nearly empty recording, where the loop would have
    // little to compare.
    EXPECT_GT(compared, 100) << "the particle table, solver and model keys";
    // The chosen solver's tab is recorded; the others stay in the dialog's block.
    EXPECT_TRUE(recorder.parameters.contains("FlowSolver:EJ:MaxNumberOfIterations"));
    EXPECT_FALSE(recorder.parameters.contains("FlowSolver:Ramix:GridType"));
    EXPECT_TRUE(written.contains("FlowSolver:Ramix:GridType"));
}

// Only the life-time commands are told to continue, before the command is
// recorded or run.
TEST_F(ColamerGUITest, RecordPassesTheRestartSwitchToLifeTimeRuns)
{
    ColamerGUI panel(0);
    panel.restartSwitch->setChecked(true);
    EXPECT_TRUE(panel.browseButton->isEnabled());
    // Removed first, so that its absence after Record shows the panel did not write it for
    // efficiency.
    current().remove("Colamer:Efficiency:ContinuePreviousRun");
    BoxLog log;
    panel.runBox()->recordButton()->click();
    EXPECT_FALSE(current().contains("Colamer:Efficiency:ContinuePreviousRun"));
    panel.processTypes->selectKey(ColamerGUI::LifeTimeSinglePass);
    panel.runBox()->recordButton()->click();
    EXPECT_TRUE(current().getBool("Colamer:LifeTimeSinglePass:ContinuePreviousRun"));
    panel.restartSwitch->setChecked(false);
    panel.processTypes->selectKey(ColamerGUI::LifeTimeMultiPass);
    panel.runBox()->recordButton()->click();
    // The fallback is true, so the test fails both when the switch was passed on as true and when
    // the key was not written.
    EXPECT_FALSE(current().getBool("Colamer:LifeTimeMultiPass:ContinuePreviousRun", true));
    // Without a structure the commands refuse to be recorded, but the
    // switch was handed on before.
    EXPECT_TRUE(log.text().contains("You need a structure in memory to do this.")) << log.text().toStdString();
}

// Runs the import through its refusals, a cancel and two successes. A refusal has to leave the
// path empty and the settings without the mark.
TEST_F(ColamerGUITest, ImportsTheParametersOfAnInterruptedRun)
{
    // With no structure in memory the current hash is 0: a result of any
    // structure does not fit.
    {
        ColamerGUI panel(0);
        testing::ScriptedFileDialogs files;
        BoxLog log;
        // Right folder, module and command, so the geometry is the one thing left to refuse.
        files.answers << writeResult(getProjectFolder(), "unloaded", "Colamer:LifeTimeSinglePass", 12345);
        panel.browseClicked();
        EXPECT_TRUE(log.text().contains(
            BoxLog::box("Critical", "Colamer", "Result file does not fit to current geometry.")))
            << log.text().toStdString();
        EXPECT_EQ(panel.restartFile->text(), "");
        // The key may exist with another value, so only its presence together with the marker 7
        // counts as an import.
        EXPECT_FALSE(current().contains("Colamer:LifeTimeSinglePass:RandomSeed") &&
                     current().getInt("Colamer:LifeTimeSinglePass:RandomSeed") == 7);
    }
    TS::instance().createEmptyStructure(4, 4, 4, 1e-6);
    TS::instance().getVG()->gatherStatistics();
    // The helper takes a signed hash; browseClicked() converts it back to unsigned before
    // comparing, so large hashes survive the round trip.
    const int hash = int(TS::instance().getStructureHash());
    const QString project = getProjectFolder();
    QDir(project).mkpath("elsewhere");
    // Each refused file has one fault and is otherwise acceptable: this one lies in a subfolder,
    // and "geom" below carries a hash that is off by one.
    const QString outside = writeResult(project + "/elsewhere", "outside", "Colamer:LifeTimeMultiPass", hash);
    const QString other = writeResult(project, "other", "Hydrelo:SolveDORizize", hash);
    const QString efficiency = writeResult(project, "eff", "Colamer:Efficiency", hash);
    const QString geometry = writeResult(project, "geom", "Colamer:LifeTimeMultiPass", hash + 1);
    const QString good = writeResult(project, "good", "Colamer:LifeTimeMultiPass", hash);
    const struct
    {
        QString file;
        QString message;
    } refusals[] = {
        {outside, "You must choose a result file from the current project directory."},
        {other, "Result file is not a Colamer result file."},
        {efficiency, "Restart not possible for efficiency simulations."},
        {geometry, "Result file does not fit to current geometry."},
    };
    ColamerGUI panel(0);
    testing::ScriptedFileDialogs files;
    BoxLog log;
    for (const auto& r : refusals) {
        files.answers << r.file;
        // Cleared per file, so that a message from the previous round cannot satisfy the check.
        log.clear();
        panel.browseClicked();
        EXPECT_TRUE(log.text().contains(BoxLog::box("Critical", "Colamer", r.message))) << log.text().toStdString();
        EXPECT_EQ(panel.restartFile->text(), "");
        EXPECT_FALSE(current().contains("Colamer:LifeTimeMultiPass:RandomSeed") &&
                     current().getInt("Colamer:LifeTimeMultiPass:RandomSeed") == 7);
    }
    // A cancelled file dialog changes nothing.
    panel.browseClicked();
    EXPECT_EQ(panel.restartFile->text(), "");

    files.answers << good;
    panel.browseClicked();
    EXPECT_EQ(panel.restartFile->text(), good);
    EXPECT_EQ(current().getInt("Colamer:LifeTimeMultiPass:RandomSeed"), 7);
    EXPECT_EQ(current().getString("Colamer:LifeTimeMultiPass:ResultFileName"), "good.tsr");
    EXPECT_EQ(panel.currentProcessType(), ColamerGUI::LifeTimeMultiPass);
    // The import leaves the restart switch alone; the user has to turn it on.
    EXPECT_FALSE(panel.restartSwitch->isChecked());
    // Four refusals, one cancel and one success: six questions, one per call.
    EXPECT_EQ(files.asked(), QStringList(6, "ColamerRestart|Result File (*.tsr)"));

    // An element result passes on either panel, under its own name; only
    // the element panel holds its process type.
    const QString element = writeResult(project, "element", "Colamer-Element:LifeTimeSinglePass", hash);
    files.answers << element;
    panel.browseClicked();
    EXPECT_EQ(panel.restartFile->text(), element);
    EXPECT_EQ(current().getString("Colamer-Element:LifeTimeSinglePass:ResultFileName"), "element.tsr");
    // The media panel has no entry for this type, so the selection from the previous import
    // remains although the parameters arrived.
    EXPECT_EQ(panel.currentProcessType(), ColamerGUI::LifeTimeMultiPass);
    ColamerGUI elementPanel(1);
    files.answers << element;
    elementPanel.browseClicked();
    EXPECT_EQ(elementPanel.restartFile->text(), element);
    EXPECT_EQ(elementPanel.currentProcessType(), ColamerGUI::ElementLifeTime);
}

}  // namespace
}  // namespace tessaro
