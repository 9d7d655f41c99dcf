#include "generators/weaves/layered/widgets/ShotSequenceLengthSpinBox.h"

#include "generators/weaves/layered/BindingModel.h"
#include "generators/weaves/layered/ModelBase.h"
#include "generators/weaves/layered/ShotSequence.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace tessaro::Textavo::NewWeave {
namespace {

// stepEnabled and the line edit are protected; the test reaches them as the
// spin box itself does.
class OpenSpinBox : public ShotSequenceLengthSpinBox
{
public:
    using ShotSequenceLengthSpinBox::ShotSequenceLengthSpinBox;
    using ShotSequenceLengthSpinBox::stepEnabled;
    using ShotSequenceLengthSpinBox::lineEdit;
};

TEST(ShotSequenceLengthSpinBoxTest, StepsThroughTheAllowedCounts)
{
    BindingModel model;
    // Allowed repeat counts 2, 4, 8.
    model.getWarpModel()->setLayers({{1, 4, 1000.0}, {1, 4, 1000.0}});
    ShotSequence& seq = *model.getWarpModel()->getSequence();
    OpenSpinBox box(model.getWarpModel());
    EXPECT_EQ(box.text(), QStringLiteral("2"));
    seq.setRepeatCount(4);
    EXPECT_EQ(box.text(), QStringLiteral("4"));

    box.stepBy(5);
    EXPECT_EQ(box.text(), QStringLiteral("8"));
    EXPECT_EQ(seq.getRepeatCount(), 8u);
    EXPECT_EQ(box.stepEnabled(), QAbstractSpinBox::StepDownEnabled);
    box.stepBy(1);
    EXPECT_EQ(seq.getRepeatCount(), 8u);

    // Typed text waits for the next step, which starts from it.
    box.lineEdit()->setText(QStringLiteral("4"));
    EXPECT_EQ(seq.getRepeatCount(), 8u);
    box.stepBy(-1);
    EXPECT_EQ(seq.getRepeatCount(), 2u);
    EXPECT_EQ(box.stepEnabled(), QAbstractSpinBox::StepUpEnabled);

    BindingModel empty;
    OpenSpinBox none(empty.getWarpModel());
    EXPECT_EQ(none.stepEnabled(), QAbstractSpinBox::StepNone);
}

}  // namespace
}  // namespace tessaro::Textavo::NewWeave
