/*
 * Pins down how command-line arguments become start-up options, informational text or errors.
 * handleInfoOptions() is tried on a single argument and yields text for the options it knows;
 * parseCommandLine() fills a StartupOptions and returns a result only on failure, so a false
 * result means success. The expected texts are compared to the last newline, so a change of
 * wording in the parser has to be made here too.
 */
#include "app/main/CommandLine.h"

#include "core/results/BuildInfo.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(CommandLineTest, InfoOptionsOnlyAsFirstArgument)
{
    // Asserted first because the next lines dereference the result.
    ASSERT_TRUE(handleInfoOptions("--version"));
    EXPECT_EQ(handleInfoOptions("--version")->text, "2017\n");
    EXPECT_EQ(handleInfoOptions("--revision")->text, QString::fromLatin1(BuildInfo::revision()) + "\n");
    const QString usage = handleInfoOptions("-h")->text;
    EXPECT_EQ(handleInfoOptions("--help")->text, usage);
    EXPECT_TRUE(usage.startsWith("\n Tessaro 2017 Revision " + QString::fromLatin1(BuildInfo::revision()) + " ("
                                 + QString::fromLatin1(BuildInfo::buildDate()) + ")\n\n Syntax:  tessaro [options] "
                                                                                "[.tst/.tad file] [.tmc file]...\n"));
    EXPECT_TRUE(usage.contains("\n    -v \"Key\" \"Value\" : assigns variables for a macro that should be executed\n"));
    EXPECT_TRUE(usage.endsWith("\n\n    -mono (default), -stereo1, -stereo2 : stereo (3D) view enabled\n\n"));
    // Fixes the length of the help text, so adding or removing an option line means changing this
    // count.
    EXPECT_EQ(usage.count('\n'), 22);
    EXPECT_FALSE(handleInfoOptions("-s"));

    StartupOptions options;
    // In second place --version is no longer informational and is reported as an unknown option.
    const auto late = parseCommandLine({"-s", "--version"}, options);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->text, "\nunknown option: --version\n\n");
    EXPECT_EQ(late->exitCode, 1);
}

TEST(CommandLineTest, ErrorsEndWithExitCodeOne)
{
    struct Case
    {
        QStringList arguments;
        QString text;
    };
    const QString endings = " - only .tst, .tad, .tsr, .tmc or .py files are valid. With --check, .inc files are "
                            "valid too.\n\n";
    // The .inc file fails here because --check is absent. A --create-tst value of just the suffix
    // fails even with a macro, and a proper name fails when no macro is given.
    const Case cases[] = {
        {{"a.inc"}, "\nunknown argument: a.inc" + endings},
        {{"run.txt"}, "\nunknown argument: run.txt" + endings},
        {{"--create-tst=.tst", "m.tmc"}, "\nunknown option: --create-tst=.tst\n\n"},
        {{"--create-tst=out"}, "\nunknown option: --create-tst=out\n\n"},
        {{"-x"}, "\nunknown option: -x\n\n"},
        {{"-v", "key"}, "invalid number of arguments"},
    };
    for (const Case& c : cases) {
        // Fresh options for each case, so nothing parsed in one can affect the next.
        StartupOptions options;
        const auto error = parseCommandLine(c.arguments, options);
        ASSERT_TRUE(error) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(error->text.toStdString(), c.text.toStdString());
        EXPECT_EQ(error->exitCode, 1);
    }
}

TEST(CommandLineTest, FillsTheOptions)
{
    StartupOptions options;
    // Covers repeats, blanks and order in one call: the later structure file replaces the earlier
    // one, the key and value lose their outer blanks, and i.inc is accepted although --check comes
    // after it.
    ASSERT_FALSE(parseCommandLine({" a.tst ", "b.tst", "o.tad", "r.tsr", "m1.tmc", "-s", "s.py", "i.inc", "--check",
                                   "-stereo2", "-v", " Key ", " Value ", "--create-tst=out=1.tst", "--log-file="},
                                  options));
    EXPECT_EQ(options.structureFile, "b.tst");
    EXPECT_EQ(options.objectFile, "o.tad");
    EXPECT_EQ(options.resultFilePath, "r.tsr");
    // Macros, scripts and include files share one list and keep their command-line order.
    EXPECT_EQ(options.macroFiles, QStringList({"m1.tmc", "s.py", "i.inc"}));
    EXPECT_FALSE(options.gui);
    EXPECT_FALSE(options.interactive);
    EXPECT_FALSE(options.progressBars);
    EXPECT_TRUE(options.checkOnly);
    EXPECT_EQ(options.stereoMode, 2);
    EXPECT_EQ(options.variables.getString("Key"), "Value");
    // The value out=1.tst is expected to give out, without the second equals sign and what
    // follows.
    EXPECT_EQ(options.createStructureFile, "out");
    EXPECT_TRUE(options.logFile.isEmpty());

    StartupOptions rendering;
    ASSERT_FALSE(parseCommandLine({"m.tmc", "--enable-rendering", "--log-file=my.log"}, rendering));
    // A macro with rendering enabled keeps gui on but is not interactive, whereas -s above turns
    // both off.
    EXPECT_TRUE(rendering.gui);
    EXPECT_FALSE(rendering.interactive);
    EXPECT_EQ(rendering.logFile, "my.log");

    // A structure file alone leaves window mode as it is by default.
    StartupOptions window;
    ASSERT_FALSE(parseCommandLine({"a.tst"}, window));
    EXPECT_TRUE(window.gui);
    EXPECT_TRUE(window.interactive);
}

}  // namespace
}  // namespace tessaro
