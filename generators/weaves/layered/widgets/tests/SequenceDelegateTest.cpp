/*
 * Checks the delegate that edits and paints the cells of the warp sequence table. An edit runs in
 * the order a view would use: createEditor(), setEditorData(), a change in the editor's boxes,
 * then setModelData(), which writes through the table adapter into the shot sequence. Only shots
 * of the first repeat can be edited; later ones are copies, which get no editor and are painted
 * differently. Painting is tested by rendering single cells into an image and reading pixels back.
 */
#include "generators/weaves/layered/widgets/SequenceAndMaterialDelegate.h"

#include "generators/weaves/layered/BindingModel.h"
#include "generators/weaves/layered/ModelBase.h"
#include "generators/weaves/layered/ShotSequence.h"
#include "generators/weaves/layered/widgets/BindingMatrix.h"
#include "generators/weaves/layered/widgets/BindingMatrixModelAdapter.h"
#include "generators/weaves/layered/widgets/MaterialColors.h"
#include "generators/weaves/layered/widgets/SequenceAndMaterialEditor.h"
#include "generators/weaves/layered/widgets/SequenceModelAdapterBase.h"
#include "generators/weaves/layered/widgets/ViewModel.h"

#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QSpinBox>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro::Textavo::NewWeave {
namespace {

// Member order matters here, as members are initialised in the order of their declaration: first
// the model, then its layers, then the views on it. The matrix comes before the warp adapter so
// that a current cell exists.
class SequenceDelegateTest : public ::testing::Test
{
protected:
    SequenceDelegateTest()
        : adapter(&model, &viewModel, &weftColors, &warpColors), matrix(&adapter, &viewModel),
          warp(&viewModel, &model), delegate(&model, nullptr, 'Y', &warpColors)
    {
    }
    // Called from the initialiser of the member ready, for its effect on the model; the returned
    // reference is dropped there. The four warp yarns give the warp table four columns.
    static BindingModel& prepared(BindingModel& m)
    {
        m.getWeftModel()->setLayers({{1, 2, 1000.0}});
        m.getWarpModel()->setLayers({{1, 4, 1000.0}});
        return m;
    }
    QImage paintCell(int column)
    {
        QImage image(30, 30, QImage::Format_ARGB32);
        // With a transparent start, a pixel the delegate leaves unpainted cannot pass for white,
        // black or a material colour.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 30, 30);
        delegate.paint(&painter, option, warp.index(0, column));
        return image;
    }

    BindingModel model;
    // The layers exist before the views are built.
    bool ready = (prepared(model), true);
    MaterialColors weftColors;
    MaterialColors warpColors;
    ViewModel viewModel;
    BindingMatrixModelAdapter adapter;
    BindingMatrix matrix;
    WarpSequenceModelAdapter warp;
    SequenceAndMaterialDelegate delegate;
};

TEST_F(SequenceDelegateTest, EditorMovesAShotWithinTheFirstRepeat)
{
    // With a repeat of four, all four shots belong to the first repeat, and the place box runs
    // from 1 to 4.
    model.getWarpModel()->getSequence()->setRepeatCount(4);
    QWidget parent;
    // The editor is a child of parent and is also owned by the unique_ptr. Being declared after
    // parent, it is deleted first and leaves the parent's child list, so it is not deleted twice.
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), warp.index(0, 0)));
    auto* e = qobject_cast<SequenceAndMaterialEditor*>(editor.get());
    ASSERT_NE(e, nullptr);
    delegate.setEditorData(e, warp.index(0, 0));
    EXPECT_EQ(e->placeBox()->minimum(), 1);
    EXPECT_EQ(e->placeBox()->maximum(), 4);
    EXPECT_EQ(e->materialBox()->itemText(3), QStringLiteral("DY"));
    e->placeBox()->setValue(3);
    e->materialBox()->setCurrentIndex(1);
    delegate.setModelData(e, &warp, warp.index(0, 0));
    const auto shots = model.getWarpModel()->getSequence()->getShots();
    // Places count from 1 in the editor and from 0 in the sequence, so place 3 is stored as 2.
    EXPECT_EQ(shots[0].sequenceIndex, 2u);
    EXPECT_EQ(shots[0].materialIndex, 1u);
    // A plain QWidget is not the delegate's own editor type and is refused with an exception.
    EXPECT_THROW(delegate.setEditorData(&parent, warp.index(0, 0)), std::logic_error);
}

// A material read unchecked from a key map has no item in the editor's
// list; editing the shot's place must not replace that material.
TEST_F(SequenceDelegateTest, EditingAShotOfAnUnlistedMaterialKeepsItsMaterial)
{
    ShotSequence* seq = model.getWarpModel()->getSequence();
    seq->setRepeatCount(4);
    seq->setShotMaterial(0, 7);
    QWidget parent;
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), warp.index(0, 0)));
    auto* e = qobject_cast<SequenceAndMaterialEditor*>(editor.get());
    ASSERT_NE(e, nullptr);
    delegate.setEditorData(e, warp.index(0, 0));
    // Only the place is changed, so the write-back must carry material 7 through although the
    // material box cannot show it.
    e->placeBox()->setValue(2);
    delegate.setModelData(e, &warp, warp.index(0, 0));
    const auto shots = seq->getShots();
    EXPECT_EQ(shots[0].sequenceIndex, 1u);
    EXPECT_EQ(shots[0].materialIndex, 7u);
}

TEST_F(SequenceDelegateTest, CopiesOpenNoEditor)
{
    // Repeat of one shot: shots 1 to 3 are copies.
    QWidget parent;
    EXPECT_EQ(delegate.createEditor(&parent, QStyleOptionViewItem(), warp.index(0, 1)), nullptr);
}

TEST_F(SequenceDelegateTest, PaintsColourEdgeAndHalfTone)
{
    warpColors.setColor0(QColor(200, 0, 0));
    const QImage first = paintCell(0);
    // The corner pixel is white, the inside has the material's colour, and the last column and
    // last row form the black edge.
    EXPECT_EQ(first.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(first.pixelColor(2, 15), QColor(200, 0, 0));
    EXPECT_EQ(first.pixelColor(29, 15), QColor(Qt::black));
    EXPECT_EQ(first.pixelColor(15, 29), QColor(Qt::black));
    // A copy of the first repeat: dark half-tone over the colour.
    const QImage copy = paintCell(1);
    int grey = 0;
    for (int x = 1; x < 8; ++x)
        grey += copy.pixelColor(x, 15) == QColor(Qt::darkGray) ? 1 : 0;
    // Seven pixels are sampled, x from 1 to 7. A solid fill would count 7 and a missing pattern 0,
    // so anything between shows a half-tone without fixing its exact pattern.
    EXPECT_GT(grey, 0);
    EXPECT_LT(grey, 7);
}

}  // namespace
}  // namespace tessaro::Textavo::NewWeave
