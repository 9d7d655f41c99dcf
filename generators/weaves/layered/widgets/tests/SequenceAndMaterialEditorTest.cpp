#include "generators/weaves/layered/widgets/SequenceAndMaterialEditor.h"

#include "generators/weaves/layered/ShotInfo.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace tessaro::Textavo::NewWeave {
namespace {

// The place box spans the shot's repeat, however long: a place beyond the
// box's built-in range of 1000 is shown and given back unchanged.
TEST(SequenceAndMaterialEditorTest, PlacesOfALongRepeatAreShownWhole)
{
    SequenceAndMaterialEditor editor(nullptr, QStringLiteral("X"));
    ShotInfo info;
    info.present = true;
    info.editable = true;
    info.repeatCount = 1500;
    info.sequenceIndex = 1199;
    info.materialIndex = 2;
    info.individualShift = -0.25;
    editor.setShotInfo(info);
    EXPECT_EQ(editor.placeBox()->minimum(), 1);
    EXPECT_EQ(editor.placeBox()->maximum(), 1500);
    EXPECT_EQ(editor.placeBox()->value(), 1200);
    EXPECT_EQ(editor.materialBox()->currentText(), QStringLiteral("CX"));
    const ShotInfo back = editor.shotInfo();
    EXPECT_EQ(back.sequenceIndex, 1199u);
    EXPECT_EQ(back.materialIndex, 2u);
    EXPECT_DOUBLE_EQ(back.individualShift, -0.25);
}

}  // namespace
}  // namespace tessaro::Textavo::NewWeave
