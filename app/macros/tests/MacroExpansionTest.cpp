/*
 * Checks how a macro's text becomes commands: variables are replaced by position or key, folder
 * and host placeholders are filled in, and "%%Name(...)" rules are evaluated. Macros are parsed
 * from strings where the path does not matter and loaded from files where it does. Other tests
 * call applyRules directly, without a macro, to pin down number formats, error messages and log
 * order. The last ones cover values remembered in the shared current settings, which are found
 * through an identifier made from the file name.
 */
#include "app/macros/MacroFile.h"

#include "app/commands/CmdError.h"
#include "app/core/TS.h"
#include "app/macros/tests/MacroTestSupport.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "core/testsupport/TestDir.h"

#include <QDir>
#include <QSysInfo>

namespace tessaro {
namespace {

using testing::errorOf;

// A macro with the given variables block body and command text.
MacroFile macroWith(const QString& variables, const QString& commands)
{
    // The variables text must end with a line break, because the closing tag is appended straight
    // after it.
    MacroFile macro;
    macro.fromString(QStringLiteral("<Header>\nRelease 2017\n</Header>\n<Variables>\n") + variables
                     + QStringLiteral("</Variables>\n<Macro>\n") + commands + QStringLiteral("\n</Macro>\n"));
    return macro;
}

// A null default leaves out the BuiltinDefault line, which gives a variable without a default. The
// default is joined on outside the arg() calls, so percent signs in it are not taken for markers.
QString variableBlock(int number, const QString& name, const QString& defaultValue)
{
    return QStringLiteral("<Variable%1>\nName %2\nType qstring\n").arg(number).arg(name)
           + (defaultValue.isNull() ? QString() : QStringLiteral("BuiltinDefault ") + defaultValue + QLatin1Char('\n'))
           + QStringLiteral("</Variable%1>\n").arg(number);
}

TEST(MacroExpansionTest, ReplacesVariablesByPositionAndByKey)
{
    // Eleven variables bring in the two-digit positions %10 and %11 next to %1. The second is
    // named Speed, so %2 and %Speed% must give the same value; the others have a blank in their
    // name, which the key drops, as in Fibrediameter3.
    QString variables = QStringLiteral("NumberOfVariables 11\n");
    QStringList values;
    for (int i = 1; i <= 11; ++i) {
        variables += variableBlock(i, i == 2 ? QStringLiteral("Speed") : QStringLiteral("Fibre diameter %1").arg(i),
                                   QStringLiteral("d%1").arg(i));
        values << QStringLiteral("v%1").arg(i);
    }
    const MacroFile macro = macroWith(variables, QStringLiteral("A:B {\nx %1 %11 %2 %Speed% %Fibrediameter3% %10\n}"));
    EXPECT_EQ(macro.key(2), QStringLiteral("Fibrediameter3"));
    EXPECT_EQ(macro.expand(values), QStringLiteral("A:B {\nx v1 v11 v2 v2 v3 v10\n}\n"));
    EXPECT_EQ(macro.expandWithDefaults(), QStringLiteral("A:B {\nx d1 d11 d2 d2 d3 d10\n}\n"));

    // The list must have one value for each variable: two values for eleven variables are refused,
    // not padded with defaults.
    EXPECT_EQ(errorOf<CmdError>([&] { macro.expand(QStringList{"a", "b"}); }),
              QStringLiteral("number of variables does not match."));
}

// A misspelt placeholder must not reach the commands as a literal file name.
TEST(MacroExpansionTest, AnUndefinedVariableIsAnErrorNamingIt)
{
    const MacroFile macro = macroWith(QStringLiteral("NumberOfVariables 1\n") + variableBlock(1, "Output", "out.tst"),
                                      QStringLiteral("A:B {\nx %Ouput%\n}"));
    EXPECT_EQ(errorOf<CmdError>([&] { macro.expandWithDefaults(); }),
              QStringLiteral("The macro '") + macro.absolutePath() + QStringLiteral("' uses the undefined variable '%Ouput%'."));
    // Rules ("%%Name(...)"), folder placeholders and a lone percent sign are no variables.
    const MacroFile fine = macroWith(QStringLiteral("NumberOfVariables 1\n") + variableBlock(1, "Output", "7"),
                                     QStringLiteral("A:B {\nx %Output% 50% %%Round(%Output%) %HostName%\n}"));
    EXPECT_EQ(fine.expandWithDefaults(), QStringLiteral("A:B {\nx 7 50% 7 ") + QSysInfo::machineHostName()
                                             + QStringLiteral("%\n}\n"));
}

// An inserted value is not escaped. Here "x %2" first becomes "x [%1]" and then "x [one]", so a
// value that contains a placeholder changes with the other values.
TEST(MacroExpansionTest, ValuesAreInsertedUnprotected)
{
    const MacroFile macro = macroWith(QStringLiteral("NumberOfVariables 2\n") + variableBlock(1, "A", "1")
                                          + variableBlock(2, "B", "2"),
                                      QStringLiteral("A:B {\nx %2\n}"));
    // %2 is replaced first, so the %1 its value brings is expanded as well.
    EXPECT_EQ(macro.expand({QStringLiteral("one"), QStringLiteral("[%1]")}), QStringLiteral("A:B {\nx [one]\n}\n"));
}

// The check for defaults looks at the declared variables, not at the text: B has no default and
// stops the expansion although only %1 is used. Passing explicit values avoids the check, since
// expand does not need defaults.
TEST(MacroExpansionTest, MissingDefaultStopsExpansionWithDefaultsEvenWhenUnused)
{
    const MacroFile macro = macroWith(QStringLiteral("NumberOfVariables 2\n") + variableBlock(1, "A", "1")
                                          + variableBlock(2, "B", QString()),
                                      QStringLiteral("A:B {\nx %1\n}"));
    EXPECT_EQ(errorOf<CmdError>([&] { macro.expandWithDefaults(); }),
              QStringLiteral("Not all variables have a default value."));
    EXPECT_EQ(macro.expand({"7", "8"}), QStringLiteral("A:B {\nx 7\n}\n"));
}

TEST(MacroExpansionTest, ReplacesPlaceholders)
{
    // %ProjectFolder yields the folder that contains the project folder, so C:/work/project gives
    // C:/work.
    setProjectFolder(QStringLiteral("C:/work/project"));
    testing::writeFile("m.tmc", "<Header>\nRelease 2017\n</Header>\n<Macro>\nA:B {\n"
                                "a %SettingsFolder\nb %MacroFileFolder\nc %HostName\nd %InstallationFolder\n"
                                "e %ProjectFolder\n}\n</Macro>\n");
    MacroFile macro;
    macro.load(QStringLiteral("m.tmc"));
    const QString expected = QStringLiteral("A:B {\na ") + Config::instance().settingsFolder() + "\nb "
                             + QDir::currentPath() + "\nc " + QSysInfo::machineHostName() + "\nd "
                             + getInstallationFolder() + "\ne C:/work\n}\n";
    EXPECT_EQ(macro.expandWithDefaults(), expected);

    // The folder must exist before the switch: setCurrent fails on a missing one, and the later
    // step to ".." would then leave the test directory.
    QDir().mkpath(QStringLiteral("sub"));
    MacroFile text;
    // This macro has no file, so %MacroFileFolder falls back to the current directory, which is
    // the same when the text is parsed and when it is expanded.
    text.fromString(QStringLiteral("<Header>\nRelease 2017\n</Header>\n<Macro>\nA:B {\nb %MacroFileFolder\n}\n</Macro>"));
    QDir::setCurrent(QStringLiteral("sub"));
    const QString current = QDir::currentPath();
    QDir::setCurrent(QStringLiteral(".."));
    EXPECT_EQ(text.expandWithDefaults(), QStringLiteral("A:B {\nb ") + QDir::currentPath() + "\n}\n");
    EXPECT_NE(current, QDir::currentPath());
}

TEST(MacroExpansionTest, EvaluatesRuleFunctions)
{
    // RelativeFilePath works from the project folder, so project/sub/f.txt becomes sub/f.txt,
    // whereas AbsoluteFilePath works from the current directory.
    setProjectFolder(QDir::currentPath() + QStringLiteral("/project"));
    // Inner rules are evaluated first: MultInt(2,3) gives 6, then AddInt(6, 1) gives 7. Widths
    // count the minus sign, so -7 in width 3 is -07, and a longer number is not cut. Halves round
    // away from zero. Doubles print with six significant digits. Integer results wrap at 32 bits,
    // so 65536 * 65536 is 0, and DivInt truncates towards zero, so -7 / 2 is -3. BaseName stops at
    // the first dot. Text without a rule comes back unchanged.
    const struct
    {
        const char* in;
        // A QString, not a literal, because one expected value is built from the current directory
        // at run time.
        QString out;
    } cases[] = {
        {"%%AddInt(%%MultInt(2,3), 1)", "7"},
        {"%%IntToStr(7,3)", "007"},
        {"%%IntToStr(1234,3)", "1234"},
        {"%%IntToStr(-7,3)", "-07"},
        {"%%DblToStr(2.34,6)", "0002.3"},
        {"%%DblToStr(-2.34,6)", "-002.3"},
        {"%%Round(2.5)", "3"},
        {"%%Round(-2.5)", "-3"},
        {"%%Round(2.49)", "2"},
        {"%%AddDbl(0.1, 0.2)", "0.3"},
        {"%%MultDbl(1000,1000)", "1e+06"},
        {"%%SubDbl(1,3)", "-2"},
        {"%%DivDbl(1,0)", "inf"},
        {"%%DivDbl(-1,0)", "-inf"},
        {"%%Sqrt(-1)", "nan"},
        {"%%Sqrt(2)", "1.41421"},
        {"%%Log(1)", "0"},
        {"%%Cos(0) %%Sin(0) %%Tan(0) %%Atan(1)", "1 0 0 0.785398"},
        {"%%SubInt(3,5) %%DivInt(-7,2) %%DivInt(7, -2)", "-2 -3 -3"},
        {"%%AddInt(2147483647,1)", "-2147483648"},
        {"%%MultInt(65536,65536)", "0"},
        {"%%DivInt(-2147483648,-1)", "-2147483648"},
        {"%%FileName(C:\\data\\run/x.tar.gz) %%FileName(D:y.txt)", "x.tar.gz y.txt"},
        {"%%BaseName(/a/b/x.tar.gz)", "x"},
        {"%%AbsoluteFilePath(f.txt)", QDir::currentPath() + "/f.txt"},
        {"%%RelativeFilePath(project/sub/f.txt)", "sub/f.txt"},
        {"f%%IntToStr(%%AddInt(1,1),2).tmc and f%%IntToStr(%%AddInt(1,1),2).tmc", "f02.tmc and f02.tmc"},
        {"no rule here (%1) 50%", "no rule here (%1) 50%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MacroFile::applyRules(QString::fromLatin1(c.in)), c.out) << c.in;
}

TEST(MacroExpansionTest, RefusesBadRules)
{
    // Arguments split at the first comma only, so AddDbl(1,2,3) fails on '2,3'. A function is
    // found by its exact name, including case, and its number of arguments, so Round(1,2) counts
    // as unknown. An integer argument beyond 32 bits is refused, although a sum beyond them wraps.
    // DivInt by zero is an error, while DivDbl gives inf.
    const struct
    {
        const char* in;
        const char* message;
    } cases[] = {
        {"%%AddDbl(1,2,3)", "Cannot convert '2,3' to Double."},
        {"%%AddDbl(x,y)", "Cannot convert 'x' to Double."},
        {"%%IntToStr(7,2.5)", "Cannot convert '2.5' to Int."},
        {"%%AddInt(99999999999,1)", "Cannot convert '99999999999' to Int."},
        {"%%Round(1,2)", "Unknown function 'Round'"},
        {"%%AddInt(1)", "Unknown function 'AddInt'"},
        {"%%addint(1,2)", "Unknown function 'addint'"},
        {"50 %%", "Syntax error in function, leading bracket is missing"},
        {"%%Round(2.5", "Syntax error in function, ending bracket is missing"},
        {"%%DivInt(1,0)", "Division by zero in function 'DivInt'"},
        {"%%Round(1e10)", "Result of 'Round' is no 32-bit integer: '1e10'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf<CmdError>([&] { MacroFile::applyRules(QString::fromLatin1(c.in)); }),
                  QString::fromLatin1(c.message))
            << c.in;
}

TEST(MacroExpansionTest, LogsNestedRulesOuterCandidateFirst)
{
    // The capture has to exist before applyRules runs, or the messages would be missed.
    testing::MacroLogCapture log;
    EXPECT_EQ(MacroFile::applyRules(QStringLiteral("%%AddInt(%%MultInt(2,3), 1)")), QStringLiteral("7"));
    const QString text = log.text();
    // A candidate runs from its "%%" to the first closing bracket, so the outer one is logged with
    // the inner rule inside it and without its own end. It can be replaced only after the inner
    // rule has become 6.
    const qsizetype outer = text.indexOf(QStringLiteral("Found rule: %%AddInt(%%MultInt(2,3)\n"));
    const qsizetype inner = text.indexOf(QStringLiteral("Found rule: %%MultInt(2,3)\n"));
    const qsizetype first = text.indexOf(QStringLiteral("Replacing '%%MultInt(2,3)' by '6'\n"));
    const qsizetype second = text.indexOf(QStringLiteral("Replacing '%%AddInt(6, 1)' by '7'\n"));
    // indexOf returns -1 for a missing message. With the first position at least 0 and each later
    // one larger, this chain also proves that the four messages were found.
    EXPECT_GE(outer, 0) << text.toStdString();
    EXPECT_LT(outer, inner);
    EXPECT_LT(inner, first);
    EXPECT_LT(first, second);
}

TEST(MacroExpansionTest, LoadLastValuesPrefersExecuteOverVaryAndKeepsDefaultsOtherwise)
{
    testing::writeFile("last.tmc", "<Header>\nRelease 2017\n</Header>\n<Variables>\nNumberOfVariables 3\n"
                                   "<Variable1>\nName A\nType int\nBuiltinDefault 1\n</Variable1>\n"
                                   "<Variable2>\nName B\nType int\nBuiltinDefault 2\n</Variable2>\n"
                                   "<Variable3>\nName C\nType int\n</Variable3>\n"
                                   "</Variables>\n<Macro>\nA:B {\nx %1 %2 %3\n}\n</Macro>\n");
    MacroFile macro;
    macro.load(QStringLiteral("last.tmc"));
    // The key must come from the same file name the macro was loaded with, since loadLastValues
    // looks up its values under it.
    const QString key = makeIdentifierFromFileName(QStringLiteral("last.tmc"));
    EXPECT_FALSE(key.contains(QLatin1Char('/')));
    EXPECT_TRUE(key.endsWith(QStringLiteral("lasttmc")));

    SettingsMap& settings = SettingsStore::instance().current;
    settings.clear();
    // A has both entries and takes 10 from ExecuteMacro. C has only the VaryMacro entry and takes
    // 30. The value for B belongs to another macro, so B keeps its default 2.
    settings.put("Tessaro:ExecuteMacro:" + key + ":A", QStringLiteral("10"));
    settings.put("Tessaro:VaryMacro:" + key + ":A", QStringLiteral("20"));
    settings.put("Tessaro:VaryMacro:" + key + ":C", QStringLiteral("30"));
    settings.put("Tessaro:ExecuteMacro:Other:B", QStringLiteral("40"));
    settings.setPrefix(QStringLiteral("Some:Where"));

    macro.loadLastValues();
    EXPECT_EQ(macro.builtinDefaults(), QStringList({"10", "2", "30"}));
    // C now has the remembered value 30 but still no default from the file, so the answer stays
    // false.
    EXPECT_FALSE(macro.allVariablesHaveDefaults());
    // The lookup must leave the caller's prefix as it was, and a variable without a stored value,
    // such as B, must not leave an error behind.
    EXPECT_EQ(settings.currentPrefix(), QStringLiteral("Some:Where"));
    EXPECT_FALSE(settings.hasError()) << settings.errorText().toStdString();
    // The current settings are shared, so these entries are removed before another test can read
    // them.
    settings.clear();
}


// The identifier drops separators, dots, hyphens and blanks but keeps
// letters, digits, "_" and combining marks, so a name written with a
// decomposed accent keeps its own block of last values.
TEST(MacroExpansionTest, IdentifierKeepsWordCharactersAndCombiningMarks)
{
    const QString name = QString::fromUtf8("Cafe\xCC\x81 my_v-2.tmc");
    const QString key = makeIdentifierFromFileName(name);
    // A hex escape in a literal takes in every hex digit that follows. The text after \x81 starts
    // with "m", which ends the escape; a digit or a letter from a to f there would need a split
    // literal.
    EXPECT_TRUE(key.endsWith(QString::fromUtf8("Cafe\xCC\x81my_v2tmc"))) << key.toStdString();
    // The two names differ only in the combining mark; dropping it would make both macros share
    // one block of values.
    EXPECT_NE(key, makeIdentifierFromFileName(QStringLiteral("Cafe my_v-2.tmc")));
    // Letters and digits beyond ASCII are word characters too: two macros
    // whose names differ only in them keep two blocks.
    const QString accented = makeIdentifierFromFileName(QString::fromUtf8("Caf\xC3\xA9 \xCE\xB1\xD9\xA3.tmc"));
    EXPECT_TRUE(accented.endsWith(QString::fromUtf8("Caf\xC3\xA9\xCE\xB1\xD9\xA3tmc"))) << accented.toStdString();
    EXPECT_NE(accented, makeIdentifierFromFileName(QString::fromUtf8("Caf\xC3\xA8 \xCE\xB1\xD9\xA3.tmc")));

    testing::writeFile(name.toStdString(), "<Header>\nRelease 2017\n</Header>\n<Variables>\nNumberOfVariables 1\n"
                             "<Variable1>\nName A\nType int\nBuiltinDefault 1\n</Variable1>\n"
                             "</Variables>\n<Macro>\nA:B {\nx %1\n}\n</Macro>\n");
    MacroFile macro;
    macro.load(name);
    SettingsMap& settings = SettingsStore::instance().current;
    settings.clear();
    // The value is stored under the computed key and read back through the loaded macro. Getting 5
    // instead of the default 1 shows that loadLastValues forms the same identifier, mark included.
    settings.put("Tessaro:ExecuteMacro:" + key + ":A", QStringLiteral("5"));
    macro.loadLastValues();
    EXPECT_EQ(macro.builtinDefaults(), QStringList({"5"}));
    settings.clear();
}

}  // namespace
}  // namespace tessaro
