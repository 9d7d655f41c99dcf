/*
 * Puts pages on a real QTabWidget and checks that a renderer's shown flag, or a direct slot call,
 * enables and disables the page's tab. The last test ties a check box to a boolean variable and
 * changes each side in turn.
 */
#include "view/overlays/pages/RendererCheckBox.h"
#include "view/overlays/pages/RendererControl.h"

#include "view/vars/Var.h"
#include "view/vars/Vars.h"

#include <QSignalSpy>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(RendererControlTest, TabIsUsableWhileTheRendererIsShown)
{
    QTabWidget tabs;
    // This filler page takes index 0, so the renderer page gets index 1 and there is a tab to fall
    // back to.
    auto* first = new QWidget;
    tabs.addTab(first, QStringLiteral("Structure"));
    RenderVars arrows(QStringLiteral("ArrowRenderer"));
    arrows.shown().set(false);
    auto* page = new RendererControl(arrows, QStringLiteral("Arrows"), &tabs);
    ASSERT_EQ(page->tabIndex(), 1);
    EXPECT_EQ(tabs.tabText(1), QStringLiteral("Arrows"));
    EXPECT_FALSE(tabs.isTabEnabled(1));

    arrows.shown().set(true);
    EXPECT_TRUE(tabs.isTabEnabled(1));
    tabs.setCurrentIndex(1);
    // Hiding the renderer while its tab is current leaves for tab 0.
    arrows.shown().set(false);
    EXPECT_FALSE(tabs.isTabEnabled(1));
    EXPECT_EQ(tabs.currentIndex(), 0);
}

TEST(RendererControlTest, FirstTabStaysCurrentWhenDisabled)
{
    QTabWidget tabs;
    auto* page = new RendererControl(QStringLiteral("Result"), &tabs);
    // This page was built without a variable, so the slot is called by hand.
    page->slotSetEnabled(true);
    EXPECT_EQ(tabs.currentIndex(), 0);
    page->slotSetEnabled(false);
    // With a single tab there is nowhere to move to, so index 0 stays current although its tab is
    // now disabled.
    EXPECT_EQ(tabs.currentIndex(), 0);
    EXPECT_FALSE(tabs.isTabEnabled(0));
}

TEST(RendererControlTest, CheckBoxAndVariableFollowEachOther)
{
    QWidget page;
    VarBool numbers(QStringLiteral("ShowNumbers"), true);
    RendererCheckBox box(numbers, QStringLiteral("Numbers"), &page);
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(box.text(), QStringLiteral("Numbers"));
    QSignalSpy changes(&numbers, qOverload<bool>(&VarBase::changed));
    box.setChecked(false);
    EXPECT_FALSE(numbers.value());
    EXPECT_EQ(changes.count(), 1);  // the round trip ends at the equal value
    numbers.set(true);
    EXPECT_TRUE(box.isChecked());
}

}  // namespace
}  // namespace tessaro
