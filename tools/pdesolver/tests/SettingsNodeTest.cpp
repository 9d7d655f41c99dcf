/*
 * Parses small tag texts into SettingsNode trees and checks lookup by child name, then the number
 * and boolean conversions applied to such values.
 */
#include "tools/pdesolver/SettingsNode.h"

#include <gtest/gtest.h>

namespace tessaro::pdesolver {
namespace {

TEST(SettingsNodeTest, ParsesValuesNestedElementsAndEmptyElements)
{
    const SettingsNode root(QString(), "<a>1</a> <b>\n <c>2</c>\n</b><d/>");
    ASSERT_EQ(root.children().size(), 3u);
    EXPECT_EQ(root.children()[0]->name(), "a");
    EXPECT_EQ(root.children()[0]->value(), "1");
    const SettingsNode& b = *root.children()[1];
    // The blanks and line breaks around the nested element do not count as a value.
    EXPECT_EQ(b.value(), "");
    ASSERT_EQ(b.children().size(), 1u);
    EXPECT_EQ(b.value("c", "none"), "2");
    EXPECT_EQ(root.children()[2]->name(), "d");
    // An empty element is present, so the lookup gives its empty value and not the default.
    EXPECT_EQ(root.value("d", "none"), "");
}

TEST(SettingsNodeTest, TrimsContentAndTakesTheFirstOfRepeatedTags)
{
    const SettingsNode root(QString(), "<name> Permeability \n</name><x>1</x><x>2</x>");
    EXPECT_EQ(root.value("name", ""), "Permeability");
    EXPECT_EQ(root.value("x", ""), "1");
    EXPECT_EQ(root.value("missing", "default"), "default");
    // Lookups are exact.
    EXPECT_EQ(root.value("Name", "default"), "default");
}

TEST(SettingsNodeTest, ElementsOfTheSameNameNest)
{
    // The first closing tag belongs to the inner g, so the parser has to match nesting depth. With
    // ab placed before a, a lookup that compared only the start of a name would return 4 for a.
    const SettingsNode root(QString(), "<g><g><v>3</v></g></g><ab>4</ab><a>5</a>");
    ASSERT_EQ(root.children().size(), 3u);
    const SettingsNode& outer = *root.children()[0];
    ASSERT_EQ(outer.children().size(), 1u);
    EXPECT_EQ(outer.children()[0]->value("v", ""), "3");
    EXPECT_EQ(root.value("ab", ""), "4");
    EXPECT_EQ(root.value("a", ""), "5");
}

TEST(SettingsNodeTest, StopsAtAnElementWithoutClosingTag)
{
    SettingsNode root(QString(), "<a>1</a><b>2");
    // The unclosed b is dropped, while a, complete before it, is kept.
    ASSERT_EQ(root.children().size(), 1u);
    root.clear();
    EXPECT_TRUE(root.children().empty());
}

TEST(SettingsNodeTest, ConversionsInTheCLocale)
{
    // Leading blanks are skipped and the text after the number is ignored; without a number the
    // result is 0.
    EXPECT_DOUBLE_EQ(parseDouble("  2.5e-3 rest"), 2.5e-3);
    EXPECT_EQ(parseDouble("abc"), 0.0);
    EXPECT_EQ(parseInt(" 42x"), 42);
    EXPECT_EQ(parseInt("x42"), 0);
    EXPECT_TRUE(parseBool("true"));
    EXPECT_TRUE(parseBool(" 1 more"));
    EXPECT_FALSE(parseBool("True"));
    EXPECT_FALSE(parseBool("yes"));
    EXPECT_EQ(formatDouble(0.01), "0.01");
    EXPECT_EQ(formatDouble(1e-5), "1e-05");
    // Six significant digits are kept, so 123456789 loses its last three.
    EXPECT_EQ(formatDouble(123456789.0), "1.23457e+08");
    EXPECT_EQ(formatDouble(100000.0), "100000");
}

} // namespace
} // namespace tessaro::pdesolver
