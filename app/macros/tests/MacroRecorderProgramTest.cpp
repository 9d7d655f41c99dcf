// A recording made in this process, replayed by the desktop program: the
// replay must build the same structure.
#include "app/macros/MacroRecorder.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/core/TS.h"
#include "app/generalcommands/GeneralCommandTable.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// The parameter picks the form of the recording: false for the tagged macro, true for the script.
// Both must lead to the same structure, so the test body is shared.
class MacroRecorderProgramTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // Counts up over the tests of one process, so each parameter value gets its own folder and
        // cannot pick up the other's result files.
        static int counter = 0;
        project = QString::fromStdString(testing::testDir().string()) + QStringLiteral("/replay%1").arg(++counter);
        QDir().mkpath(project);
        setProjectFolder(project);
        QDir::setCurrent(project);
        Config::instance().setMode(false, false);
        SettingsStore& store = SettingsStore::instance();
        // The defaults are loaded once per process; a later test finds them filled. The copy below
        // then undoes whatever an earlier test changed in the current settings.
        if (store.builtinDefaults.keys(false).isEmpty()) {
            ASSERT_TRUE(store.loadBuiltinDefaults());
        }
        store.current = store.builtinDefaults;
        addGeneralCommands();
        MacroRecorder::instance();
    }

    static bool execute(const QString& name)
    {
        std::unique_ptr<Cmd> cmd = createCmd(name);
        // A name without a command gives a null pointer, which counts as failure here.
        return cmd && cmd->execute();
    }

    int runProgram(const QStringList& arguments, QString& output)
    {
        const testing::AppProgramRun result =
            testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), project, arguments, project + "/settings", 60000);
        // The program's output is handed back besides the exit code, so a failed replay can show
        // what was printed.
        output = result.output;
        return result.exitCode;
    }

    QString project;
};

TEST_P(MacroRecorderProgramTest, ReplayOfTheRecordingGivesTheSameStructureHash)
{
    const bool scriptingForm = GetParam();
    const QString recorded = scriptingForm ? QStringLiteral("recorded.py") : QStringLiteral("recorded.tmc");
    SettingsMap& current = SettingsStore::instance().current;
    // Three different sizes make swapped axes visible in the result.
    current.put("Tessaro:MakeEmptyGeometry:Domain:DomainMode", QStringLiteral("VoxelNumber"));
    current.put("Tessaro:MakeEmptyGeometry:Domain:NX", 7);
    current.put("Tessaro:MakeEmptyGeometry:Domain:NY", 5);
    current.put("Tessaro:MakeEmptyGeometry:Domain:NZ", 3);
    current.put("Tessaro:MakeEmptyGeometry:Domain:VoxelLength", 2e-6);

    MacroRecorder::instance().start(recorded, true, false, false, scriptingForm);
    ASSERT_TRUE(MacroRecorder::isRecording());
    ASSERT_TRUE(execute("Tessaro:MakeEmptyGeometry"));
    // The recording has to be finished before the other program reads it: the tagged form gets its
    // closing tag on stop.
    MacroRecorder::instance().stop();
    // Taken from this process before the replay, as the value the program has to reproduce.
    const std::uint32_t hash = TS::instance().getStructureHash();

    QFile macro(project + "/hash.tmc");
    ASSERT_TRUE(macro.open(QIODevice::WriteOnly));
    // The recorded macro computes no hash itself. This second macro runs after it in the same
    // program run and writes the hash of the structure left behind.
    macro.write("<Header>\n  Release 2017\n</Header>\n<Macro>\nTessaro:Hash { FileName hash.tsr }\n</Macro>\n");
    macro.close();

    QString output;
    ASSERT_EQ(runProgram({"-s", recorded, "hash.tmc"}, output), 0) << output.toStdString();
    const ResultInfo result(project + "/hash.tsr");
    ASSERT_TRUE(result.isValid()) << output.toStdString();
    EXPECT_EQ(result.getNX(), 7);
    EXPECT_EQ(result.getNY(), 5);
    EXPECT_EQ(result.getNZ(), 3);
    QFile file(project + "/hash.tsr");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The hash is expected as the first entry of the result map; the white space pattern also
    // accepts the line end and indentation in between.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("<ResultMap>\\s+Hash\\s+(\\d+)")).match(QString::fromUtf8(file.readAll()));
    ASSERT_TRUE(match.hasMatch());
    // The hash uses all 32 bits, so it is read as unsigned. A signed conversion would fail above
    // 2147483647.
    EXPECT_EQ(match.captured(1).toUInt(), hash);
}

INSTANTIATE_TEST_SUITE_P(TaggedAndScripting, MacroRecorderProgramTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Names the two runs Tagged and Script instead of 0 and 1 in the test
                             // report.
                             return info.param ? std::string("Script") : std::string("Tagged");
                         });

}  // namespace
}  // namespace tessaro
