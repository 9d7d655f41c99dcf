/*
 * Feeds short settings texts to MasterTsrVisTab and checks the runs, combo boxes and curves that
 * come out. The first test works on one tab throughout, so each step starts from the box indexes
 * the previous one left behind. The last test goes through registerMasterTsrVisTab and
 * createVisualisationTab instead of the constructor.
 */
#include "gui/results/plots/MasterTsrVisTab.h"

#include "gui/plots/GraphWidget.h"
#include "gui/results/tabs/TabDispatch.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

using Curve = GraphWidget::Curve;

// A text that does not parse is recorded as a failure, but the page is still returned and the
// calling test goes on with it. The valid flag has to be set here, because a tab made from a page
// without it has neither graph nor layout.
ResultPage masterPage(const QString& result)
{
    ResultPage page;
    page.valid = true;
    page.commandName = "createMasterTsr.m";
    EXPECT_TRUE(page.resultMap.readString(result));
    return page;
}

TEST(MasterTsrVisTabTest, PlotsAResultOverAVariableWithTheOthersFixed)
{
    // Runs (A, B, R) = (1, 1, 10), (2, 1, 20), (1, 2, 30), (2, 2, 40); the
    // blank before a value does not make it another fixed value.
    MasterTsrVisTab tab(masterPage("VariableNames A, B\nResultNames R\nA 1,2,1,2\nB 1, 1,2,2\nQuestion1 10,20,30,40\n"));
    ASSERT_EQ(tab.runs().size(), 4u);
    ASSERT_EQ(tab.fixedBoxes().size(), 2u);
    EXPECT_EQ(tab.fixedBoxes()[1]->count(), 2);
    EXPECT_EQ(tab.varyBox()->itemText(0), "NONE");
    EXPECT_EQ(tab.varyBox()->itemText(2), "B");
    GraphWidget* graph = tab.graph();
    ASSERT_EQ(graph->curveCount(), 1);
    EXPECT_EQ(graph->curve(0), (Curve{{1, 10}, {2, 20}}));
    EXPECT_FALSE(tab.fixedBoxes()[0]->isEnabled());
    EXPECT_TRUE(tab.fixedBoxes()[1]->isEnabled());

    // A new fixed value waits for the next axis change.
    tab.fixedBoxes()[1]->setCurrentIndex(1);
    EXPECT_EQ(graph->curve(0), (Curve{{1, 10}, {2, 20}}));
    // B now varies, so each of its values gives a curve named after it, and the value chosen in
    // its own box no longer filters the runs.
    tab.varyBox()->setCurrentIndex(2);
    ASSERT_EQ(graph->curveCount(), 2);
    EXPECT_EQ(graph->curve(0), (Curve{{1, 10}, {2, 20}}));
    EXPECT_EQ(graph->curve(1), (Curve{{1, 30}, {2, 40}}));
    EXPECT_EQ(graph->curveStyle(0).name, "1");
    EXPECT_EQ(graph->curveStyle(1).name, "2");
    EXPECT_FALSE(tab.fixedBoxes()[1]->isEnabled());

    // The x variable as vary variable: one curve with B fixed at 2.
    tab.varyBox()->setCurrentIndex(1);
    ASSERT_EQ(graph->curveCount(), 1);
    EXPECT_EQ(graph->curve(0), (Curve{{1, 30}, {2, 40}}));
    // B is no longer the vary variable: its box is enabled again.
    EXPECT_FALSE(tab.fixedBoxes()[0]->isEnabled());
    EXPECT_TRUE(tab.fixedBoxes()[1]->isEnabled());
}

TEST(MasterTsrVisTabTest, TextsThatAreNoNumbersPlotAtZeroAndShortListsEndTheRuns)
{
    // A has three entries and R only two, so the third entry gives no run, yet its text still
    // counts as a fixed value. Both remaining runs lie at x = 1, the first at y = 0 because abc is
    // not a number.
    MasterTsrVisTab tab(masterPage("VariableNames A\nResultNames R\nA 1,1.0,3\nQuestion1 abc,5\n"));
    ASSERT_EQ(tab.runs().size(), 2u);
    EXPECT_EQ(tab.fixedBoxes()[0]->count(), 3) << "1 and 1.0 are two values";
    EXPECT_EQ(tab.graph()->curve(0), (Curve{{1, 0}, {1, 5}}));
    // Only blanks at the ends are cut: the last blank goes, but the tab before it stays and also
    // ends the trimming.
    EXPECT_EQ(trimBlanks("  a b\t "), "a b\t");

    ResultPage unread = masterPage("VariableNames A\n");
    unread.valid = false;
    MasterTsrVisTab empty(unread);
    EXPECT_EQ(empty.graph(), nullptr);
    EXPECT_EQ(empty.layout(), nullptr);
}

TEST(MasterTsrVisTabTest, DispatchCreatesItForMasterResultsOnceRegistered)
{
    const QString result = QStringLiteral("VariableNames A\nResultNames R\nA 1,2\nQuestion1 10,20\n");
    registerMasterTsrVisTab();
    std::unique_ptr<VisualisationTab> tab(createVisualisationTab(masterPage(result)));
    auto* master = dynamic_cast<MasterTsrVisTab*>(tab.get());
    ASSERT_NE(master, nullptr);
    ASSERT_EQ(master->graph()->curveCount(), 1);
    EXPECT_EQ(master->graph()->curve(0), (Curve{{1, 10}, {2, 20}}));
    EXPECT_EQ(master->resultPage.commandName, QStringLiteral("createMasterTsr.m"));

    // The command name is compared with regard to case, so the lower-case spelling finds no tab
    // even though the result itself is the same.
    ResultPage other = masterPage(result);
    other.commandName = QStringLiteral("createmastertsr.m");
    EXPECT_EQ(createVisualisationTab(other), nullptr);
}

}  // namespace
}  // namespace tessaro
