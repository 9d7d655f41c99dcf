/*
 * Runs macro files through the command queue and through the command objects themselves, using
 * small commands that record what they were given. The fixture writes v.tmc, whose one command
 * joins four variables into a single text, so a recorded 1/x/p/d shows the whole combination of a
 * run. The helpers vary and block build the text of a variation command, and run gives back the
 * error text or an empty string. Records, progress notes and the last macro folder are global and
 * are cleared before each test.
 */
#include "app/macros/ExecuteTvmCmd.h"
#include "app/macros/VaryTvmCmd.h"

#include "app/commands/CmdFactory.h"
#include "app/commands/CmdQueue.h"
#include "app/commands/tests/CmdTestSupport.h"

#include "core/TSUtilityLib/ProgressData.h"

#include <QFile>
#include <QFileInfo>

#include <vector>

namespace tessaro {
namespace {

std::vector<QString>& recorded()
{
    // Static, because a test can't reach the command objects that the queue creates, but can read
    // what they left here.
    static std::vector<QString> values;
    return values;
}

// "current/total" of the variation's progress level at each recorded run.
std::vector<QString>& variationProgress()
{
    static std::vector<QString> values;
    return values;
}

// Records the value it runs with; a value containing "bad" fails.
class RecordCmd : public Cmd
{
public:
    // The 2 here and the 0 in PlainCmd let the tests see whose effect a macro command reported.
    int modifiesStructure() override { return 2; }
    QString name() override { return QStringLiteral("Test:Note"); }
    bool run() override
    {
        // Noted before the check for bad, so a failing run appears in the record too.
        recorded().push_back(m_value);
        const ProgressData& progress = ProgressData::instance();
        // Searches by title, as other levels may be open at the same time. Outside a variation no
        // level matches and nothing is noted.
        for (int i = 0; i < progress.levelCount(); ++i) {
            const ProgressLevel level = progress.level(i);
            if (level.title == QLatin1String("Running macro for varying parameters ..."))
                variationProgress().push_back(QStringLiteral("%1/%2").arg(level.current).arg(level.total));
        }
        if (!m_value.contains(QLatin1String("bad")))
            return true;
        m_errorMessage = QStringLiteral("refused ") + m_value;
        return false;
    }
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap& map) override
    {
        m_value = map.getString(QStringLiteral("Value"));
        return true;
    }
    bool writeParameters(SettingsMap& map) override
    {
        map.put(QStringLiteral("Value"), m_value);
        return true;
    }

private:
    QString m_value;
};

template <typename T>
Cmd* make()
{
    return new T;
}

// Changes nothing.
class PlainCmd : public RecordCmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Test:Plain"); }
};

// Parsing creates commands by these names, so the two macro commands are listed beside the test
// commands that the macros run.
const CmdTableEntry commands[] = {
    {"Test:Note", make<RecordCmd>, false},
    {"Test:Plain", make<PlainCmd>, false},
    {"Tessaro:ExecuteMacro", make<ExecuteTvmCmd>, false},
    {"Tessaro:VaryMacro", make<VaryTvmCmd>, false},
};

QString variable(int i, const char* name, const char* type, const char* fallback)
{
    // The first arg fills both places of %1; the three texts go in with one call, so a percent
    // sign inside one of them isn't taken for a placeholder.
    return QStringLiteral("  <Variable%1>\n    Name %2\n    Type %3\n    BuiltinDefault %4\n  </Variable%1>\n")
        .arg(i)
        .arg(QString::fromLatin1(name), QString::fromLatin1(type), QString::fromLatin1(fallback));
}

class MacroCommandsTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        addCommandTable(commands, std::size(commands));
        recorded().clear();
        variationProgress().clear();
        // Left over from an earlier test, it would let VaryMacro find v.tmc by its bare name
        // without this test having asked for it.
        currentMacroFolder().clear();
        // Four variables; the recorded value shows all of them.
        put(project + "/macros/v.tmc",
            ("<Header>\n  Release 2017\n</Header>\n<Variables>\n  NumberOfVariables 4\n"
             + variable(1, "A", "int", "1") + variable(2, "B", "qstring", "x") + variable(3, "C", "qstring", "p")
             + variable(4, "D", "qstring", "d")
             + "</Variables>\n<Macro>\nTest:Note {\n  Value \"%A%/%B%/%C%/%D%\"\n}\n</Macro>\n")
                .toUtf8());
    }

    // Parse and execution errors arrive the same way, so a test sees from the text which step
    // failed. An empty result means that no CmdError was thrown.
    static QString run(const QString& macro)
    {
        CmdQueue queue;
        try {
            queue.parse(macro, 5, 2);
            queue.executeAll(QStringLiteral("Executing Macro ..."));
        } catch (const CmdError& error) {
            return error.getMessage();
        }
        return QString();
    }

    // The bare file name isn't in the project folder; the tests that use this text point
    // currentMacroFolder at macros first.
    static QString vary(const QString& blocks, bool continueOnError = false)
    {
        return QStringLiteral("Tessaro:VaryMacro {\n  FileName v.tmc\n  ContinueOnError %1\n%2}\n")
            .arg(continueOnError ? "true" : "false", blocks);
    }

    static QString block(const char* key, const char* variation, const char* values)
    {
        const QString name = QString::fromLatin1(key);
        const QString kind = QString::fromLatin1(variation);
        // A coupling also takes a list, so block("C", "B", "p,q,r") writes Variation B and
        // ValueList "p,q,r"; NONE alone writes Value.
        const QString entry = kind == "NONE" ? QStringLiteral("Value") : QStringLiteral("ValueList");
        return QStringLiteral("  <%1>\n    Variation %2\n    %3 \"%4\"\n  </%1>\n")
            .arg(name, kind, entry, QString::fromLatin1(values));
    }
};

TEST_F(MacroCommandsTest, ExecuteMacroRunsTheMacroWithTheGivenValues)
{
    // The second command names A alone. B, C and D come out empty, not as their built-in defaults
    // x, p and d and not as the values of the first command.
    ASSERT_EQ(run("Tessaro:ExecuteMacro {\n  FileName macros/v.tmc\n  A 5\n  B hello\n  C q\n  D e\n}\n"
                  "Tessaro:ExecuteMacro {\n  FileName macros/v.tmc\n  A 6\n}\n"),
              QString());
    EXPECT_EQ(recorded(), (std::vector<QString>{"5/hello/q/e", "6///"})) << "a missing value is empty";
    // The current settings keep the last values in the macro's own block.
    const QString identifier = makeIdentifierFromFileName(project + "/macros/v.tmc");
    EXPECT_EQ(SettingsStore::instance().current.getInt("Tessaro:ExecuteMacro:" + identifier + ":A"), 6);

    ExecuteTvmCmd cmd;
    SettingsMap empty;
    EXPECT_FALSE(cmd.readParameters(empty));
    EXPECT_EQ(cmd.getErrorMessage(), "ExecuteMacro: Missing key 'FileName'");
    SettingsMap map;
    map.put("FileName", QStringLiteral("macros/v.tmc"));
    ASSERT_TRUE(cmd.readImpl(map, ExecuteTvmCmd::Form::Macro));
    EXPECT_EQ(cmd.modifiesStructure(), 2) << "that of the macro's first command";
}

TEST_F(MacroCommandsTest, MacrosThatRunThemselvesAreRefusedNamingTheChain)
{
    // Writes a macro without variables and returns its canonical path, since that is the form in
    // which the messages name the chain.
    const auto macro = [&](const QString& name, const QString& body) {
        put(project + "/macros/" + name, ("<Header>\n  Release 2017\n</Header>\n<Macro>\n" + body + "\n</Macro>\n").toUtf8());
        return QFileInfo(project + "/macros/" + name).canonicalFilePath();
    };
    const QString self = macro("self.tmc", "Tessaro:ExecuteMacro { FileName macros/self.tmc }");
    // a.tmc would record a before it reaches b.tmc if the cycle were noticed during the run; the
    // empty record below shows that it is found beforehand.
    const QString a = macro("a.tmc", "Test:Note { Value a }\nTessaro:ExecuteMacro { FileName macros/b.tmc }");
    const QString b = macro("b.tmc", "Tessaro:ExecuteMacro { FileName macros/a.tmc }");
    const QString varied = macro("vary.tmc", "Tessaro:VaryMacro {\n  FileName macros/vary.tmc\n  ContinueOnError false\n}");
    // One macro run twice in a row is no cycle.
    macro("twice.tmc", "Tessaro:ExecuteMacro {\n  FileName macros/v.tmc\n  A 1\n}\n"
                       "Tessaro:ExecuteMacro {\n  FileName macros/v.tmc\n  A 2\n}");
    const struct
    {
        const char* macro;
        // The chain begins at the macro that was called, so the same pair gives a -> b -> a or b
        // -> a -> b.
        QString chain;
    } cases[] = {
        {"self.tmc", "The macro '" + self + "' runs itself: " + self + " -> " + self + "."},
        {"a.tmc", "The macro '" + a + "' runs itself: " + a + " -> " + b + " -> " + a + "."},
        {"b.tmc", "The macro '" + b + "' runs itself: " + b + " -> " + a + " -> " + b + "."},
        {"vary.tmc", "The macro '" + varied + "' runs itself: " + varied + " -> " + varied + "."},
        {"twice.tmc", QString()},
    };
    for (const auto& c : cases) {
        recorded().clear();
        const bool vary = QString::fromLatin1(c.macro) == "vary.tmc";
        const QString error = run((vary ? "Tessaro:VaryMacro" : "Tessaro:ExecuteMacro") + QStringLiteral(" {\n  FileName macros/")
                                  + c.macro + (vary ? "\n  ContinueOnError false" : "") + "\n}\n");
        // An empty chain marks the macro that must pass: it runs v.tmc twice with a different A.
        if (c.chain.isEmpty()) {
            EXPECT_EQ(error, QString()) << c.macro;
            EXPECT_EQ(recorded(), (std::vector<QString>{"1///", "2///"}));
        } else {
            EXPECT_TRUE(error.contains(c.chain)) << c.macro << "\n" << error.toStdString();
            EXPECT_TRUE(recorded().empty()) << c.macro << ": nothing runs after a failed check";
        }
    }
    // The structure effect asks the first command, which is the macro again.
    ExecuteTvmCmd cmd;
    SettingsMap map;
    map.put("FileName", QStringLiteral("macros/self.tmc"));
    ASSERT_TRUE(cmd.readImpl(map, ExecuteTvmCmd::Form::Macro));
    EXPECT_THROW(cmd.modifiesStructure(), CmdError);
}

TEST_F(MacroCommandsTest, RunDescriptionListsTheValuesWithAlignedNames)
{
    MacroFile macro;
    macro.load(project + "/macros/v.tmc");
    EXPECT_EQ(macroRunDescription("m.tmc", macro, {"1", "x", "p", "d"}),
              "Created by macro 'm.tmc'.\nParameter values:\n"
              "                     A = 1\n                     B = x\n"
              "                     C = p\n                     D = d\n");
    // Without values the whole parameter part is left out, not printed with empty entries.
    EXPECT_EQ(macroRunDescription("m.tmc", macro, {}), "Created by macro 'm.tmc'.\n");
}

TEST_F(MacroCommandsTest, VaryMacroRunsEveryCombinationInOrder)
{
    // Not in the project folder: found in the folder of the last macro.
    currentMacroFolder() = project + "/macros";
    // A and B vary by themselves and C follows B, which gives 2 x 3 = 6 runs and not 18. The first
    // variable changes slowest: A stays 1 while B and C step through x/p, y/q and z/r.
    ASSERT_EQ(run(vary(block("A", "VARY", "1,2") + block("B", "VARY", "x,y,z") + block("C", "B", "p,q,r")
                       + block("D", "NONE", "d"))),
              QString());
    EXPECT_EQ(recorded(), (std::vector<QString>{"1/x/p/d", "1/y/q/d", "1/z/r/d", "2/x/p/d", "2/y/q/d", "2/z/r/d"}));

    recorded().clear();
    ASSERT_EQ(run(vary(block("A", "NONE", "3") + block("B", "NONE", "b") + block("C", "NONE", "c")
                       + block("D", "NONE", "d"))),
              QString());
    EXPECT_EQ(recorded(), (std::vector<QString>{"3/b/c/d"})) << "only constants: one run";

    recorded().clear();
    // An empty int list holds no values, and 0 values for A leave 0 combinations. The command
    // still succeeds.
    ASSERT_EQ(run(vary(block("A", "VARY", "") + block("B", "NONE", "b") + block("C", "NONE", "c")
                       + block("D", "NONE", "d"))),
              QString());
    EXPECT_TRUE(recorded().empty()) << "an empty master list gives no run";
}

TEST_F(MacroCommandsTest, VaryMacroRefusesBadCouplingsWithItsTexts)
{
    currentMacroFolder() = project + "/macros";
    // In the second case B is coupled to C, which is itself coupled to A. A coupling must point to
    // a variable that has VARY itself, so chains are refused. In the third, two values for C can't
    // pair with three for B.
    const struct
    {
        QString blocks;
        // Tells the two places of failure apart: a missing variable or an unknown key is caught by
        // readImpl, while a wrong coupling passes it and is caught by checkParameters.
        bool readFails;
        const char* message;
    } cases[] = {
        {block("A", "VARY", "1") + block("B", "VARY", "x") + block("C", "D", "p") + block("D", "NONE", "d"), false,
         "Variable 'C' is coupled to a variable that does not VARY."},
        {block("A", "VARY", "1") + block("B", "C", "x") + block("C", "A", "p") + block("D", "NONE", "d"), false,
         "Variable 'B' is coupled to a variable that does not VARY."},
        {block("A", "VARY", "1") + block("B", "VARY", "x,y,z") + block("C", "B", "p,q") + block("D", "NONE", "d"),
         false, "Coupled variables 'C' and 'B' must have same number of variables.\nThey have 2 and 3."},
        {block("A", "VARY", "1") + block("B", "VARY", "x") + block("C", "NONE", "p"), true,
         "<D> required, but not declared in VaryMacro."},
        {block("A", "VARY", "1") + block("B", "Q", "x") + block("C", "NONE", "p") + block("D", "NONE", "d"), true,
         "Variation Q: key name does not exist."},
    };
    for (const auto& c : cases) {
        SettingsMap map;
        const QString text = vary(c.blocks);
        // Cuts the command down to its body, since the map is given the entries without the
        // enclosing command. mid drops everything through the opening brace, and chopped drops the
        // closing brace and its line break.
        ASSERT_TRUE(map.readString(text.mid(text.indexOf('{') + 1).chopped(2)));
        VaryTvmCmd cmd;
        const bool read = cmd.readImpl(map, VaryTvmCmd::Form::Macro);
        EXPECT_EQ(read, !c.readFails) << c.message;
        if (read) {
            EXPECT_FALSE(cmd.checkParameters());
        }
        EXPECT_EQ(cmd.getErrorMessage(), QString::fromLatin1(c.message));
        EXPECT_TRUE(map.currentPrefix().isEmpty()) << "reading leaves the prefix as it found it";
    }
}

TEST_F(MacroCommandsTest, ValueListsAreParsedByVariableType)
{
    // Three parts of a range are start, step and end: 1:2:7 gives 1, 3, 5, 7, and 0.5, 1:0.5:2
    // puts a single value before such a range. An empty item is kept for qstring, where it is a
    // valid text, and dropped for int.
    const struct
    {
        const char* type;
        const char* list;
        QStringList values;
    } cases[] = {
        {"int", "1,2,3", {"1", "2", "3"}},
        {"qstring", "a, b ,c", {"a", "b", "c"}},
        {"qstring", "a,,b", {"a", "", "b"}},
        {"int", "1,,2", {"1", "2"}},
        {"int", "1:2:7", {"1", "3", "5", "7"}},
        // The map's integer ranges count down to a single start value.
        {"int", "3:1", {"3"}},
        {"uint", "4,5", {"4", "5"}},
        {"double", "0.5, 1:0.5:2", {"0.5", "1", "1.5", "2"}},
        {"double", "3:1", {"3"}},
        {"double", "0:0.25:1", {"0", "0.25", "0.5", "0.75", "1"}},
        {"double", "1e-7, x", {"1e-7", "x"}},
    };
    for (const auto& c : cases) {
        SettingsMap map;
        map.put("ValueList", QString::fromLatin1(c.list));
        EXPECT_EQ(VaryTvmCmd::makeValueList(QString::fromLatin1(c.type), map), c.values) << c.type << " " << c.list;
    }
    SettingsMap bad;
    bad.put("ValueList", QStringLiteral("1, x"));
    // The returned list isn't enough to notice this, as the case 1e-7, x above still returns x;
    // the error is left on the map.
    VaryTvmCmd::makeValueList("double", bad);
    EXPECT_TRUE(bad.hasError()) << "a double part that is no number is a map error";
}

TEST_F(MacroCommandsTest, ContinueOnErrorBelongsToParametersFrom2012R2On)
{
    currentMacroFolder() = project + "/macros";
    // Both maps hold ContinueOnError true. With release 0 it is ignored on reading and left out on
    // writing; with release 1 it is kept in both directions.
    for (const int release : {0, 1}) {
        SettingsMap map;
        const QString text = vary(block("A", "VARY", "1") + block("B", "NONE", "b") + block("C", "NONE", "c")
                                      + block("D", "NONE", "d"),
                                  true);
        ASSERT_TRUE(map.readString(text.mid(text.indexOf('{') + 1).chopped(2)));
        VaryTvmCmd cmd;
        cmd.setRelease(release);
        ASSERT_TRUE(cmd.readImpl(map, VaryTvmCmd::Form::Macro)) << cmd.getErrorMessage().toStdString();
        EXPECT_EQ(cmd.continueOnError(), release == 1) << release;
        SettingsMap written;
        cmd.writeImpl(written, VaryTvmCmd::Form::Macro);
        EXPECT_EQ(written.contains("ContinueOnError"), release == 1) << release;
    }
}

TEST_F(MacroCommandsTest, MacroWithoutVariablesRunsOnce)
{
    put(project + "/macros/plain.tmc",
        "<Header>\n  Release 2017\n</Header>\n<Macro>\nTest:Note {\n  Value plain\n}\n</Macro>\n");
    ASSERT_EQ(run("Tessaro:ExecuteMacro {\n  FileName macros/plain.tmc\n}\n"
                  "Tessaro:VaryMacro {\n  FileName macros/plain.tmc\n  ContinueOnError false\n}\n"),
              QString());
    EXPECT_EQ(recorded(), (std::vector<QString>{"plain", "plain"}));
    VaryTvmCmd cmd;
    SettingsMap map;
    map.put("FileName", QStringLiteral("macros/plain.tmc"));
    map.put("ContinueOnError", false);
    ASSERT_TRUE(cmd.readImpl(map, VaryTvmCmd::Form::Macro));
    // Execution and variation come to the same here: with no variables there is one empty
    // combination, so the count is 1 and not 0.
    EXPECT_EQ(cmd.runCount(), 1);
}

TEST_F(MacroCommandsTest, ContinueOnErrorRunsTheRestAndCollectsTheFailures)
{
    currentMacroFolder() = project + "/macros";
    const QString blocks = block("A", "VARY", "1,2") + block("B", "VARY", "bad,ok") + block("C", "NONE", "c")
                           + block("D", "NONE", "d");
    // A=1 with B=bad is the first of four combinations, so stopping there leaves one record.
    const QString stopped = run(vary(blocks));
    EXPECT_TRUE(stopped.contains("refused 1/bad/c/d")) << stopped.toStdString();
    EXPECT_EQ(recorded(), (std::vector<QString>{"1/bad/c/d"}));

    recorded().clear();
    // The four combinations all run, yet an error still comes back: the failures are collected and
    // raised afterwards, each headed by its set of values.
    const QString collected = run(vary(blocks, true));
    EXPECT_EQ(recorded(), (std::vector<QString>{"1/bad/c/d", "1/ok/c/d", "2/bad/c/d", "2/ok/c/d"}));
    EXPECT_TRUE(collected.contains("Error while executing parameter set (1,bad,c,d):\n")) << collected.toStdString();
    EXPECT_TRUE(collected.contains("Error while executing parameter set (2,bad,c,d):\n"));
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

TEST_F(MacroCommandsTest, VaryMacroCountsItsRunsOnItsOwnProgressLevel)
{
    currentMacroFolder() = project + "/macros";
    SettingsMap map;
    const QString text = vary(block("A", "VARY", "1,2") + block("B", "VARY", "x,y,z") + block("C", "B", "p,q,r")
                              + block("D", "NONE", "d"));
    ASSERT_TRUE(map.readString(text.mid(text.indexOf('{') + 1).chopped(2)));
    VaryTvmCmd cmd;
    ASSERT_TRUE(cmd.readImpl(map, VaryTvmCmd::Form::Macro)) << cmd.getErrorMessage().toStdString();
    // A gives 2 and B gives 3; C is coupled to B and D is constant, so neither adds a factor.
    EXPECT_EQ(cmd.runCount(), 6);
    // Taken before the run to check that the level added for the variation is removed again.
    const int levels = ProgressData::instance().levelCount();
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    EXPECT_EQ(cmd.runsDone(), 6);
    // Each run sees the count of the runs before it.
    EXPECT_EQ(variationProgress(), (std::vector<QString>{"0/6", "1/6", "2/6", "3/6", "4/6", "5/6"}));
    EXPECT_EQ(ProgressData::instance().levelCount(), levels);

    // The macro file vanished after reading.
    ASSERT_TRUE(QFile::remove(project + "/macros/v.tmc"));
    // Reading succeeded while the file was there, so its loss shows up in this second look before
    // a run.
    EXPECT_FALSE(cmd.checkPreconditions());
    EXPECT_EQ(cmd.getErrorMessage(), "File " + project + "/macros/v.tmc does not exist.");
}

TEST_F(MacroCommandsTest, OnlyVaryMacroLooksForTheMacroInTheLastMacroFolder)
{
    currentMacroFolder() = project + "/macros";
    SettingsMap map;
    map.put("FileName", QStringLiteral("v.tmc"));
    map.put("ContinueOnError", false);
    for (const char* key : {"A", "B", "C", "D"}) {
        map.put(QString::fromLatin1(key) + ":Variation", QStringLiteral("NONE"));
        map.put(QString::fromLatin1(key) + ":Value", QStringLiteral("v"));
    }
    VaryTvmCmd vary;
    EXPECT_TRUE(vary.readImpl(map, VaryTvmCmd::Form::Macro)) << vary.getErrorMessage().toStdString();
    EXPECT_EQ(vary.macroPath(), project + "/macros/v.tmc");
    ExecuteTvmCmd execute;
    EXPECT_FALSE(execute.readImpl(map, ExecuteTvmCmd::Form::Macro));
    // The path is the one in the project folder, where SetUp didn't put the file, and it can still
    // be asked for after the refusal.
    EXPECT_EQ(execute.macroPath(), project + "/v.tmc");
    EXPECT_FALSE(execute.getErrorMessage().isEmpty());
}

// The macro's first command is the variable's value, so the combinations
// differ in their structure effect.
TEST_F(MacroCommandsTest, VaryMacroTakesTheLargestStructureEffectOverTheCombinations)
{
    // The variable stands where the command name belongs. With A = Test:Plain the macro reads
    // Test:Plain { Value v }, so each value in the list picks its own command.
    put(project + "/macros/first.tmc",
        ("<Header>\n  Release 2017\n</Header>\n<Variables>\n  NumberOfVariables 1\n"
         + variable(1, "A", "qstring", "Test:Plain") + "</Variables>\n<Macro>\n%A% {\n  Value v\n}\n</Macro>\n")
            .toUtf8());
    const struct
    {
        const char* values;
        bool continueOnError;
        // The largest of the single effects: 0, 2 and 0 give 2, and 0 with a failed combination
        // counted as 1 gives 1.
        int effect;
    } cases[] = {
        {"Test:Plain", false, 0},
        {"Test:Plain,Test:Note,Test:Plain", false, 2},
        // An unknown command fails its combination, which then counts 1.
        {"Test:Plain,Test:Missing", true, 1},
    };
    for (const auto& c : cases) {
        SettingsMap map;
        map.put("FileName", QStringLiteral("macros/first.tmc"));
        map.put("ContinueOnError", c.continueOnError);
        map.put("A:Variation", QStringLiteral("VARY"));
        map.put("A:ValueList", QString::fromLatin1(c.values));
        VaryTvmCmd cmd;
        ASSERT_TRUE(cmd.readImpl(map, VaryTvmCmd::Form::Macro)) << cmd.getErrorMessage().toStdString();
        EXPECT_EQ(cmd.modifiesStructure(), c.effect) << c.values;
        EXPECT_EQ(cmd.getErrorMessage().startsWith("Error while executing parameter set (Test:Missing):\n"),
                  c.continueOnError)
            << cmd.getErrorMessage().toStdString();
    }
    SettingsMap map;
    map.put("FileName", QStringLiteral("macros/first.tmc"));
    map.put("ContinueOnError", false);
    map.put("A:Variation", QStringLiteral("VARY"));
    // Test:Note works and could answer 2, but without ContinueOnError the failing second
    // combination ends the question with an exception.
    map.put("A:ValueList", QStringLiteral("Test:Note,Test:Missing"));
    VaryTvmCmd stopping;
    ASSERT_TRUE(stopping.readImpl(map, VaryTvmCmd::Form::Macro));
    EXPECT_THROW(stopping.modifiesStructure(), CmdError);
}

// A refused VaryMacro block is one of the parse's collected errors; a
// refused ExecuteMacro block ends the parse at once.
TEST_F(MacroCommandsTest, RefusedBlocksEndTheParseOnlyForExecuteMacro)
{
    // An unknown command placed second: its own error appears if the parse went past the first
    // block.
    const QString next = QStringLiteral("Test:Missing {\n}\n");
    const QString varied = run("Tessaro:VaryMacro {\n  FileName macros/v.tmc\n  ContinueOnError false\n}\n" + next);
    EXPECT_TRUE(varied.contains("Cmd Queue: error in reading map of ExecuteMacro command:\n<A> required, but not "
                                "declared in VaryMacro."))
        << varied.toStdString();
    EXPECT_TRUE(varied.contains("command no 2 'Test:Missing'")) << varied.toStdString();

    const QString executed = run("Tessaro:ExecuteMacro {\n  Other 1\n}\n" + next);
    // Compared as a whole, so a word about the second command would make it fail.
    EXPECT_EQ(executed, "Cmd Queue: error in reading map of ExecuteMacro command:\nExecuteMacro: Missing key 'FileName'");
}

}  // namespace
}  // namespace tessaro
