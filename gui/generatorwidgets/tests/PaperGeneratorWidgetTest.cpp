/*
 * These tests check the paper fibre page and the list that holds several of them. The mode number
 * (3 lays fibres down, 4 places them at random), the profile and the length kind given to the
 * constructor decide which tabs, rows and keys exist, and the shape and orientation modes change
 * them afterwards. Storage is checked by writing a map, reading it into a second widget with the
 * same constructor arguments and comparing the text of both maps. Tests that ask what is visible
 * or clickable show the widget and process events first.
 */
#include "gui/generatorwidgets/PaperGeneratorWidget.h"

#include "core/settings/SettingsMap.h"
#include "generators/distributions/ValueDistribution.h"
#include "generators/distributions/widgets/CenterDistributionWidget.h"
#include "generators/distributions/widgets/ValueDistributionInput.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/generatorwidgets/GeneratorTableWidget.h"
#include "gui/generatorwidgets/TadObjectWidget.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"

#include <QApplication>
#include <QLabel>
#include <QTabBar>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Returns the tab titles in order, so that one comparison covers the presence, the number and the
// order of the pages.
QStringList tabs(const PaperGeneratorWidget& widget)
{
    QStringList titles;
    for (int i = 0; i < widget.count(); ++i)
        titles << widget.tabText(i);
    return titles;
}

// The label texts the "Fiber" page lays out and does not hide.
QStringList fibreRows(const PaperGeneratorWidget& widget)
{
    QStringList rows;
    for (QLabel* label : widget.widget(0)->findChildren<QLabel*>()) {
        // findChildren() searches the whole subtree; the parent check drops labels that sit inside
        // the input widgets and keeps the page's own row labels.
        if (!label->isHidden() && label->parentWidget() == widget.widget(0))
            rows << label->text();
    }
    return rows;
}

// Torsion needs both a profile that is not circular and a shape that is not straight: Cellulose
// loses the tab at shape index 2 and regains it at 1, while Circular has three tabs at each index.
TEST(PaperGeneratorWidgetTest, PagesFollowModeProfileAndLength)
{
    PaperGeneratorWidget layDown(3, "Circular", "Short");
    EXPECT_EQ(tabs(layDown), (QStringList{"Fiber", "Orientation", "Shape"}));
    const QStringList rows = fibreRows(layDown);
    EXPECT_TRUE(rows.contains("Diameter [m]")) << rows.join('|').toStdString();
    EXPECT_TRUE(rows.contains("Stiffness")) << rows.join('|').toStdString();
    EXPECT_TRUE(rows.contains("Fiber Length [m]"));
    EXPECT_TRUE(layDown.center->isHidden());

    PaperGeneratorWidget random(4, "Cellulose", "Infinite");
    EXPECT_EQ(tabs(random), (QStringList{"Fiber", "Orientation", "Shape", "Torsion"}));
    const QStringList cellulose = fibreRows(random);
    EXPECT_TRUE(cellulose.contains("Diameter 2 [m]"));
    EXPECT_TRUE(cellulose.contains("Wall Thickness [m]"));
    EXPECT_FALSE(cellulose.contains("Fiber Length [m]"));
    EXPECT_FALSE(cellulose.contains("Stiffness"));
    EXPECT_FALSE(random.center->isHidden());
    random.shapeMode->setCurrentIndex(2);
    EXPECT_EQ(random.count(), 3);
    random.shapeMode->setCurrentIndex(1);
    EXPECT_EQ(tabs(random), (QStringList{"Fiber", "Orientation", "Shape", "Torsion"}));

    PaperGeneratorWidget circular(4, "Circular", "Short");
    for (int shape : {0, 1, 2}) {
        circular.shapeMode->setCurrentIndex(shape);
        EXPECT_EQ(circular.count(), 3) << shape;
    }
}

// Inputs that no page lays out must not appear over the tab bar once the
// widget is shown.
TEST(PaperGeneratorWidgetTest, InputsOnNoPageStayHiddenWhenShown)
{
    PaperGeneratorWidget random(4, "Cellulose", "Infinite");
    random.resize(500, 400);
    random.show();
    QApplication::processEvents();
    // isVisible() is right here because the widget is shown. An input without a layout would
    // otherwise appear at the widget's top left corner, over the tabs.
    EXPECT_FALSE(random.stiffness->isVisible());
    EXPECT_FALSE(random.roundedEnds->isVisible());

    // A lay-down fibre keeps its stiffness through every shape but the straight one.
    PaperGeneratorWidget layDown(3, "Circular", "Short");
    layDown.show();
    QApplication::processEvents();
    EXPECT_TRUE(layDown.stiffness->isVisible());
    EXPECT_TRUE(layDown.roundedEnds->isVisible());
    layDown.shapeMode->setCurrentIndex(2);
    EXPECT_FALSE(layDown.stiffness->isVisible());
}

// A click reaches the tab it is on and the input under it: nothing of the
// widget's own lies over its tab bar or pages.
TEST(PaperGeneratorWidgetTest, ClicksReachTheTabsAndInputs)
{
    PaperGeneratorWidget widget(4, "Cellulose", "Infinite");
    widget.resize(500, 400);
    widget.show();
    QApplication::processEvents();
    for (int tab = 0; tab < widget.count(); ++tab) {
        const QPoint at = widget.tabBar()->mapTo(&widget, widget.tabBar()->tabRect(tab).center());
        EXPECT_EQ(widget.childAt(at), widget.tabBar()) << tab;
    }
    // The loop above never changes the current tab, so the first page, which holds this line, is
    // still the one in front.
    QWidget* const line = widget.thickness1->summaryLine;
    EXPECT_EQ(widget.childAt(line->mapTo(&widget, line->rect().center())), line);
}

// The selected modes decide which keys are written, and a reader must restore the modes so that it
// writes the same keys again.
TEST(PaperGeneratorWidgetTest, StoredModesDecideTheKeysWritten)
{
    // The inner scope destroys the source before the map is used, so the map must hold its own
    // data.
    SettingsMap stored;
    {
        PaperGeneratorWidget source(4, "Elliptical", "Short");
        source.orientationMode->setCurrentIndex(1);
        source.shapeMode->setCurrentIndex(2);
        source.writeToMap(stored);
    }
    EXPECT_EQ(stored.getInt("OrientationMode"), 1);
    EXPECT_TRUE(stored.contains("OrientationAngleDistribution"));
    EXPECT_FALSE(stored.contains("Anisotropy"));
    // These keys are absent with shape index 2, the straight fibre.
    for (const char* key : {"SegmentLength", "RandomnessInPlane", "ForceInPlane", "LateralLengthDistribution"})
        EXPECT_FALSE(stored.contains(key)) << key;
    // A hidden input does not by itself lose its key: shape index 2 hides the stiffness of a
    // lay-down fibre, yet the key is still written with that shape here.
    EXPECT_TRUE(stored.contains("Stiffness"));

    PaperGeneratorWidget copy(4, "Elliptical", "Short");
    copy.readFromMap(&stored);
    EXPECT_FALSE(copy.orientationAngle->nameLabel->isHidden());
    EXPECT_TRUE(copy.anisotropy->isHidden());
    SettingsMap again;
    copy.writeToMap(again);
    // Comparing the whole text also catches additional keys, which the single contains() checks
    // would miss.
    EXPECT_EQ(again.toText(true, true), stored.toText(true, true));

    SettingsMap rectangular;
    PaperGeneratorWidget(3, "Rectangular", "Infinite").writeToMap(rectangular);
    EXPECT_TRUE(rectangular.contains("SideLength1Distribution"));
    EXPECT_TRUE(rectangular.contains("SideLength2Distribution"));
    EXPECT_FALSE(rectangular.contains("LengthDistribution"));
    EXPECT_FALSE(rectangular.contains("RoundedEnd"));
}

// Puts one entry of each offered type into a list and sends the list through a map at three units,
// so numbering and per-type prefixes such as "FiberType1:" are covered too.
TEST(PaperGeneratorWidgetTest, EveryPaperTypeRoundTripsInTheListAtEveryUnit)
{
    for (int mode : {3, 4}) {
        for (double factor : {1.0, 1000.0, 1e6}) {
            TadObjectWidget list(mode);
            for (int i = 0; i < list.generatorNames().size(); ++i)
                ASSERT_TRUE(list.addGenerator(i)) << list.generatorNames()[i].toStdString();
            // The list takes the unit name first and the factor second, the reverse of the single
            // widgets' setUnit().
            list.setUnit("u", factor);
            SettingsMap map;
            list.writeToMap(map);
            // Mode 3 offers 4 types and mode 4 offers 8, one entry each.
            EXPECT_EQ(map.getInt("NumberOfFiberTypes"), mode == 3 ? 4 : 8);
            EXPECT_TRUE(map.contains("FiberType1:SpecificWeight"));
            TadObjectWidget copy(mode);
            copy.setUnit("u", factor);
            QString error;
            ASSERT_TRUE(copy.readFromMap(map, error)) << error.toStdString();
            SettingsMap again;
            copy.writeToMap(again);
            EXPECT_EQ(again.toText(true, true), map.toText(true, true)) << mode << " " << factor;
        }
    }
}

TEST(PaperGeneratorWidgetTest, MicrometresShowAStoredDiameterExactly)
{
    ValueDistribution d;
    d.setConstant(2.5e-5);
    PaperGeneratorWidget source(4, "Circular", "Infinite");
    source.thickness1->setDistribution(d);
    SettingsMap map;
    source.writeToMap(map);
    PaperGeneratorWidget copy(4, "Circular", "Infinite");
    copy.readFromMap(&map);
    // The unit changes after reading: 2.5e-5 m times 1e6 shows as 25, and writing again must give
    // the original text, so the display factor must not leak into the stored value.
    copy.setUnit(1e6, "um");
    EXPECT_EQ(copy.thickness1->summaryLine->text(), "25");
    SettingsMap again;
    copy.writeToMap(again);
    EXPECT_EQ(again.toText(true, true), map.toText(true, true));
}

// The list refuses a fourth type in mode 3: four calls leave three rows and one message.
TEST(PaperGeneratorWidgetTest, ChartaneListTakesAtMostThreeTypes)
{
    // Created before the calls, because the message it has to record is raised while
    // addGenerator() runs.
    testing::BoxLog log;
    TadObjectWidget list(3);
    for (int i = 0; i < 4; ++i)
        list.addGenerator();
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_EQ(log.text(),
              testing::BoxLog::box("Information", "Add Object Type", "Only 3 fiber types are allowed in Chartane."));
    EXPECT_DOUBLE_EQ(list.rowWidget(0)->density(), 1.5);
}

}  // namespace
}  // namespace tessaro
