/*
 * Checks the ruler that shows the text of each key frame as an edit field in the gap up to the
 * next key frame. Adding a dot, a dot's moved() signal, a new view range or a direct call lays the
 * fields out anew from the dots' positions and properties. Fields are kept in a list and reused
 * from its front, while each one remembers which dot it belongs to. An edit uses that link to
 * write the text back into the dot and to announce it.
 */
#include "view/video/widgets/StringView.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tessaro {
namespace {

// A ruler 500 pixels wide over the times 0 .. 100: 5 pixels per frame.
class StringViewTest : public testing::Test
{
protected:
    StringViewTest()
    {
        // The size comes before the view range because resizing alone does not lay the fields out
        // again.
        view.resize(500, 25);
        view.setView(Vector2d{0, 100});
    }
    // The view holds plain pointers to the dots, so they are taken out while both sides are still
    // alive.
    ~StringViewTest() override { view.removeAllDots(); }

    View1D_Dot* keyframe(double time, const QString& content)
    {
        dots.push_back(std::make_unique<View1D_Dot>(time));
        View1D_Dot* dot = dots.back().get();
        // Both properties are set before addDot(), since that call already lays out the fields and
        // reads them.
        dot->setProperty("IsMainDot", false);
        dot->setProperty("Content", content);
        view.addDot(dot);
        return dot;
    }
    View1D_Dot* mainDot(double time)
    {
        dots.push_back(std::make_unique<View1D_Dot>(time));
        View1D_Dot* dot = dots.back().get();
        // The main dot is the time cursor. It carries no text and must not end a key frame's
        // field.
        dot->setProperty("IsMainDot", true);
        view.addDot(dot);
        return dot;
    }
    std::vector<QLineEdit*> shownFields() const
    {
        std::vector<QLineEdit*> shown;
        // Unused fields are hidden and stay in the list, so the list alone does not tell what is
        // on the ruler.
        for (QLineEdit* field : view.textFields)
            if (!field->isHidden())
                shown.push_back(field);
        return shown;
    }

    std::vector<std::unique_ptr<View1D_Dot>> dots;
    StringView view{nullptr};
};

TEST_F(StringViewTest, FieldRunsFromThirtyPixelsAfterItsKeyFrameToThirtyBeforeTheNext)
{
    keyframe(0, QStringLiteral("A"));
    keyframe(50, QStringLiteral("B"));
    const auto shown = shownFields();
    ASSERT_EQ(shown.size(), 1u);
    // The dots stand at pixels 0 and 250. With 30 pixels left free on either side the field runs
    // from 30 to 220, which is 190 wide. The last key frame has no next one and gets no field.
    EXPECT_EQ(shown[0]->geometry(), QRect(30, 0, 190, 20));
    EXPECT_EQ(shown[0]->text(), QStringLiteral("A"));
    EXPECT_EQ(shown[0]->property("Owner").toInt(), 0);
}

TEST_F(StringViewTest, FieldsNarrowerThanTwentyPixelsAreNotPlaced)
{
    struct Case
    {
        double second;
        int fields;
        int width;
    };
    // 15 frames are 75 pixels: 15 left for the field; 16 frames leave 20.
    for (const Case c : {Case{15, 0, 0}, Case{16, 1, 20}, Case{49.9, 1, 185}}) {
        // The view must drop its pointers before the vector destroys the dots.
        view.removeAllDots();
        dots.clear();
        keyframe(0, QStringLiteral("A"));
        keyframe(c.second, QStringLiteral("B"));
        const auto shown = shownFields();
        ASSERT_EQ(int(shown.size()), c.fields) << c.second;
        if (c.fields) {
            EXPECT_EQ(shown[0]->width(), c.width) << c.second;
        }
    }
}

TEST_F(StringViewTest, MainDotBetweenKeyFramesIsSteppedOverAndAloneEndsNoField)
{
    keyframe(0, QStringLiteral("A"));
    // The cursor at pixel 100 lies inside the gap, and the field is the same as without it.
    mainDot(20);
    keyframe(50, QStringLiteral("B"));
    auto shown = shownFields();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->geometry(), QRect(30, 0, 190, 20));

    // The last key frame followed only by the cursor gets no field.
    view.removeAllDots();
    dots.clear();
    keyframe(0, QStringLiteral("A"));
    mainDot(80);
    EXPECT_TRUE(shownFields().empty());
}

TEST_F(StringViewTest, UnmarkedDotHasAFieldButIsSteppedOverAsTheNextDot)
{
    keyframe(0, QStringLiteral("A"));
    dots.push_back(std::make_unique<View1D_Dot>(40.0));
    // IsMainDot is left unset here, which is not the same as false: this dot may own a field but
    // does not end the one before it.
    View1D_Dot* unmarked = dots.back().get();
    unmarked->setProperty("Content", QStringLiteral("U"));
    view.addDot(unmarked);
    keyframe(80, QStringLiteral("B"));
    const auto shown = shownFields();
    ASSERT_EQ(shown.size(), 2u);
    // The key frame at 0 reaches past the unmarked dot to the one at 80.
    EXPECT_EQ(shown[0]->text(), QStringLiteral("A"));
    // The first field runs from 0 + 30 to 400 - 30 = 370, the second from 200 + 30 to 370, so the
    // two overlap and end together.
    EXPECT_EQ(shown[0]->geometry(), QRect(30, 0, 340, 20));
    EXPECT_EQ(shown[1]->text(), QStringLiteral("U"));
    EXPECT_EQ(shown[1]->geometry(), QRect(230, 0, 140, 20));
}

// A resize leaves the fields where they were; a view change or a dot's move
// lays them out again.
TEST_F(StringViewTest, FieldsFollowViewChangesAndDotMovesButNotResizes)
{
    keyframe(0, QStringLiteral("A"));
    View1D_Dot* second = keyframe(50, QStringLiteral("B"));
    view.resize(1000, 25);
    ASSERT_EQ(shownFields().size(), 1u);
    EXPECT_EQ(shownFields()[0]->geometry(), QRect(30, 0, 190, 20));
    // The same range is set again, which is enough for a new layout. At 10 pixels per frame the
    // second dot stands at 500, so the width is 500 - 60 = 440, and 740 once it has moved to 80.
    view.setView(Vector2d{0, 100});
    EXPECT_EQ(shownFields()[0]->geometry(), QRect(30, 0, 440, 20));
    second->position = 80;
    emit second->moved();
    EXPECT_EQ(shownFields()[0]->geometry(), QRect(30, 0, 740, 20));
}

TEST_F(StringViewTest, NarrowFieldLeavesItsSlotToTheNextPlacedField)
{
    keyframe(0, QStringLiteral("A"));
    keyframe(10, QStringLiteral("B"));
    keyframe(60, QStringLiteral("C"));
    const auto shown = shownFields();
    ASSERT_EQ(shown.size(), 1u);
    // The gap from 0 to 10 is 50 pixels, less than the two margins, so A gets nothing and B takes
    // the first field in the list. A field's slot is thus not the index of its dot.
    EXPECT_EQ(shown[0], view.textFields[0]);
    EXPECT_EQ(shown[0]->text(), QStringLiteral("B"));
    EXPECT_EQ(shown[0]->geometry(), QRect(80, 0, 190, 20));
}

// Fields are kept on the ruler: none starts within 10 pixels of its right
// edge or ends within 10 pixels of its left one.
TEST_F(StringViewTest, FieldsBeyondTheRulerEdgesAreNotPlaced)
{
    struct Case
    {
        double first;
        double second;
        QRect field;  // empty: no field
    };
    // The width rule would let all four pass: from 99 to 200 the field would still be 970 - 525 =
    // 445 wide. It is the edges that decide, and exactly 10 pixels from an edge still counts as
    // inside.
    const Case cases[] = {
        {99, 200, QRect()},                  // left 525 > 490
        {92, 200, QRect(490, 0, 480, 20)},   // left exactly 490
        {-100, -1, QRect()},                 // right -35 < 10
        {-100, 8, QRect(-470, 0, 480, 20)},  // right exactly 10
    };
    for (const Case& c : cases) {
        view.removeAllDots();
        dots.clear();
        keyframe(c.first, QStringLiteral("A"));
        keyframe(c.second, QStringLiteral("B"));
        const auto shown = shownFields();
        ASSERT_EQ(shown.size(), c.field.isNull() ? 0u : 1u) << c.first << " " << c.second;
        if (!c.field.isNull()) {
            EXPECT_EQ(shown[0]->geometry(), c.field) << c.first << " " << c.second;
        }
    }
}

TEST_F(StringViewTest, UserEditsWriteTheContentBackAndAreAnnounced)
{
    View1D_Dot* cursor = mainDot(0);
    View1D_Dot* first = keyframe(10, QStringLiteral("A"));
    keyframe(60, QStringLiteral("B"));
    // With the cursor in slot 0 of the dots, the first field belongs to the dot in slot 1. Taking
    // the field's slot for the dot's would report the cursor.
    ASSERT_EQ(view.dots.value(0), cursor);
    QSignalSpy spy(&view, &StringView::stateUpdate);
    // Laying the fields out again writes their texts without an announcement.
    view.UpdateTextfields();
    EXPECT_EQ(spy.count(), 0);
    const auto shown = shownFields();
    ASSERT_EQ(shown.size(), 1u);
    // setText() emits textChanged() but not textEdited(), so the view has to listen to the former
    // for this to count as an edit.
    shown[0]->setText(QStringLiteral("edited"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<View1D_Dot*>(), first);
    EXPECT_EQ(first->property("Content").toString(), QStringLiteral("edited"));
}

TEST_F(StringViewTest, ClearingHidesTheFieldsAndLaterDotsReuseThem)
{
    keyframe(0, QStringLiteral("A"));
    keyframe(50, QStringLiteral("B"));
    QLineEdit* field = view.textFields.value(0);
    ASSERT_TRUE(field);
    view.removeAllDots();
    EXPECT_TRUE(view.dots.isEmpty());
    EXPECT_TRUE(shownFields().empty());
    keyframe(20, QStringLiteral("C"));
    keyframe(90, QStringLiteral("D"));
    // The field made for the first pair is taken again for the second; the list does not grow with
    // each clearing.
    EXPECT_EQ(view.textFields.size(), 1);
    EXPECT_EQ(shownFields().at(0), field);
    EXPECT_EQ(field->text(), QStringLiteral("C"));
}

TEST_F(StringViewTest, DotsAddedTwiceOrRemovedUnheldThrowBeforeTheListsChange)
{
    View1D_Dot* dot = keyframe(0, QStringLiteral("A"));
    // Both calls are refused before anything is changed, so the view still holds the one dot
    // afterwards.
    EXPECT_THROW(view.addDot(dot), std::logic_error);
    EXPECT_EQ(view.dots.size(), 1);
    View1D_Dot other(5);
    EXPECT_THROW(view.removeDot(&other), std::logic_error);
    // A dot's own request to go away takes it out of the view without a call to removeDot().
    emit dot->disposeMe();
    EXPECT_TRUE(view.dots.isEmpty());
}

}  // namespace
}  // namespace tessaro
