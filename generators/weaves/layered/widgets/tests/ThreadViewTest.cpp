#include "generators/weaves/layered/widgets/ThreadVisualizer.h"

#include "generators/weaves/layered/BindingModel.h"
#include "generators/weaves/layered/ModelBase.h"
#include "generators/weaves/layered/widgets/BindingMatrix.h"
#include "generators/weaves/layered/widgets/BindingMatrixModelAdapter.h"
#include "generators/weaves/layered/widgets/MaterialColors.h"
#include "generators/weaves/layered/widgets/ThreadViewAdapterBase.h"
#include "generators/weaves/layered/widgets/ViewModel.h"

#include <QImage>

#include <gtest/gtest.h>

namespace tessaro::Textavo::NewWeave {
namespace {

struct Views
{
    explicit Views(BindingModel& model)
        : adapter(&model, &viewModel, &weftColors, &warpColors, &page), matrix(&adapter, &viewModel, &page),
          warp(&model, &viewModel, &weftColors, &warpColors), weft(&model, &viewModel, &weftColors, &warpColors),
          warpView(&warp, &page), weftView(&weft, &page)
    {
        warpView.resize(300, 200);
        weftView.resize(200, 300);
    }
    QWidget page;
    MaterialColors weftColors;
    MaterialColors warpColors;
    ViewModel viewModel;
    BindingMatrixModelAdapter adapter;
    BindingMatrix matrix;
    WarpThreadViewAdapter warp;
    WeftThreadViewAdapter weft;
    ThreadVisualizer warpView;
    ThreadVisualizer weftView;
};

TEST(ThreadViewTest, WarpPathWrapsTheWeftItBendsAround)
{
    BindingModel model;
    model.getWeftModel()->setLayers({{1, 3, 1000.0}, {1, 3, 1000.0}});
    model.getWarpModel()->setLayers({{1, 1, 1000.0}});
    // Quarter and half a spacing: the weft shots of layer 0 and 1 lie there.
    model.getWeftModel()->setShifts({0.25e-3, 0.5e-3});
    model.setMatrixEntry(1, 0, 2);
    Views v(model);
    const auto paths = v.warp.getThreadPaths(0);
    ASSERT_EQ(paths.size(), 1u);
    const auto& pts = paths[0].points;
    // Row 0 dips (level 0 between 0 and 2): the layer-0 weft; row 1 peaks:
    // the layer-1 weft; row 2 dips again. Then one period on either end.
    const std::vector<QPointF> expected{{-0.75, 0}, {0.25, 0}, {1.5, 2}, {2.25, 0}, {3.25, 0}};
    ASSERT_EQ(pts.size(), expected.size());
    for (std::size_t i = 0; i < pts.size(); ++i) {
        EXPECT_DOUBLE_EQ(pts[i].x(), expected[i].x()) << i;
        EXPECT_DOUBLE_EQ(pts[i].y(), expected[i].y()) << i;
    }
    EXPECT_EQ(v.warp.getCrossSections().size(), 6u);
    const auto marks = v.warp.getStackMarks();
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_FLOAT_EQ(marks[1], 0.5f);
}

TEST(ThreadViewTest, WeftViewMarksWarpsOnOneLevel)
{
    BindingModel model;
    model.getWeftModel()->setLayers({{1, 2, 1000.0}});
    // Two warp layers share stack 0: both warps cross at one place.
    model.getWarpModel()->setLayers({{1, 1, 1000.0}, {1, 1, 1000.0}});
    model.setMatrixEntry(1, 0, 1);
    Views v(model);
    const auto sections = v.weft.getCrossSections();
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_TRUE(sections[0].conflict);
    EXPECT_TRUE(sections[1].conflict);
    EXPECT_EQ(sections[0].level, 0u);
    EXPECT_EQ(sections[0].levelStep, 1);
    // Weft paths run straight through every warp stack and one beyond.
    const auto paths = v.weft.getThreadPaths(0);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].points.size(), 4u);
    EXPECT_EQ(paths[0].points.front(), QPointF(-1, 1));
}

TEST(ThreadViewTest, StripThicknessAndLayerPositions)
{
    BindingModel model;
    model.getWeftModel()->setLayers({{1, 2, 1000.0}});
    model.getWarpModel()->setLayers({{1, 2, 1000.0}});
    Views v(model);
    EXPECT_EQ(v.warp.getNumberOfLayers(), 2u);
    EXPECT_EQ(v.warpView.sizeHint().width(), 225);
    EXPECT_EQ(v.weftView.sizeHint().height(), 225);
    try {
        v.warpView.layerPosition(&v.page, 2);
        ADD_FAILURE() << "no error for a level beyond the last";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Assert failed in fileThreadView:69: layerIdx < _view->getNumberOfLayers()");
    }
    // Level band 0 sits 75 pixels inside the right edge, halfway between the
    // level lines at 37.5 and 112.5 pixels.
    const QPoint p = v.warpView.layerPosition(&v.warpView, 0);
    EXPECT_EQ(p.x(), 300 - 75);
}

// An adapter that answers more levels than the weft model has: the view
// must size itself through the adapter's virtual operations.
class DeeperWarpAdapter : public WarpThreadViewAdapter
{
public:
    using WarpThreadViewAdapter::WarpThreadViewAdapter;
    std::uint64_t getNumberOfLayers() const override { return 4; }
    std::vector<float> getStackMarks() const override { return {}; }
};

TEST(ThreadViewTest, ViewAsksItsAdapterForLevelsAndMarks)
{
    BindingModel model;
    model.getWeftModel()->setLayers({{1, 2, 1000.0}});
    model.getWarpModel()->setLayers({{1, 2, 1000.0}});
    Views v(model);
    DeeperWarpAdapter deeper(&model, &v.viewModel, &v.weftColors, &v.warpColors);
    const ThreadViewAdapterBase& base = deeper;
    EXPECT_TRUE(base.getStackMarks().empty());
    ThreadVisualizer view(&deeper, &v.page);
    view.resize(300, 200);
    // (levels + 1) bands of 75 pixels.
    EXPECT_EQ(view.sizeHint().width(), 375);
    EXPECT_NO_THROW(view.layerPosition(&view, 3));
}

TEST(ThreadViewTest, NoCurrentCellPaintsWhite)
{
    BindingModel model;
    model.getWarpModel()->setLayers({{1, 2, 1000.0}});
    Views v(model);
    const QImage image = v.weftView.grab().toImage();
    EXPECT_EQ(image.pixelColor(100, 150), QColor(Qt::white));
}

}  // namespace
}  // namespace tessaro::Textavo::NewWeave
