/*
 * Checks how parameter decks become a tree of nodes and how values are read back from it. A deck
 * is either XML or plain key lines, with ':' between the levels of a key or with blocks around the
 * keys; both forms end in the same node type, so one lookup by '/'-separated path serves them all.
 * The tests cover that lookup, its defaults and messages, and the errors for malformed or too
 * deeply nested decks. The nesting cases with huge inputs run in a child process, where an exit
 * can be observed and the time and memory measured.
 */
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/ParameterFile.h"

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/input/tests/ChildRun.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro::fft {
namespace {

// The XML declaration makes the parser return a document node above the outermost element, so the
// step down to kestrane is needed before paths such as input/Mesh can match. The returned node is
// used after the parsed document object has gone.
XmlNode deck(const std::string& body)
{
    return XmlNode::parse("<?xml version=\"1.0\"?>\n<kestrane>" + body + "</kestrane>", "deck.xml")
        .childByPath("kestrane", false, '/');
}

// The last two arguments name the child elements whose text may stand in for the key's own text.
// With the defaults the key counts as required, so a missing one is reported on standard error.
std::string read(const XmlNode& root, const std::string& path, bool optional = false, const std::string& def = "")
{
    return readParameter(root, path, optional, def, "value", "values");
}

TEST(ParameterFile, PathsIgnoreLetterCaseButValueChildrenDoNot)
{
    const XmlNode root = deck("<input><Mesh><ResolutionX> 100 </ResolutionX>"
                              "<ResolutionY>5<value>7</value></ResolutionY>"
                              "<ResolutionZ><value>7</value><values>9</values><value/></ResolutionZ>"
                              "<Geometry><Value>3</Value></Geometry></Mesh></input>");
    // Blanks around the text are dropped. For ResolutionY the value child beats the element's own
    // 5, and for ResolutionZ the empty value child at the end does not wipe out the 9.
    EXPECT_EQ(read(root, "INPUT/mesh/resolutionx"), "100");
    EXPECT_EQ(read(root, "input/Mesh/ResolutionY"), "7");
    EXPECT_EQ(read(root, "input/Mesh/ResolutionZ"), "9");
    // The child is spelled Value, which does not count as a value child. The key itself exists, so
    // its own empty text is returned and not the default "static".
    EXPECT_EQ(read(root, "input/Mesh/Geometry", true, "static"), "");
}

TEST(ParameterFile, KeyValueLinesBuildOneNodePerNameWhateverTheirCase)
{
    // The lines mix CRLF and LF ends, tabs and blanks as separators, and a value with a blank
    // inside it, which must survive while the blanks after it go.
    const ParameterFile root = parseKeyValueDeck("input:Mesh:ResolutionX 100\r\n"
                                                 "INPUT:mesh:ResolutionY\t 50 \n"
                                                 "output:Verbose true\n"
                                                 "output:Verbose false\n"
                                                 "input:GeometryDescriptionFile   C:\\My Files\\geo.tst  \n"
                                                 "input:Title run #3\n"
                                                 "   \t\n"
                                                 "output:Quiet\n"
                                                 "output/Slashed true\n");
    EXPECT_EQ(root.name(), "kestrane");
    // Only ':' separates levels in a key line, so output/Slashed is one name at the top level. A
    // path lookup splits at '/', looks for Slashed below output and cannot find it.
    EXPECT_EQ(root.childCount(), 3) << "input, output and the slashed name";
    EXPECT_EQ(read(root, "input/Mesh/ResolutionX"), "100");
    EXPECT_EQ(read(root, "Input/MESH/ResolutionY"), "50");
    EXPECT_EQ(read(root, "output/Verbose"), "true") << "the first of repeated keys wins";
    EXPECT_EQ(read(root, "input/GeometryDescriptionFile"), "C:\\My Files\\geo.tst");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(read(root, "input/Title", true, "none"), "none") << "a line holding '#' is ignored";
    EXPECT_EQ(read(root, "output/Quiet"), "");
    EXPECT_EQ(read(root, "output/Slashed"), "");
    // Just one message is expected: the skipped title was read as optional, and output/Quiet
    // exists, though without a value.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Problem reading the parameter output/Slashed\n");
}

TEST(ParameterFile, XmlDecksAreReadBelowTheirRootWithOrWithoutADeclaration)
{
    const std::string body = "<input><Title>a &amp; b &lt;c&gt;</Title></input>";
    for (const std::string& text : {"<?xml version=\"1.0\"?>\n<Kestrane>" + body + "</Kestrane>",
                                    "<kestrane>" + body + "</kestrane>", "<other>" + body + "</other>"}) {
        SCOPED_TRACE(text);
        const XmlNode document = XmlNode::parse(text, "deck.xml");
        const XmlNode found = document.childByPath("kestrane", false, '/');
        // Without a declaration, parse returns the outermost element itself. Looking for kestrane
        // below it finds nothing, and the element serves as the root whatever its name.
        EXPECT_EQ(read(found.isEmpty() ? document : found, "input/Title"), "a & b <c>");
    }
    // With a declaration the fallback is the document node above <other>, so input is one level
    // too deep to be found.
    const XmlNode declared = XmlNode::parse("<?xml version=\"1.0\"?>\n<other>" + body + "</other>", "deck.xml");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(read(declared, "input/Title"), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Problem reading the parameter input/Title\n");
}

TEST(ParameterFile, MissingKeysGiveTheDefaultOrAMessage)
{
    const XmlNode root = deck("<input><Solution><maxIter/></Solution></input>");
    ::testing::internal::CaptureStderr();
    // A key that is present but empty gives an empty string without a message; only a missing
    // required key is reported. A missing optional key gives its default silently.
    EXPECT_EQ(read(root, "input/Solution/maxIter"), "");
    EXPECT_EQ(read(root, "input/Solution/restartMaxIter", true, "100"), "100");
    EXPECT_EQ(read(root, "input/Solution/maxRunTime"), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Problem reading the parameter input/Solution/maxRunTime\n");
    ::testing::internal::CaptureStderr();
    // An empty node behaves like a deck without the key.
    EXPECT_EQ(read(XmlNode(), "input/Solution/maxIter"), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Problem reading the parameter input/Solution/maxIter\n");
}

TEST(ParameterFile, MalformedXmlIsAFatalErrorNamingTheFileAndPosition)
{
    try {
        XmlNode::parse("<kestrane>\n<input></kestrane>", "broken.xml");
        FAIL() << "no error";
    } catch (const FatalInputError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("XML Parsing error inside file 'broken.xml'."), std::string::npos) << what;
        // The closing tag that does not match <input> is on the second line.
        EXPECT_NE(what.find("At line 2"), std::string::npos) << what;
    }
    EXPECT_THROW(XmlNode::parse("", "empty.xml"), FatalInputError);
    EXPECT_THROW(XmlNode::openFile("/nonexistent/deck.xml"), FatalInputError);
}

TEST(ParameterFile, FatalErrorsBecomeOneLineOnStandardErrorAndExitCodeOne)
{
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runReportingFatalErrors([] { fatalInputError("Wrong load case 7"); }), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Wrong load case 7\n");
    EXPECT_EQ(runReportingFatalErrors([] {}), 0);
}

// The count must not be negative: it is converted to std::size_t, and -1 would ask reserve for an
// impossible size.
std::string repeated(const std::string& item, int count)
{
    std::string text;
    text.reserve(item.size() * std::size_t(count));
    for (int i = 0; i < count; ++i)
        text += item;
    return text;
}

std::string nestedXml(int levels)
{
    return repeated("<a>", levels) + "1" + repeated("</a>", levels);
}

// The last level carries the value, so the "a:" prefix is repeated once less than the number of
// levels, which must be at least 1.
std::string deepKey(int levels)
{
    return repeated("a:", levels - 1) + "a 1\n";
}

// A million levels in either deck form built a million nodes, then crashed
// releasing them. They are refused at the first level too many: quickly,
// with little memory, naming the file, line and limit.
TEST(ParameterFile, AMillionNestedLevelsAreRefusedQuickly)
{
    constexpr int million = 1000000;
    // The XML column follows from the limit: each "<a>" takes three characters, so the 10001st
    // ends at column 30003. The key line is reported with its full level count but a shortened
    // key. The two forms also end with different exit codes, 255 and 1.
    const struct
    {
        const char* name;
        std::string text;
        int exitCode;
        std::string message;
    } cases[] = {
        {"deep.xml", nestedXml(million), 255,
         "XML Parsing error inside file 'deep.xml'.\nnesting deeper than 10000 levels\nAt line 1, column 30003."},
        {"deep.pde", deepKey(million), 1,
         "The deck deep.pde cannot be read: line 1: the key a:a:a:a:a:a:a:a:a:a:a:a:a:a:a:a:a:a:a:a:... has 1000000 "
         "levels, nesting deeper than 10000 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tessaro::testing::writeFile(c.name, c.text);
        // Opening such a deck ends the process, so it is done in a child to keep the test program
        // running.
        const testing::ChildRun run = testing::runInChild([&] { openParameterFile(c.name, "kestrane"); });
        // The exit code and message mean something only if the child ended by itself, hence ASSERT
        // here and EXPECT below.
        ASSERT_TRUE(run.exited);
        ASSERT_TRUE(run.refused);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.message, c.message);
        EXPECT_LT(run.seconds, 2.0);
        EXPECT_LT(run.memoryKb, 200L * 1024);
    }
}

// The limit itself still reads, one level more does not.
TEST(ParameterFile, NestingUpToTheLimitReads)
{
    constexpr int limit = 10000;
    std::string path = "a";
    for (int i = 1; i < limit; ++i)
        path += "/a";
    // Without a declaration the outermost element is the document.
    const XmlNode xml = XmlNode::parse(nestedXml(limit), "limit.xml");
    // The outermost of the 10000 elements is the node returned by parse, so the path leaves out
    // its first "a/". The key-line deck has a root of its own above the first level and needs the
    // full path.
    EXPECT_EQ(xml.childByPath(path.substr(2), false, '/').text(0), "1");
    const XmlNode pde = parseKeyValueDeck(deepKey(limit), "limit.pde");
    EXPECT_EQ(pde.childByPath(path, false, '/').text(0), "1");

    EXPECT_THROW(XmlNode::parse(nestedXml(limit + 1), "over.xml"), FatalInputError);
    // Names ignore letter case, so the deep key continues below the node A that the first line
    // made. Starting from an existing node must not get round the limit.
    EXPECT_THROW(parseKeyValueDeck("A 1\n" + deepKey(limit + 1), "over.pde"), FatalInputError);
}

// The desktop's decks come in the settings map's block form; decks of
// earlier builds wrote "block:key" lines. Both read into the same tree.
TEST(ParameterFile, BlockAndFlatDecksReadAlike)
{
    // The closing tag </OUTPUT> differs in case from its opening one and must still end the block,
    // or Tail would land inside output.
    const std::string blocks =
        "  Equation                     ELASTICITY\n"
        "  <input>\n"
        "    MaxRunTime                 2\n"
        "    <MaterParamValues>\n"
        "      MaterParamFile           run.cff\n"
        "    </MaterParamValues>\n"
        "    DeformedGeometryFileName \n"
        "    BoxelLengthX               1e-06\n"
        "  </input>\n"
        "  <output>\n"
        "    StdoutFile                 run.log\n"
        "  </OUTPUT>\n"
        "  Tail                         1\n";
    const std::string flat = "Equation ELASTICITY\ninput:MaxRunTime 2\ninput:MaterParamValues:MaterParamFile run.cff\n"
                             "input:DeformedGeometryFileName\ninput:BoxelLengthX 1e-06\noutput:StdoutFile run.log\n"
                             "Tail 1\n";
    for (const std::string& text : {blocks, flat}) {
        SCOPED_TRACE(text);
        const ParameterFile root = parseKeyValueDeck(text);
        EXPECT_EQ(read(root, "Equation"), "ELASTICITY");
        EXPECT_EQ(read(root, "input/MaxRunTime"), "2");
        EXPECT_EQ(read(root, "input/MaterParamValues/MaterParamFile"), "run.cff");
        // The name stands without a value in both forms, so the key exists and the default "x" is
        // not used.
        EXPECT_EQ(read(root, "input/DeformedGeometryFileName", true, "x"), "");
        EXPECT_EQ(read(root, "input/BoxelLengthX"), "1e-06");
        EXPECT_EQ(read(root, "output/StdoutFile"), "run.log");
        EXPECT_EQ(read(root, "Tail"), "1");
        // Keys must stay in their own block: neither at the top level nor in the block before.
        EXPECT_TRUE(root.childByPath("MaxRunTime", false, '/').isEmpty());
        EXPECT_TRUE(root.childByPath("input/StdoutFile", false, '/').isEmpty());
    }
    // A block name is a key level of its own: the limit counts it.
    std::string deep, path;
    for (int i = 0; i < 9999; ++i) {
        deep += "<a>\n";
        path += "a/";
    }
    // 9999 blocks and the key b make exactly 10000 levels, which reads, even though the blocks are
    // never closed.
    EXPECT_EQ(parseKeyValueDeck(deep + "b 1\n").childByPath(path + "b", false, '/').text(0), "1");
    EXPECT_THROW(parseKeyValueDeck(deep + "b:c 1\n"), FatalInputError);
    // A block opened at level 10000 is refused, although a plain key at that level reads.
    EXPECT_THROW(parseKeyValueDeck(deep + "<b>\n"), FatalInputError);
}

}  // namespace
}  // namespace tessaro::fft
