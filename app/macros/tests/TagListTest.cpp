#include "app/macros/TagList.h"

#include "app/commands/CmdError.h"
#include "app/macros/tests/MacroTestSupport.h"

namespace tessaro {
namespace {

using testing::errorOf;

TEST(TagListTest, SplitsTopLevelBlocksAndKeepsNestedTagsInTheContent)
{
    TagList tags;
    tags.parse(QStringLiteral("<Log>\na 1\n<Sub>\nb 2\n</Sub>\n</Log>\n\nloose line\n<Log>\n</Log>\n<Other> ignored\nc\n"
                              "x </Other> y"),
               QStringLiteral("f.txt"));
    EXPECT_EQ(tags.tagNames, QStringList({"Log", "Log", "Other"}));
    EXPECT_EQ(tags.contents, QStringList({"a 1\n<Sub>\nb 2\n</Sub>\n", "", "c\n"}));
    EXPECT_EQ(tags.outsideText, QStringLiteral("loose line\ny\n"));
    // Text on a block's own tag lines is no content, but it is not lost.
    EXPECT_EQ(tags.tagLineText, QStringLiteral("ignored\nx\n"));
    EXPECT_EQ(tags.getContent("Log"), QStringLiteral("a 1\n<Sub>\nb 2\n</Sub>\n"));
    EXPECT_EQ(tags.getContent("Other"), QStringLiteral("c\n"));
    EXPECT_EQ(tags.getContent("log"), QString());
    EXPECT_EQ(tags.getContent("Missing"), QString());
}

// Text before an opening tag or behind a closing one stands outside all tags,
// wherever it is on the line.
TEST(TagListTest, TextBesideTopLevelTagsIsOutsideText)
{
    TagList tags;
    tags.parse(QStringLiteral("Tessaro:LoadFile {x}<Macro>\nA:B {\n}\n</Macro> tail\n"), QStringLiteral("f.tmc"));
    EXPECT_EQ(tags.outsideText, QStringLiteral("Tessaro:LoadFile {x}\ntail\n"));
    EXPECT_EQ(tags.getContent("Macro"), QStringLiteral("A:B {\n}\n"));
}

TEST(TagListTest, ReportsUnbalancedAndEmptyTagsNamingTheFile)
{
    const struct
    {
        const char* text;
        const char* detail;
    } cases[] = {
        {"</A>", "More tags closed than opened at </A>."},
        // A line that opens and closes counts as a closing line only.
        {"<A>x</A>", "More tags closed than opened at </A>."},
        {"<>\n</>", "Empty tag '<>' found."},
        {"<A>\n</>", "Empty tag '</>' found."},
        {"<A>\n<B>\n</B>\n</C>", "<A> is closed by </C>."},
        {"<A>\n<B>\n</B>", "<A> tag is not closed."},
        {"<A>\n</A>\n</A>", "More tags closed than opened at </A>."},
    };
    for (const auto& c : cases) {
        TagList tags;
        EXPECT_EQ(errorOf<FileReadError>([&] { tags.parse(QString::fromLatin1(c.text), QStringLiteral("dir/f.log")); }),
                  QStringLiteral("Error while reading file 'dir/f.log'.\n") + QString::fromLatin1(c.detail))
            << c.text;
    }
}

}  // namespace
}  // namespace tessaro
