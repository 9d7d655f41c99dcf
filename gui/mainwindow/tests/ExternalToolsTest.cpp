/*
 * Runs the calls for external programs against small shell scripts written into the project
 * folder, whose paths are put into the settings first. The calls return an error text, which is
 * empty on success.
 */
#include "gui/mainwindow/ExternalTools.h"

#include "app/commands/tests/CmdTestSupport.h"

#include <QFile>

namespace tessaro {
namespace {

class ExternalToolsTest : public testing::ProjectTest
{
protected:
    // A stand-in tool: a script that records its arguments one a line.
    QString tool(const QByteArray& body)
    {
        const QString path = project + "/tool.sh";
        put(path, "#!/bin/sh\n" + body);
        // Without the execute permission the script could not be started, and tests of later
        // failures would see the wrong message. The path is the same for every body, so a new tool
        // replaces the one before.
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
};

TEST_F(ExternalToolsTest, GraphLayoutGetsItsArgumentsUnchangedWithoutAShell)
{
    const QString script = tool("for a in \"$@\"; do echo \"$a\"; done > \"" + project.toUtf8() + "/args.txt\"\n");
    SettingsStore::instance().current.put("Tessaro:Preferences:ExternalPrograms:GraphLayout", script);
    // Blanks and shell characters stay part of the file names.
    EXPECT_EQ(runGraphLayout("my graph;rm x.dot", "out $(x).ps"), "");
    // One line per argument: a shell in between would have cut the first name at the semicolon.
    EXPECT_EQ(bytes(project + "/args.txt"), "-Tps\nmy graph;rm x.dot\n-o\nout $(x).ps\n");
}

TEST_F(ExternalToolsTest, FailuresNameTheirReason)
{
    SettingsMap& current = SettingsStore::instance().current;
    current.put("Tessaro:Preferences:ExternalPrograms:GraphLayout", project + "/missing-tool");
    EXPECT_TRUE(runGraphLayout("a.dot", "a.ps").contains("could not be started"));
    current.put("Tessaro:Preferences:ExternalPrograms:GraphLayout", tool("echo broken >&2\nexit 3\n"));
    EXPECT_TRUE(runGraphLayout("a.dot", "a.ps").endsWith("exit code 3: broken"));
    current.put("Tessaro:Preferences:ExternalPrograms:GraphLayout", tool("sleep 5\n"));
    // The script sleeps 5 s against a limit of 200 ms.
    EXPECT_TRUE(runGraphLayout("a.dot", "a.ps", 200).contains("did not finish within 0.2 s"));
    current.put("Tessaro:Preferences:ExternalPrograms:PostScriptViewer", project + "/missing-viewer");
    EXPECT_FALSE(openPostScriptViewer("a.ps").isEmpty());
}

}  // namespace
}  // namespace tessaro
