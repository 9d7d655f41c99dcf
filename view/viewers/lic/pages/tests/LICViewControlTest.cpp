/*
 * Tests the LIC control page against its state: what the combos, slider boxes and check boxes
 * write to it, and which changes come back. Each test builds a page on a tab widget, drives it
 * through its widgets and compares both sides. The structure sits in the TS singleton and sets the
 * position limits, so tests that check limits set one first.
 */
#include "view/viewers/lic/pages/LICViewControl.h"

#include "app/core/TS.h"
#include "gui/widgets/EditSliderBox.h"
#include "structure/grid/VG.h"
#include "view/overlays/pages/RendererCheckBox.h"
#include "view/vars/TVFColorSettings.h"
#include "view/viewers/lic/LICState.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

class LICViewControlTest : public ::testing::Test
{
protected:
    // The singleton outlasts the fixture, so the structure is removed here to keep its size from
    // reaching the next test.
    void TearDown() override { TS::instance().deleteVG(); }

    static void setStructure(int nx, int ny, int nz)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        TS::instance().setVG(std::move(vg), 1e-6);
    }

    QTabWidget tabs;
    LICState state;
};

TEST_F(LICViewControlTest, PlaneChoiceSetsTheDirectionAndLimitsThePosition)
{
    setStructure(100, 50, 20);
    LICViewControl page(state, QStringLiteral("Schlieren"), &tabs);
    EXPECT_EQ(tabs.tabText(page.tabIndex()), QStringLiteral("Schlieren"));
    QSignalSpy announced(&state, qOverload<>(&VarBase::changed));
    page.planeBox()->setCurrentIndex(1);
    EXPECT_EQ(state.direction.value(), 1);
    EXPECT_EQ(page.positionBox()->spinBox()->minimum(), 0);
    // Plane 1 runs along the second axis, which has 50 layers, so the last position is 49; plane 2
    // has 20 and ends at 19.
    EXPECT_EQ(page.positionBox()->spinBox()->maximum(), 49);
    // The group announces the whole edit once.
    EXPECT_EQ(announced.count(), 1);
    page.planeBox()->setCurrentIndex(2);
    EXPECT_EQ(page.positionBox()->spinBox()->maximum(), 19);
    page.positionBox()->setValue(7);
    EXPECT_EQ(state.position.value(), 7);
}

TEST_F(LICViewControlTest, TypeAndPlaneOverrideARestoredStateAtTheNextChange)
{
    state.type.set(2);
    state.direction.set(0);
    LICViewControl page(state, QStringLiteral("Schlieren"), &tabs);
    EXPECT_EQ(page.typeBox()->currentIndex(), 4);
    // Building the page leaves the state's type alone, although the combo opens at 4.
    EXPECT_EQ(state.type.value(), 2);
    // The structure change takes the combos' own choices.
    setStructure(10, 12, 14);
    emit TS::instance().GeometryChanged();
    EXPECT_EQ(state.type.value(), 4);
    // The limit is nx - 1, so direction 0 is in force.
    EXPECT_EQ(page.positionBox()->spinBox()->maximum(), 9);
    page.typeBox()->setCurrentIndex(1);
    EXPECT_EQ(state.type.value(), 1);
    state.type.set(3);
    // The type is not bound back: writing the state leaves the combo at 1.
    EXPECT_EQ(page.typeBox()->currentIndex(), 1);
}

TEST_F(LICViewControlTest, BoxesAreBoundAndColorizeStartsOff)
{
    TVFColorSettings colors(QStringLiteral("Tessaro:LICColors"));
    LICState withColors(&colors);
    withColors.colorize.set(true);
    withColors.length.set(150);
    LICViewControl page(withColors, QStringLiteral("Schlieren"), &tabs);
    // The page switches colorize off on opening, though the state had it on.
    EXPECT_FALSE(withColors.colorize.value());
    EXPECT_FALSE(page.colorizeBox()->isChecked());
    EXPECT_EQ(page.lengthBox()->spinBox()->minimum(), 10);
    EXPECT_EQ(page.lengthBox()->spinBox()->maximum(), 200);
    EXPECT_EQ(page.lengthBox()->getValue(), 150);
    EXPECT_EQ(page.resolutionBox()->spinBox()->maximum(), 4);
    page.lengthBox()->setValue(60);
    EXPECT_EQ(withColors.length.value(), 60);
    withColors.resolution.set(3);
    EXPECT_EQ(page.resolutionBox()->getValue(), 3);
    page.normalizeBox()->setChecked(!withColors.normalize.value());
    EXPECT_EQ(withColors.normalize.value(), page.normalizeBox()->isChecked());
    EXPECT_EQ(page.colorMapButton()->text(), QStringLiteral("Color Map..."));
}

}  // namespace
}  // namespace tessaro
