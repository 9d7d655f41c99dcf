/*
 * Checks the two mask dialogs by way of the current settings map: keys put there before
 * construction fill the inputs, and clickedOk writes the inputs back. For the first dialog the
 * section calculation is also called directly and compared with the closed form of its logistic
 * curve. For the second, the tests edit tables, units, pattern and mode, then look at the checks,
 * the graphs and the stored metre values. Message boxes are collected by a BoxLog, which has to
 * exist before the dialog if warnings raised on opening are to be seen. After an unchanged round
 * trip, each dialog's settings must also satisfy the command that uses them.
 */
#include "generators/paper/dialogs/PaperMaskDLG.h"
#include "generators/paper/dialogs/PaperMaskDLG2.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "generators/distributions/widgets/QTableWithCopyPaste.h"
#include "generators/paper/commands/PatternMaskCmd.h"
#include "generators/paper/commands/PatternMaskCmd2.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/TextInput.h"
#include "gui/inputs/UintInput.h"
#include "gui/plots/GraphWidget.h"

#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

using Chartane::MaskSectionInput;
using Chartane::PaperMaskDLG;
using Chartane::PaperMaskDLG2;
using testing::BoxLog;

const QString maskBlock = QStringLiteral("Chartane:Mask:");
const QString mask2Block = QStringLiteral("Chartane:Mask2:");
// Lies below the Mask2 prefix, so removing the keys that start with mask2Block removes the tuft
// tables too.
const QString polygonal = QStringLiteral("Chartane:Mask2:Polygonal:");

// Hands out the live map by reference, so a put takes effect for the next dialog built. Tests that
// need the old values copy it into a SettingsMap of their own first.
SettingsMap& current()
{
    return SettingsStore::instance().current;
}

// Table values pass through text in the display unit, so the last bits may differ after a round
// trip. The tolerance is relative, with a small absolute part for expected zeros: for 0.0048 it is
// 5.8e-15, for 0 it is 1e-15.
void expectSameVectors(const std::vector<double>& a, const std::vector<double>& b)
{
    // A failed ASSERT leaves only this helper, not the calling test; it keeps the loop from
    // reading past the end of the shorter vector.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 1e-12 * std::abs(b[i]) + 1e-15) << i;
}

// The built-in y section: pitch 2.5 mm, element 1 mm, linear deformation.
MaskSectionInput builtinSection()
{
    // Lengths are in metres. The height of 3 mm exceeds the mask height of 2 mm, and the expected
    // values split the 1 mm left over equally, 0.5 mm to a side.
    MaskSectionInput in;
    in.pattern = QStringLiteral("Regular");
    in.steepness = 5;
    in.pitchX = 0.0073;
    in.pitchY = 0.0025;
    in.height = 0.003;
    in.maskHeight = 0.002;
    in.maskLengthX = 0.0053;
    in.maskLengthX1 = 0.005;
    in.maskLengthX2 = 0.0025;
    in.maskLengthY = 0.001;
    in.deformationX = 1;
    in.deformationY = 1;
    in.thicknessBottom = 0.0001;
    in.thicknessTop = 0.0001;
    return in;
}

using PaperMaskDLGTest = testing::DefaultsProjectTest;

TEST_F(PaperMaskDLGTest, BuiltInBlockComesBackOnOkAndTheCommandAcceptsIt)
{
    // A copy, since the block in the live map is emptied before OK.
    SettingsMap before = current();
    BoxLog boxes;
    PaperMaskDLG dialog;
    EXPECT_EQ(dialog.windowTitle(), "Chartane Mask-Generator");
    EXPECT_EQ(dialog.commandName(), "Chartane:Mask");
    EXPECT_EQ(dialog.unitBox->currentText(), "mm");
    EXPECT_EQ(dialog.pitchX->label->text(), "Pitch X [mm]");
    EXPECT_EQ(dialog.pitchX->text(), "7.3");
    // With the block gone, a key the dialog fails to write shows up as missing or different
    // instead of passing on its old value.
    for (const QString& key : current().keys(true))
        if (key.startsWith(maskBlock))
            current().remove(key);
    dialog.clickedOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << boxes.text().toStdString();
    for (const char* key : {"Pattern", "MaskMode", "NumberSymCellsX", "NumberSymCellsY", "Unit"})
        EXPECT_EQ(current().getString(maskBlock + key), before.getString(maskBlock + key)) << key;
    // Lengths are shown in millimetres and converted back, so they are compared as numbers rather
    // than as text.
    for (const char* key : {"VoxelLength", "PitchX", "PitchY", "Height", "MaskLengthX", "MaskLengthX1", "MaskLengthX2",
                            "Distance", "MaskLengthY", "MaskHeight", "ThicknessBottom", "ThicknessMiddle",
                            "ThicknessTop", "Steepness", "DeformationX", "DeformationY"})
        EXPECT_DOUBLE_EQ(current().getDouble(maskBlock + key), before.getDouble(maskBlock + key)) << key;
    // The read-outs have no key.
    EXPECT_FALSE(current().contains(maskBlock + "   Max. Relative Height"));
    // Ties the dialog to its consumer: the keys it has just written must be complete and valid
    // enough for the command to prepare.
    PatternMaskCmd command;
    EXPECT_TRUE(command.prepare(false)) << command.getErrorMessage().toStdString();
}

TEST_F(PaperMaskDLGTest, SectionsFollowTheLogisticBump)
{
    const MaskSectionInput in = builtinSection();
    const Chartane::MaskSections s = Chartane::computeMaskSections(in);
    // a is the level the curve rises from and b its full rise. Here a = 0.5 + 0.05 = 0.55 mm and b
    // = 2 - 0.05 - 0.05 = 1.9 mm; together they make the maximal height of 2.45 mm. The bump
    // itself reaches only a + b / (1 + e^-5), about 2.437 mm, hence a relative height of 0.9948.
    const double a = (in.height - in.maskHeight) / 2 + in.thicknessBottom / 2;
    const double b = in.maskHeight - in.thicknessBottom / 2 - in.thicknessTop / 2;
    EXPECT_DOUBLE_EQ(s.maximalHeight, in.maskHeight - in.thicknessTop / 2 + (in.height - in.maskHeight) / 2);
    // Both sections peak at their centre sample, r = 0.
    EXPECT_NEAR(s.relativeHeight, (a + b / (1 + std::exp(-in.steepness))) / (a + b), 1e-12);
    // With D = 1 the steepest slope is at r = 1: B S / (2 E).
    const double steepestY = std::atan(b * in.steepness / (2 * in.maskLengthY)) * 180 / std::numbers::pi;
    const double steepestX = std::atan(b * in.steepness / (2 * in.maskLengthX)) * 180 / std::numbers::pi;
    // For the 1 mm element the slope is atan(4.75), about 78.1 degrees, and for the 5.3 mm one
    // atan(0.896), about 41.9; a longer element rises more gently.
    EXPECT_NEAR(s.slopeYDegrees, steepestY, 0.3);
    EXPECT_NEAR(s.slopeXDegrees, steepestX, 0.3);
    // Regular yields one section for x and, at index 1, one for y. The size assertions come first
    // because the lines below index straight into the samples.
    ASSERT_EQ(s.curves.size(), 2u);
    ASSERT_EQ(s.curves[1].size(), 151u);
    // 151 samples make 150 equal steps, so the last one sits exactly at the end of the 2.5 mm
    // pitch and sample 75 on the element centre.
    EXPECT_DOUBLE_EQ(s.curves[1][150][0], in.pitchY);
    // Symmetric about the element centre.
    for (int i = 0; i <= 150; ++i)
        EXPECT_NEAR(s.curves[1][i][1], s.curves[1][150 - i][1], 1e-15) << i;
    EXPECT_DOUBLE_EQ(s.rangeX, in.pitchX);
}

TEST_F(PaperMaskDLGTest, PatternsChooseTheirSectionsAndInputs)
{
    // Each row lists the curves in drawing order, the end of the x axis in metres, and which
    // inputs the pattern leaves on display.
    struct Case
    {
        const char* pattern;
        QStringList curves;
        double rangeX;
        bool lengthXShown, smallCircleShown, deformationXShown;
    };
    const Case cases[] = {
        {"Regular", {"Mask Shape X-Direction", "Mask Shape Y-Direction", "Maximum Height"}, 0.0073, true, false, true},
        {"Staggered", {"Mask Shape X-Direction", "Mask Shape Y-Direction", "Maximum Height"}, 0.0073, true, false, true},
        {"SmallCircle",
         {"Mask Shape 1 X-Direction", "Mask Shape 2 X-Direction", "Mask Shape Y-Direction", "Maximum Height"},
         0.0073, false, true, true},
        {"Ridge", {"Mask Shape Y-Direction", "Maximum Height"}, 0.0025, false, false, false},
    };
    // One dialog goes through all the patterns, so inputs and curves of the previous pattern must
    // really disappear. SmallCircle followed by Ridge covers hiding the two circle lengths again.
    PaperMaskDLG dialog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        dialog.pattern->setCurrentItemText(QString::fromLatin1(c.pattern));
        QStringList names;
        for (int i = 0; i < dialog.graph->curveCount(); ++i)
            names << dialog.graph->legendName(i);
        EXPECT_EQ(names, c.curves);
        // The axis spans pitch X as long as an x section is drawn; Ridge has none, and the axis
        // shrinks to pitch Y.
        EXPECT_DOUBLE_EQ(dialog.graph->xMax(), c.rangeX);
        EXPECT_DOUBLE_EQ(dialog.graph->yMax(), 0.003);
        // The dialog is never shown, so isVisible would be false for every child; isHidden tells
        // whether the widget itself was hidden.
        EXPECT_EQ(!dialog.maskLengthX->label->isHidden(), c.lengthXShown);
        EXPECT_EQ(!dialog.maskLengthX1->label->isHidden(), c.smallCircleShown);
        EXPECT_EQ(!dialog.distance->label->isHidden(), c.smallCircleShown);
        EXPECT_EQ(!dialog.deformationX->label->isHidden(), c.deformationXShown);
        EXPECT_EQ(!dialog.slopeX->label->isHidden(), c.deformationXShown);
    }
    // SmallCircle: the x slope is the steeper of its two sections (the 2.5 mm element).
    MaskSectionInput in = builtinSection();
    in.pattern = QStringLiteral("SmallCircle");
    const Chartane::MaskSections both = Chartane::computeMaskSections(in);
    in.pattern = QStringLiteral("Regular");
    // The same section with a single element length serves as reference. By the slope formula of
    // the previous test, 2.5 mm gives atan(1.9), about 62.2 degrees, and 5 mm atan(0.95), about
    // 43.5, so the smaller element must win.
    in.maskLengthX = in.maskLengthX2;
    EXPECT_DOUBLE_EQ(both.slopeXDegrees, Chartane::computeMaskSections(in).slopeXDegrees);
    in.maskLengthX = in.maskLengthX1;
    EXPECT_GT(both.slopeXDegrees, Chartane::computeMaskSections(in).slopeXDegrees);

    // Fiber mode shows the force-on-mask switch.
    EXPECT_TRUE(dialog.fibersOnMask->isHidden());
    dialog.maskMode->setCurrentItemText(QStringLiteral("Fiber"));
    EXPECT_FALSE(dialog.fibersOnMask->isHidden());
}

TEST_F(PaperMaskDLGTest, LowMaskWarnsBelowNinetyFivePercentWithoutRefusing)
{
    // Built with BoxLog's own formatter, so that it matches the recorded text whatever form that
    // has.
    const QString warning = BoxLog::box("Warning", QStringLiteral("MaskGenerator"),
                                        QStringLiteral("You have chosen parameters for which the mask will not reach "
                                                       "the maximal height!"));
    BoxLog boxes;
    PaperMaskDLG dialog;
    // The two values sit on either side of the limit: exactly 95% is still accepted silently.
    for (const auto& [value, warns] : {std::pair{0.95, false}, std::pair{0.9499, true}}) {
        // The log accumulates, so it is emptied before each value to keep one round's boxes out of
        // the next.
        boxes.clear();
        // Written straight into the read-out: extraCheck judges the number held there and does not
        // compute it afresh from the shape inputs.
        dialog.relativeHeight->setValue(value);
        EXPECT_TRUE(dialog.extraCheck());
        EXPECT_EQ(boxes.text().contains(warning), warns) << value;
    }
    // A gentle bump stays far below: (A + B / (1 + e^-1)) / (A + B) = 0.791433.
    boxes.clear();
    // A change of steepness recomputes the read-out and so replaces the 0.9499 left by the loop.
    dialog.steepness->setValue(1.0);
    EXPECT_NEAR(dialog.relativeHeight->getValue(), (0.00055 + 0.0019 / (1 + std::exp(-1.0))) / 0.00245, 1e-6);
    // The warning appears on OK as well, yet the dialog closes as accepted and the low steepness
    // is stored.
    dialog.clickedOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.text().contains(warning));
    EXPECT_DOUBLE_EQ(current().getDouble(maskBlock + "Steepness"), 1.0);
}

// The helper writes only to the settings map, so it has to run before the dialog under test is
// constructed.
class PaperMaskDLG2Test : public testing::DefaultsProjectTest
{
protected:
    // Identical width and length tables on equal pitches of 6 mm, in metres.
    static void squareTuft(double lengthScale)
    {
        // With metres as display unit, the cell texts are the stored numbers themselves.
        current().put(mask2Block + "Unit", 0);
        current().put(mask2Block + "Length", 0.006);
        current().put(mask2Block + "Width", 0.006);
        // The centre heights are compared only for fibre masks.
        current().put(mask2Block + "MaskMode", "Fiber");
        for (const char* side : {"Inner", "Outer"}) {
            const QString s = QString::fromLatin1(side);
            // All sizes stay below the 6 mm pitch, so the range rule for table values passes and
            // cannot hide the height rule.
            const std::vector<double> sizes = s == "Inner" ? std::vector<double>{0.004, 0.003, 0.002}
                                                           : std::vector<double>{0.005, 0.004, 0.003};
            const std::vector<double> heights{0.0, 0.001, 0.002};
            std::vector<double> scaled = heights;
            // Scaling leaves the bottom row at 0 and moves the others: with 1.1 the top row goes
            // from 2 to 2.2 mm.
            for (double& h : scaled)
                h *= lengthScale;
            current().put(polygonal + "Tuft" + s + "Width", sizes);
            current().put(polygonal + "Tuft" + s + "WidthHeight", heights);
            current().put(polygonal + "Tuft" + s + "Length", sizes);
            // Only the outer length heights are scaled. The inner pair stays equal, so a failure
            // can come from the outer pair alone.
            current().put(polygonal + "Tuft" + s + "LengthHeight", s == "Outer" ? scaled : heights);
        }
    }
};

TEST_F(PaperMaskDLG2Test, BuiltInBlockOpensQuietlyComesBackOnOkAndTheCommandAcceptsIt)
{
    SettingsMap before = current();
    // Created before the dialog because its graphs are drawn during construction and may already
    // raise warnings.
    BoxLog boxes;
    PaperMaskDLG2 dialog;
    EXPECT_EQ(boxes.text(), "");
    EXPECT_EQ(dialog.windowTitle(), "Chartane Mask-Generator");
    EXPECT_EQ(dialog.commandName(), "Chartane:Mask2");
    EXPECT_EQ(dialog.unitBox->currentText(), "mm");
    // Column 0 of each table holds the heights, column 1 the widths or lengths.
    EXPECT_EQ(dialog.tables[PaperMaskDLG2::InnerWidth]->innerTable->horizontalHeaderItem(1)->text(),
              "inner width [mm]");
    EXPECT_EQ(dialog.tables[PaperMaskDLG2::OuterLength]->getCellText(2, 0), "2.4");
    EXPECT_EQ(dialog.tables[PaperMaskDLG2::OuterLength]->getCellText(2, 1), "6.8");
    // Derived read-outs: 8 mm at 20 micrometres, one cell.
    EXPECT_EQ(dialog.voxelsPerCellX->text(), "400");
    // The second direction uses the mask width: 6 mm at 20 micrometres.
    EXPECT_EQ(dialog.voxelsPerCellY->text(), "300");
    // Homogenous: no variation or redistribution tab.
    EXPECT_FALSE(dialog.tabs->isTabEnabled(PaperMaskDLG2::TuftVariationTab));
    EXPECT_FALSE(dialog.tabs->isTabEnabled(PaperMaskDLG2::RedistributionTab));
    EXPECT_TRUE(dialog.fibersOnMask->isHidden());

    // Takes out the polygon tables as well, so every value compared below must have been written
    // by OK.
    for (const QString& key : current().keys(true))
        if (key.startsWith(mask2Block))
            current().remove(key);
    dialog.clickedOk();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << dialog.message.toStdString();
    for (const char* key : {"TuftInnerWidth", "TuftInnerWidthHeight", "TuftOuterWidth", "TuftOuterWidthHeight",
                            "TuftInnerLength", "TuftInnerLengthHeight", "TuftOuterLength", "TuftOuterLengthHeight"}) {
        SCOPED_TRACE(key);
        // The metre values were turned into millimetre cell text and back, hence the comparison
        // with a tolerance.
        expectSameVectors(current().getDoubleVector(polygonal + key), before.getDoubleVector(polygonal + key));
    }
    for (const char* key : {"Length", "Width", "VoxelLength"})
        EXPECT_DOUBLE_EQ(current().getDouble(mask2Block + key), before.getDouble(mask2Block + key)) << key;
    // Choices, names and counts involve no unit conversion and must return as identical text.
    for (const char* key : {"Pattern", "MaskMode", "ResultFileName", "PointWeightWidth", "PointWeightLength", "Unit",
                            "Parallelization:Mode"})
        EXPECT_EQ(current().getString(mask2Block + key), before.getString(mask2Block + key)) << key;
    // Disabled tabs are written all the same.
    EXPECT_TRUE(current().contains(mask2Block + "HeightVariation"));
    EXPECT_TRUE(current().contains(mask2Block + "SVFRegion3"));
    // The dialog has no input for this switch, but after OK it must read as off.
    EXPECT_FALSE(current().getBool(mask2Block + "LoadPotentialFile"));
    PatternMaskCmd2 command;
    EXPECT_TRUE(command.prepare(false)) << command.getErrorMessage().toStdString();
}

TEST_F(PaperMaskDLG2Test, UnitSwitchRescalesTheTablesAndKeepsTheMetreValues)
{
    PaperMaskDLG2 dialog;
    DistributionTableWidget* outerWidth = dialog.tables[PaperMaskDLG2::OuterWidth];
    EXPECT_EQ(outerWidth->getCellText(0, 1), "4.8");
    // Index 0 is metres: the text 4.8 is rewritten as 0.0048, and the column headings change along
    // with it.
    dialog.unitBox->setCurrentIndex(0);
    EXPECT_EQ(outerWidth->getCellText(0, 1), "0.0048");
    EXPECT_EQ(outerWidth->getCellText(1, 0), "0.0014");
    EXPECT_EQ(outerWidth->innerTable->horizontalHeaderItem(0)->text(), "height [m]");
    EXPECT_EQ(outerWidth->innerTable->horizontalHeaderItem(1)->text(), "outer width [m]");
    // Goes from metres straight to micrometres, so a factor applied on top of an earlier one,
    // rather than in relation to it, would show here.
    dialog.unitBox->setCurrentIndex(2);
    EXPECT_EQ(outerWidth->getCellText(0, 1), "4800");
    // OK is pressed with micrometres on display: 4800 in the cell has to be stored as 0.0048
    // again.
    dialog.clickedOk();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << dialog.message.toStdString();
    expectSameVectors(current().getDoubleVector(polygonal + "TuftOuterWidth"), {0.0048, 0.0048, 0.0048});
    expectSameVectors(current().getDoubleVector(polygonal + "TuftOuterWidthHeight"), {0.0004, 0.0014, 0.0024});
    EXPECT_DOUBLE_EQ(current().getDouble(mask2Block + "Width"), 0.006);
    // The unit is stored as the index of the box, not as its name.
    EXPECT_EQ(current().getInt(mask2Block + "Unit"), 2);
}

TEST_F(PaperMaskDLG2Test, UnequalColumnsArePaddedWithZeros)
{
    current().put(mask2Block + "Unit", 0);
    // Three widths against two heights: the table takes the longer count, and the missing third
    // height is filled in as 0.
    current().put(polygonal + "TuftInnerWidth", std::vector<double>{0.004, 0.003, 0.002});
    current().put(polygonal + "TuftInnerWidthHeight", std::vector<double>{0.0, 0.001});
    // A vector stored as NONE loads as empty, which leaves this table without rows.
    current().put(polygonal + "TuftOuterLength", "NONE");
    current().put(polygonal + "TuftOuterLengthHeight", "NONE");
    BoxLog boxes;
    PaperMaskDLG2 dialog;
    DistributionTableWidget* innerWidth = dialog.tables[PaperMaskDLG2::InnerWidth];
    EXPECT_EQ(innerWidth->numberOfRows, 3);
    EXPECT_EQ(innerWidth->getCellText(2, 0), "0");
    EXPECT_EQ(innerWidth->getCellText(2, 1), "0.002");
    // Both graph updates check every table, so the empty one warns twice.
    const QString noPoints = QStringLiteral("One has to give at least one point for a poygonal shape.");
    // The count includes the warnings of construction, which is why the log was set up before the
    // dialog.
    EXPECT_EQ(boxes.text().count(BoxLog::box("Warning", QStringLiteral("Create Graph"), noPoints)), 2);
    EXPECT_EQ(dialog.tables[PaperMaskDLG2::OuterLength]->numberOfRows, 0);
    // On opening the empty table only warns; here it makes the check fail, with the same text in
    // message instead of a box.
    EXPECT_FALSE(dialog.extraCheck());
    EXPECT_EQ(dialog.message, noPoints);
}

TEST_F(PaperMaskDLG2Test, TableValuesMustLieWithinThePitch)
{
    struct Case
    {
        PaperMaskDLG2::Table table;
        const char* value;  // metres
        // A null message marks a case that has to pass.
        const char* message;
    };
    const char* widthMessage = "The outer width values must be in the range from 0 to mask width.";
    // The limits belong to the range: with a width of 6 mm, 0.006 passes and 0.0060001 does not.
    // The length tables are measured against 8 mm instead, so 0.008 is allowed there, while 0.007
    // is already too much for a width.
    const Case cases[] = {
        {PaperMaskDLG2::OuterWidth, "0.006", nullptr},
        {PaperMaskDLG2::OuterWidth, "-0.0001", widthMessage},
        {PaperMaskDLG2::OuterWidth, "0.0060001", widthMessage},
        {PaperMaskDLG2::InnerWidth, "0.007", "The inner width values must be in the range from 0 to mask width."},
        {PaperMaskDLG2::InnerLength, "0.0081", "The inner length values must be in the range from 0 to mask length."},
        {PaperMaskDLG2::OuterLength, "0.008", nullptr},
        {PaperMaskDLG2::OuterLength, "-1", "The outer length values must be in the range from 0 to mask length."},
    };
    // Metres as display unit, so the texts of the cases can go into the cells unconverted.
    current().put(mask2Block + "Unit", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " in table " + std::to_string(c.table));
        // A new dialog for each case loads the tables from the map again, so an edited cell does
        // not carry over.
        PaperMaskDLG2 dialog;
        // Column 1 is the size column; the height in column 0 is left alone.
        dialog.tables[c.table]->setCellText(1, 1, QString::fromLatin1(c.value));
        // Called directly instead of through extraCheck, so that no other rule can decide the
        // result.
        EXPECT_EQ(dialog.checkTuftPolygons(), c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(dialog.message, c.message);
        }
    }
}

TEST_F(PaperMaskDLG2Test, FibreMasksNeedMatchingCentreHeights)
{
    struct Case
    {
        double lengthScale;  // outer length heights over outer width heights
        const char* message;
    };
    // 2.0 against 2.2 gives 0.0909; against 2.3, 0.1304.
    const Case cases[] = {{1.0, nullptr},
                          {1.1, nullptr},
                          {1.15, "The center height-difference of the outer tuft-curve for width and length direction "
                                 "is larger than 10%."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lengthScale);
        // Rewrites all eight table vectors for this case. The difference is relative to the larger
        // height: 0.2 / 2.2 stays below 10%, whereas 0.2 / 2.0 would lie right on the limit.
        squareTuft(c.lengthScale);
        BoxLog boxes;
        PaperMaskDLG2 dialog;
        EXPECT_EQ(dialog.checkTuftCenterHeights(), c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(dialog.message, c.message);
        }
        // Homogenous masks do not compare.
        dialog.maskMode->setCurrentItemText(QStringLiteral("Homogenous"));
        // The tables are the same as in the check above, so even the pair that has just failed
        // passes once the mode changes.
        EXPECT_TRUE(dialog.checkTuftCenterHeights());
    }
    // The inner pair is compared after the outer one.
    squareTuft(1.0);
    // The outer pair is equal again, so the result hangs on the inner one: 2 against 3 mm differ
    // by a third.
    current().put(polygonal + "TuftInnerLengthHeight", std::vector<double>{0.0, 0.0015, 0.003});
    PaperMaskDLG2 dialog;
    EXPECT_FALSE(dialog.extraCheck());
    EXPECT_EQ(dialog.message, "The center height-difference of the inner tuft-curve for width and length direction "
                              "is larger than 10%.");
}

TEST_F(PaperMaskDLG2Test, CornerRadiusCountsOnlyForCorneredShapes)
{
    // Far outside the range from 0 to 1, so a case can pass only if the radius is not checked at
    // all.
    current().put(mask2Block + "CornerRadius", 5.0);
    struct Case
    {
        const char* pattern;
        const char* shape;
        bool passes;
    };
    // An ellipse has no corners to round, and for Ridge the element shape does not matter, so even
    // Rectangle passes there.
    const Case cases[] = {{"Regular", "Ellipse", true}, {"Regular", "Rectangle", false},
                          {"Staggered", "Diamond", false}, {"Ridge", "Rectangle", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.shape);
        // Pattern and shape are set in the map, so the rule and the visibility are tested as they
        // stand right after loading.
        current().put(mask2Block + "Pattern", c.pattern);
        current().put(mask2Block + "ElementShape", c.shape);
        PaperMaskDLG2 dialog;
        EXPECT_EQ(dialog.extraCheck(), c.passes) << dialog.message.toStdString();
        if (!c.passes) {
            EXPECT_EQ(dialog.message, "The 'CornerRadius' must be in the range from 0 to 1.");
        }
        // The input is hidden in exactly the cases where its value is ignored, so a user is not
        // refused over a field that is out of sight.
        EXPECT_EQ(dialog.cornerRadius->label->isHidden(),
                  QString::fromLatin1(c.shape) == "Ellipse" || QString::fromLatin1(c.pattern) == "Ridge");
    }
}

TEST_F(PaperMaskDLG2Test, PatternAndModeDecideWhatCanBeEdited)
{
    // More than one cell, so that the drop to 1 under Ridge is visible.
    current().put(mask2Block + "NumberSymCellsX", 4);
    PaperMaskDLG2 dialog;
    EXPECT_TRUE(dialog.tabs->isTabEnabled(PaperMaskDLG2::TuftLengthTab));
    EXPECT_EQ(dialog.cellsX->value(), 4);
    dialog.pattern->setCurrentItemText(QStringLiteral("Ridge"));
    EXPECT_FALSE(dialog.tabs->isTabEnabled(PaperMaskDLG2::TuftLengthTab));
    // Ridge forces the count to 1 and swaps the editable field for its read-only mirror, so the
    // number can still be seen but not changed.
    EXPECT_EQ(dialog.cellsX->value(), 1);
    EXPECT_TRUE(dialog.cellsX->isHidden());
    EXPECT_FALSE(dialog.cellsX->mirror->isHidden());
    EXPECT_TRUE(dialog.elementShape->isHidden());
    // Total length follows the cell count: 1 x 8 mm.
    EXPECT_DOUBLE_EQ(dialog.totalLength->getValue(), 0.008);

    // Fibre mode alone opens the variation tab; the redistribution tab also needs the basis-weight
    // switch, which is set further down.
    dialog.maskMode->setCurrentItemText(QStringLiteral("Fiber"));
    EXPECT_TRUE(dialog.tabs->isTabEnabled(PaperMaskDLG2::TuftVariationTab));
    EXPECT_FALSE(dialog.tabs->isTabEnabled(PaperMaskDLG2::RedistributionTab));
    EXPECT_FALSE(dialog.fibersOnMask->isHidden());
    EXPECT_FALSE(dialog.preserveBasisWeight->isHidden());
    dialog.bwRedistribution->setChecked(true);
    EXPECT_TRUE(dialog.tabs->isTabEnabled(PaperMaskDLG2::RedistributionTab));
    // Redistribution draws the region borders into the width graph.
    dialog.heightRegion1->setValue(0.001);
    // Redraws explicitly so that the graph includes the new border. Values set in code are in
    // metres, so 0.001 means 1 mm although the dialog displays millimetres.
    dialog.createWidthGraph();
    // Four curves for the points and fits of the inner and outer surface, then two region borders
    // from index 4 on. The assertion protects the indexed access below.
    ASSERT_EQ(dialog.widthGraph->curveCount(), 6);
    EXPECT_EQ(dialog.widthGraph->legendName(4), "Region 1 / Region 2");
    EXPECT_DOUBLE_EQ(dialog.widthGraph->curve(4)[0][1], 0.001);
    // The start of region 2 is derived: region 1 starts at 0 and is 1 mm high, so region 2 begins
    // at 1 mm.
    EXPECT_DOUBLE_EQ(dialog.region2From->getValue(), 0.001);
    // Manual redistribution hides the SVF targets.
    dialog.autoRedistribution->setChecked(false);
    EXPECT_TRUE(dialog.svfRegion2->label->isHidden());
    // The relative amount is editable once the automatic choice is off.
    EXPECT_TRUE(dialog.relativeRedistribution->isEnabled());
}

// Read-outs are fixed: their value shows as read-only text in place of the
// field, also for the ones made fixed before they were placed.
TEST_F(PaperMaskDLG2Test, FixedReadOutsShowTheirValues)
{
    // Takes the same widget twice: as SingleFieldInput for its label and mirror, and as QLineEdit
    // for the field itself, whose visibility and text are compared with them.
    const auto expectShown = [](SingleFieldInput* input, QLineEdit* field) {
        EXPECT_FALSE(input->label->isHidden());
        EXPECT_FALSE(input->mirror->isHidden());
        EXPECT_TRUE(field->isHidden());
        EXPECT_EQ(input->mirror->text(), field->text());
    };
    PaperMaskDLG first;
    for (DoubleInput* readOut : {first.relativeHeight, first.slopeX, first.slopeY}) {
        SCOPED_TRACE(readOut->label->text().toStdString());
        expectShown(readOut, readOut);
        // Two empty texts would also be equal, so the computed read-outs must contain something.
        EXPECT_FALSE(readOut->text().isEmpty());
    }
    PaperMaskDLG2 second;
    // Read-outs from three tabs and the main inputs are covered, all of them checked without any
    // edit after opening.
    for (DoubleInput* readOut : {second.voxelsPerCellX, second.voxelsPerCellY, second.totalLength,
                                 second.totalWidth, second.region1From, second.region2From, second.region3From}) {
        SCOPED_TRACE(readOut->label->text().toStdString());
        expectShown(readOut, readOut);
    }
    EXPECT_EQ(second.voxelsPerCellX->mirror->text(), "400");  // 8 mm at 20 um
    EXPECT_EQ(second.region1From->mirror->text(), "0");
    // This one is a TextInput holding words instead of a number, so it does not fit into the loop
    // over DoubleInput.
    expectShown(second.region3To, second.region3To);
    EXPECT_EQ(second.region3To->mirror->text(), "max height");
}

TEST_F(PaperMaskDLG2Test, PointWeightPullsTheCurveTowardsTheTablePoints)
{
    current().put(mask2Block + "Unit", 0);
    PaperMaskDLG2 dialog;
    // Distance of the inner curve's highest sample from the top table point (2 mm).
    auto gap = [&](int weight) {
        // Changing the weight redraws the graph at once; the curves are fetched only afterwards
        // and so belong to the new weight.
        dialog.pointWeightWidth->setValue(weight);
        const GraphWidget::Curve& points = dialog.widthGraph->curve(0);
        EXPECT_EQ(dialog.widthGraph->legendName(0), "Inner Points");
        EXPECT_EQ(dialog.widthGraph->legendName(1), "Inner Curve");
        EXPECT_EQ(dialog.widthGraph->legendName(3), "Outer Curve");
        // The middle cell only: three rows, both flanks, each repeated.
        EXPECT_EQ(points.size(), static_cast<std::size_t>(6 * weight));
        // With a weight of 30 this covers 180 points, and all of them must lie within one pitch of
        // 6 mm, none in a neighbouring cell.
        for (const GraphWidget::Point& p : points) {
            EXPECT_GE(p[0], 0.0);
            EXPECT_LE(p[0], 0.006);
        }
        double top = 0;
        for (const GraphWidget::Point& p : dialog.widthGraph->curve(1))
            top = std::max(top, p[1]);
        // Positive when the curve stays below the top table point, so a smaller value means a
        // closer fit.
        return 0.002 - top;
    };
    // The loose fit must miss the point for the comparison to mean anything; repeating each point
    // 30 times must then cut the miss to less than half.
    const double loose = gap(1);
    const double tight = gap(30);
    EXPECT_GT(loose, 0.0);
    EXPECT_LT(tight, loose / 2);
    // The axis covers a single cell, which is the mask width.
    EXPECT_DOUBLE_EQ(dialog.widthGraph->xMax(), 0.006);
}

}  // namespace
}  // namespace tessaro
