#include "app/main/Startup.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/commands/CmdQueue.h"
#include "app/macros/MacroFile.h"
#include "app/scripting/ScriptingCommandTable.h"
#include "core/startup/tests/LogCapture.h"
#include "core/testsupport/TestDir.h"

#include <QString>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// The queue built from the macro list: a script takes the -v pairs as the
// block named after it; an entry of another kind fails the whole list.
TEST(StartupTest, QueueTakesScriptsWithTheirVariablesAndRefusesOtherFiles)
{
    if (!createCmd(QStringLiteral("Tessaro:ExecutePython")))
        addScriptingCommands();
    const std::filesystem::path script = testing::testDir() / "make box.py";
    testing::writeFile(script, "pass\n");
    StartupOptions options;
    options.gui = false;
    options.interactive = false;
    options.macroFiles << QString::fromStdString(script.string());
    options.variables.put(QStringLiteral("N"), QStringLiteral("7"));

    CmdQueue queue;
    EXPECT_EQ(assembleQueue(options, queue), 0);
    ASSERT_EQ(queue.commandNames(), QStringList{QStringLiteral("Tessaro:ExecutePython")});
    SettingsMap* map = queue.currentMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getString(QStringLiteral("FileName")), options.macroFiles[0]);
    // The block is named by the script's whole path, as the script command
    // reads it.
    EXPECT_EQ(map->getString(makeIdentifierFromFileName(options.macroFiles[0]) + QStringLiteral(":N")),
              QStringLiteral("7"));

    options.macroFiles << QStringLiteral("notes.txt");
    CmdQueue refused;
    testing::LogCapture log;
    EXPECT_EQ(assembleQueue(options, refused), 1);
    EXPECT_EQ(refused.size(), 0);
    EXPECT_NE(log.text().find("\nUnexpected file 'notes.txt' in macro exection (not .tmc, .inc or .py)\n"),
              std::string::npos)
        << log.text();

    // Only parsed and checked.
    options.macroFiles.removeLast();
    options.checkOnly = true;
    CmdQueue checked;
    EXPECT_EQ(assembleQueue(options, checked), 0);
    EXPECT_EQ(checked.size(), 0);
}

}  // namespace
}  // namespace tessaro
