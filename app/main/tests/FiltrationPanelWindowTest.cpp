// The filtration media panel of the window as start-up builds it, with the
// session macro start-up makes: Edit opens the efficiency dialog, its OK
// writes the block, Run computes with the real flow solver and tracker, and
// the session macro file on disk then holds the command with the dialog's
// values; the desktop program replays that file to the same result.
#include "app/commands/Cmd.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "app/generalcommands/GeneralCommandTable.h"
#include "app/macros/MacroRecorder.h"
#include "app/macros/SessionMacro.h"
#include "app/main/MacroActions.h"
#include "app/main/ModuleCommandTables.h"
#include "app/main/Startup.h"
#include "core/results/ResultInfo.h"
#include "core/startup/Config.h"
#include "core/startup/tests/LogCapture.h"
#include "core/testsupport/AppProgramRun.h"
#include "gui/dialogs/TDialog.h"
#include "gui/mainwindow/MainWnd.h"
#include "gui/mainwindow/ModulePanels.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "modules/filtration/panels/ColamerGUI.h"
#include "solverrun/widgets/ComputationBox.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tessaro {
namespace {

// Drives a filtration run through real widgets and checks that its settings survive each
// hand-over. A plate structure is written and loaded, a primed settings block is put into the
// shared settings store, and a timer answers the modal dialog while the click that opened it is
// still waiting. The block the dialog leaves in the store is copied, then compared key by key with
// the block in the session macro file. A child program replays that file in its own folder, and
// both result files must agree. The fixture builds window and session in an order that its
// tear-down largely reverses.
const QString kResult = QStringLiteral("WindowEfficiency.tsr");

// 6 x 6 x 16 voxels of 1 um: a plate at z 10 and 11 with a 2 x 2 hole.
void writePlate(const QString& path)
{
    VG grid;
    grid.resize(6, 6, 16);
    for (int z = 0; z < 16; ++z)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                // Both plate layers have 36 - 4 = 32 solid voxels, 64 in total. For example (1, 2,
                // 10) is solid, while (2, 2, 10) lies in the hole and stays 0.
                const bool plate = (z == 10 || z == 11) && !(x >= 2 && x <= 3 && y >= 2 && y <= 3);
                grid.set(x, y, z, plate ? 1 : 0);
            }
    grid.gatherStatistics();
    VolumeFileTST::MaterialList materials;
    // Entry 0 describes voxel value 0, so the fluid goes there; the plate's value 1 falls under
    // the solids set below, matching MaterialIDs 1 in the primed block.
    materials[0].makeFluid("Manual");
    for (std::size_t i = 1; i < materials.size(); ++i)
        materials[i].setManualSolid();
    VolumeFileTST tst(path);
    tst.setConstituentMaterials(materials);
    ASSERT_TRUE(tst.writeStructure(grid, 1e-6));
}

// What the dialog reads when it opens: one particle type and 20 particles,
// a short sequential EJ flow, so that the run takes seconds.
const char* const kPrimed =
    "ResultFileName primed.tsr\n"
    "ParticlesPerType 20\nRandomSeed 5\nBrownianMotion true\nInitialParticlePosition 1e-06\n"
    "<FlowSolver>\n  Solver EJ\n  MeanVelocity 0.1\n  <Parallelization>\n    Mode SEQUENTIAL\n  </Parallelization>\n"
    "  <EJ>\n    UseResidual true\n    Residual 1e-6\n    UseTolerance false\n    MaxNumberOfIterations 20000\n"
    "    MaximalSolverRunTime 1\n    UseMaxTime false\n    UseMaxIterations true\n  </EJ>\n</FlowSolver>\n"
    "<FilterSolver>\n  <Parallelization>\n    Mode SEQUENTIAL\n  </Parallelization>\n  MaximalTime 1\n</FilterSolver>\n"
    "<ParticleDistribution>\n  NumberOfParticleTypes 1\n  ProbabilityType COUNT\n  MaterialIDs 1\n"
    "  ParticleMaterialID 14\n  Charge NONE\n  Density PER_TYPE\n  Radius PER_TYPE\n"
    "  CollisionRadius CALCULATED\n  DepositionRadius NONE\n  Diffusivity CALCULATED\n"
    "  CollisionRadiusFactor 1\n  <MaterialID1>\n    CollisionModel COLLISION_CAUGHT\n"
    "    CollisionParameters PER_TYPE\n    PassThroughModel IMPASSABLE\n  </MaterialID1>\n"
    "  <ParticleType1>\n    Probability 1\n    Radius 5e-07\n    Density 1000\n"
    "    <MaterialID1>\n      CollisionParameters NONE\n    </MaterialID1>\n  </ParticleType1>\n"
    "</ParticleDistribution>\n";

// The block of the first command of that name in a macro file's text.
QString commandBlock(const QString& macro, const QString& name)
{
    // The brace and line break belong to the search text, so a longer command name that merely
    // begins with this one does not match.
    const QString head = name + QStringLiteral(" {\n");
    const qsizetype begin = macro.indexOf(head);
    if (begin < 0)
        return {};
    const qsizetype from = begin + head.size();
    // Starting one character early lets the head's own line break count, so an empty block is
    // found too. For "A {\n}\n", from is 4 and end is 3, which gives length 0. For "A {\nk
    // 1\n}\n", end is 7 and the four characters "k 1\n" come back, final line break included.
    // Indented closing braces of nested blocks do not match.
    const qsizetype end = macro.indexOf(QStringLiteral("\n}\n"), from - 1);
    return end < 0 ? QString() : macro.mid(from, end - from + 1);
}

class FiltrationPanelWindowTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        static bool pathSet = false;
        // The environment outlives the fixture, so the folder is prepended once per process. Being
        // first, it wins over programs of the same name elsewhere on the path, and child processes
        // inherit it.
        if (!pathSet) {
            qputenv("PATH", QByteArray(TESSARO_SOLVER_DIR) + ':' + qgetenv("PATH"));
            pathSet = true;
        }
        // The window exists; boxes go to the log and take their default.
        Config::instance().setMode(true, false);
        addFrameworkCommands();
        addGeneralCommands();
        // As start-up: the session macro makes its entries by command name.
        addSolverCommands();
        ConstituentMaterialsHost::install(&TS::instance());
        // m_built owns the window; the cast below gives a typed view of the same object, or null
        // if another widget type was built.
        m_built.reset(createMainWindow());
        window = qobject_cast<MainWnd*>(m_built.get());
        ASSERT_NE(window, nullptr);
        connectMacroActions(*window);
        session = std::make_unique<SessionMacro>();
        session->setCommandRunner([](Cmd& cmd) { return Cmd::runInGui(cmd, true, QString()); });
    }
    void TearDown() override
    {
        // Recording ends before the session macro is destroyed.
        MacroRecorder::instance().stop();
        session.reset();
        // The program-wide pointer is cleared while the window still exists, so it never refers to
        // a destroyed one.
        setProgramMainWindow(nullptr);
        m_built.reset();
        clearModulePanels();
        clearViewControlPages();
        ConstituentMaterialsHost::install(nullptr);
        TS::instance().deleteVG();
        Config::instance().setMode(false, false);
    }

    // Not owned, and valid only until tear-down resets m_built.
    MainWnd* window = nullptr;
    std::unique_ptr<SessionMacro> session;

private:
    std::unique_ptr<QWidget> m_built;
};

TEST_F(FiltrationPanelWindowTest, EfficiencyRunFromTheMediaPanelLandsInTheSessionMacroFile)
{
    writePlate(project + QStringLiteral("/Plate.tst"));
    SettingsMap& current = SettingsStore::instance().current;
    // The name stays relative because it is recorded in the macro: the replay then finds its own
    // copy of the plate in its own folder.
    current.put(QStringLiteral("Tessaro:LoadFile:FileName"), QStringLiteral("Plate.tst"));
    {
        std::unique_ptr<Cmd> load = createCmd(QStringLiteral("Tessaro:LoadFile"));
        ASSERT_NE(load, nullptr);
        ASSERT_TRUE(Cmd::runInGui(*load, true));
    }

    auto* panel = qobject_cast<ColamerGUI*>(window->modulePanel(QStringLiteral("Colamer-Media")));
    ASSERT_NE(panel, nullptr) << "start-up registers no media panel";
    panel->processTypes->selectKey(ColamerGUI::Efficiency);
    // With the prefix set, the primed keys land under the command's name. It must be reset
    // afterwards, since other code addresses the store by full key.
    current.setPrefix(QStringLiteral("Colamer:Efficiency"));
    ASSERT_TRUE(current.readString(QString::fromLatin1(kPrimed))) << current.errorText().toStdString();
    current.resetPrefix();

    // The dialog's OK writes the block; the result name is typed over the primed one.
    QString opened;
    bool accepted = false;
    // Clicking Edit blocks in the dialog's own event loop, so the answer has to come from a timer
    // that fires inside that loop.
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [&opened, &accepted, poll] {
        auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before OK is pressed, so that events handled meanwhile cannot enter this handler
        // again. Deletion is deferred because the timer is still emitting.
        poll->stop();
        poll->deleteLater();
        opened = dialog->commandName();
        // The field is recognised by its content, and a folder in front of the name is tolerated.
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
            if (edit->text().endsWith(QStringLiteral("primed.tsr")))
                edit->setText(kResult);
        dialog->clickedOk();
        accepted = !dialog->isVisible();
        // If OK refuses the input, the dialog stays open. Rejecting it ends the modal loop, so the
        // test fails on accepted instead of hanging.
        if (!accepted)
            dialog->reject();
    });
    poll->start();
    testing::LogCapture boxes;
    QPushButton* edit = nullptr;
    for (QPushButton* button : panel->findChildren<QPushButton*>())
        if (button->text().startsWith(QStringLiteral("Edit")))
            edit = button;
    ASSERT_NE(edit, nullptr);
    // Returns once the dialog has closed, so opened and accepted are final here.
    edit->click();
    ASSERT_EQ(opened, QStringLiteral("Colamer:Efficiency"));
    ASSERT_TRUE(accepted) << boxes.text();
    // Copied before the run, so the later comparison uses what the dialog wrote, and the store's
    // own prefix stays untouched.
    SettingsMap written = current;
    written.setPrefix(QStringLiteral("Colamer:Efficiency"));
    ASSERT_EQ(written.getString(QStringLiteral("ResultFileName")), kResult);

    // The result file is read straight after this click, so the run must have finished when it
    // returns.
    panel->runBox()->runButton()->click();
    EXPECT_FALSE(boxes.qtext().contains(QStringLiteral("** Critical **"))) << boxes.text();
    const ResultInfo shown(project + QLatin1Char('/') + kResult);
    ASSERT_TRUE(shown.isValid()) << boxes.text();
    ASSERT_EQ(shown.getCommandName(), QStringLiteral("Colamer:Efficiency"));
    SettingsMap shownMap = shown.getResultMap();

    // The file on disk, not the list in memory.
    QFile file(session->fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << session->fileName().toStdString();
    const QString macro = QString::fromUtf8(file.readAll());
    file.close();
    const qsizetype loadAt = macro.indexOf(QStringLiteral("Tessaro:LoadFile {"));
    EXPECT_GE(loadAt, 0) << macro.toStdString();
    // A missing run command fails as well: its position is then -1, which no valid load position
    // is below.
    EXPECT_LT(loadAt, macro.indexOf(QStringLiteral("Colamer:Efficiency {"))) << "in the order they ran";
    SettingsMap block;
    ASSERT_TRUE(block.readString(commandBlock(macro, QStringLiteral("Colamer:Efficiency")))) << macro.toStdString();
    int compared = 0;
    for (const QString& key : block.keys(true)) {
        // The command adds the chosen fluid's record to the materials.
        if (key.startsWith(QStringLiteral("ConstituentMaterials:")))
            continue;
        ASSERT_TRUE(written.contains(key)) << key.toStdString();
        const QString a = written.getString(key, QString());
        const QString b = block.getString(key, QString());
        bool numeric = false;
        // Numbers are compared by value, so 1e-6 and 1e-06 agree despite their different spelling.
        const double x = a.toDouble(&numeric);
        if (numeric)
            EXPECT_DOUBLE_EQ(b.toDouble(), x) << key.toStdString();
        else
            EXPECT_EQ(b.toStdString(), a.toStdString()) << key.toStdString();
        ++compared;
    }
    // Guards against a block that is empty or nearly so, for which the loop would pass without
    // checking much.
    EXPECT_GT(compared, 40) << "the particle table, solver and tracker keys";
    EXPECT_EQ(block.getString(QStringLiteral("ResultFileName")), kResult);

    // The program replays the session file to the same particle fates.
    const QString folder = project + QStringLiteral("/replay");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(session->fileName(), folder + QStringLiteral("/session.tmc")));
    ASSERT_TRUE(QFile::copy(project + QStringLiteral("/Plate.tst"), folder + QStringLiteral("/Plate.tst")));
    const testing::AppProgramRun run = testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), folder,
                                                              {"-s", "session.tmc"}, folder + "/settings", 240000);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const ResultInfo replayed(folder + QLatin1Char('/') + kResult);
    ASSERT_TRUE(replayed.isValid()) << run.output.toStdString();
    SettingsMap replayedMap = replayed.getResultMap();
    // Particle counts must match exactly, which the recorded random seed makes possible; the
    // pressure drop below is allowed a relative difference of 1e-9.
    for (const char* key : {"NoOfDepositedParticles", "NoOfTimeoutParticles", "NoOfOutflowParticles"})
        EXPECT_EQ(replayedMap.getDoubleVector(QString::fromLatin1(key)), shownMap.getDoubleVector(QString::fromLatin1(key)))
            << key;
    EXPECT_NEAR(replayedMap.getDouble(QStringLiteral("PressureDrop")), shownMap.getDouble(QStringLiteral("PressureDrop")),
                1e-9 * std::abs(shownMap.getDouble(QStringLiteral("PressureDrop"))));
    // Without a deposited particle, two runs that caught nothing would also agree.
    EXPECT_GT(shownMap.getDoubleVector(QStringLiteral("NoOfDepositedParticles")).at(0), 0.0) << "the plate catches some";
}

}  // namespace
}  // namespace tessaro
