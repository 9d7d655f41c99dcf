/*
 * Checks how macro text becomes a MacroFile: comment and quote handling, the tagged sections, the
 * variables, the release number and the error messages. Most cases start from one example macro,
 * which is read whole or with a part swapped by variant(). Text goes in through fromString() or
 * load() and is read back through the accessors, while malformed text must end in a FileReadError
 * that names its source. The last test covers the identifiers that are derived from macro paths.
 * Relative file names resolve against the current directory, so the tests that write files depend
 * on it.
 */
#include "app/macros/MacroFile.h"

#include "app/commands/CmdError.h"
#include "app/macros/tests/MacroTestSupport.h"
#include "core/testsupport/TestDir.h"

#include <QDir>
#include <QRegularExpression>

namespace tessaro {
namespace {

using testing::errorOf;

// The example carries its edge cases on purpose: slashes inside quotes, inside the description and
// in an unquoted path, a variable without Key, and one without BuiltinDefault. The error tests
// replace literal pieces of this text, column padding included, so a change of spacing here must
// be repeated in their variant() calls.
const char* const exampleMacro = R"(<Header>
  Release        2017
  Revision       4711
  BuildDate      Oct 20 2017
  CreationDate   18 Dec 2026
  CreationTime   10:11:12
  Creator        someone
  Platform       64 bit Linux
</Header>

<Description>
Macro file for Tessaro 2017
recorded at 10:11:12 on Fri Dec 18 2026   // kept: "quotes" too
by someone of somewhere
</Description>

/* a block comment
   over two lines */
<Variables>
  NumberOfVariables 2
  <Variable1>
    Name           Fibre diameter
    Type           Double
    Unit           m
    ToolTip        "Diameter   of // the fibres"
    BuiltinDefault 1e-5
    Check          positive;max 1
  </Variable1>
  <Variable2>
    Name     Output
    Key      Out_1
    Type     filestring // commented out
  </Variable2>
</Variables>

<Macro>

Tessaro:MakeEmptyGeometry {
  Size      %1    // voxels
  FileName  "C://data/x"
  Other     C://data/x
}

Tessaro:SaveFile {
  FileName  %Out_1%
}
</Macro>
)";

TEST(MacroFileTest, ReadsTheExampleFieldByField)
{
    MacroFile macro;
    macro.fromString(QString::fromLatin1(exampleMacro));
    // The header's 2017 is mapped to an internal release number, here 5; further down 2015 gives 4
    // and 2012R1 gives 0.
    EXPECT_EQ(macro.release(), 5);
    EXPECT_EQ(macro.revision(), 4711);
    // Text that did not come from a file has no path, so both accessors give this fixed marker,
    // and error messages name it in place of a file.
    EXPECT_EQ(macro.fileName(), QStringLiteral("[Non File String Macro]"));
    EXPECT_EQ(macro.absolutePath(), QStringLiteral("[Non File String Macro]"));
    // Comment removal leaves the description alone, so the slashes and quotes stay. White space is
    // still normalised: the three spaces before the slashes become one.
    EXPECT_EQ(macro.description(), QStringLiteral("Macro file for Tessaro 2017\n"
                                                  "recorded at 10:11:12 on Fri Dec 18 2026 // kept: \"quotes\" too\n"
                                                  "by someone of somewhere"));
    ASSERT_EQ(macro.numberOfVariables(), 2);
    EXPECT_EQ(macro.name(0), QStringLiteral("Fibre diameter"));
    // Variable1 has no Key entry, so its key is made from its Name without the space: "Fibre
    // diameter" gives "Fibrediameter". Variable2 shows an explicit Key winning over the Name.
    EXPECT_EQ(macro.key(0), QStringLiteral("Fibrediameter"));
    // Types are compared in lower case: the example says Double.
    EXPECT_EQ(macro.type(0), QStringLiteral("double"));
    EXPECT_EQ(macro.unit(0), QStringLiteral("m"));
    // The enclosing quotes are removed and shield the slashes from comment removal, but they do
    // not protect runs of spaces: "Diameter   of" becomes "Diameter of".
    EXPECT_EQ(macro.toolTip(0), QStringLiteral("Diameter of // the fibres"));
    EXPECT_EQ(macro.builtinDefault(0), QStringLiteral("1e-5"));
    EXPECT_EQ(macro.check(0), QStringLiteral("positive;max 1"));
    EXPECT_EQ(macro.name(1), QStringLiteral("Output"));
    EXPECT_EQ(macro.key(1), QStringLiteral("Out_1"));
    EXPECT_EQ(macro.type(1), QStringLiteral("filestring"));
    EXPECT_EQ(macro.unit(1), QString());
    EXPECT_EQ(macro.builtinDefault(1), QString());
    // One variable without a default is enough for false, here Variable2.
    EXPECT_FALSE(macro.allVariablesHaveDefaults());
    // Placeholders such as %1 and %Out_1% are still unexpanded at this stage, while comments,
    // indentation and blank lines are gone. The quoted path survives whole; the unquoted one is
    // cut at its slashes and leaves "C:".
    EXPECT_EQ(macro.macroText(), QStringLiteral("Tessaro:MakeEmptyGeometry {\n"
                                                "Size %1\n"
                                                "FileName \"C://data/x\"\n"
                                                "Other C:\n"
                                                "}\n"
                                                "Tessaro:SaveFile {\n"
                                                "FileName %Out_1%\n"
                                                "}\n"));
}

TEST(MacroFileTest, ReadsAFileWithCrLfLineEndsLikeOneWithLf)
{
    const QString lf = QString::fromLatin1(exampleMacro);
    QString crlf = lf;
    // The carriage returns must be gone after reading, otherwise they would trail the values and
    // the comparisons with the plain text below would fail.
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const QString path = QStringLiteral("crlf.tmc");
    testing::writeFile(path.toStdString(), crlf.toStdString());

    MacroFile fromFile;
    fromFile.load(path);
    MacroFile fromText;
    fromText.fromString(lf);
    EXPECT_EQ(fromFile.fileName(), path);
    // The name stays as it was given to load(), and the absolute path is resolved against the
    // current directory.
    EXPECT_EQ(fromFile.absolutePath(), QDir::current().absoluteFilePath(path));
    EXPECT_EQ(fromFile.macroText(), fromText.macroText());
    EXPECT_EQ(fromFile.description(), fromText.description());
    EXPECT_EQ(fromFile.builtinDefaults(), fromText.builtinDefaults());
    EXPECT_EQ(fromFile.release(), fromText.release());
}

TEST(MacroFileTest, NormalisesCommentsQuotesAndWhiteSpace)
{
    // The pairs fix which rule wins. Slashes outside quotes end the line even if quotes follow, so
    // the third input is not refused for its six quote signs. A closed block comment joins the
    // lines it spans, an unclosed one stays as text. Line ends, blank lines and lines holding just
    // a comment collapse, and the description is exempt from comment removal up to its closing
    // tag.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"a C://data/x", "a C:"},
        {"a \"C://data/x\" // note", "a \"C://data/x\""},
        {"a //\"x\" \"y\" \"z\"", "a"},
        {"x /* one */ y /* two\nlines */ z", "x y z"},
        {"unclosed /* stays", "unclosed /* stays"},
        {"  key   \"a    b\"  \r\n\n   \n// only a comment\nnext  1", "key \"a b\"\nnext 1"},
        {"<Description>\nkeep // this \"and\" \"that\"\n</Description> // gone", "<Description>\nkeep // this \"and\" \"that\"\n</Description>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MacroFile::preprocess(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;

    // Three quote signs already break the limit, although the second pair is still open: the limit
    // counts signs per line, not quoted texts. Called directly, preprocess() gives the bare
    // message, without the line that names the file.
    EXPECT_EQ(errorOf<CmdError>([] { MacroFile::preprocess(QStringLiteral("a \"b\" \"c")); }),
              QStringLiteral("Invalid use of '\"' in macro. At the moment only 2 quotations per line are allowed."));
}

// The example with one part replaced, to show each reading fault.
QString variant(const char* from, const char* to)
{
    QString text = QString::fromLatin1(exampleMacro);
    const QString original = QString::fromLatin1(from);
    // If the example is edited and the piece no longer occurs, replace() would quietly return the
    // unchanged macro and the case would test nothing. The check makes that visible.
    EXPECT_TRUE(text.contains(original)) << from;
    // Each occurrence is replaced, so the piece must be long enough to match just the intended
    // spot. A bare "2017" would also hit the build date and the description.
    return text.replace(original, QString::fromLatin1(to));
}

TEST(MacroFileTest, RefusesMalformedMacrosWithTheirMessages)
{
    const struct
    {
        // The texts probe the borders between similar faults. A header with entries but no Release
        // has an unknown release, whereas an empty header counts as none at all. 2018 is known and
        // refused as newer, 2019 is not known. NumberOfVariables must match the blocks both ways:
        // a third block and a missing second one are both errors.
        QString text;
        // Holds the message after its first line, which the loop below adds. Stray text is cut
        // after 100 characters, so 120 of them are reported as 100 and " [...]". The type String
        // is reported as string because it is lower-cased before the check.
        QString detail;
    } cases[] = {
        {variant("<Header>", "stray text\n<Header>"), "Found content outside of tags:\nstray text\n"},
        {variant("</Header>", "</Header>\n" + QString(120, 'x').toLatin1()),
         "Found content outside of tags:\n" + QString(100, 'x') + " [...]"},
        {variant("<Description>", "<Notes>\n</Notes>\n<Description>"), "Unknown tag <Notes> found in file."},
        {variant("  Release        2017", "  Release        2018"),
         "This macro was recorded with a newer version (2018) of Tessaro.\n It cannot be exected with Tessaro 2017."},
        {variant("  Release        2017", "  Release        2019"), "Unknown release version in <Header>."},
        {variant("  Release        2017\n", ""), "Unknown release version in <Header>."},
        {QStringLiteral("<Header>\n</Header>\n<Macro>\nA:B {\n}\n</Macro>"), "No <Header> defined."},
        {QStringLiteral("<Macro>\nA:B {\n}\n</Macro>"), "No <Header> defined."},
        {QStringLiteral("<Header>\nRelease 2017\n</Header>\n<Macro>\n  // nothing\n   \n/* */\n</Macro>"),
         "Found no content between <Macro> and </Macro>"},
        {variant("  NumberOfVariables 2\n", ""), "Key 'NumberOfVariables' is missing."},
        {variant("  </Variable2>", "  </Variable2>\n  <Variable3>\n    Name x\n    Type int\n  </Variable3>"),
         "found <Variable3> but NumberOfVariables = 2."},
        {variant("  <Variable2>\n    Name     Output\n    Key      Out_1\n    Type     filestring // commented out\n  "
                 "</Variable2>\n",
                 ""),
         "<Variable2> is missing."},
        {variant("    Name     Output\n", ""), "Key 'Name' is missing in Variable2."},
        {variant("    Type     filestring // commented out\n", ""), "Key 'Type' is missing in Variable2."},
        {variant("    Key      Out_1", "    Key      fibre-d"), "'Key' contains non-word characters in Variable2."},
        {variant("    Type     filestring", "    Type     String"),
         "Type string unknown in Variable2.\nAllowed types are bool,int,uint,double,qstring,filestring."},
        // The type word is shown as written, even when it looks like a placeholder.
        {variant("    Type     filestring", "    Type     %1"),
         "Type %1 unknown in Variable2.\nAllowed types are bool,int,uint,double,qstring,filestring."},
        {variant("Size      %1", "Size \"a\" \"b\""),
         "Invalid use of '\"' in macro. At the moment only 2 quotations per line are allowed."},
        {variant("</Variables>", "</Variable>"), "<Variables> is closed by </Variable>."},
        // A command on the line of the Macro tags would be no content and be
        // dropped: the macro is refused instead.
        {variant("Tessaro:SaveFile {\n  FileName  %Out_1%\n}\n</Macro>",
                 "Tessaro:SaveFile { FileName three.tst } </Macro>"),
         "Syntax error: found content on the line of a tag (each tag must stand on a line of its own):\n"
         "Tessaro:SaveFile { FileName three.tst }\n"},
        {variant("<Macro>\n", "<Macro> Tessaro:LoadFile { FileName a.tst }\n"),
         "Syntax error: found content on the line of a tag (each tag must stand on a line of its own):\n"
         "Tessaro:LoadFile { FileName a.tst }\n"},
        {variant("  NumberOfVariables 2\n", "").replace("<Variables>", "<Variables> NumberOfVariables 2"),
         "Syntax error: found content on the line of a tag (each tag must stand on a line of its own):\n"
         "NumberOfVariables 2\n"},
    };
    for (const auto& c : cases) {
        // A fresh object for each case keeps an earlier, partly read macro from influencing the
        // next message.
        MacroFile macro;
        EXPECT_EQ(errorOf<FileReadError>([&] { macro.fromString(c.text); }),
                  QStringLiteral("Error while reading file '[Non File String Macro]'.\n") + c.detail)
            << c.detail.toStdString();
    }
}

TEST(MacroFileTest, AcceptsOlderReleasesAndMissingOrEmptyVariables)
{
    // One object reads four texts in turn, so the empty description and the zero revision further
    // down also show that a new read discards what an earlier one left behind.
    MacroFile macro;
    macro.fromString(variant("  Release        2017", "  Release 2015"));
    EXPECT_EQ(macro.release(), 4);

    // The count and the block must change together, or the read would fail with "<Variable2> is
    // missing." The dot has to match line ends as well, since the block spans several lines.
    macro.fromString(variant("  NumberOfVariables 2", "  NumberOfVariables 1").replace(
        QRegularExpression("  <Variable2>.*</Variable2>\n", QRegularExpression::DotMatchesEverythingOption), ""));
    EXPECT_EQ(macro.numberOfVariables(), 1);
    // The remaining variable has the default 1e-5.
    EXPECT_TRUE(macro.allVariablesHaveDefaults());

    // Only comment lines: the written templates read as no variables.
    macro.fromString(QStringLiteral("<Header>\nRelease 2017\n</Header>\n<Variables>\n  NumberOfVariables 0\n"
                                    "//  <Variable1>\n//    Name x\n//  </Variable1>\n</Variables>\n"
                                    "<Macro>\nA:B {\nx 1\n}\n</Macro>\n<Macro>\nC:D {\n}\n</Macro>"));
    // The commented block is removed before the blocks are counted, so zero declared variables
    // match zero found.
    EXPECT_EQ(macro.numberOfVariables(), 0);
    // With two Macro sections the first one counts: C:D does not appear.
    EXPECT_EQ(macro.macroText(), QStringLiteral("A:B {\nx 1\n}\n"));
    EXPECT_EQ(macro.description(), QString());

    // The sections may come in another order, and an empty Variables section needs no
    // NumberOfVariables, unlike one that holds variable blocks.
    macro.fromString(QStringLiteral("<Variables>\n</Variables>\n<Header>\nRelease 2012R1\n</Header>\n<Macro>\nA:B {\n}\n"
                                    "</Macro>"));
    EXPECT_EQ(macro.release(), 0);
    EXPECT_EQ(macro.numberOfVariables(), 0);
    EXPECT_EQ(macro.revision(), 0);
}

TEST(MacroFileTest, LoadOfAMissingFileIsAnOpenError)
{
    MacroFile macro;
    EXPECT_EQ(errorOf<FileOpenError>([&] { macro.load(QStringLiteral("nowhere/none.tmc")); }),
              QStringLiteral("Could not open file 'nowhere/none.tmc'."));

    // A file without a Macro section gives the same message as one whose section is empty. The
    // file could be opened, so this is a read error, not an open error.
    testing::writeFile("bad.tmc", "<Header>\nRelease 2017\n</Header>\n");
    EXPECT_EQ(errorOf<FileReadError>([&] { macro.load(QStringLiteral("bad.tmc")); }),
              QStringLiteral("Error while reading file 'bad.tmc'.\nFound no content between <Macro> and </Macro>"));
}

TEST(MacroFileTest, IdentifierKeepsTheWordCharactersOfTheWholePath)
{
    // Separators, colon, blank, dash and dot are dropped, while letters, digits and underscores
    // stay: "/home/a-b/x_y 2.tmc" gives "homeabx_y2tmc". The literals with accents are split
    // because a hex escape takes in all hex digits that follow it, so \xa4 directly before an e
    // would be read as \xa4e.
    const struct
    {
        QString path;
        QString identifier;
    } cases[] = {
        {QStringLiteral("C:/Macros/My macro.tmc"), QStringLiteral("CMacrosMymacrotmc")},
        {QStringLiteral("/home/a-b/x_y 2.tmc"), QStringLiteral("homeabx_y2tmc")},
        // Accented letters and combining marks stay: two macros must not share a block.
        {QString::fromUtf8("/M\xc3\xa4/" "e\xcc\x81" ".tmc"), QString::fromUtf8("M\xc3\xa4" "e\xcc\x81" "tmc")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(identifierFromPath(c.path), c.identifier) << c.path.toStdString();
    // A relative name is made absolute first, so the identifier depends on the current directory
    // at the time of the call. The file itself is not created here.
    EXPECT_EQ(makeIdentifierFromFileName(QStringLiteral("sub/m.tmc")),
              identifierFromPath(QDir::current().absoluteFilePath(QStringLiteral("sub/m.tmc"))));
}

}  // namespace
}  // namespace tessaro
