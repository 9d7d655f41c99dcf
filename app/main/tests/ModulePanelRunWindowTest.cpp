// The diffusion, conductivity and acoustics panels of the window as start-up
// builds it, driven as the user drives them while a macro is recorded: each
// entry's "Edit" opens its dialog, the dialog's OK writes the block, Run
// computes with the real solvers, and the recording holds every command with
// that block.
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "app/generalcommands/GeneralCommandTable.h"
#include "app/macros/MacroRecorder.h"
#include "app/main/MacroActions.h"
#include "app/main/Startup.h"
#include "app/main/tests/PanelRecordingSupport.h"
#include "core/results/ResultInfo.h"
#include "core/startup/tests/LogCapture.h"
#include "core/testsupport/TestPaths.h"
#include "gui/dialogs/TDialog.h"
#include "gui/mainwindow/MainWnd.h"
#include "gui/mainwindow/ModulePanels.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "modules/acoustics/panels/SonivarGUI.h"
#include "modules/conductivity/panels/CaldovarGUI.h"
#include "modules/diffusion/panels/OsmivarGUI.h"
#include "modules/statistics/panels/StatisticsPanel.h"
#include "solverrun/dialogs/SolverDialog.h"
#include "solverrun/widgets/ComputationBox.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

namespace tessaro {
namespace {

// The file name the settings hold before a dialog opens; the dialog's field
// shows it and the test types the row's own name over it.
const QString primedName = QStringLiteral("primed.tsr");

// A conducting, diffusing fluid in the pores and an insulating solid.
const QString airAndSolid = QStringLiteral(
    "<ConstituentMaterials>\n<Material00>\nType Fluid\nName Manual\n"
    "<ThermalConductivity>\nBeta 0.026\n</ThermalConductivity>\n"
    "<ElectricalConductivity>\nBeta 1\n</ElectricalConductivity>\n"
    "<DiffusionCoefficient>\nDiffusivity 2e-05\n</DiffusionCoefficient>\n</Material00>\n"
    "<Material01>\nType Solid\nName Manual\n"
    "<ThermalConductivity>\nBeta 0\n</ThermalConductivity>\n"
    "<ElectricalConductivity>\nBeta 0\n</ElectricalConductivity>\n"
    "<DiffusionCoefficient>\nDiffusivity 0\n</DiffusionCoefficient>\n</Material01>\n"
    "<ChosenFluid>\nFluid Manual\n</ChosenFluid>\n</ConstituentMaterials>\n");

struct PanelRow
{
    const char* module;
    int key;
    const char* command;
    const char* fileKey;  // of the result file name, below the command
    const char* extra;    // settings the run needs besides the dialog's block
    bool runs;            // false: no solver of it on this platform, only recorded
    int sharedKeys = 5;   // at least this many recorded keys also in the dialog's block
    const char* ownKeys = nullptr;  // keys the command sets itself whatever the block says (a pattern)
};

// Short runs: converged at once on straight channels, few walks.
const PanelRow panelRows[] = {
    {"Osmivar", 0, "Osmivar:LaplaceDiffusion", "FileName", "", true},
    {"Osmivar", 1, "Osmivar:KnudsenDiffusion", "FileName", "NumberOfWalks 200\n", true},
    {"Osmivar", 2, "Osmivar:BosanquetApproximation", "FileName",
     "LaplaceFileName Osmivar_LaplaceDiffusion.tsr\nKnudsenFileName Osmivar_KnudsenDiffusion.tsr\n", true},
    {"Osmivar", 3, "Osmivar:SimulateDiffusion", "SolverData:FileName", "", true},
    {"Caldovar", 0, "Caldovar:SolveCalorvo", "SolverData:FileName", "", true},
    {"Caldovar", 1, "Caldovar:KestraneThermo", "SolverData:ResultFileName", "", true},
    {"Caldovar", 2, "Caldovar:SolveVoltavar", "SolverData:FileName", "", true},
    {"Caldovar", 3, "Caldovar:SolveFluent", "SolverData:FileName", "", false},
    // The command writes its chosen fluid under its label: the dialog's
    // "Manual" reads as Manual1 and is written back so.
    {"Sonivar", 0, "Sonivar:DelaneyBazley", "FlowSolverData:FileName", "", true, 5,
     "^ConstituentMaterials:ChosenFluid:Fluid "},
    {"Sonivar", 1, "Sonivar:AllardJohnson", "FlowSolverData:FileName", "", true, 5,
     "^ConstituentMaterials:ChosenFluid:Fluid "},
};

QString resultName(const PanelRow& row)
{
    return QString::fromLatin1(row.command).replace(QLatin1Char(':'), QLatin1Char('_')) + QStringLiteral(".tsr");
}

class ModulePanelRunWindowTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        static bool pathSet = false;
        if (!pathSet) {
            qputenv("PATH", QByteArray(TESSARO_SOLVER_DIR) + ':' + qgetenv("PATH"));
            pathSet = true;
        }
        // The window exists; boxes go to the log instead of waiting.
        Config::instance().setMode(true, false);
        addFrameworkCommands();
        addGeneralCommands();
        ConstituentMaterialsHost::install(&TS::instance());
        // Solid plates normal to x: straight pore channels along y and z.
        auto vg = std::make_unique<VG>();
        vg->resize(8, 8, 8);
        for (int z = 0; z < 8; ++z)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    vg->set(x, y, z, x == 0 ? 1 : 0);
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
        m_built.reset(createMainWindow());
        window = qobject_cast<MainWnd*>(m_built.get());
        ASSERT_NE(window, nullptr);
        connectMacroActions(*window);
    }
    void TearDown() override
    {
        MacroRecorder::instance().stop();
        setProgramMainWindow(nullptr);
        m_built.reset();
        clearModulePanels();
        clearViewControlPages();
        ConstituentMaterialsHost::install(nullptr);
        TS::instance().deleteVG();
        Config::instance().setMode(false, false);
    }

    // Answers the next modal dialog: one of the row's command gets the
    // row's file name and, for the solver dialogs, the z direction only,
    // then OK. What was opened and whether OK closed it are noted.
    void answerDialog(const PanelRow& row)
    {
        opened.clear();
        accepted = false;
        auto* poll = new QTimer(QCoreApplication::instance());
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, row] {
            auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll->stop();
            poll->deleteLater();
            opened = dialog->commandName();
            bool named = false;
            for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
                if (edit->text().endsWith(primedName)) {
                    edit->setText(resultName(row));
                    named = true;
                }
            if (!named)
                opened += QStringLiteral(" (no field showed the file name)");
            if (auto* solver = qobject_cast<SolverDialog*>(dialog))
                for (int d = 0; d < 3; ++d)
                    solver->directionBoxes[static_cast<std::size_t>(d)]->setChecked(d == 2);
            dialog->clickedOk();
            accepted = !dialog->isVisible();
            if (!accepted)
                dialog->reject();
        });
        poll->start();
    }

    // The entry's visible page button whose text starts with "Edit".
    static QPushButton* editButton(QWidget* panel)
    {
        for (QPushButton* button : panel->findChildren<QPushButton*>())
            if (button->text().startsWith(QStringLiteral("Edit")) && !button->isHidden()
                && button->parentWidget() && !button->parentWidget()->isHidden())
                return button;
        return nullptr;
    }

    static GuiComboBox* chooser(QWidget* panel)
    {
        if (auto* p = qobject_cast<OsmivarGUI*>(panel))
            return p->choice;
        if (auto* p = qobject_cast<CaldovarGUI*>(panel))
            return p->choice;
        if (auto* p = qobject_cast<Sonivar::SonivarGUI*>(panel))
            return p->methodBox;
        if (auto* p = qobject_cast<StatisticsPanel*>(panel))
            return p->entryChooser();
        return nullptr;
    }

    static ComputationBox* runBox(QWidget* panel)
    {
        if (auto* p = qobject_cast<OsmivarGUI*>(panel))
            return p->runBox;
        if (auto* p = qobject_cast<CaldovarGUI*>(panel))
            return p->runBox;
        if (auto* p = qobject_cast<Sonivar::SonivarGUI*>(panel))
            return p->runBox;
        if (auto* p = qobject_cast<StatisticsPanel*>(panel))
            return p->computationBox();
        return nullptr;
    }

    // Drives each row's entry in the window while a macro is recorded: Edit
    // opens its dialog, OK writes its block, Run computes (or Record
    // records), and the recording holds each command with the dialog's values.
    template <std::size_t N>
    void driveEntries(const PanelRow (&rows)[N], const QString& macro)
    {
        testing::answerMacroStartDialog(macro);
        window->startRecordingAction()->trigger();
        ASSERT_TRUE(MacroRecorder::isRecording());

        SettingsMap& current = SettingsStore::instance().current;
        std::map<QString, QStringList> written;  // the block each dialog's OK left, flat
        for (const PanelRow& row : rows) {
            const QString command = QString::fromLatin1(row.command);
            SCOPED_TRACE(command.toStdString());
            QWidget* panel = window->modulePanel(QString::fromLatin1(row.module));
            ASSERT_NE(chooser(panel), nullptr) << "no panel of " << row.module;
            chooser(panel)->selectKey(row.key);

            current.setPrefix(command);
            ASSERT_TRUE(current.readString(airAndSolid + QString::fromLatin1(row.extra)));
            current.put(QString::fromLatin1(row.fileKey), primedName);
            current.resetPrefix();
            QPushButton* edit = editButton(panel);
            ASSERT_NE(edit, nullptr);
            answerDialog(row);
            edit->click();
            EXPECT_EQ(opened, command);
            ASSERT_TRUE(accepted) << "OK left the dialog open";
            EXPECT_EQ(current.getString(command + QLatin1Char(':') + QString::fromLatin1(row.fileKey)), resultName(row));
            current.setPrefix(command);
            const std::unique_ptr<SettingsMap> block = current.makeSubMap();
            current.resetPrefix();
            ASSERT_NE(block, nullptr);
            written[command] = testing::flatLines(*block);

            testing::LogCapture boxes;
            (row.runs ? runBox(panel)->runButton() : runBox(panel)->recordButton())->click();
            if (!row.runs) {
                EXPECT_TRUE(boxes.qtext().contains(QStringLiteral("Command successfully recorded as macro."))) << boxes.text();
                continue;
            }
            const ResultInfo info(project + QLatin1Char('/') + resultName(row));
            ASSERT_TRUE(info.isValid()) << boxes.text();
            EXPECT_EQ(info.getCommandName(), command);
            EXPECT_FALSE(boxes.qtext().contains(QStringLiteral("** Critical **"))) << boxes.text();
        }
        window->endRecordingAction()->trigger();
        ASSERT_FALSE(MacroRecorder::isRecording());

        QFile file(project + QLatin1Char('/') + macro);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString text = QString::fromUtf8(file.readAll());
        for (const PanelRow& row : rows) {
            const QString command = QString::fromLatin1(row.command);
            SCOPED_TRACE(command.toStdString());
            const std::optional<QString> block = testing::recordedBlock(text, command);
            ASSERT_TRUE(block) << text.toStdString();
            SettingsMap recorded;
            ASSERT_TRUE(recorded.readString(*block)) << recorded.errorText().toStdString();
            EXPECT_EQ(recorded.getString(QString::fromLatin1(row.fileKey)), resultName(row));
            // The recording holds the command's own keys; each of those that the
            // dialog's block has must have the dialog's value. The settings map
            // also holds keys of other readers, which the command leaves out.
            const testing::BlockComparison compared = testing::compareWithDialog(recorded, written[command], row.ownKeys);
            EXPECT_TRUE(compared.differing.isEmpty()) << compared.differing.join(QLatin1Char('\n')).toStdString();
            EXPECT_GE(compared.shared, row.sharedKeys) << block->toStdString();
        }
    }

    MainWnd* window = nullptr;
    QString opened;
    bool accepted = false;

private:
    std::unique_ptr<QWidget> m_built;
};

TEST_F(ModulePanelRunWindowTest, EachEntryOpensItsDialogRunsAndRecordsItsBlock)
{
    driveEntries(panelRows, QStringLiteral("panels.tmc"));
}

// The statistics and fibre panels on the same plates: the entries that need
// a larger structure or the curvature script are recorded. The two object
// analyses need analytic objects; their dialogs are the object editors'.
TEST_F(ModulePanelRunWindowTest, StatisticsAndFibreEntriesOpenRunAndRecordTheirBlocks)
{
    const PanelRow rows[] = {
        {"Substrel", 0, "Substrel:StructureInformation", "ResultFileName", "", true, 1},
        // Its histogram's axis ranges are always "Auto" with bounds 0 and 1.
        {"Substrel", 1, "Substrel:ComponentAnalysis", "ResultFileName", "", true, 3, "^Histogram:[XY]Axis(Min|Max)Value "},
        {"Substrel", 2, "Substrel:SaveStatistics", "ResultFileName", "", true, 3},
        {"Substrel", 3, "Substrel:2DStatistics", "ResultFileName", "", true, 3},
        {"Filomant", 0, "Filomant:FiberDiameterEstimator", "ResultFileName", "", true, 2},
        {"Filomant", 1, "Filomant:FiberParameterEstimator", "ResultFileName", "", false, 3},
        {"Filomant", 2, "Filomant:FiberCurvatureEstimator", "ResultFileName", "", false, 2},
    };
    driveEntries(rows, QStringLiteral("statistics.tmc"));
}

// The database entry runs no command: its four buttons open the database
// dialogs, on the folder the settings name.
TEST_F(ModulePanelRunWindowTest, DatabaseEntryButtonsOpenTheDatabaseDialogs)
{
    const QString db = project + QStringLiteral("/db");
    QDir().mkpath(db);
    SettingsStore::instance().current.put(QStringLiteral("Sonivar:ConfigDlg:DatabasePath"), db);
    auto* panel = qobject_cast<Sonivar::SonivarGUI*>(window->modulePanel(QStringLiteral("Sonivar")));
    ASSERT_NE(panel, nullptr);
    panel->methodBox->selectKey(2);
    EXPECT_FALSE(panel->runBox->isEnabled());
    const struct
    {
        const char* button;
        const char* dialog;
    } rows[] = {{"Edit ...", "tessaro::Sonivar::SonivarInputDlg"},
                {"Match ...", "tessaro::Sonivar::SonivarOptimizeDlg"},
                {"Stack ...", "tessaro::Sonivar::SonivarMultiLayerDlg"},
                {"Configure ...", "tessaro::Sonivar::SonivarConfigDlg"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.button);
        QPushButton* button = nullptr;
        for (QPushButton* b : panel->findChildren<QPushButton*>())
            if (b->text() == QLatin1String(row.button) && b->parentWidget() && !b->parentWidget()->isHidden())
                button = b;
        ASSERT_NE(button, nullptr);
        QString shown;
        QString title;
        QObject guard;
        auto* poll = new QTimer(&guard);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog)
                return;
            poll->stop();
            shown = QString::fromLatin1(dialog->metaObject()->className());
            title = dialog->windowTitle();
            qobject_cast<QDialog*>(dialog)->reject();
        });
        poll->start();
        button->click();
        EXPECT_EQ(shown, row.dialog);
        if (shown.endsWith(QLatin1String("SonivarInputDlg"))) {
            EXPECT_EQ(title, "Edit Sonivar Database (" + db + ")");
        }
    }
}

}  // namespace
}  // namespace tessaro
