/*
 * Tests the pieces that the dialog inputs share: value checks written as keywords, indented
 * layouts, palettes chosen by mode, the disabled display field and a filter that stops events. The
 * tests do not depend on each other and share no fixture. No window is opened: colours are read
 * from the palettes, and mouse events are sent straight to a button.
 */
#include "gui/inputs/AllEventsFilter.h"
#include "gui/inputs/DialogInput.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/Palettes.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpacerItem>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(DialogInputTest, CheckKeywordsFollowTheSyntax)
{
    // Keywords ignore case and surrounding blanks, and a limit follows its word directly. The
    // limit itself passes for min and max (0.5 with min0.5) but fails for larger and smaller (2
    // with larger2). A bare min acts as a limit of 0 and leaves the number out of its message. An
    // unknown word fails the value and reports a syntax error.
    const struct
    {
        double value;
        const char* keyword;
        bool passes;
        const char* message;
    } cases[] = {
        {-5, "NONE", true, ""},
        {-5, "none", true, ""},
        {1, "Positive", true, ""},
        {0, "positive", false, "'X' must be positive."},
        {0, "non-negative", true, ""},
        {-1, "NON-NEGATIVE", false, "'X' must be non-negative."},
        {-1, "negative", true, ""},
        {0, "negative", false, "'X' must be negative."},
        {0.2, "min0.5", false, "'X' must be >= 0.5"},
        {0.5, "min0.5", true, ""},
        {-0.1, "min", false, "'X' must be >= "},
        {0.0, " min ", true, ""},
        {6, "Max5", false, "'X' must be <= 5"},
        {5, "max5", true, ""},
        {2, "larger2", false, "'X' must be > 2"},
        {2.1, "larger2", true, ""},
        {3, "smaller3", false, "'X' must be < 3"},
        {2.9, "SMALLER3", true, ""},
        {1, "between", false, "invalid check syntax for X: between"},
        {1, " bogus ", false, "invalid check syntax for X: bogus"},
    };
    for (const auto& c : cases) {
        // The preset text proves that a passing check leaves the message alone.
        QString message = "untouched";
        EXPECT_EQ(checkValue(c.value, "X", c.keyword, message), c.passes) << c.keyword;
        EXPECT_EQ(message, c.passes ? QString("untouched") : QString(c.message)) << c.keyword;
    }
}

TEST(DialogInputTest, LayoutIndentsBy15PixelsPerLevel)
{
    // The smallest concrete input: it overrides just these three methods, so what is tested next
    // are the defaults of the base class.
    struct Plain : DialogInput
    {
        void write(SettingsMap&) override {}
        void read(SettingsMap&) override {}
        void addToLayout(QGridLayout*, int, int) override {}
    } input;
    QString message = "kept";
    EXPECT_TRUE(input.check(message));
    EXPECT_EQ(message, "kept");
    EXPECT_EQ(input.rowCount(), 1);

    // The layouts have no parent widget, so they do not adopt these labels. Being declared later,
    // they are also deleted first, while the labels still exist.
    QLabel flat, deep;
    std::unique_ptr<QHBoxLayout> noIndent(input.makeLayout(&flat));
    // At indent 0 there is no spacer, so the widget is the first item; with an indent it moves to
    // index 1.
    ASSERT_EQ(noIndent->count(), 1);
    EXPECT_EQ(noIndent->itemAt(0)->widget(), &flat);

    input.indent = 2;
    std::unique_ptr<QHBoxLayout> indented(input.makeLayout(&deep));
    ASSERT_EQ(indented->count(), 2);
    QSpacerItem* spacer = indented->itemAt(0)->spacerItem();
    ASSERT_NE(spacer, nullptr);
    // Two levels of 15 pixels make 30; the height is 0, so the spacer does not stretch the row.
    EXPECT_EQ(spacer->sizeHint(), QSize(30, 0));
    EXPECT_EQ(spacer->sizePolicy(), QSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum));
    EXPECT_EQ(indented->itemAt(1)->widget(), &deep);
}

TEST(DialogInputTest, InactivePalettesGreyOnlyTheInactiveMode)
{
    const QColor grey(125, 125, 125);
    const QColor light(210, 210, 210);
    // The grey has to be set for all three colour groups, or the look would change when the window
    // loses focus or the widget is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QPalette label = makeInactivePalette(Inactive);
        EXPECT_EQ(label.color(group, QPalette::WindowText), grey);
        EXPECT_EQ(label.color(group, QPalette::Text), grey);
        const QPalette edit = makeInactiveEditPalette(Inactive);
        EXPECT_EQ(edit.color(group, QPalette::ButtonText), grey);
        EXPECT_EQ(edit.color(group, QPalette::WindowText), grey);
        EXPECT_EQ(edit.color(group, QPalette::Text), grey);
        EXPECT_EQ(edit.color(group, QPalette::Base), light);
        EXPECT_EQ(edit.color(group, QPalette::Button), light);
    }
    // The other modes return a default palette, so setting it takes an earlier grey away.
    for (Mode mode : {Active, Fixed, Hidden}) {
        EXPECT_EQ(makeInactivePalette(mode), QPalette());
        EXPECT_EQ(makeInactiveEditPalette(mode), QPalette());
    }
}

TEST(DialogInputTest, FixedPaletteGreysInactiveAndFixedDisplaysOnLightGrey)
{
    const QColor grey(125, 125, 125);
    const QColor light(210, 210, 210);
    // Fixed is grey here too, unlike in the label and edit palettes, which leave it at the
    // default.
    for (Mode mode : {Inactive, Fixed}) {
        const QPalette fixed = makeFixedPalette(mode);
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
                EXPECT_EQ(fixed.color(group, role), grey) << mode << " " << role;
            for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
                EXPECT_EQ(fixed.color(group, role), light) << mode << " " << role;
        }
    }
    for (Mode mode : {Active, Hidden})
        EXPECT_EQ(makeFixedPalette(mode), QPalette());
}

TEST(DialogInputTest, FixedEditIsADisabledBlackOnBackgroundMirror)
{
    FixedEdit edit;
    EXPECT_FALSE(edit.isEnabled());
    EXPECT_EQ(edit.parent(), nullptr);
    // A disabled widget is drawn with the colours of the Disabled group, so these are the ones
    // that count. The base takes the window colour, which lets the field merge with the page.
    const QPalette p = edit.palette();
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Base), QPalette().color(QPalette::Window));
}

TEST(DialogInputTest, AllEventsFilterSwallowsEverything)
{
    QPushButton button("b");
    AllEventsFilter filter;
    // An event filter sees an event before its target does, and can keep it from arriving.
    button.installEventFilter(&filter);
    QSignalSpy clicked(&button, &QPushButton::clicked);
    button.click();  // click() goes around events; a real press does not
    EXPECT_EQ(clicked.count(), 1);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // A click needs a press and a release on the button. The filter holds both back, so the count
    // stays at the 1 from click().
    QApplication::sendEvent(&button, &press);
    QApplication::sendEvent(&button, &release);
    EXPECT_EQ(clicked.count(), 1);
    button.removeEventFilter(&filter);
    // The release counts as a click only if the point (2, 2) lies inside the button. The same two
    // events now get through, so it was the filter that had stopped them.
    button.resize(20, 20);
    QApplication::sendEvent(&button, &press);
    QApplication::sendEvent(&button, &release);
    EXPECT_EQ(clicked.count(), 2);
}

}  // namespace
}  // namespace tessaro
