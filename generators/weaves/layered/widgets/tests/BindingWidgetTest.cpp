#include "generators/weaves/layered/widgets/BindingWidget.h"

#include "generators/weaves/layered/BindingModel.h"
#include "generators/weaves/layered/ModelBase.h"
#include "generators/weaves/layered/widgets/MaterialColors.h"
#include "generators/weaves/layered/widgets/ShotSequenceLengthSpinBox.h"

#include <QClipboard>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLabel>
#include <QTableView>

#include <gtest/gtest.h>

namespace tessaro::Textavo::NewWeave {
namespace {

TEST(BindingWidgetTest, ShiftBoxesShowAndSetTheShiftsInMillimetres)
{
    BindingModel model;
    model.getWeftModel()->setLayers({{1, 2, 1500.0}, {1, 2, 1500.0}});
    model.getWarpModel()->setLayers({{1, 2, 2000.0}});
    MaterialColors weftColors;
    MaterialColors warpColors;
    BindingWidget widget(&model, &weftColors, &warpColors);
    widget.resize(900, 700);
    widget.show();
    model.getWeftModel()->setShifts({0.0015, 0.0});
    widget.modelChangedDeferred();
    ASSERT_EQ(widget.weftShiftBoxes().size(), 2u);
    ASSERT_EQ(widget.zShiftBoxes().size(), 1u);
    ASSERT_EQ(widget.warpShiftBoxes().size(), 3u);
    EXPECT_EQ(widget.weftShiftBoxes()[0]->text(), QStringLiteral("1.5000"));

    widget.weftShiftBoxes()[1]->setValue(2.25);
    EXPECT_DOUBLE_EQ(model.getWeftModel()->getShifts()[1], 0.00225);
    widget.zShiftBoxes()[0]->setValue(0.1);
    EXPECT_DOUBLE_EQ(model.getWeftModel()->getZShifts()[0], 1e-4);

    model.setMatrixEntry(0, 1, 2);
    widget.toClipboardClicked();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), model.matrixText());
}

// The repeat label sits on the warp repeat box's row above the weft repeat
// box; where the weft table is too narrow for that (one weft layer) the warp
// repeat box would cover its text, so it moves to the box's left.
TEST(BindingWidgetTest, RepeatLabelStaysClearOfTheRepeatBoxes)
{
    for (const std::size_t weftLayers : {1u, 4u}) {
        SCOPED_TRACE(weftLayers);
        BindingModel model;
        model.getWeftModel()->setLayers(std::vector<Layer>(weftLayers, Layer{1, 2, 1500.0}));
        model.getWarpModel()->setLayers({{1, 2, 2000.0}});
        MaterialColors weftColors;
        MaterialColors warpColors;
        BindingWidget widget(&model, &weftColors, &warpColors);
        widget.resize(900, 700);
        widget.show();
        widget.modelChangedDeferred();
        QLabel* label = nullptr;
        for (QLabel* l : widget.findChildren<QLabel*>())
            if (l->text() == QStringLiteral("Rep.#"))
                label = l;
        ASSERT_NE(label, nullptr);
        const auto boxes = widget.findChildren<ShotSequenceLengthSpinBox*>();
        ASSERT_EQ(boxes.size(), 2);
        const QRect weft = boxes[0]->geometry(), warp = boxes[1]->geometry();
        const QRect text(label->pos(), QSize(label->fontMetrics().horizontalAdvance(label->text()), label->height()));
        EXPECT_FALSE(text.intersects(warp)) << text.left() << " " << warp.left();
        EXPECT_FALSE(text.intersects(weft));
        // The weft box's lowest pixel row lies 16 pixels above its table;
        // the warp box keeps 20 pixels clear of its table, at its top.
        const QRect weftTable = widget.weftSequenceTable()->geometry();
        const QRect warpTable = widget.warpSequenceTable()->geometry();
        EXPECT_EQ(weft.left(), weftTable.left());
        EXPECT_EQ(weft.bottom(), weftTable.top() - 16);
        EXPECT_EQ(warp.top(), warpTable.top());
        EXPECT_EQ(warpTable.left() - warp.right() - 1, 20);
        EXPECT_NEAR(label->geometry().center().y(), warp.center().y(), 1);
        if (weftLayers > 1) {
            EXPECT_NEAR(label->geometry().center().x(), weft.center().x(), 1);
        }
    }
}

}  // namespace
}  // namespace tessaro::Textavo::NewWeave
