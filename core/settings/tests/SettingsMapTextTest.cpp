/*
 * Covers the text side of SettingsMap: parsing strings, files, streams and single lines, and
 * writing a map nested or flat, in name or insertion order. A table of small texts fixes the
 * grammar and its error messages, and round trips check that written text reads back to an equal
 * map. Readers return false on failure and leave a message in errorText. Further tests cover depth
 * limits, value alignment and saving through a temporary file, for which one test kills a forked
 * child in the middle of a save.
 */
#include "core/settings/SettingsMap.h"

#include "core/TSUtilityLib/ReplacementFile.h"
#include "core/testsupport/TestDir.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace tessaro {
namespace {

using tessaro::testing::readFile;
using tessaro::testing::testDir;
using tessaro::testing::writeFile;

QString pathOf(const char* name)
{
    return QString::fromStdString((testDir() / name).string());
}

QString flat(const SettingsMap& map)
{
    return map.toText(false, true);
}

// A null error marks a text that must be read successfully. On failure flatText holds the entries
// stored before the reader stopped, as in IllegalKey, where A 1 stays and C 3 is never reached.
struct ReadCase
{
    const char* name;
    const char* text;
    bool assignments;
    const char* flatText;  // expected flat name-ordered text when the read succeeds
    const char* error;     // expected error text when it fails (entries before stay)
};

class MapTextReading : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(MapTextReading, ReadsAsTheFormatSays)
{
    const ReadCase& c = GetParam();
    SettingsMap map;
    const bool ok = map.readString(QString::fromUtf8(c.text), c.assignments);
    EXPECT_EQ(ok, c.error == nullptr);
    EXPECT_EQ(map.errorText(), c.error ? QString::fromUtf8(c.error) + '\n' : QString());
    EXPECT_EQ(flat(map), QString::fromUtf8(c.flatText));
    EXPECT_FALSE(map.hasError()) << "readers never set the error flag";
}

// A key without a value is written with a trailing blank. Quotes around text with // are kept,
// because without them the rest would read as a comment. With assignments switched off, the
// assignment mark and Y are plain value text of X. In LaterValueWins the second line has no unit,
// and the old one goes with the old value. If a block and a comment are both open at the end, the
// block is reported. Text before and after a comment over several lines counts as two lines, here
// x and y 2.
const ReadCase readCases[] = {
    {"KeyValueUnitAndComment", "Key  value   [m/s]  // note", true, "Key value [m/s]\n", nullptr},
    {"ValueWithInnerBlanks", "Key a  b\tc", true, "Key a b c\n", nullptr},
    {"KeyWithoutValue", "Key", true, "Key \n", nullptr},
    {"UnitBeforeKey", "[ m ] Key 1", true, "Key 1 [m]\n", nullptr},
    {"QuotedPathKeepsQuotes", "Path \"//server/share\" // note", true, "Path \"//server/share\"\n", nullptr},
    {"QuotedWordInsideComment", "// a \"quoted\" word", true, "", nullptr},
    {"QuotesWithoutSlashesAreDropped", "Name \"my file\"", true, "Name my file\n", nullptr},
    {"TwoQuotedWords", "K \"a\" \"b\"", true, "", "Syntax error in map: invalid use of '\"' in line:\nK \"a\" \"b\""},
    {"QuoteInTrailingComment", "K \"v\" // \"c\"", true, "",
     "Syntax error in map: invalid use of '\"' in line:\nK \"v\" // \"c\""},
    {"BlockTags", "<Group>\n  Key 1\n</Group>", true, "Group:Key 1\n", nullptr},
    {"KeyPathInsideBlock", "<G>\nA:B 1\n</G>\nG:C 2", true, "G:A:B 1\nG:C 2\n", nullptr},
    {"TagWithKeyOnSameLine", "<Group> Key 1", true, "",
     "Syntax error in map: additional characters in same line as '<Group>'"},
    {"CloseOfOtherBlock", "<B>\n</A>", true, "", "Syntax error in map: </A> closes <B>"},
    {"CloseWithoutOpen", "</A>", true, "", "Syntax error in map: </A> is not opened by <A>"},
    {"ColonTagOpensTwoLevels", "<A:B>\nK 1\n</B>\n</A>", true, "A:B:K 1\n", nullptr},
    {"ColonCloseTag", "<A:B>\n</A:B>", true, "", "Syntax error in map: </A:B> closes <B>"},
    {"StrayAngle", "a > b <", true, "", "Syntax error in map: invalid use of '<' or '>'"},
    {"InlineBlockComment", "a /* b */ c", true, "a c\n", nullptr},
    {"CommentOverLines", "x /* start\nstill 1\nend */ y 2", true, "x \ny 2\n", nullptr},
    {"OpenComment", "A 1\n/* open", true, "A 1\n", "Syntax error in map: missing */ to end comment"},
    {"OpenBlockBeforeOpenComment", "<X>\n/* open", true, "", "Syntax error in map: missing </X>"},
    {"Assignment", "X =assignment= Y\nY 5", true,
     "// --- Assignments ---\n\nX =assignment= Y\n\nX 5\nY 5\n", nullptr},
    {"ChainedAssignment", "A =assignment= B =assignment= C\nC 1", true,
     "// --- Assignments ---\n\nA =assignment= B =assignment= C\n\nA 1\nB 1\nC 1\n", nullptr},
    {"AssignmentNotAllowed", "X =assignment= Y", false, "X =assignment= Y\n", nullptr},
    {"AssignmentWithBlank", "A B =assignment= C", true, "", "Syntax error in map: illegal assignment in line:\nA B =assignment= C"},
    {"AssignmentIntoItsOwnBlock", "A:B =assignment= A", true, "",
     "Syntax error in map: illegal assignment in line:\nA:B =assignment= A"},
    {"IllegalKey", "A 1\nKey=1 2\nC 3", true, "A 1\n", "Syntax error in map: illegal key name in line:\nKey=1 2"},
    {"UnmatchedBracket", "K v [m", true, "", "Syntax error in map: invalid use of '[' or ']' in line:\nK v [m"},
    {"LaterValueWins", "K 1 [m]\nK 2", true, "K 2\n", nullptr},
};

// The case name becomes part of the test name, so it must be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Lines, MapTextReading, ::testing::ValuesIn(readCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The caller owns the comment flag and passes it from line to line. B 2 lies inside the comment:
// it is skipped but still counts as success. C 3 follows the closing mark on the same line and is
// read.
TEST(MapText, ParseLineCarriesTheCommentState)
{
    SettingsMap map;
    bool inComment = false;
    EXPECT_TRUE(map.parseLine("A 1 /* open", true, inComment));
    EXPECT_TRUE(inComment);
    EXPECT_TRUE(map.parseLine("B 2", true, inComment));
    EXPECT_TRUE(map.parseLine("close */ C 3", true, inComment));
    EXPECT_FALSE(inComment);
    EXPECT_EQ(flat(map), QStringLiteral("A 1\nC 3\n"));
    EXPECT_FALSE(map.parseLine("D=1", true, inComment));
    EXPECT_EQ(map.errorText(), QStringLiteral("Syntax error in map: illegal key name in line:\nD=1\n"));
}

// readString adds below the cursor to what the map already holds, unlike readFile, which replaces
// the content. Empty lines are skipped, and the cursor is back at P afterwards.
TEST(MapText, ReadStringAddsBelowThePrefixAndKeepsIt)
{
    SettingsMap map;
    map.put("Keep", "1");
    map.push("P");
    ASSERT_TRUE(map.readString("\n<B>\nK 2\n</B>\n\nL 3\n"));
    EXPECT_EQ(map.currentPrefix(), QStringLiteral("P"));
    map.resetPrefix();
    EXPECT_EQ(flat(map), QStringLiteral("Keep 1\nP:B:K 2\nP:L 3\n"));

    // A text may not close the caller's block.
    map.push("P");
    // P is on the prefix, but only blocks opened by the text itself count as open.
    EXPECT_FALSE(map.readString("M 4\n</P>"));
    EXPECT_EQ(map.errorText(), QStringLiteral("Syntax error in map: </P> is not opened by <P>\n"));
    EXPECT_EQ(map.currentPrefix(), QStringLiteral("P"));
}

TEST(MapText, ReadFileHandlesLineEndsAndLongLines)
{
    const std::string longValue(10000, 'x');
    // Mixes both kinds of line end; the value of 10,000 characters must not be cut at some buffer
    // size.
    writeFile(testDir() / "deck.pde", "<Block>\r\n  Key " + longValue + " [m]\r\n</Block>\n");
    SettingsMap map;
    map.put("Old", "1");
    ASSERT_TRUE(map.readFile(pathOf("deck.pde")));
    EXPECT_FALSE(map.contains("Old"));
    EXPECT_EQ(map.getString("Block:Key"), QString::fromStdString(longValue));
    EXPECT_EQ(map.getUnit("Block:Key"), QStringLiteral("m"));

    EXPECT_FALSE(map.readFile(QString()));
    EXPECT_EQ(map.errorText(), QStringLiteral("No file name specified.\n"));
    // Only the new message is expected, so readFile drops the text of the previous failure.
    EXPECT_FALSE(map.readFile(pathOf("missing.pde")));
    EXPECT_EQ(map.errorText(), "Could not open file '" + pathOf("missing.pde") + "' for reading.\n");
}

TEST(MapText, ReadsUtf8FromStreamAtItsPosition)
{
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    // The literal is split before the e, which would otherwise be taken as another digit of the
    // hex escape.
    const std::string text = "binary header\n<Map>\nName Gr\xc3\xbc\xc3\x9f" "e [\xc2\xb5m]\n</Map>\n";
    std::fwrite(text.data(), 1, text.size(), stream);
    // Reading has to start at the map and not at the header. A seek is also what C requires
    // between writing to a stream and reading from it.
    std::fseek(stream, long(text.find('<')), SEEK_SET);
    SettingsMap map;
    ASSERT_TRUE(map.read(stream));
    std::fclose(stream);
    EXPECT_EQ(map.getString("Map:Name"), QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e"));
    EXPECT_EQ(map.getUnit("Map:Name"), QString::fromUtf8("\xc2\xb5m"));
    EXPECT_FALSE(map.contains("binary"));

    QByteArray bytes("A 1\n<B>\n");
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_FALSE(map.read(buffer));
    EXPECT_EQ(map.errorText(), QStringLiteral("Syntax error in map: missing </B>\n"));
    EXPECT_EQ(map.currentPrefix(), QStringLiteral("B"));  // as it stood at the end
    map.resetPrefix();
    EXPECT_EQ(map.getString("A"), QStringLiteral("1"));
}

TEST(MapText, ReadBlockStopsOnceBalancedAfterTheMinimumLines)
{
    // The first read wants two lines, but block B is open after them, so it goes on to the closing
    // tag. The second takes both lines of the comment and adds nothing. The third takes C 3. The
    // last asks for more lines than are left and fails at the end because D is still open.
    QString text = "A 1\n<B>\nX 2\n</B>\n/* c\n*/\nC 3\n<D>\n";
    QTextStream stream(&text);
    SettingsMap map;
    ASSERT_TRUE(map.readBlock(stream, 2));
    EXPECT_EQ(flat(map), QStringLiteral("A 1\nB:X 2\n"));
    // The open comment is no stop; the next read ends at the stream's end.
    ASSERT_TRUE(map.readBlock(stream, 1));
    EXPECT_EQ(flat(map), QStringLiteral("A 1\nB:X 2\n"));
    ASSERT_TRUE(map.readBlock(stream, 1));
    EXPECT_EQ(flat(map), QStringLiteral("A 1\nB:X 2\nC 3\n"));
    EXPECT_FALSE(map.readBlock(stream, 100));
    EXPECT_EQ(map.errorText(), QStringLiteral("Syntax error in map: missing </D>\n"));
}

// Insertion order (B before A, and Y before X within B) is the reverse of name order, so sorted
// and unsorted output differ.
SettingsMap layoutMap()
{
    SettingsMap map;
    map.put("B:Y", "2");
    map.put("A", "1", "m");
    map.put("B:X", "3");
    return map;
}

// Of the four layouts, only the nested one in name order pads keys to 30 characters. Each nesting
// level adds two blanks.
TEST(MapText, WritesTheFourLayouts)
{
    const SettingsMap map = layoutMap();
    EXPECT_EQ(map.toText(false, true), QStringLiteral("A 1 [m]\nB:X 3\nB:Y 2\n"));
    EXPECT_EQ(map.toText(false, false), QStringLiteral("B:Y 2\nB:X 3\nA 1 [m]\n"));
    EXPECT_EQ(map.toText(true, true), "  " + QStringLiteral("A").leftJustified(30) + " 1 [m]\n"
                                          "  <B>\n"
                                          "    " + QStringLiteral("X").leftJustified(30) + " 3\n"
                                          "    " + QStringLiteral("Y").leftJustified(30) + " 2\n"
                                          "  </B>\n");
    EXPECT_EQ(map.toText(true, false), QStringLiteral("  <B>\n    Y 2\n    X 3\n  </B>\n  A 1 [m]\n"));
}

// Keys are relative to the cursor, but indentation counts from the root: Inner is at level 2 and
// gets four blanks, its key K six.
TEST(MapText, NestedTextOfABlockIsIndentedByItsDepth)
{
    SettingsMap map;
    map.put("Outer:Inner:K", "1");
    map.push("Outer");
    EXPECT_EQ(map.toText(true, false), QStringLiteral("    <Inner>\n      K 1\n    </Inner>\n"));
    EXPECT_EQ(map.toText(false, true), QStringLiteral("Inner:K 1\n"));
}

// The section comes first, so a reader links the names before any values arrive. The layouts then
// treat the shared K differently: flat by name writes it under both names, flat by insertion
// writes it once, and nested by name turns the alias's entry into a comment line, which a reader
// skips.
TEST(MapText, AssignmentSectionPrecedesTheBodyAndMarksAliasKeys)
{
    SettingsMap map;
    map.put("Target:K", "1");
    ASSERT_TRUE(map.assign("Alias", "Target"));
    EXPECT_EQ(map.collectAssignments(), QStringLiteral("Alias =assignment= Target\n"));
    EXPECT_EQ(map.toText(false, true), QStringLiteral("// --- Assignments ---\n\nAlias =assignment= Target\n\n"
                                                      "Alias:K 1\nTarget:K 1\n"));
    EXPECT_EQ(map.toText(false, false),
              QStringLiteral("// --- Assignments ---\n\nAlias =assignment= Target\n\nTarget:K 1\n"));
    EXPECT_EQ(map.toText(true, true), "// --- Assignments ---\n\nAlias =assignment= Target\n\n"
                                      "  <Alias>\n"
                                      "    //" + QStringLiteral("K").leftJustified(30) + "  defined by assignment.\n"
                                      "  </Alias>\n"
                                      "  <Target>\n"
                                      "    " + QStringLiteral("K").leftJustified(30) + " 1\n"
                                      "  </Target>\n");

    // Below a prefix only the nodes under the written node count.
    map.put("Other:K", "2");
    // Neither name of the shared node lies below Other, so no section is written.
    map.push("Other");
    EXPECT_EQ(map.toText(false, true), QStringLiteral("K 2\n"));
}

// R:Q still names the right node when read back: the first line has made P and R the same by then.
TEST(MapText, SharedPathsUseTheParentsLastLink)
{
    SettingsMap map;
    map.put("P:Q:K", "1");
    ASSERT_TRUE(map.assign("R", "P"));
    ASSERT_TRUE(map.assign("S", "P:Q"));
    // P is reached as P and R; Q as P:Q (through P's last link R: R:Q) and S.
    EXPECT_EQ(map.collectAssignments(), QStringLiteral("P =assignment= R\nR:Q =assignment= S\n"));
}

// Text sources whose maps must survive every layout unchanged.
const char* const roundTripSources[] = {
    "A 1 [m]\nB:X 3\nB:Y 2 [1/s]\n",
    "<Solver>\n  Tol 1e-6\n  <Grid>\n    N 10,20,30\n  </Grid>\n</Solver>\nPath \"C://data/x\"\nName two words\n",
    "Target:K 1\nTarget:Sub:L 2\nAlias =assignment= Target\nKey =assignment= Target:K\n",
    "Mixed 5 [m]\nMixed:Sub 6\n",
    "Empty\nZ:Deep:Deeper:Deepest v\n",
};

// Two checks per layout: the copy's flat text equals the original's, and writing the copy in the
// same layout reproduces the text. The trace number is 2 for nested plus 1 for sorted, so 3 means
// both.
TEST(MapText, EveryLayoutReadsBackToTheSameMap)
{
    for (const char* source : roundTripSources) {
        SCOPED_TRACE(source);
        SettingsMap original;
        ASSERT_TRUE(original.readString(source)) << original.errorText().toStdString();
        const QString reference = original.toText(false, true);
        for (const bool nested : {false, true}) {
            for (const bool sorted : {false, true}) {
                SCOPED_TRACE(nested * 2 + sorted);
                const QString text = original.toText(nested, sorted);
                SettingsMap copy;
                ASSERT_TRUE(copy.readString(text)) << copy.errorText().toStdString();
                EXPECT_EQ(copy.toText(false, true), reference);
                EXPECT_EQ(copy.toText(nested, sorted), text);
            }
        }
    }
}

// For depth 2 this opens B0 and B1, writes K 1, then closes B1 and B0. The closing order has to be
// reversed, as a tag may only close the innermost block.
QString nestedBlocks(int depth)
{
    QString text;
    for (int i = 0; i < depth; ++i)
        text += QStringLiteral("<B%1>\n").arg(i);
    text += QStringLiteral("K 1\n");
    for (int i = depth - 1; i >= 0; --i)
        text += QStringLiteral("</B%1>\n").arg(i);
    return text;
}

// Leaving a block costs no walk from the root: 10,000 levels read and write in
// far less than a second (quadratic cost took seconds), deeper input is refused.
TEST(MapText, DeepNestingReadsInLinearTimeAndIsBounded)
{
    // Started first so that the time limit at the end covers the reads and writes of the whole
    // test.
    QElapsedTimer clock;
    clock.start();
    SettingsMap map;
    ASSERT_TRUE(map.readString(nestedBlocks(10000))) << map.errorText().toStdString();
    QStringList path;
    for (int i = 0; i < 10000 - 1; ++i)
        path.append(QStringLiteral("B%1").arg(i));
    const QString deepest = path.join(':') + QStringLiteral(":B9999:K");
    EXPECT_EQ(map.getString(deepest), QStringLiteral("1"));
    for (const bool nested : {false, true}) {
        for (const bool sorted : {false, true}) {
            SettingsMap copy;
            ASSERT_TRUE(copy.readString(map.toText(nested, sorted))) << nested << sorted;
            EXPECT_EQ(copy.getString(deepest), QStringLiteral("1"));
        }
    }

    SettingsMap deeper;
    EXPECT_FALSE(deeper.readString(nestedBlocks(20000)));
    EXPECT_EQ(deeper.errorText(), QStringLiteral("Syntax error in map: nesting deeper than 10000 levels\n"));
    // A single key path of 20,000 components meets the same limit as nested tags, and the message
    // is the same.
    SettingsMap longKey;
    EXPECT_FALSE(longKey.readString("A 1\n" + QStringList(20000, QStringLiteral("k")).join(':') + " v\n"));
    EXPECT_EQ(longKey.errorText(), QStringLiteral("Syntax error in map: nesting deeper than 10000 levels\n"));
    EXPECT_LT(clock.elapsed(), 5000);  // generous for sanitizer builds; about 0.1 s in release
}

// The writers keep their own stacks: a key of 50,000 components would overflow
// the call stack of a recursive walk. Indentation stops growing with depth, so
// the nested text stays linear in the key's length.
TEST(MapText, KeyOfFiftyThousandComponentsWritesInEveryLayout)
{
    SettingsMap map;
    const QString key = QStringList(50000, QStringLiteral("k")).join(':');
    // put accepts a depth that the text reader refuses, so this map is written but not read back.
    map.put(key, "v", "m");
    const QString flatText = map.toText(false, true);
    EXPECT_EQ(flatText, key + QStringLiteral(" v [m]\n"));
    EXPECT_EQ(map.toText(false, false), flatText);
    for (const bool sorted : {false, true}) {
        const QString text = map.toText(true, sorted);
        // With two blanks per level and no cap, the opening tags alone would need 2 + 4 + ... +
        // 99,998 blanks, about 2.5 billion; the bound here is 12.5 million characters.
        EXPECT_LT(text.size(), 50000 * 250) << sorted;
        EXPECT_TRUE(text.startsWith(QStringLiteral("  <k>\n    <k>\n"))) << sorted;
        EXPECT_TRUE(text.endsWith(QStringLiteral("  </k>\n"))) << sorted;
        // The last component is the key line itself, so there is one block fewer than there are
        // components.
        EXPECT_EQ(text.count(QStringLiteral("<k>")), 49999) << sorted;
    }
}

// Builds the expected file text with values starting at column 26, counted from 0. Keys must be
// shorter than that, since leftJustified adds nothing to longer ones and the value would follow
// without a blank.
QString aligned(std::initializer_list<std::pair<const char*, const char*>> lines)
{
    QString text;
    for (const auto& [key, value] : lines)
        text += QString::fromUtf8(key).leftJustified(26) + QString::fromUtf8(value) + '\n';
    return text;
}

TEST(MapText, WriteFileAlignsAndReplacesTheFileWhole)
{
    SettingsMap map = layoutMap();
    map.put("LongerKeyName:Value", "two words");
    map.push("B");
    ASSERT_TRUE(QDir().mkpath(pathOf("out")));
    const QString file = pathOf("out/settings.tps");
    // The old content is longer than the new one, so any remainder of it would show in the
    // comparison.
    writeFile(testDir() / "out/settings.tps", std::string(5000, '#'));

    // The cursor is at B, yet the file receives the whole map with full keys.
    ASSERT_TRUE(map.writeFile(file, false, true));
    EXPECT_EQ(map.currentPrefix(), QStringLiteral("B"));
    EXPECT_EQ(QString::fromStdString(readFile(testDir() / "out/settings.tps")),
              aligned({{"A", "1 [m]"}, {"B:X", "3"}, {"B:Y", "2"}, {"LongerKeyName:Value", "two words"}}));
    // Hidden files are listed too, so a temporary left behind would be seen.
    EXPECT_EQ(QDir(pathOf("out")).entryList(QDir::Files | QDir::Hidden), QStringList({"settings.tps"}));

    SettingsMap back;
    ASSERT_TRUE(back.readFile(file));
    // toText starts at the cursor while the file starts at the root; without the reset the two
    // texts would differ.
    map.resetPrefix();
    EXPECT_EQ(back.toText(false, true), map.toText(false, true));

    ASSERT_TRUE(map.writeFile(file, true, true));
    ASSERT_TRUE(back.readFile(file));
    EXPECT_EQ(back.toText(false, true), map.toText(false, true));
}

// A run killed while it saves a settings file leaves its temporary beside
// the file; the next save of that file removes it.
TEST(MapText, WriteFileRemovesTheTemporaryOfAKilledWriter)
{
    ASSERT_TRUE(QDir().mkpath(pathOf("killed")));
    const QString file = pathOf("killed/dialog.tps");
    SettingsMap map = layoutMap();
    ASSERT_TRUE(map.writeFile(file, false, true));
    // A separate process is needed because the kill must hit a writer in mid-save without ending
    // the test run.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ReplacementFile partial(file);
        partial.write("A 1");
        // Pushes the buffered text out to the temporary. SIGKILL cannot be handled, so no
        // destructor gets to remove that file, and the child never runs the code below.
        std::fflush(partial.stream());
        ::raise(SIGKILL);
    }
    int status = 0;
    // The child must be dead before the folder is listed, or the temporary might not be there yet.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(QDir(pathOf("killed")).entryList(QDir::Files | QDir::Hidden).size(), 2);

    ASSERT_TRUE(map.writeFile(file, false, true));
    EXPECT_EQ(QDir(pathOf("killed")).entryList(QDir::Files | QDir::Hidden), QStringList({"dialog.tps"}));
}

TEST(MapText, WriteFileReportsAFolderThatDoesNotExist)
{
    SettingsMap map = layoutMap();
    const QString file = pathOf("no/such/folder/x.tps");
    EXPECT_FALSE(map.writeFile(file, false, true));
    EXPECT_TRUE(map.errorText().startsWith("Could not save file '" + file + "' :"));
    // The text is longer than the bare message, so a reason must follow the colon.
    EXPECT_GT(map.errorText().size(), ("Could not save file '" + file + "' :\n").size());
    EXPECT_FALSE(map.hasError());
}

TEST(MapText, WriteToStreamGivesTheWholeMapUnaligned)
{
    SettingsMap map = layoutMap();
    map.put("B:Name", QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e"));
    map.push("B");
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    // Like writeFile this ignores the cursor, but the values are not moved to a common column.
    ASSERT_TRUE(map.write(stream, false, true));
    // Going back to the start also permits reading after writing on the same stream.
    std::rewind(stream);
    char buffer[256] = {};
    const std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, stream);
    std::fclose(stream);
    EXPECT_EQ(std::string(buffer, got), "A 1 [m]\nB:Name Gr\xc3\xbc\xc3\x9f" "e\nB:X 3\nB:Y 2\n");
    EXPECT_EQ(map.currentPrefix(), QStringLiteral("B"));

    writeFile(testDir() / "readonly.txt", "");
    // Opened for reading only, so the write has to fail and leave a message.
    std::FILE* readOnly = std::fopen((testDir() / "readonly.txt").c_str(), "r");
    ASSERT_NE(readOnly, nullptr);
    EXPECT_FALSE(map.write(readOnly, false, true));
    std::fclose(readOnly);
    EXPECT_FALSE(map.errorText().isEmpty());
}

TEST(MapText, AlignmentMovesValuesToOneColumn)
{
    struct Case
    {
        QString input;
        QString output;
    };
    const QString longKey(30, 'K');
    // In the first case A with 25 blanks and LongerKey with 17 both fill 26 characters. A key
    // without a value and a block tag stay as they are, and a key of 30 characters keeps its
    // single blank. A last line without a line break gets one, while empty text stays empty.
    const Case cases[] = {
        {"A 1\nLongerKey 2", "A" + QString(25, ' ') + "1\nLongerKey" + QString(17, ' ') + "2\n"},
        // Indented keys: the value column moves by the indentation.
        {"  Release 2017\n  Revision 21112\n",
         "  Release" + QString(18, ' ') + "2017\n  Revision" + QString(17, ' ') + "21112\n"},
        {"  Release \n<B>\n", "  Release \n<B>\n"},
        {longKey + " v\n", longKey + " v\n"},
        {"A   spaced value\n", "A   spaced" + QString(18, ' ') + "value\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        // alignMapText changes its argument in place, so it works on a copy of the constant input.
        QString text = c.input;
        SettingsMap::alignMapText(text);
        EXPECT_EQ(text, c.output);
    }
}

TEST(MapText, MaxLeadingSpacesCountsTerminatedLinesOnly)
{
    // The line with c has six blanks but no line break, so the widest line that counts is b with
    // four.
    EXPECT_EQ(SettingsMap::maxLeadingSpaces("  a\n    b\n      c"), 4);
    EXPECT_EQ(SettingsMap::maxLeadingSpaces("      c"), 0);
    EXPECT_EQ(SettingsMap::maxLeadingSpaces(""), 0);
}

TEST(MapText, PrintFlatWritesTheCursorsSubTree)
{
    SettingsMap map = layoutMap();
    map.push("B");
    ::testing::internal::CaptureStdout();
    map.printFlat();
    // X comes before Y although Y was put first, and an empty line closes the output.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "X 3\nY 2\n\n");
}

}  // namespace
}  // namespace tessaro
