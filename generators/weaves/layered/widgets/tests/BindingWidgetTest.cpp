#include "generators/weaves/layered/widgets/BindingWidget.h"

#include "generators/weaves/layered/BindingModel.h"
#include "generators/weaves/layered/ModelBase.h"
#include "generators/weaves/layered/widgets/MaterialColors.h"

#include <QClipboard>
#include <QDoubleSpinBox>
#include <QGuiApplication>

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

}  // namespace
}  // namespace tessaro::Textavo::NewWeave
