/*
 * Takes one state through a round trip: values are set, written to a settings map, read into a
 * second state and cloned from there. The steps build on each other, so the glyph 1 found in the
 * clone was set on the first state.
 */
#include "view/viewers/tensors/TensorRendererState.h"

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

TEST(TensorRendererStateTest, ArrowKeysWithASixComponentFieldAndTheGlyph)
{
    TensorRendererState tensors(2);
    EXPECT_EQ(tensors.name(), QStringLiteral("TensorGlyphRenderer"));
    EXPECT_FALSE(tensors.isShown());
    EXPECT_EQ(tensors.directionComponents(), 6);
    EXPECT_EQ(tensors.dimensions(), 2);

    tensors.shown().set(true);
    tensors.glyph.set(1);
    SettingsMap map;
    tensors.write(map);
    const QStringList keys = map.keys(false);
    // Fatal on mismatch, because the fixed indexes up to 16 below need the full list; glyph comes
    // last, at index 17.
    ASSERT_EQ(keys.size(), 18);
    EXPECT_EQ(keys.front(), QStringLiteral("TensorGlyphRendererShown"));
    EXPECT_EQ(keys[1], QStringLiteral("TensorGlyphRenderer:Spacing"));
    EXPECT_EQ(keys[16], QStringLiteral("TensorGlyphRenderer:MaterialIDs"));
    EXPECT_EQ(keys.back(), QStringLiteral("TensorGlyphRenderer:Glyph"));

    TensorRendererState other(3);
    // Changed after the write, so other must follow the map, not tensors.
    map.put(QStringLiteral("TensorGlyphRenderer:MaxLength"), 4.0);
    other.read(map, 5);
    EXPECT_TRUE(other.isShown());
    EXPECT_EQ(other.glyph.value(), 1);
    EXPECT_DOUBLE_EQ(other.maxLength.value(), 4.0);

    std::unique_ptr<VarBase> copy(other.clone());
    auto* same = dynamic_cast<TensorRendererState*>(copy.get());
    ASSERT_NE(same, nullptr);
    // Matches the 3 other was built with, not the 2 of the state that wrote the map.
    EXPECT_EQ(same->clipAxes(), 3);
    EXPECT_EQ(same->glyph.value(), 1);
}

}  // namespace
}  // namespace tessaro
