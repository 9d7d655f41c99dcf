#include "core/text/TextFormat.h"
#include "gui/util/TextMetrics.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

const QString micro = QString(QChar(0x00B5));

TEST(TextFormatTest, UnitMarkupBecomesCharactersInTableOrder)
{
    EXPECT_EQ(unitMarkupToText("[%degC]"), QString("[") + QChar(0x00B0) + "C]");
    EXPECT_EQ(unitMarkupToText("%mu%pow2"), micro + QChar(0x00B2));
    EXPECT_EQ(unitMarkupToText("m%pow3/s"), QString("m") + QChar(0x00B3) + "/s");
    EXPECT_EQ(unitMarkupToText("%Ae%ae%Oe%oe%Ue%ue%ss%sigma"),
              QString() + QChar(0x00C4) + QChar(0x00E4) + QChar(0x00D6) + QChar(0x00F6) + QChar(0x00DC)
                  + QChar(0x00FC) + QChar(0x00DF) + QChar(0x03C3));
    EXPECT_EQ(unitMarkupToText("%MU %POW2"), "%MU %POW2");
}

TEST(TextFormatTest, UnitMarkupToHtmlKnowsFourWords)
{
    EXPECT_EQ(unitMarkupToHtml("m%pow3"), "m&sup3;");
    EXPECT_EQ(unitMarkupToHtml("%mu%pow2%deg"), "&micro;&sup2;&deg;");
    EXPECT_EQ(unitMarkupToHtml("%sigma"), "%sigma");
}

TEST(TextFormatTest, LengthsPickTheirBand)
{
    const struct
    {
        double metres;
        QString text;
    } cases[] = {
        {0.0, " 0 m"},
        {2.5e-6, "2.5 " + micro + "m"},
        {0.05, "50 mm"},
        {5e-8, "50 nm"},
        {1e-7, "0.1 " + micro + "m"},
        {1500.0, "1.5 km"},
        {3.0, "3 m"},
        {-2.0, "-2e+09 nm"},
        {1.234567e-5, "12.3457 " + micro + "m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lengthToText(c.metres, false), c.text) << c.metres;
    EXPECT_EQ(lengthToText(0.0, true), "[Voxels] =  0 m");
    EXPECT_EQ(lengthToText(0.05, true), "[Voxels] = 50 mm");
    EXPECT_EQ(lengthToHtml(2.5e-6), "2.5 &micro;m");

    double factor = 0.0;
    EXPECT_EQ(lengthUnit(0.5, factor), "m");
    EXPECT_EQ(factor, 1.0);
    EXPECT_EQ(lengthUnit(5e-8, factor), "nm");
    EXPECT_EQ(factor, 1e9);
    EXPECT_EQ(lengthUnit(2e-5, factor), micro + "m");
    EXPECT_EQ(factor, 1e6);
    EXPECT_EQ(lengthUnit(2000.0, factor), "km");
    EXPECT_EQ(factor, 0.001);
}

TEST(TextFormatTest, ByteSizesAndDurations)
{
    EXPECT_EQ(byteSizeToText(0), " 0 KB");
    EXPECT_EQ(byteSizeToText(2048), "2.000 KB");
    EXPECT_EQ(byteSizeToText(1048576), "1024.000 KB");
    EXPECT_EQ(byteSizeToText(1048577), "1.000 MB");
    EXPECT_EQ(byteSizeToText(3.0 * 1073741824.0), "3.000 GB");
    EXPECT_EQ(durationToText(0), " 0 s");
    EXPECT_EQ(durationToText(0.25), "250 ms");
    EXPECT_EQ(durationToText(12.5), "12.5 s");
    EXPECT_EQ(durationToText(3600), "1 h");
}

TEST(TextFormatTest, PaddedNumbers)
{
    EXPECT_EQ(twoDigitNumber(7), "07");
    EXPECT_EQ(twoDigitNumber(12), "12");
    EXPECT_EQ(twoDigitNumber(-3), "0-3");
    EXPECT_EQ(zeroPaddedNumber(5, 2), "05");
    EXPECT_EQ(zeroPaddedNumber(15, 2), "15");
    EXPECT_EQ(zeroPaddedNumber(0, 2), "00");
    EXPECT_EQ(zeroPaddedNumber(42, 5), "00042");
    EXPECT_EQ(zeroPaddedNumber(123456, 3), "123456");
    EXPECT_EQ(zeroPaddedNumber(-5, 3), "0-5");
}

TEST(TextFormatTest, RoundsToSignificantDigits)
{
    EXPECT_DOUBLE_EQ(roundToSignificant(1234.5, 3), 1230.0);
    EXPECT_DOUBLE_EQ(roundToSignificant(0.0012345, 2), 0.0012);
    EXPECT_DOUBLE_EQ(roundToSignificant(-2.5, 1), -3.0);
    EXPECT_EQ(roundToSignificant(0.0, 3), 0.0);
}

TEST(TextFormatTest, HtmlTableConsumesCellsAndHighlightsTensors)
{
    const QString head = "<table style=\"text-align: left; width: 100%;\" border=\"1\" cellpadding=\"5\" "
                         "cellspacing=\"0\">\n<tbody>\n";
    EXPECT_EQ(makeHtmlTable(2, 2, {"a", "b", "c"}, false, 1, 5),
              head + "<tr>\n<td>a</td>\n<td>b</td>\n</tr>\n<tr>\n<td>c</td>\n<td></td>\n</tr>\n</tbody>\n</table>\n");
    EXPECT_EQ(makeHtmlTable(3, 4, QStringList(12, "x"), true, 1, 5).count("<b>"), 0);
    EXPECT_EQ(makeHtmlTable(3, 3, QStringList(9, "x"), true, 1, 5).count("<b>"), 3);
    EXPECT_EQ(makeHtmlTable(6, 6, QStringList(36, "x"), true, 1, 5).count("<b>"), 12);
    EXPECT_EQ(makeHtmlTable(6, 6, QStringList(36, "x"), false, 1, 5).count("<b>"), 0);
    EXPECT_TRUE(makeHtmlTable(1, 1, {"a"}, false, 0, 2).startsWith("<table style=\"text-align: left; width: 100%;\" "
                                                                    "border=\"0\" cellpadding=\"2\""));
}

TEST(TextFormatTest, TensorTableBoldsTheFirstLargestOfEachColumn)
{
    // Columns: (0, -7, 7), (0, 0, 0), (1, 2, -3).
    const QString html = makeHtmlTensorTable({"0", "0", "1", "-7", "0", "2", "7", "0", "-3"});
    EXPECT_TRUE(html.contains("<td><b>-7</b></td>"));
    EXPECT_TRUE(html.contains("<td>7</td>"));
    EXPECT_TRUE(html.contains("<tr>\n<td>0</td>\n<td><b>0</b></td>\n<td>1</td>"));
    EXPECT_TRUE(html.contains("<td><b>-3</b></td>"));
    EXPECT_EQ(html.count("<b>"), 3);
}

TEST(TextFormatTest, ContrastTextColour)
{
    const QColor black(Qt::black), white(Qt::white);
    EXPECT_EQ(contrastTextColor(QColor(0, 0, 255)), white);
    EXPECT_EQ(contrastTextColor(QColor(255, 255, 0)), black);
    EXPECT_EQ(contrastTextColor(QColor(128, 0, 128)), white);
    EXPECT_EQ(contrastTextColor(QColor(250, 10, 5)), black);
    EXPECT_EQ(contrastTextColor(QColor(10, 240, 10)), black);
    EXPECT_EQ(contrastTextColor(QColor(130, 120, 10)), black);
    EXPECT_EQ(contrastTextColor(QColor(125, 125, 125)), white);  // a sum of 375 is not above 375
    EXPECT_EQ(contrastTextColor(QColor(126, 125, 125)), black);
}

TEST(TextFormatTest, MetricsUseTheDefaultFont)
{
    EXPECT_GT(getLabelHeight(), 0);
    EXPECT_GT(getLabelTextWidth("wide text"), getLabelTextWidth("w"));
    EXPECT_EQ(getLabelTextWidth(""), 0);
    EXPECT_GT(getLineEditHeight(), 0);
    EXPECT_GT(getIdLabelSize().width(), getNumberLabelSize().width());
    EXPECT_EQ(getIdLabelSize().height(), getLabelHeight());
}

// Measured without a label, yet as a shown label measures: also when labels
// have a font of their own.
TEST(TextFormatTest, LabelMetricsAreThoseOfALabel)
{
    const QFont original = QApplication::font("QLabel");
    QFont larger = original;
    larger.setPointSize(original.pointSize() > 0 ? original.pointSize() + 9 : 21);
    for (const QFont& font : {original, larger}) {
        QApplication::setFont(font, "QLabel");
        QLabel label;
        label.ensurePolished();
        const QFontMetrics metrics(label.font());
        EXPECT_EQ(getNumberLabelSize(), QSize(metrics.horizontalAdvance("00") + 2, metrics.height()));
        EXPECT_EQ(getIdLabelSize(), QSize(metrics.horizontalAdvance("ID 00") + 2, metrics.height()));
        EXPECT_EQ(getLabelHeight(), metrics.height());
        EXPECT_EQ(getLabelTextWidth("wide text"), metrics.horizontalAdvance("wide text"));
        EXPECT_EQ(getLabelFontPixelSize(), label.font().pixelSize());
    }
    QApplication::setFont(original, "QLabel");
    EXPECT_NE(QFontMetrics(larger).height(), QFontMetrics(original).height());
}

}  // namespace
}  // namespace tessaro
