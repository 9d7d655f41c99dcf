/*
 * Follows macros across the classes that handle them: MacroFile reads the text and expands its
 * placeholders, CmdQueue parses the result into commands with one SettingsMap each, and
 * MacroRecorder writes such commands back to a file. The commands registered here do no work,
 * because the tests look at names and parameter blocks. A queue is read through its current entry,
 * so a map has to be checked before skipCurrent() moves on.
 */
#include "app/macros/MacroFile.h"
#include "app/macros/MacroRecorder.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdError.h"
#include "app/commands/CmdFactory.h"
#include "app/commands/CmdQueue.h"
#include "app/macros/tests/MacroTestSupport.h"
#include "core/testsupport/TestDir.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTextStream>

namespace tessaro {
namespace {

using testing::errorOf;

// A command that only carries its parameter block.
class BlockCmd : public Cmd
{
public:
    explicit BlockCmd(const char* name)
        : m_name(QString::fromLatin1(name))
    {
    }
    int modifiesStructure() override { return 0; }
    QString name() override { return m_name; }
    bool run() override { return true; }
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }

private:
    QString m_name;
};

// The cast gives each lambda the return type Cmd* instead of BlockCmd*, so that both have the same
// signature. The names must match those used in the macro texts below, since the queue looks
// commands up by name.
const CmdTableEntry macroTestCommands[] = {
    {"Test:Make", [] { return static_cast<Cmd*>(new BlockCmd("Test:Make")); }, false},
    {"Test:Save", [] { return static_cast<Cmd*>(new BlockCmd("Test:Save")); }, false},
};

class MacroQueueTest : public ::testing::Test
{
protected:
    // GoogleTest calls this before each test of the fixture. The table has static storage, so
    // pointers into it stay valid for the whole run.
    void SetUp() override { addCommandTable(macroTestCommands, std::size(macroTestCommands)); }

    // Both sides of a comparison go through the same text form, so a mismatch prints the entries
    // that differ.
    static QString flatText(const SettingsMap& map) { return map.toText(false, true); }
};

TEST_F(MacroQueueTest, ExpandedMacroParsesIntoItsCommands)
{
    // Placeholders can name a variable by key or by number: %Size% and %1 both stand for
    // Variable1, whose default is 4. The macro also mixes a nested tag, a trailing comment, a
    // function inside quotes and an empty block on one line.
    MacroFile macro;
    macro.fromString(QStringLiteral("<Header>\n  Release 2015\n</Header>\n"
                                    "<Variables>\n  NumberOfVariables 2\n"
                                    "  <Variable1>\n    Name Size\n    Type int\n    BuiltinDefault 4\n  </Variable1>\n"
                                    "  <Variable2>\n    Name Out\n    Type filestring\n    BuiltinDefault s.gvl\n"
                                    "  </Variable2>\n</Variables>\n"
                                    "<Macro>\n"
                                    "Test:Make {\n  Size   %%MultInt(%Size%, 2)   // doubled\n  <Grid>\n    NX %1\n"
                                    "  </Grid>\n}\n"
                                    "Test:Save {\n  FileName \"out/%%BaseName(%2)_%%IntToStr(%1,3).gvl\"\n}\n"
                                    "Test:Make {}\n"
                                    "</Macro>\n"));
    CmdQueue queue;
    // The release read from the header goes along with the text, here the number for 2015.
    queue.parse(macro.expandWithDefaults(), macro.release(), 0);
    ASSERT_EQ(queue.commandNames(), QStringList({"Test:Make", "Test:Save", "Test:Make"}));
    SettingsMap* first = queue.currentMap();
    // The map is dereferenced right below, so a null pointer has to end the test here.
    ASSERT_NE(first, nullptr);
    // %%MultInt(4, 2) gives 8.
    EXPECT_EQ(first->getInt("Size"), 8);
    // The nested Grid tag becomes the first part of a key joined with a colon.
    EXPECT_EQ(first->getInt("Grid:NX"), 4);
    queue.skipCurrent();
    // %%BaseName drops the extension of s.gvl, and %%IntToStr(4,3) pads to three digits, which
    // gives s_004.
    EXPECT_EQ(queue.currentMap()->getString("FileName"), QStringLiteral("out/s_004.gvl"));
    queue.skipCurrent();
    EXPECT_TRUE(queue.currentMap()->keys(false).isEmpty());
}

TEST_F(MacroQueueTest, WrittenMacroReadsBackAsTheSameCommands)
{
    // The values are the ones likely to be lost on the way: a key two levels deep, and a path with
    // slashes and a blank. Written without quotes, that path would be cut to "C:" on reading.
    SettingsMap make;
    make.put("Size", 12);
    make.put("Grid:NX", 3);
    make.put("Grid:Origin:X", QStringLiteral("0.5"));
    make.put("Path", QStringLiteral("C://data/a b"));
    SettingsMap save;
    save.put("FileName", QStringLiteral("result.gvl"));

    // The nested and the flat layout must both read back as the same maps.
    for (const bool xmlStyle : {true, false}) {
        CmdQueue queue;
        queue.addCommand("Test:Make", make, 0);
        queue.addCommand("Test:Save", save, 0);
        const QString path = xmlStyle ? QStringLiteral("nested.tmc") : QStringLiteral("flat.tmc");
        MacroRecorder::writeMacroFileWithTemplate(queue, path, xmlStyle);
        // Writing walks the queue to its end, so afterwards there is no current command left.
        EXPECT_EQ(queue.currentIndex(), queue.size());
        EXPECT_TRUE(queue.currentCommandName().isEmpty());

        const QString written = QString::fromStdString(testing::readFile(path.toStdString()));
        // The round trip alone would pass with either layout. These two checks prove that the flag
        // really switches between tags and colon keys.
        EXPECT_EQ(written.contains(QStringLiteral("<Origin>")), xmlStyle) << written.toStdString();
        EXPECT_EQ(written.contains(QStringLiteral("Grid:Origin:X")), !xmlStyle) << written.toStdString();
        EXPECT_TRUE(written.endsWith(QStringLiteral("}\n\n</Macro>\n")));

        MacroFile macro;
        macro.load(path);
        // The template's Variables section declares none, so the written macro runs without asking
        // for values.
        EXPECT_EQ(macro.numberOfVariables(), 0);
        EXPECT_EQ(macro.release(), 5);
        EXPECT_TRUE(macro.description().startsWith(QStringLiteral("Macro file for Tessaro 2017\nrecorded at ")));

        CmdQueue reread;
        reread.parse(macro.expandWithDefaults(), macro.release(), 0);
        ASSERT_EQ(reread.commandNames(), QStringList({"Test:Make", "Test:Save"}));
        EXPECT_EQ(flatText(*reread.currentMap()), flatText(make));
        reread.skipCurrent();
        EXPECT_EQ(flatText(*reread.currentMap()), flatText(save));
    }
}

TEST_F(MacroQueueTest, HeaderAndDescriptionFollowTheTaggedLayout)
{
    QString text;
    QTextStream stream(&text);
    MacroRecorder::writeHeader(stream);
    // QTextStream buffers its output, so the string may be incomplete before the flush.
    stream.flush();
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Nine header lines, a blank, five description lines, another blank, and the empty piece
    // behind the last line end make 17. The lines are indexed below, so a wrong count must stop
    // the test.
    ASSERT_EQ(lines.size(), 17) << text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("<Header>"));
    EXPECT_EQ(lines[1].simplified(), QStringLiteral("Release 2017"));
    EXPECT_EQ(lines[8], QStringLiteral("</Header>"));
    EXPECT_EQ(lines[9], QString());
    EXPECT_EQ(lines[10], QStringLiteral("<Description>"));
    EXPECT_EQ(lines[11], QStringLiteral("Macro file for Tessaro 2017"));
    // The date is compared exactly, in the system's language; the time is checked by its shape,
    // because it moves on between writing and checking.
    const QString date = QLocale::system().toString(QDate::currentDate(), QStringLiteral("ddd MMM d yyyy"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^recorded at \\d\\d:\\d\\d:\\d\\d on ") + date + "$")
                    .match(lines[12])
                    .hasMatch())
        << lines[12].toStdString();
    EXPECT_TRUE(lines[13].startsWith(QStringLiteral("by ")));
    EXPECT_EQ(lines[14], QStringLiteral("</Description>"));
    EXPECT_EQ(lines[15] + lines[16], QString());
}

TEST_F(MacroQueueTest, StartedRecordingReadsOnceClosedAndOpenFailuresDiffer)
{
    MacroRecorder::startFile(QStringLiteral("rec.tmc"));
    QFile file(QStringLiteral("rec.tmc"));
    // Append mode keeps the header and the opening Macro tag that startFile() has written. The
    // closing tag is left to the caller, as done below.
    ASSERT_TRUE(file.open(QIODevice::Append | QIODevice::Text));
    {
        // The inner block destroys the stream before the file is closed, which writes out its
        // buffered text.
        QTextStream stream(&file);
        SettingsMap map;
        map.put("Size", 2);
        MacroRecorder::writeCommand(stream, "Test:Make", map, true);
        stream << "</Macro>\n";
    }
    file.close();
    MacroFile macro;
    macro.load(QStringLiteral("rec.tmc"));
    EXPECT_EQ(macro.numberOfVariables(), 0);
    EXPECT_EQ(macro.macroText(), QStringLiteral("Test:Make {\nSize 2\n}\n"));

    // The session template reads as no variables as well.
    MacroFile session;
    session.fromString(QStringLiteral("<Header>\nRelease 2017\n</Header>\n") + MacroRecorder::sessionTemplate()
                       + QStringLiteral("<Macro>\nTest:Make {\n}\n</Macro>\n"));
    EXPECT_EQ(session.numberOfVariables(), 0);

    // startFile() reports nothing when the folder is missing, whereas writeMacroFileWithTemplate()
    // throws. A caller that needs to know must check for the file after startFile().
    MacroRecorder::startFile(QStringLiteral("missing/folder/rec.tmc"));
    EXPECT_FALSE(QFile::exists(QStringLiteral("missing/folder/rec.tmc")));
    CmdQueue queue;
    // The comparison stops after the first line, since the text behind it may differ between
    // systems.
    EXPECT_TRUE(errorOf<FileOpenError>([&] {
                    MacroRecorder::writeMacroFileWithTemplate(queue, QStringLiteral("missing/folder/m.tmc"), true);
                }).startsWith(QStringLiteral("Could not open file 'missing/folder/m.tmc'.\n")));
}

}  // namespace
}  // namespace tessaro
