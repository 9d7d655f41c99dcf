#include "gui/results/viewer/ReportHtml.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(ReportHtmlTest, DropsNumericAttributesThatAreNotFiniteOrOutOfRange)
{
    struct Case
    {
        const char* html;
        const char* expected;
    };
    const Case cases[] = {
        {R"(<table cellspacing="NaN" border="1">)", R"(<table border="1">)"},
        {R"(<table border="1" cellspacing="NaN">)", R"(<table border="1">)"},
        {"<table cellpadding=1e9 width=\"50%\">", "<table width=\"50%\">"},
        {R"(<TABLE CELLSPACING="-1" Width='inf'>)", R"(<TABLE>)"},
        {R"(<td colspan="2" rowspan='1e300'>)", R"(<td colspan="2">)"},
        {R"(<td colspan="0x10" width="120%">)", R"(<td>)"},
        {R"(<img width="NaN%" src="a.png"/>)", R"(<img src="a.png"/>)"},
        {R"(<table border>)", R"(<table>)"},
        {R"(<a href="x>y" height="-inf">)", R"(<a href="x>y">)"},
        // What is sane passes unchanged, other attributes with it.
        {R"(<table border="1" cellspacing="2.5" cellpadding="0" width="100%" height="1e3">)",
         R"(<table border="1" cellspacing="2.5" cellpadding="0" width="100%" height="1e3">)"},
        {R"(<font size="+2" color="red">x</font>)", R"(<font size="+2" color="red">x</font>)"},
        {R"(<p style="margin: NaN">a &lt; b, 1 < 2</p>)", R"(<p style="margin: NaN">a &lt; b, 1 < 2</p>)"},
        {R"(<!-- <td width=NaN> --><br/>)", R"(<!-- <td width=NaN> --><br/>)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(safeReportHtml(QString::fromUtf8(c.html)).toStdString(), c.expected) << c.html;
}

TEST(ReportHtmlTest, CutsOverlongCellsWithANoteAndKeepsTheRest)
{
    const qsizetype limit = kReportCellCharacterLimit;
    const QString whole(limit, u'a');
    // The markup inside the cut text goes with it; the next cell is whole.
    const QString html = "<table><tr><td>" + whole + "bbbbb<b>cc</b></td><td>next</td></tr></table><p>after</p>";
    EXPECT_EQ(safeReportHtml(html), "<table><tr><td>" + whole
                                         + QString(" <i>[cut: %1 of %2 characters shown]</i>").arg(limit).arg(limit + 7)
                                         + "</td><td>next</td></tr></table><p>after</p>");

    // A cell without its end tag ends at the next row or at the end of the page.
    EXPECT_EQ(safeReportHtml("<td>" + whole + "xy<tr><td>z"),
              "<td>" + whole + QString(" <i>[cut: %1 of %2 characters shown]</i>").arg(limit).arg(limit + 2)
                  + "<tr><td>z");

    // Up to the limit nothing is cut; an entity or a surrogate pair is one character.
    const QString full = "<td>" + QString(limit - 2, u'a') + "&amp;" + QString::fromUtf8("\xF0\x9F\x98\x80") + "</td>";
    EXPECT_EQ(safeReportHtml(full), full);
    // Text outside cells is not counted.
    const QString paragraph = "<p>" + whole + whole + "</p>";
    EXPECT_EQ(safeReportHtml(paragraph), paragraph);
}

}  // namespace
}  // namespace tessaro
