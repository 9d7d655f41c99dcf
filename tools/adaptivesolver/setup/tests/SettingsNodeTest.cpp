#include "tools/adaptivesolver/setup/SettingsNode.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tessaro::Ramix {
namespace {

using tessaro::testing::readFile;
using tessaro::testing::writeFile;

std::unique_ptr<SettingsNode> readText(const std::string& bytes)
{
    writeFile("node.txt", bytes);
    std::ifstream in("node.txt", std::ios::binary);
    return std::make_unique<SettingsNode>(in);
}

std::string names(const SettingsNode& node)
{
    std::string text;
    for (const auto& c : node.children()) {
        text += "[" + c->name() + "=" + c->nodeValue() + "]";
    }
    return text;
}

TEST(RamixSettingsNodeTest, ReadsKeyValueLines)
{
    struct Case {
        const char* bytes;
        const char* children;
    };
    const Case cases[] = {
        {"   Equation   STOKES_BRINKMAN   \nProjectDirectory /tmp/a b\n",
         "[Equation=STOKES_BRINKMAN][ProjectDirectory=/tmp/a b]"},
        {"A 1\r\nB 2\r\n", "[A=1][B=2]"},
        {"A 1\n\n\nB  last value  ", "[A=1][B=last value]"},
        {"Key\nnext line here\nC 3", "[Key=next line here][C=3]"},
        {"A 1\nA 2\n", "[A=1][A=2]"},
        {"tab\tkey value\n", "[tab\tkey=value]"},
        {"A <x> >y\n", "[A=<x> >y]"},
        {"A 1\nB", "[A=1][B=]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(names(*readText(c.bytes)), c.children);
    }
    // Only the first 200 characters decide the form: a path further on does
    // not make the file tagged.
    const std::string padded = "A <x> >y\nB " + std::string(200, 'b') + "\nP /tmp/p\n";
    EXPECT_EQ(names(*readText(padded)), "[A=<x> >y][B=" + std::string(200, 'b') + "][P=/tmp/p]");
    // The NUL byte ends the text.
    EXPECT_EQ(names(*readText(std::string("A 1\nB 2\0C 3\n", 12))), "[A=1][B=2]");
}

TEST(RamixSettingsNodeTest, ValueLookupsKeepEmptyValuesAndFirstDuplicates)
{
    const auto node = readText("A 1\nA 2\nX y\nEmpty");
    EXPECT_EQ(node->value("A", "d"), "1");
    EXPECT_EQ(node->value("Missing", "d"), "d");
    EXPECT_EQ(node->value("Empty", "d"), "");
    EXPECT_TRUE(node->hasChild("Empty"));
    EXPECT_EQ(&node->child("nope"), &SettingsNode::emptyNode());
    EXPECT_EQ(node->child("nope").child("deeper").value("k", "z"), "z");
    // Names match whole: a prefix or an extension of a name is another key.
    const auto cells = readText("cells 3\nA 1");
    EXPECT_FALSE(cells->hasChild("cell"));
    EXPECT_EQ(cells->value("cell", "d"), "d");
    EXPECT_EQ(cells->value("cellsX", "d"), "d");
    EXPECT_EQ(cells->value("cells", "d"), "3");
}

TEST(RamixSettingsNodeTest, ParsesTaggedText)
{
    const auto node = readText("<?xml version=\"1.0\"?>\n<root>\n  <a>  5 \n</a>\n  <e/>\n  <cells><threads>4</threads></cells>\n</root>\n");
    const SettingsNode& root = node->child("root");
    EXPECT_EQ(root.value("a", "x"), "5");
    EXPECT_TRUE(root.hasChild("e"));
    EXPECT_EQ(root.value("e", "x"), "");
    EXPECT_EQ(root.child("cells").value("threads", ""), "4");
    EXPECT_FALSE(root.hasChild("cell"));

    // A nested element whose name begins with the outer name balances.
    SettingsNode nested("a", "<ab>1</ab><c>2</c>");
    EXPECT_EQ(names(nested), "[ab=1][c=2]");
    SettingsNode outer("", "<a><ab>1</ab></a><b>2</b>");
    EXPECT_EQ(outer.child("a").value("ab", ""), "1");
    EXPECT_EQ(outer.value("b", ""), "2");
    // A missing end tag ends the parse without looping.
    SettingsNode broken("", "<a>1<b>2");
    EXPECT_TRUE(broken.children().empty());
}

TEST(RamixSettingsNodeTest, TaggedTextWithCarriageReturnsReadsLikeLineFeeds)
{
    const auto node = readText("<?xml version=\"1.0\"?>\r\n<root>\r\n  <a>  5 \r\n</a>\r\n  <e/>\r\n"
                               "  <cells>\r\n    <threads>4</threads>\r\n  </cells>\r\n</root>\r\n");
    ASSERT_EQ(names(*node).substr(0, 6), "[root=");
    const SettingsNode& root = node->child("root");
    EXPECT_EQ(root.value("a", "x"), "5");
    EXPECT_TRUE(root.hasChild("e"));
    EXPECT_EQ(root.child("cells").value("threads", ""), "4");
}

TEST(RamixSettingsNodeTest, WritesTaggedTextThatReadsBack)
{
    SettingsNode root;
    SettingsNode& cells = root.addChild("cells", "<threads>4</threads><octree></octree>");
    EXPECT_EQ(cells.children().size(), 2u);
    std::ostringstream out;
    root.writeTagged(out, "");
    EXPECT_EQ(out.str(), "<cells>\n  <threads>4</threads>\n  <octree/>\n</cells>\n");
    SettingsNode back("", out.str());
    EXPECT_EQ(toString(back), out.str());
}

TEST(RamixSettingsNodeTest, UpdateKeepsKeysInOrderInFortyColumns)
{
    writeFile("keys.txt", "A 1\nB two words\n");
    updateKeyValueFile("keys.txt", "C", "3");
    updateKeyValueFile("keys.txt", "A", "9");
    const std::string expected = "A" + std::string(39, ' ') + "9\n" + "B" + std::string(39, ' ') + "two words\n" + "C"
        + std::string(39, ' ') + "3\n";
    EXPECT_EQ(readFile("keys.txt"), expected);
    EXPECT_FALSE(std::filesystem::exists("keys.txt.tmp"));
}

TEST(RamixSettingsNodeTest, FailedUpdateKeepsTheOldFileAndWarns)
{
    std::filesystem::remove("warning.txt");
    writeFile("kept.txt", "A 1\n");
    std::filesystem::create_directory("kept.txt.tmp");
    updateKeyValueFile("kept.txt", "B", "2");
    EXPECT_EQ(readFile("kept.txt"), "A 1\n");
    EXPECT_EQ(readFile("warning.txt"), "Could not update kept.txt\n");
    std::filesystem::remove("kept.txt.tmp");
}

TEST(RamixSettingsNodeTest, ParseBoolTakesTheFirstWord)
{
    for (const char* yes : {"true", "1", "  true", "true and more"}) {
        EXPECT_TRUE(parseBool(yes)) << yes;
    }
    for (const char* no : {"TRUE", "True", "0", "yes", ""}) {
        EXPECT_FALSE(parseBool(no)) << no;
    }
}

TEST(RamixSettingsNodeTest, ListEntriesFollowTheCountInNumberOrder)
{
    struct Case {
        const char* text;
        const char* entries;  // per entry read: [name=value]
    };
    const Case cases[] = {
        // Numbered children, not their order in the node, give the order.
        {"<images>3</images><image3>c</image3><image1>a</image1><image2>b</image2>", "[image1=a][image2=b][image3=c]"},
        // A missing entry within the count arrives empty; one beyond it is not read.
        {"<images>2</images><image1>a</image1><image3>c</image3>", "[image1=a][image2=]"},
        {"<image1>a</image1>", ""},
        {"<images>two</images><image1>a</image1>", ""},
        {"<images>0</images><image1>a</image1>", ""},
    };
    for (const Case& c : cases) {
        const SettingsNode node("node", c.text);
        std::string read;
        SettingsNode::forEachListEntry(node, "image", [&read](const SettingsNode& entry, const std::string& name) {
            read += "[" + name + "=" + entry.nodeValue() + "]";
        });
        EXPECT_EQ(read, c.entries) << c.text;
    }
    // A reader of the entry alone gets the same entries.
    const SettingsNode node("node", "<fields>2</fields><field1>x</field1><field2>y</field2>");
    std::string values;
    SettingsNode::forEachListEntry(node, "field", [&values](const SettingsNode& entry) { values += entry.nodeValue(); });
    EXPECT_EQ(values, "xy");
}

TEST(RamixSettingsNodeTest, UsedSettingsGiveLaterReadersTheirDefaults)
{
    SettingsNode a;
    SettingsNode b;
    EXPECT_EQ(readSetting(a, "threads_used", "1"), "1");
    EXPECT_EQ(SettingsNode::valueOf(b, "threads_used"), "1");
    b.valueRef("threads_used") = "8";
    EXPECT_EQ(SettingsNode::valueOf(b, "threads_used"), "8");
    EXPECT_EQ(SettingsNode::valueOf(b, "never_read"), "");
}

}  // namespace
}  // namespace tessaro::Ramix
