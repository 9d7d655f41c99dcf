/*
 * Checks how a dialog's settings are saved to a *.tps file and loaded back, and how a loaded file
 * is matched to a command and a block. The fixture registers small probe commands and puts 2.5
 * into the shared current settings before each test. A test then writes or saves a file in the
 * test folder, loads it into a probe dialog and compares the boxes collected as text, the dialog's
 * input and the current settings. A file that names a known command goes through that command's
 * read, check and write steps; the others are read by the dialog itself or refused.
 */
#include "gui/dialogs/DialogSettingsFile.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "core/startup/SettingsStore.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/TestDir.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/dialogs/tests/ProbeDialog.h"

#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

#include <iterator>

namespace tessaro {
namespace {

using testing::BoxLog;
using testing::ProbeDialog;

// A command whose blocks of releases before 2015 keep the value, doubled, as
// "OldValue"; negative values are refused.
class ProbeCmd : public Cmd
{
public:
    explicit ProbeCmd(const char* name)
        : m_name(QString::fromLatin1(name))
    {
    }
    int modifiesStructure() override { return 0; }
    QString name() override { return m_name; }
    bool run() override { return true; }
    bool checkPreconditions() override { return true; }
    bool checkParameters() override
    {
        // Zero passes here, although the probe dialog's own "positive" check refuses it.
        if (value >= 0)
            return true;
        // After a refused load this text stands behind "Failure: " in the box.
        m_errorMessage = "negative value";
        return false;
    }
    bool readParameters(SettingsMap& map) override
    {
        // The release decides both the key and the scale: an OldValue of 6 from before 2015 gives
        // 3, while a Value of -5 from release 2015 is taken unchanged.
        value = getRelease() < Release2015 ? map.getDouble("OldValue") / 2 : map.getDouble("Value");
        return true;
    }
    bool writeParameters(SettingsMap& map) override
    {
        map.put("Value", value);
        if (m_name.startsWith("Tensivar")) {
            // The elasticity commands convert the materials of old files too.
            const QString prefix = map.currentPrefix();
            // The map still carries the prefix of the command's block here, so the key would land
            // inside that block. Dropping the prefix writes it at the top level, and setting it
            // again hands the map back with the prefix it came with.
            map.resetPrefix();
            map.put("ConstituentMaterials:Material00:Name", "Converted");
            map.setPrefix(prefix);
        }
        return true;
    }

    // Filled by readParameters, judged by checkParameters and written out by writeParameters, so
    // one object has to pass through them in that order.
    double value = 0;

private:
    QString m_name;
};

// Pairs each command name with a function that creates a new ProbeCmd of that name; the casts make
// the lambdas return the base pointer. Test:Other belongs to the dialog that is offered another
// command's file.
const CmdTableEntry probeCommands[] = {
    {"Test:Probe", [] { return static_cast<Cmd*>(new ProbeCmd("Test:Probe")); }, false},
    {"Test:Other", [] { return static_cast<Cmd*>(new ProbeCmd("Test:Other")); }, false},
    {"Nemavo:CreateTAD", [] { return static_cast<Cmd*>(new ProbeCmd("Nemavo:CreateTAD")); }, false},
    {"Tensivar:SolveKestraneAF", [] { return static_cast<Cmd*>(new ProbeCmd("Tensivar:SolveKestraneAF")); }, false},
};

// The settings store is one object for the whole process, so it is emptied before and after each
// test. BoxLog is a member, which puts boxes into console form before the test body builds a
// dialog and keeps them so until those dialogs are gone.
class DialogSettingsFileTest : public ::testing::Test
{
protected:
    DialogSettingsFileTest()
    {
        addCommandTable(probeCommands, std::size(probeCommands));
        store.current.clear();
        // A probe dialog reads this value while it is constructed, so a later 2.5 in the input or
        // the store means that a load changed nothing there.
        store.current.put("Test:Probe:Value", 2.5);
    }
    ~DialogSettingsFileTest() override { store.current.clear(); }

    static QString path(const char* name) { return QString::fromStdString((tessaro::testing::testDir() / name).string()); }

    static void write(const char* name, const std::string& text)
    {
        tessaro::testing::writeFile(tessaro::testing::testDir() / name, text);
    }

    SettingsStore& store = SettingsStore::instance();
    BoxLog log;
};

TEST_F(DialogSettingsFileTest, OldFilesAreRecognisedByTheirBlockNames)
{
    struct Case
    {
        const char* mapText;
        int release;
        bool found;
        const char* command;
        const char* block;
        bool restore;
    };
    // The first four rows have no usable name entry and go by their blocks: Pile wins over Pack
    // although Pack comes first, and Colamer:Efficiency wins over the elasticity block and asks
    // for a restore. From release 2015 on, the Dialog:Name entry decides, and a known block
    // without it is not enough. A name can be reported together with false: "Py:Dialogs" excludes
    // a file at the start of the name, while "Tessaro:ExecuteMacro" does so further inside as
    // well.
    const Case cases[] = {
        {"Nemavo:CreateOptions:A 1\n", UnknownRelease, true, "Nemavo:CreateTAD", "Nemavo:CreateOptions", false},
        {"Stipavo:Pack:A 1\nStipavo:Pile:A 1\n", Release2014, true, "Stipavo:Pile", "Stipavo:Pile", false},
        {"Tensivar:KestraneAFDialog:A 1\nColamer:Efficiency:A 1\n", 2, true, "Colamer:Efficiency",
         "Colamer:Efficiency", true},
        {"Unknown:Block:A 1\n", 1, false, "", "", false},
        {"Dialog:Name Test:Probe\nTest:Probe:Value 1\n", Release2015, true, "Test:Probe", "Test:Probe", false},
        {"Dialog:Name Tessaro:ColorOptions\n", Release2017, false, "Tessaro:ColorOptions", "Tessaro:ColorOptions",
         false},
        {"Dialog:Name Py:Dialogs:A:B\n", Release2017, false, "Py:Dialogs:A:B", "Py:Dialogs:A:B", false},
        {"Dialog:Name X:Tessaro:ExecuteMacro:M\n", Release2017, false, "X:Tessaro:ExecuteMacro:M",
         "X:Tessaro:ExecuteMacro:M", false},
        {"Dialog:Name A:Py:Dialogs\n", Release2017, true, "A:Py:Dialogs", "A:Py:Dialogs", false},
        {"Test:Probe:Value 1\n", Release2017, false, "", "", false},
    };
    for (const Case& c : cases) {
        SettingsMap map;
        ASSERT_TRUE(map.readString(c.mapText)) << c.mapText;
        // The outputs start with wrong values, so a row that expects empty names or false also
        // proves that the function overwrites them when it finds nothing.
        QString command = "stale", block = "stale";
        bool restore = true;
        EXPECT_EQ(findDialogName(map, c.release, command, block, restore), c.found) << c.mapText;
        EXPECT_EQ(command, c.command) << c.mapText;
        EXPECT_EQ(block, c.block) << c.mapText;
        EXPECT_EQ(restore, c.restore) << c.mapText;
    }
}

TEST_F(DialogSettingsFileTest, SavedFileLoadsBackThroughTheCommand)
{
    ProbeDialog dialog;
    // The typed 4 is not in the store yet, which still holds 2.5; finding 4 after the load shows
    // that saving takes the value from the input.
    dialog.type("4");
    ASSERT_TRUE(dialog.saveSettingsFile(path("probe.tps")));
    const std::string text = tessaro::testing::readFile(tessaro::testing::testDir() / "probe.tps");
    // Searching backwards from position 0 can match only at the start, so this tests how the text
    // begins.
    EXPECT_EQ(text.rfind("<Header>\n  Release", 0), 0u) << text;
    EXPECT_NE(text.find("</Header>\n\n<Dialog>\n  Name Test:Probe\n</Dialog>\n\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Materials"), std::string::npos);  // the materials panel is not saved

    dialog.type("1");
    dialog.loadSettingsFile(path("probe.tps"));
    EXPECT_EQ(log.text(), BoxLog::box("Information", "Load Dialog Map", "Dialog map successfully loaded."));
    EXPECT_EQ(dialog.input->text(), "4");
    EXPECT_EQ(store.current.getString("Test:Probe:Value"), "4");  // even if the dialog is cancelled now
    // A new map has the prefix that stands for no block. If a load left another one in the shared
    // store, later lookups by full key would go to the wrong place.
    EXPECT_EQ(store.current.currentPrefix(), SettingsMap().currentPrefix());

    log.clear();
    ProbeDialog other("Test:Other");
    // Both commands are registered, so the refusal comes from the mismatch between the name in the
    // file and the dialog's command, not from an unknown name.
    other.loadSettingsFile(path("probe.tps"));
    EXPECT_EQ(log.text(), BoxLog::box("Warning", "Cannot load settings",
                                      "You try to load a *.tps file which belongs to 'Test:Probe'\ninto the dialog "
                                      "'Test:Other'. This is not possible."));
}

TEST_F(DialogSettingsFileTest, SaveChecksFirstAndReportsUnwritableFiles)
{
    ProbeDialog dialog;
    // The seeded 2.5 passes the input check, so the failure comes from the folder that does not
    // exist.
    EXPECT_FALSE(dialog.saveSettingsFile(path("missing-folder/x.tps")));
    EXPECT_EQ(log.text(), BoxLog::box("Critical", "Cannot save settings", "Cannot open file for writing."));
    log.clear();
    dialog.type("-1");
    dialog.saveButton->click();  // the check fails before any file dialog opens
    EXPECT_EQ(log.text(), BoxLog::box("Critical", "Cannot save settings", "'Value' must be positive.\n"));
}

TEST_F(DialogSettingsFileTest, CorruptFileIsRefusedWithItsParseError)
{
    // Neither block is closed, which the parser reports as a missing end tag.
    write("corrupt.tps", "<Test>\n  <Probe>\n    Value 7\n");
    ProbeDialog dialog;
    const int reads = dialog.reads;
    dialog.loadSettingsFile(path("corrupt.tps"));
    // A box with an empty text ends in a space and two line breaks. Chopping these 3 characters
    // leaves the heading up to where the text begins, so the parse error may follow it.
    ASSERT_TRUE(log.text().startsWith(BoxLog::box("Warning", "Cannot load settings", "").chopped(3))) << log.text().toStdString();
    EXPECT_TRUE(log.text().contains("missing </")) << log.text().toStdString();
    // Construction has already counted a read; an unchanged count shows that the file was refused
    // before the dialog's read hook ran.
    EXPECT_EQ(dialog.reads, reads);
    EXPECT_EQ(dialog.input->text(), "2.5");
    EXPECT_EQ(store.current.getString("Test:Probe:Value"), "2.5");

    log.clear();
    dialog.loadSettingsFile(path("absent.tps"));
    EXPECT_TRUE(log.text().contains("Cannot load settings")) << log.text().toStdString();
    EXPECT_EQ(dialog.reads, reads);
}

TEST_F(DialogSettingsFileTest, FailedSaveKeepsWhatWasThere)
{
    ProbeDialog dialog;
    ASSERT_TRUE(dialog.saveSettingsFile(path("kept.tps")));
    const std::string before = tessaro::testing::readFile(tessaro::testing::testDir() / "kept.tps");
    // A target that cannot be replaced: a folder with a file in it.
    std::filesystem::create_directory(tessaro::testing::testDir() / "busy.tps");
    write("busy.tps/inside", "old");
    // Counts the direct entries of the test folder. The folder busy.tps counts as one, and the
    // file inside it is not counted.
    const auto entries = [] {
        int count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(tessaro::testing::testDir()))
            ++count;
        return count;
    };
    // Taken after kept.tps and busy.tps exist, so only something the failing save leaves behind
    // can raise the number.
    const int entriesBefore = entries();
    log.clear();
    dialog.type("8");
    EXPECT_FALSE(dialog.saveSettingsFile(path("busy.tps")));
    EXPECT_TRUE(log.text().startsWith(BoxLog::box("Critical", "Cannot save settings", "").chopped(3)))
        << log.text().toStdString();
    EXPECT_EQ(tessaro::testing::readFile(tessaro::testing::testDir() / "busy.tps" / "inside"), "old");
    EXPECT_EQ(tessaro::testing::readFile(tessaro::testing::testDir() / "kept.tps"), before);
    EXPECT_EQ(entries(), entriesBefore);  // no temporary file is left beside the target
}

TEST_F(DialogSettingsFileTest, OldFilesAreConvertedByTheCommand)
{
    // Without a header the release is unknown, so the block name has to lead to Nemavo:CreateTAD.
    // The command halves 6 to 3 and writes it as Value under its own name, which is the key
    // checked below.
    write("old.tps", "Nemavo:CreateOptions:OldValue 6\n");
    ProbeDialog dialog("Nemavo:CreateTAD");
    dialog.loadSettingsFile(path("old.tps"));
    EXPECT_EQ(log.text(), BoxLog::box("Information", "Load Dialog Map", "Dialog map successfully loaded."));
    EXPECT_EQ(dialog.input->text(), "3");
    EXPECT_EQ(store.current.getString("Nemavo:CreateTAD:Value"), "3");

    log.clear();
    // Release 2015 makes the command read Value itself. Its check then refuses -5, and the input
    // keeps the 2.5 from construction.
    write("refused.tps", "<Header>\n  Release 2015\n</Header>\n<Dialog>\n  Name Test:Probe\n</Dialog>\n"
                         "Test:Probe:Value -5\n");
    ProbeDialog probe;
    probe.loadSettingsFile(path("refused.tps"));
    EXPECT_EQ(log.text(), BoxLog::box("Critical", "Load Dialog Map", "Failure: negative value"));
    EXPECT_EQ(probe.input->text(), "2.5");
}

TEST_F(DialogSettingsFileTest, ElasticityFilesKeepTheCurrentMaterials)
{
    store.current.put("ConstituentMaterials:Material00:Name", "Current");
    write("fft.tps", "Tensivar:KestraneAFDialog:OldValue 2\n"
                     "Tensivar:KestraneAFDialog:ConstituentMaterials:Material00:Name FromFile\n");
    ProbeDialog dialog("Tensivar:SolveKestraneAF");
    dialog.loadSettingsFile(path("fft.tps"));
    EXPECT_EQ(dialog.input->text(), "1");
    // Two other names compete here: FromFile from the file's block and Converted, which the
    // command writes at the top level. For an old file the name from before the load has to win
    // over both.
    EXPECT_EQ(store.current.getString("ConstituentMaterials:Material00:Name"), "Current");

    // A file of release 2015 or later is taken as it is.
    write("fft2015.tps", "<Header>\n  Release 2015\n</Header>\n<Dialog>\n  Name Tensivar:SolveKestraneAF\n</Dialog>\n"
                         "Tensivar:SolveKestraneAF:Value 2\n");
    dialog.loadSettingsFile(path("fft2015.tps"));
    EXPECT_EQ(dialog.input->text(), "2");
    // From release 2015 on nothing is put back, so what the command wrote stays in the store.
    EXPECT_EQ(store.current.getString("ConstituentMaterials:Material00:Name"), "Converted");
}

TEST_F(DialogSettingsFileTest, OwnReleaseFilesWithoutCommandAreReadDirectly)
{
    const std::string header = "<Header>\n  Release 2017\n</Header>\n";
    // The name in the file belongs to no command that could convert it, so the dialog reads the
    // block stored under its own command name, here Test:Probe.
    write("direct.tps", header + "<Dialog>\n  Name Tessaro:ColorOptions\n</Dialog>\nTest:Probe:Value 7\n");
    ProbeDialog dialog;
    dialog.loadSettingsFile(path("direct.tps"));
    // The direct way reports no success and, as the last check shows, leaves the current settings
    // alone; only the input changes.
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(dialog.input->text(), "7");
    EXPECT_EQ(store.current.getString("Test:Probe:Value"), "2.5");

    write("foreign.tps", header + "Other:Block:Value 7\n");
    dialog.loadSettingsFile(path("foreign.tps"));
    EXPECT_EQ(log.text(), BoxLog::box("Warning", "Cannot load settings", "The *.tps file does not belong to this dialog."));

    log.clear();
    // The block exists, so the file is accepted as belonging to the dialog, but the key that the
    // dialog itself would write is reported as missing.
    write("incomplete.tps", header + "Test:Probe:Other 7\n");
    dialog.loadSettingsFile(path("incomplete.tps"));
    EXPECT_EQ(log.text(), BoxLog::box("Warning", "Load settings", "Key 'Value' is missing in input map.\n"));

    // Missing keys are listed in the order the dialog writes them, not by name.
    log.clear();
    // Writes Zeta, Value and Alpha in this order. As direct.tps holds just Value, the other two
    // are reported, and sorting by name would put Alpha first.
    struct TwoKeyDialog : ProbeDialog
    {
        bool writeToMap(SettingsMap& map) override
        {
            map.put("Zeta", 1);
            ProbeDialog::writeToMap(map);
            map.put("Alpha", 2);
            return true;
        }
    } twoKeys;
    twoKeys.loadSettingsFile(path("direct.tps"));
    EXPECT_EQ(log.text(), BoxLog::box("Warning", "Load settings",
                                      "Key 'Zeta' is missing in input map.\nKey 'Alpha' is missing in input map.\n"));

    log.clear();
    // The hook now fails and leaves "no block" in message, which the box appends to its own text.
    dialog.readResult = false;
    dialog.loadSettingsFile(path("direct.tps"));
    EXPECT_EQ(log.text(), BoxLog::box("Warning", "Cannot load settings", "StringMap is corrupt:\nno block"));
}

TEST_F(DialogSettingsFileTest, OtherReleasesAskBeforeReadingDirectly)
{
    write("newer.tps", "<Header>\n  Release 2018\n</Header>\nTest:Probe:Value 9\n");
    ProbeDialog dialog;
    dialog.loadSettingsFile(path("newer.tps"));  // the console answer is Yes
    // The question has a long fixed text, so its beginning and end are compared separately instead
    // of through BoxLog::box.
    EXPECT_TRUE(log.text().startsWith("\n** Question **\n Tessaro\n This .tps file was saved in a previous Tessaro "
                                      "version.\nPossibly some data cannot be read due to a modified syntax.\n"));
    EXPECT_TRUE(log.text().endsWith("Then save a new .tps file for further use.\nTry loading the file anyway?\n\n"));
    // The file has no Dialog entry; 9 in the input shows that the answer Yes led to the direct
    // read.
    EXPECT_EQ(dialog.input->text(), "9");
}

}  // namespace
}  // namespace tessaro
