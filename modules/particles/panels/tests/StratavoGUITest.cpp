/*
 * Drives the panel through its own buttons and slots and watches two places for the seed: the
 * commands handed to a recording hook and the stored setting. The fixture installs the hook for
 * each test, and message boxes are captured in a log so that a failed check can be read as text.
 */
#include "modules/particles/panels/StratavoGUI.h"

#include "app/commands/CmdRecording.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "gui/dialogs/TDialog.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "modules/particles/ParticleDistribution.h"
#include "modules/particles/commands/StratavoCmd.h"
#include "solverrun/widgets/ComputationBox.h"
#include "structure/grid/VG.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace tessaro {
namespace {

using testing::BoxLog;

const QString kSeedKey = QStringLiteral("Stratavo:TrackParticles:Solver:RandomSeed");

// Keeps the seed each recorded command holds.
struct SeedRecorder : MacroRecorderHooks
{
    bool isRecording() override { return true; }
    bool commandRunning() override { return running; }
    void setCommandRunning(bool on) override { running = on; }
    // Keeps a seed only for a tracking command that is to be recorded while no command is marked
    // as running; other command types fail the cast and are passed over.
    void recordCommand(Cmd& cmd, bool record) override
    {
        if (auto* stratavo = dynamic_cast<StratavoCmd*>(&cmd); stratavo != nullptr && record && !running)
            seeds.push_back(stratavo->randomSeed);
    }
    bool running = false;
    std::vector<int> seeds;
};

class StratavoGUITest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        TS::instance().deleteVG();
        setMacroRecorder(&recorder);
    }
    // The hook points at a fixture member, so it is cleared before the fixture and its recorder
    // are destroyed.
    void TearDown() override { setMacroRecorder(nullptr); }
    SettingsMap& current() { return SettingsStore::instance().current; }
    SeedRecorder recorder;
};

TEST_F(StratavoGUITest, EveryRunLeavesTheNextSeed)
{
    StratavoGUI panel;
    EXPECT_EQ(panel.title(), QStringLiteral("Stratavo"));
    // From 10, the first click records 10 and leaves 11, the second records 11 and leaves 12, and
    // the failing run below leaves 13.
    current().put(kSeedKey, 10);
    // The particle definitions come from the particle panel, which this
    // test has not; give the command a set with one type to track.
    ParticleDistribution particles;
    particles.diffusivityMode = ParticleVarMode::Calculated;
    ParticleType type;
    type.probability = 1.0;
    type.radius = 1e-6;
    type.collisionRadius = 1e-6;
    type.depositionRadius = 1e-6;
    type.density = 1000.0;
    particles.types = {type};
    // The prefix places the particle set under the command's own keys, where the run looks for it.
    current().setPrefix(QStringLiteral("Stratavo:TrackParticles"));
    particles.write(current(), true);
    current().resetPrefix();
    TS::instance().createEmptyStructure(4, 4, 4, 1e-6);
    BoxLog log;
    panel.runBox()->recordButton()->click();
    panel.runBox()->recordButton()->click();
    EXPECT_EQ(recorder.seeds, (std::vector<int>{10, 11})) << log.text().toStdString();
    EXPECT_EQ(current().getInt(kSeedKey), 12);
    EXPECT_TRUE(current().currentPrefix().isEmpty());

    // A run that fails its checks counts too.
    current().put(QStringLiteral("Stratavo:TrackParticles:Process:TimeStep"), 0.0);
    log.clear();
    panel.run(true);
    EXPECT_TRUE(log.text().contains(QStringLiteral("TimeStep must be larger than 0."))) << log.text().toStdString();
    EXPECT_EQ(current().getInt(kSeedKey), 13);
}

TEST_F(StratavoGUITest, EditOpensTheTrackingDialog)
{
    StratavoGUI panel;
    QString opened;
    // exec() blocks inside optionsButtonClicked(), so the check is queued beforehand and runs in
    // the dialog's event loop; reject() then ends that loop and lets the test go on.
    QTimer::singleShot(0, [&opened] {
        if (auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget())) {
            opened = dialog->commandName();
            dialog->reject();
        }
    });
    BoxLog log;
    panel.optionsButtonClicked();
    EXPECT_EQ(opened, QStringLiteral("Stratavo:TrackParticles"));
}

}  // namespace
}  // namespace tessaro
