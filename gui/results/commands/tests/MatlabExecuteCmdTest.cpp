/*
 * Tests the start of Matlab by comparing the argument list that reaches the dispatcher with the
 * expected one, so no Matlab is needed. The fixture writes a shell script as dispatcher, the
 * command or openResultInMatlab() gets its path, and passedArguments() reads back what the script
 * recorded. The recording lies in the project's "fake" folder next to the script. failWith() has
 * to come before the start it is meant to affect.
 */
#include "gui/results/commands/MatlabExecuteCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/tests/LogCapture.h"
#include "gui/results/commands/Matlab.h"

#include <QFile>
#include <QFileInfo>

namespace tessaro {
namespace {

// A dispatcher that notes its arguments, NUL-separated, beside itself and
// ends with the code in "code" when that file exists.
class MatlabExecuteCmdTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        dispatcher = project + "/fake/TS2017_externals.sh";
        // Each start empties "args" first, so the file holds just the latest call. The NUL after
        // each argument keeps blanks and quotes inside an argument intact.
        put(dispatcher, "#!/bin/sh\nhere=$(dirname \"$0\")\n: > \"$here/args\"\n"
                        "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$here/args\"; done\n"
                        "[ -f \"$here/code\" ] && exit $(cat \"$here/code\")\nexit 0\n");
        // The owner's execute bit is needed for the file to be started as a program.
        QFile::setPermissions(dispatcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Every argument ends with a NUL, so "a", "b" splits into "a", "b" and an empty rest; the last
    // entry is dropped for that reason.
    QStringList passedArguments() const
    {
        QStringList list = QString::fromUtf8(bytes(project + "/fake/args")).split(QChar(0));
        list.removeLast();
        return list;
    }

    // The script reads this file on every start, so the code stays in force for the rest of the
    // test.
    void failWith(int code) { put(project + "/fake/code", QByteArray::number(code)); }

    QString dispatcher;
};

TEST_F(MatlabExecuteCmdTest, HandsTheDispatcherTheStatementAndOptions)
{
    // A quote in the path is doubled; the script is named up to its first dot.
    put(project + "/it's/a.b.m", "disp(1)\n");
    // "None" and an empty text both count as no options, which leaves the leading blank of " -wait
    // -nodesktop" in the expected text.
    const struct
    {
        const char* arguments;
        const char* options;
    } cases[] = {{"None", " -wait -nodesktop"}, {"", " -wait -nodesktop"}, {"-nosplash", "-nosplash -wait -nodesktop"}};
    for (const auto& c : cases) {
        SettingsMap map;
        map.put("FileName", project + "/it's/a.b.m");
        map.put("Arguments", c.arguments);
        MatlabExecuteCmd cmd;
        cmd.dispatcher = dispatcher;
        ASSERT_TRUE(cmd.readParameters(map));
        ASSERT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
        ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
        // Matlab writes a quote inside a quoted text as two, so the folder "it's" has to appear as
        // "it''s" in the cd statement.
        const QString path = QFileInfo(project + "/it's/a.b.m").absoluteFilePath().replace("'", "''");
        // The dispatcher's working folder comes last, as for every script.
        EXPECT_EQ(passedArguments(), (QStringList{"local", "quantrel", getInstallationFolder(), project,
                                                  "cd(fileparts('" + path + "')); a; exit;",
                                                  QString::fromLatin1(c.options), project}))
            << c.arguments;
    }
}

TEST_F(MatlabExecuteCmdTest, ParametersWriteNoneForEmptyArguments)
{
    MatlabExecuteCmd cmd;
    cmd.fileName = "post.m";
    SettingsMap map;
    cmd.writeParameters(map);
    EXPECT_EQ(map.getString("Arguments"), "None");
    EXPECT_EQ(map.getString("FileName"), "post.m");
    EXPECT_EQ(cmd.modifiesStructure(), 0);
}

// The script creates "args" as soon as it starts, so the missing file proves that the dispatcher
// was not reached.
TEST_F(MatlabExecuteCmdTest, MissingScriptIsRefusedBeforeMatlabStarts)
{
    MatlabExecuteCmd cmd;
    cmd.dispatcher = dispatcher;
    cmd.fileName = "missing.m";
    EXPECT_FALSE(cmd.checkPreconditions());
    EXPECT_EQ(cmd.getErrorMessage(), "File not found: missing.m");
    EXPECT_FALSE(QFileInfo::exists(project + "/fake/args"));
}

// Covers two kinds of failure with the same error text: a dispatcher that starts and ends with
// code 3, and one that does not exist. post.m is created first so that a missing script cannot be
// the cause.
TEST_F(MatlabExecuteCmdTest, FailedStartFailsTheCommand)
{
    put(project + "/post.m", "");
    failWith(3);
    MatlabExecuteCmd cmd;
    cmd.dispatcher = dispatcher;
    cmd.fileName = "post.m";
    EXPECT_FALSE(cmd.run());
    EXPECT_TRUE(cmd.getErrorMessage().startsWith("Error opening Matlab:\n")) << cmd.getErrorMessage().toStdString();

    MatlabExecuteCmd unstartable;
    unstartable.dispatcher = project + "/nowhere/TS2017_externals.sh";
    unstartable.fileName = "post.m";
    EXPECT_FALSE(unstartable.run());
    EXPECT_TRUE(unstartable.getErrorMessage().startsWith("Error opening Matlab:\n"));
}

TEST_F(MatlabExecuteCmdTest, ResultOpensInTheDesktopWithoutExit)
{
    EXPECT_TRUE(openResultInMatlab("/r/it's.tsr", dispatcher));
    EXPECT_EQ(passedArguments(), (QStringList{"local", "quantrel", getInstallationFolder(), project,
                                              "Tsr('/r/it''s.tsr')", "-desktop", "Detached", project}));

    failWith(1);
    // Here the error goes to the log and not into a command, so the capture has to exist before
    // the call.
    testing::LogCapture capture;
    EXPECT_FALSE(openResultInMatlab("/r/x.tsr", dispatcher));
    EXPECT_TRUE(capture.qtext().contains("\n** Critical **\n Matlab\n Error opening Matlab:\n")) << capture.text();
}

}  // namespace
}  // namespace tessaro
