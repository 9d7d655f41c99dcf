/*
 * Checks the overlay that picks a shot ordering and toggles material visibility. The combo box
 * index stands for a pair of primary and secondary directions, and a change of index is what sends
 * an ordering out. Because an unchanged index sends nothing, the widget and a shot sequence can be
 * connected in both directions without looping. The remaining tests cover the icons, the link to
 * visibility and colours, and the position inside the view.
 */
#include "generators/weaves/layered/widgets/SeqOrderWidget.h"

#include "generators/weaves/layered/BindingModel.h"
#include "generators/weaves/layered/ModelBase.h"
#include "generators/weaves/layered/ShotSequence.h"
#include "generators/weaves/layered/widgets/MaterialColors.h"
#include "generators/weaves/layered/widgets/Visibility.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPixmap>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tessaro::Textavo::NewWeave {
namespace {

using Ord = ShotSequenceOrdering;

// The widget is declared last because its constructor takes the addresses of the other members. It
// is therefore also destroyed first, while they still exist.
class SeqOrderWidgetTest : public ::testing::Test
{
protected:
    SeqOrderWidgetTest() : widget(&view, &visibility, &colors, true) {}
    QWidget view;
    Visibility visibility;
    MaterialColors colors;
    SeqOrderWidget widget;
};

TEST_F(SeqOrderWidgetTest, OrdersTravelBothWays)
{
    QSignalSpy spy(&widget, &SeqOrderWidget::shotOrderChanged);
    widget.setOrdering({Ord::RIGHT, Ord::UP, false});
    EXPECT_EQ(widget.orderBox()->currentIndex(), 2);
    ASSERT_EQ(spy.count(), 1);
    // takeFirst() also removes the record, so the spy's count starts from zero again for the next
    // step.
    const auto emitted = spy.takeFirst().at(0).value<ShotSequenceOrdering>();
    EXPECT_EQ(emitted.primary, Ord::RIGHT);
    EXPECT_EQ(emitted.secondary, Ord::UP);
    // False was passed in, yet true comes out: the emitted flag is not an echo of the argument.
    EXPECT_TRUE(emitted.layersVertical);
    // The same ordering again: the index stays, nothing is emitted.
    widget.setOrdering({Ord::RIGHT, Ord::UP, true});
    EXPECT_EQ(spy.count(), 0);
    widget.orderBox()->setCurrentIndex(0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).value<ShotSequenceOrdering>(), (ShotSequenceOrdering{Ord::MANUAL, Ord::MANUAL, true}));
    // A plain EXPECT_THROW would check the type only, and the message is part of what is tested.
    try {
        widget.setOrdering({Ord::UP, Ord::UP, true});
        ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "SeqOrderWidget::setOrdering(): Invalid ordering combination!");
    }
}

TEST_F(SeqOrderWidgetTest, OrdersShowTheArchivesPictures)
{
    // The letters name the primary sweep, then the secondary one.
    const char* const names[9] = {"X", "LU", "RU", "UL", "UR", "LD", "RD", "DL", "DR"};
    ASSERT_EQ(widget.orderBox()->count(), 9);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(names[i]);
        const QPixmap expected(QStringLiteral("://icons/order_%1.png").arg(QLatin1String(names[i])));
        // A missing resource gives a null pixmap, which would make the comparison below
        // meaningless.
        ASSERT_FALSE(expected.isNull());
        // Asking for the picture's own size avoids scaling. Both images are then brought to one
        // format, since images of different formats do not compare equal.
        const QImage shown = widget.orderBox()->itemIcon(i).pixmap(expected.size()).toImage();
        EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32),
                  expected.toImage().convertToFormat(QImage::Format_ARGB32));
    }
}

TEST_F(SeqOrderWidgetTest, DrivesTheSequenceThatDrivesIt)
{
    BindingModel model;
    model.getWarpModel()->setLayers({{1, 4, 1000.0}, {1, 4, 1000.0}});
    ShotSequence* seq = model.getWarpModel()->getSequence();
    QObject::connect(&widget, &SeqOrderWidget::shotOrderChanged, seq, &ShotSequence::setOrdering);
    QObject::connect(seq, &ShotSequence::orderingChanged, &widget, &SeqOrderWidget::setOrdering);
    // Index 4 is UP, then RIGHT. When the sequence reports the ordering back, the box already
    // stands at 4, so the round trip ends there.
    widget.orderBox()->setCurrentIndex(4);
    EXPECT_EQ(seq->getOrdering().primary, Ord::UP);
    EXPECT_EQ(seq->getOrdering().secondary, Ord::RIGHT);
    EXPECT_TRUE(seq->getOrdering().layersVertical);
}

TEST_F(SeqOrderWidgetTest, MaterialBoxesFollowTheVisibility)
{
    widget.materialBox(2)->setChecked(false);
    EXPECT_FALSE(visibility.isMaterialVisible(2));
    EXPECT_TRUE(visibility.isMaterialVisible(1));
    visibility.reset();
    EXPECT_TRUE(widget.materialBox(2)->isChecked());
    colors.setColor3(QColor(Qt::blue));
    EXPECT_EQ(widget.materialBox(3)->palette().brush(QPalette::Active, QPalette::Base).color(), QColor(Qt::blue));
}

TEST_F(SeqOrderWidgetTest, SitsInTheViewsBottomRightCorner)
{
    view.resize(300, 200);
    // A hidden widget gets its resize event only when shown, so the view must be visible before
    // the second resize can move the overlay.
    view.show();
    widget.adjustSize();
    view.resize(320, 240);
    // QRect::bottomRight() is the last pixel inside, hence 319 and 239 for a view of 320 by 240.
    EXPECT_EQ(widget.geometry().bottomRight(), QPoint(319, 239));
}

}  // namespace
}  // namespace tessaro::Textavo::NewWeave
