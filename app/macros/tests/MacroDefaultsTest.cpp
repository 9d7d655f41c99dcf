/*
 * Checks how the built-in defaults of a macro's variables reach the settings maps. The fixture
 * loads a macro with an int, a qstring and a double variable, and each test fills the start-up and
 * current maps with user values before it calls initMacroDefaults. Complete user values stay as
 * they are, while a single gap makes both maps fall back to the built-in values. The maps belong
 * to the one shared SettingsStore instance, so state has to be cleared between tests.
 */
#include "app/macros/MacroDefaults.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/macros/MacroFile.h"
#include "core/startup/tests/LogCapture.h"

namespace tessaro {
namespace {

class MacroDefaultsTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        SettingsStore& store = SettingsStore::instance();
        // The store outlives a single test, so a key left in these maps by an earlier one would
        // look like a value that is present.
        store.builtinDefaults.clear();
        store.startupSettings.clear();
        put(project + "/m.tmc",
            "<Header>\n  Release 2017\n</Header>\n<Variables>\n  NumberOfVariables 3\n"
            "  <Variable1>\n    Name A\n    Type int\n    BuiltinDefault 1\n  </Variable1>\n"
            "  <Variable2>\n    Name B\n    Type qstring\n    BuiltinDefault x\n  </Variable2>\n"
            "  <Variable3>\n    Name C\n    Type double\n    BuiltinDefault 0.5\n  </Variable3>\n"
            "</Variables>\n<Macro>\nTest:Record {\n  Value %A%\n}\n</Macro>\n");
        macro.load(project + "/m.tmc");
        // Both prefixes end in a colon so that a variable name can be appended directly; they must
        // match the keys initMacroDefaults builds from the same path.
        execute = "Tessaro:ExecuteMacro:" + makeIdentifierFromFileName(project + "/m.tmc") + ":";
        vary = "Tessaro:VaryMacro:" + makeIdentifierFromFileName(project + "/m.tmc") + ":";
    }

    // A key counts as present only if both maps hold it, so user values are written to the two
    // together.
    static void putBoth(const QString& key, const QString& value)
    {
        SettingsStore::instance().startupSettings.put(key, value);
        SettingsStore::instance().current.put(key, value);
    }

    MacroFile macro;
    QString execute;
    QString vary;
};

TEST_F(MacroDefaultsTest, UserValuesSurviveWhileEveryKeyIsPresent)
{
    SettingsStore& store = SettingsStore::instance();
    for (const char* key : {"A", "B", "C"}) {
        putBoth(execute + key, "user");
        putBoth(vary + key + ":Value", "user");
        putBoth(vary + key + ":Variation", "VARY");
    }
    testing::LogCapture log;
    initMacroDefaults(macro, project + "/m.tmc");
    EXPECT_FALSE(log.qtext().contains("use BuiltinDefaults")) << log.qtext().toStdString();
    EXPECT_EQ(store.builtinDefaults.getString(execute + "B"), "x");
    EXPECT_EQ(store.builtinDefaults.getString(vary + "C:Value"), "0.5");
    EXPECT_EQ(store.builtinDefaults.getString(vary + "C:Variation"), "NONE");
    EXPECT_EQ(store.current.getString(execute + "B"), "user");
    EXPECT_EQ(store.startupSettings.getString(vary + "A:Variation"), "VARY");
}

TEST_F(MacroDefaultsTest, OneMissingKeyResetsTheWholeBlockInBothMaps)
{
    SettingsStore& store = SettingsStore::instance();
    for (const char* key : {"A", "B", "C"}) {
        putBoth(execute + key, "user");
        putBoth(vary + key + ":Value", "user");
        putBoth(vary + key + ":Variation", "VARY");
    }
    // B is missing from the start-up settings only; the vary block of C is
    // missing from the current settings.
    store.startupSettings.remove(execute + "B");
    store.current.remove(vary + "C");
    testing::LogCapture log;
    initMacroDefaults(macro, project + "/m.tmc");
    // Two keys are missing, yet the message appears once, because the first gap already resets the
    // whole block.
    EXPECT_EQ(log.qtext().count("is not in StartUp- or Current-Settings: use BuiltinDefaults."), 1)
        << log.qtext().toStdString();
    EXPECT_TRUE(log.qtext().contains("Key " + execute + "B is not in"));
    for (SettingsMap* map : {&store.startupSettings, &store.current}) {
        EXPECT_EQ(map->getString(execute + "A"), "1");
        EXPECT_EQ(map->getString(execute + "B"), "x");
        EXPECT_EQ(map->getString(execute + "C"), "0.5");
        EXPECT_EQ(map->getString(vary + "A:Value"), "1");
        EXPECT_EQ(map->getString(vary + "A:Variation"), "NONE");
    }
}

}  // namespace
}  // namespace tessaro
