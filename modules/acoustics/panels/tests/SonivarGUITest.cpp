/*
 * Drives the panel through its selector and its public slots, without simulated clicks. The dialog
 * slots block until their dialog closes, so a zero timer is queued before each call; it fires in
 * the dialog's own event loop, notes which dialog is active and rejects it, which lets the call
 * return. The macro test works on global state instead: it fills the shared structure and
 * settings, installs a recorder and runs both models.
 */
#include "modules/acoustics/panels/SonivarGUI.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdRecording.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "structure/grid/VG.h"
#include "gui/dialogs/TDialog.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "solverrun/widgets/ComputationBox.h"
#include "app/commands/tests/NameRecorder.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro::Sonivar {
namespace {

using SonivarGUITest = tessaro::testing::DefaultsProjectTest;

// The command name of the modal dialog a call opens.
template <class F>
QString openedBy(F call)
{
    QString opened;
    // The guard drops the timer when the call opened no dialog.
    QObject guard;
    // The timer must be queued before the call, because nothing after it runs until the dialog has
    // closed. Only a TDialog is read and rejected here; the database dialogs go through titleOf
    // below.
    QTimer::singleShot(0, &guard, [&opened] {
        if (auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget())) {
            opened = dialog->commandName();
            dialog->reject();
        }
    });
    call();
    return opened;
}

TEST_F(SonivarGUITest, DatabaseEntryDisablesTheRunBoxAndEachModelEditsItsOwnOptions)
{
    SonivarGUI panel;
    EXPECT_EQ(panel.title(), "Sonivar");
    for (int key : {0, 1}) {
        panel.methodBox->selectKey(key);
        EXPECT_TRUE(panel.runBox->isEnabled()) << key;
        EXPECT_EQ(openedBy([&] { panel.showSolverDialog(); }),
                  key == 0 ? "Sonivar:DelaneyBazley" : "Sonivar:AllardJohnson");
    }
    panel.methodBox->selectKey(2);
    EXPECT_FALSE(panel.runBox->isEnabled());
    // With key 2 the slot returns before it creates a dialog, so no event loop runs the timer and
    // the name stays empty.
    EXPECT_EQ(openedBy([&] { panel.showSolverDialog(); }), "");
    EXPECT_EQ(openedBy([&] { panel.showConfigDialog(); }), "Sonivar:ConfigDlg");
    // The database dialogs open by their titles.
    const auto titleOf = [](auto call) {
        // Same scheme as openedBy, but it reads the window title of whatever modal widget is
        // active. The cast is unchecked, so use this only for slots that open a QDialog.
        QString title;
        QObject guard;
        QTimer::singleShot(0, &guard, [&title] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                title = dialog->windowTitle();
                static_cast<QDialog*>(dialog)->reject();
            }
        });
        call();
        return title;
    };
    EXPECT_EQ(titleOf([&] { panel.showMultiLayerDialog(); }), "Predict absorption for stacked material");
    EXPECT_EQ(titleOf([&] { panel.showOptimizeDialog(); }), "Find optimal material for given absorption curve");
    EXPECT_TRUE(titleOf([&] { panel.showInputDialog(); }).startsWith("Edit Sonivar Database ("));
    panel.methodBox->selectKey(1);
    EXPECT_TRUE(panel.runBox->isEnabled());
}

using Recorder = testing::NameRecorder;

TEST_F(SonivarGUITest, EachEntryShowsItsGroupBoxTitledWithItsText)
{
    SonivarGUI panel;
    const char* const texts[] = {"Delany-Bazley Model", "Allard-Johnson Model", "Database"};
    for (int key : {0, 1, 2}) {
        panel.methodBox->selectKey(key);
        QStringList shown;
        // The panel itself is not shown, so isVisible() would be false for every page; isHidden()
        // still tells the selected page from the others.
        for (const QGroupBox* box : panel.methodBox->findChildren<QGroupBox*>())
            if (!box->isHidden())
                shown << box->title();
        // Comparing the whole list also catches a second page that was left showing.
        EXPECT_EQ(shown, QStringList{texts[key]}) << key;
    }
}

TEST_F(SonivarGUITest, RecordingWritesTheSelectedModelIntoTheMacro)
{
    auto vg = std::make_unique<VG>();
    vg->resize(4, 4, 5);
    for (int z = 0; z < 5; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                vg->set(x, y, z, x == 0 ? 1 : 0);
    // The statistics are gathered while vg still owns the structure; the move in the next
    // statement leaves the pointer null.
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
    SettingsMap& current = SettingsStore::instance().current;
    for (const char* name : {"Sonivar:DelaneyBazley", "Sonivar:AllardJohnson"}) {
        current.setPrefix(name);
        ASSERT_TRUE(current.readString(
            "<ConstituentMaterials>\n<Material00>\nType Fluid\nName Manual\n<FluidProperties>\nDensity 1.2\n"
            "Viscosity 1.8e-5\n</FluidProperties>\n</Material00>\n<Material01>\nType Solid\nName Manual\n"
            "</Material01>\n<ChosenFluid>\nFluid Manual\nDensity 1.2\nViscosity 1.8e-5\n</ChosenFluid>\n"
            "</ConstituentMaterials>\n"))
            << current.errorText().toStdString();
        current.resetPrefix();
    }
    Recorder recorder;
    setMacroRecorder(&recorder);
    tessaro::testing::BoxLog log;
    SonivarGUI panel;
    // Key 1 runs before key 0, so the expected order follows the selection and not the order of
    // the entries.
    for (int key : {1, 0}) {
        panel.methodBox->selectKey(key);
        panel.run(false);
    }
    // The recorder is a local object registered by its address, so it is unregistered before it
    // goes out of scope.
    setMacroRecorder(nullptr);
    EXPECT_EQ(recorder.recorded, (QStringList{"Sonivar:AllardJohnson", "Sonivar:DelaneyBazley"}))
        << log.text().toStdString();
    EXPECT_TRUE(log.text().contains("Command successfully recorded as macro.")) << log.text().toStdString();
}

}  // namespace
}  // namespace tessaro::Sonivar
