#include "gui/mainwindow/MainWnd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/macros/MacroRecorder.h"
#include "app/macros/dialogs/MacroExeDialog.h"
#include "app/macros/dialogs/MacroStartDialog.h"
#include "app/macros/dialogs/SessionMacroDialog.h"
#include "app/viewcommands/dialogs/ViewDialog.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "core/startup/tests/ScriptedFileDialogs.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/TextInput.h"
#include "modules/manufacturingdb/dialogs/QV_DBdialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>

#include <functional>

namespace tessaro {
namespace {

using testing::BoxLog;

class MainWndMacroActionsTest : public testing::ProjectTest
{
protected:
    void TearDown() override { MacroRecorder::instance().stop(); }
};

// Triggers an entry and answers the modal dialog it opens with act (none:
// rejected). Gives "class|title" of that dialog, empty when none opened.
QString modalOf(QAction* entry, const std::function<void(QDialog&)>& act = {})
{
    QString seen;
    QTimer::singleShot(0, qApp, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = QString::fromLatin1(dialog->metaObject()->className()) + "|" + dialog->windowTitle();
        if (act)
            act(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    entry->trigger();
    QCoreApplication::processEvents();
    return seen;
}

TEST_F(MainWndMacroActionsTest, MacroAndOptionEntriesOpenTheirModalDialogs)
{
    MainWnd window;
    QSignalSpy spy(&window, &MainWnd::MacroRecording);
    const std::pair<const char*, const char*> cases[] = {
        {"Start Macro Recording ...", "tessaro::MacroStartDialog|Start Macro Recording"},
        {"Convert Macro to Current Version", "tessaro::MacroConvertDialog|Convert Macro"},
        {"Default Options ...", "tessaro::PreferencesDialog|Default Options"},
        {"Color Dialog", "tessaro::ColorMapDialog|Color Dialog"},
        {"Edit Material Data Base ...", "tessaro::DataBaseDlg|Edit Material Data-Base"},
        {"Edit Q&&O Data Base ...", "tessaro::QV_DBdialog|Edit Manufacturing Data-Base"},
    };
    for (const auto& [text, dialog] : cases) {
        QAction* entry = window.action(QString::fromLatin1(text));
        ASSERT_TRUE(entry) << text;
        EXPECT_TRUE(entry->isEnabled()) << text;
        EXPECT_EQ(modalOf(entry), QString::fromLatin1(dialog)) << text;
    }
    // The rejected start dialog left everything as it was.
    EXPECT_FALSE(MacroRecorder::isRecording());
    EXPECT_TRUE(window.startRecordingAction()->isEnabled());
    EXPECT_FALSE(window.endRecordingAction()->isEnabled());
    EXPECT_EQ(window.macroMenu()->title(), "Ma&cro");
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(MainWndMacroActionsTest, TheConversionDialogHasNoParent)
{
    MainWnd window;
    bool seen = false;
    QWidget* parent = &window;
    modalOf(window.convertMacroAction(), [&](QDialog& dialog) {
        seen = true;
        parent = dialog.parentWidget();
    });
    ASSERT_TRUE(seen);
    EXPECT_EQ(parent, nullptr);
}

TEST_F(MainWndMacroActionsTest, AFailingManufacturingDataBaseEndsInOneBox)
{
    // A machine type file that cannot be read leaves its page without an item.
    const QString folder = project + "/ManufacturingDB";
    put(folder + "/MachineTypes/Broken.txt", "<MachineType>\n  Name Broken\n");
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    startup.resetPrefix();
    startup.put("ManufacturingDB:Path", folder);
    MainWnd window;
    BoxLog boxes;
    EXPECT_EQ(modalOf(window.action("Edit Q&&O Data Base ...")), QString());
    startup.remove("ManufacturingDB:Path");
    EXPECT_TRUE(boxes.text().contains(BoxLog::box("Critical", "DataBaseError", "Error in Database. Check debug Output.")))
        << boxes.text().toStdString();
    EXPECT_TRUE(window.findChildren<QV_DBdialog*>().isEmpty());
}

TEST_F(MainWndMacroActionsTest, AnAcceptedStartDialogRecords)
{
    MainWnd window;
    QSignalSpy spy(&window, &MainWnd::MacroRecording);
    modalOf(window.startRecordingAction(), [](QDialog& dialog) {
        auto& start = dynamic_cast<MacroStartDialog&>(dialog);
        start.fileName->setText("started.tmc");
        start.clickedOk();
    });
    EXPECT_TRUE(MacroRecorder::isRecording());
    EXPECT_FALSE(window.startRecordingAction()->isEnabled());
    EXPECT_EQ(window.macroMenu()->title(), "Macro (*rec)");
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
}

TEST_F(MainWndMacroActionsTest, ExecutionAndSessionDialogsAreMadeOnce)
{
    MainWnd window;
    for (int round = 0; round < 2; ++round) {
        window.executeMacroAction()->trigger();
        window.sessionMacroAction()->trigger();
    }
    ASSERT_TRUE(window.macroExeDialog());
    EXPECT_TRUE(window.macroExeDialog()->isVisible());
    EXPECT_FALSE(window.macroExeDialog()->isModal());
    ASSERT_TRUE(window.sessionDialog());
    EXPECT_TRUE(window.sessionDialog()->isVisible());
    EXPECT_EQ(window.findChildren<MacroExeDialog*>().size(), 1);
    EXPECT_EQ(window.findChildren<SessionMacroDialog*>().size(), 1);
    // The Ubelon entry shows the same session dialog.
    window.sessionDialog()->hide();
    for (QAction* entry : window.findChildren<QAction*>())
        if (entry != window.sessionMacroAction() && entry->text() == "Session Macro")
            entry->trigger();
    EXPECT_TRUE(window.sessionDialog()->isVisible());
    EXPECT_EQ(window.findChildren<SessionMacroDialog*>().size(), 1);
}

TEST_F(MainWndMacroActionsTest, ViewOptionsShowTheCurrentSettingsAndFollowTheWindow)
{
    SettingsMap& current = SettingsStore::instance().current;
    current.put("Tessaro:OutputOptions:GUIFontSize", 13);
    MainWnd window;
    window.show();
    window.action("View Options ...")->trigger();
    ViewDialog* dialog = window.viewDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "not modal";
    EXPECT_EQ(dialog->guiFontSpin->value(), 13);

    // The size boxes reach only to the screen (800 wide offscreen) and the
    // window is never narrower than 800: a resize puts its width back.
    dialog->guiWidthSpin->setValue(dialog->guiWidthSpin->minimum());
    ASSERT_LT(dialog->guiWidthSpin->value(), 800);
    window.resize(window.width() + 20, window.height() + 20);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->guiWidthSpin->value(), std::min(window.width(), dialog->guiWidthSpin->maximum()));
    EXPECT_EQ(dialog->guiWidthSpin->value(), 800);

    // A changed counting choice forgets the stored 3D count.
    window.componentCount = 7;
    dialog->poreOnceCheck->setEnabled(true);
    dialog->poreOnceCheck->click();
    EXPECT_EQ(window.componentCount, -1);
}

TEST_F(MainWndMacroActionsTest, MacroMenuFollowsTheRecording)
{
    MainWnd window;
    EXPECT_EQ(window.macroMenu()->title(), "Ma&cro");
    EXPECT_TRUE(window.startRecordingAction()->isEnabled());
    EXPECT_FALSE(window.endRecordingAction()->isEnabled());
    EXPECT_EQ(window.executeMacroAction()->text(), "Execute Macro/Script (Interactive) ...");
    EXPECT_EQ(window.remoteAction()->text(), "Sync && Execute Macro remotely...");
    QSignalSpy spy(&window, &MainWnd::MacroRecording);

    MacroRecorder::instance().start("rec.tmc", true, false, false, false);
    ASSERT_TRUE(MacroRecorder::isRecording());
    window.macroRecordingStarted();
    EXPECT_FALSE(window.startRecordingAction()->isEnabled());
    EXPECT_TRUE(window.endRecordingAction()->isEnabled());
    EXPECT_EQ(window.macroMenu()->title(), "Macro (*rec)");

    window.endRecordingAction()->trigger();
    EXPECT_FALSE(MacroRecorder::isRecording());
    EXPECT_TRUE(window.startRecordingAction()->isEnabled());
    EXPECT_FALSE(window.endRecordingAction()->isEnabled());
    EXPECT_EQ(window.macroMenu()->title(), "Macro");
    ASSERT_EQ(spy.count(), 2);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_FALSE(spy.at(1).at(0).toBool());
    // The recording was closed, so it reads back as a macro.
    EXPECT_TRUE(bytes(project + "/rec.tmc").endsWith("</Macro>\n"));
}

TEST_F(MainWndMacroActionsTest, RemoteActionWaitsForItsOpener)
{
    MainWnd window;
    EXPECT_FALSE(window.remoteAction()->isEnabled());
    QList<QWidget*> parents;
    window.setRemoteDialogRunner([&parents](QWidget* parent) { parents << parent; });
    EXPECT_TRUE(window.remoteAction()->isEnabled());
    window.remoteAction()->trigger();
    EXPECT_EQ(parents, QList<QWidget*>{&window});
}

TEST_F(MainWndMacroActionsTest, ScriptsRunAgainAndAMissingOneIsAskedFor)
{
    put(project + "/fail.py", "raise ValueError('script broke')\n");
    testing::ScriptedFileDialogs files;
    BoxLog boxes;
    MainWnd window;

    // No last script yet: the user is asked and cancels.
    window.rerunScriptAction()->trigger();
    EXPECT_EQ(files.asked(), QStringList{"Python|Python script (*.py)"});
    EXPECT_TRUE(window.lastPythonScript.isEmpty());
    EXPECT_TRUE(boxes.text().isEmpty()) << boxes.text().toStdString();

    window.execPython("fail.py");
    EXPECT_EQ(window.lastPythonScript, project + "/fail.py");
    EXPECT_TRUE(boxes.text().contains("\n** Critical **\n Error in python execution\n")) << boxes.text().toStdString();
    EXPECT_TRUE(boxes.text().contains("script broke"));
    boxes.clear();
    window.rerunScriptAction()->trigger();
    EXPECT_TRUE(boxes.text().contains("script broke")) << "the last script ran again";
    EXPECT_EQ(files.asked().size(), 1);

    // A last script that is gone is asked for again.
    QFile::remove(project + "/fail.py");
    put(project + "/other.py", "x = 1\n");
    files.answers << project + "/other.py";
    boxes.clear();
    window.rerunScriptAction()->trigger();
    EXPECT_EQ(files.asked().size(), 2);
    EXPECT_EQ(window.lastPythonScript, project + "/other.py");
    EXPECT_FALSE(boxes.text().contains("Error in python execution")) << boxes.text().toStdString();
}

TEST_F(MainWndMacroActionsTest, AnalyzeMatrixRunsTheAnalysisOnTheChosenFile)
{
    QByteArray krf = "Loadcases 1,2,3,4,5,6\n";
    for (int n = 1; n <= 6; ++n) {
        krf += "Stiffness:Energy:" + QByteArray::number(n) + " ";
        for (int j = 1; j <= 6; ++j)
            krf += QByteArray::number(10 * n + j) + (j < 6 ? "," : "\n");
    }
    put(project + "/m.krf", krf);
    testing::ScriptedFileDialogs files;
    BoxLog boxes;
    MainWnd window;
    QAction* entry = window.action("Analyze Matrix");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isEnabled());

    entry->trigger();
    EXPECT_EQ(files.asked(), QStringList{"Analyze File|Kestrane Result Files (*.krf)"});
    EXPECT_FALSE(QFile::exists(project + "/m.tsr")) << "cancelled: nothing ran";

    files.answers << project + "/m.krf";
    entry->trigger();
    const ResultInfo info(project + "/m.tsr");
    ASSERT_TRUE(info.isValid()) << boxes.text().toStdString();
    SettingsMap results = info.getResultMap();
    EXPECT_EQ(results.getDouble("Elasticity23"), 23);
    EXPECT_EQ(results.getDouble("Elasticity65"), 65);

    // A file the reader refuses is reported by the run.
    put(project + "/bad.krf", "Loadcases 1\n");
    files.answers << project + "/bad.krf";
    boxes.clear();
    entry->trigger();
    EXPECT_TRUE(boxes.text().contains("Critical") || boxes.text().contains("Warning")) << boxes.text().toStdString();
}

}  // namespace
}  // namespace tessaro
