/*
 * Checks that the scalar field handle passes its settings to its kernel, and that rays cast
 * through it land where hand-worked geometry says. The tests share a ramp along x, so an expected
 * depth is just the surface's x minus the ray's origin. They read kernel fields after each setter,
 * then go through castRay for surfaces and composite for the overlay. Value, line and mask arrays
 * stay in the caller's hands and must outlive their use, while copies need their own derived
 * blocks. Order matters: setData resets the isovalue, so setIsovalue has to follow it.
 */
#include "view/raycaster/SRScalarsField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace tessaro {
namespace {

// A 5 x 5 x 5 field of x * 1000: the surface of isovalue 1500 is the plane
// x = 1.5.
struct RampField
{
    // The field keeps a pointer into the vector, so values is declared first: it is built before
    // the field, is destroyed after it, and must not be resized in between.
    RampField() : values(125), field(5, 5, 5)
    {
        // Points run with x fastest, so i % 5 is the x index and each row reads 0, 1000, 2000,
        // 3000, 4000.
        for (int i = 0; i < 125; ++i)
            values[std::size_t(i)] = std::uint16_t((i % 5) * 1000);
        // An EXPECT is used because gtest's ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(field.setData(16, values.data()));
        field.setIsovalue(1500.0f);
    }
    std::vector<std::uint16_t> values;
    SRScalarsField field;
};

TEST(SRScalarsFieldTest, HandleSettingsReachTheKernel)
{
    RampField r;
    SRScalarsField& f = r.field;
    EXPECT_EQ(f.kind(), SRKernel::ScalarsField);
    EXPECT_EQ(f.renderKernel(), &f.kernel());
    const float rgba[8] = {1.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 1.0f, 0.5f};
    f.setColorTable(rgba, 2);
    EXPECT_EQ(f.kernel().colorCount, 2);
    EXPECT_NE(f.kernel().preintegrationTable, nullptr);
    f.setOpacityDistance(3.0f);
    EXPECT_EQ(f.kernel().opacityDistance, 3.0f);
    // A spacing change keeps the handle's reference length.
    f.setSpacing(2.0f, 1.0f, 1.0f);
    EXPECT_EQ(f.kernel().opacityDistance, 3.0f);
    // Five points make four cells, so a spacing of 2 puts the upper x bound at 4 * 2 = 8.
    EXPECT_EQ(f.kernel().bounds[3], 8.0f);
    f.setClipBox(1.0f, -5.0f, -5.0f, 20.0f, 2.0f, 20.0f);
    // The clip box is intersected with the bounds: 1 and 2 lie inside and are kept, while the
    // requested upper x of 20 is cut to 8.
    EXPECT_EQ(f.kernel().clippedBounds[0], 1.0f);
    EXPECT_EQ(f.kernel().clippedBounds[4], 2.0f);
    EXPECT_EQ(f.kernel().clippedBounds[3], 8.0f);
    f.setSliceMode(true);
    f.setAlternateTraversal(true);
    EXPECT_EQ(f.kernel().probeOnly, 1);
    EXPECT_EQ(f.kernel().maxIntensity, 1);
    // setData puts the isovalue back to its default.
    EXPECT_TRUE(f.setData(16, r.values.data()));
    EXPECT_EQ(f.isovalue(), 1.5f);
    EXPECT_EQ(f.upperValue(), 65535.0f);
    // A refused width does not leave the earlier data in place: the upper value falls to 0 and the
    // tree is dropped.
    EXPECT_FALSE(f.setData(1, r.values.data()));
    EXPECT_EQ(f.upperValue(), 0.0f);
    EXPECT_EQ(f.kernel().minMaxTree, nullptr);
    // One point along x spans no cell, so the grid counts as empty even though the other axes have
    // points.
    EXPECT_TRUE(SRScalarsField(1, 4, 4).isEmpty());
    SRScalarsField empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.setData(16, r.values.data()));
}

TEST(SRScalarsFieldTest, LineSettingsMaskAndPointPositions)
{
    RampField r;
    SRScalarsField& f = r.field;
    const SRScl& k = f.kernel();
    const float red[3] = {1.0f, 0.0f, 0.0f};
    f.setLineColor(red);
    EXPECT_EQ(k.lineColour[0], 1.0f);
    // Absolute values are kept, with the reciprocal of the second.
    f.setLineSpacing(-500.0f, -1000.0f);
    EXPECT_EQ(k.lineOffset, 500.0f);
    EXPECT_EQ(k.lineSpacing, 1000.0f);
    EXPECT_FLOAT_EQ(k.lineFrequency, 1e-3f);
    f.setLineWidth(0.1f, -0.25f);
    EXPECT_FLOAT_EQ(k.lineWidth, 0.1f);
    EXPECT_FLOAT_EQ(k.lineFade, 0.25f);
    EXPECT_FLOAT_EQ(k.invLineFade, 4.0f);

    // Points moved along x: the plane x = 1.5 of the ramp moves with them.
    const float x[5] = {0.0f, 2.0f, 4.0f, 5.0f, 6.0f};
    const float yz[5] = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f};
    f.setCoordinates(x, yz, yz);
    float b[6];
    f.bounds(b);
    EXPECT_EQ(b[3], 6.0f);
    float rgb[3];
    SRVec3 n;
    float t = 0.0f;
    ASSERT_TRUE(f.castRay({-1.0f, 2.2f, 2.7f}, {1.0f, 0.0f, 0.0f}, 0.0f, 100.0f, rgb, n, t));
    // The isovalue lies halfway between points 1 and 2, now at x = 2 and x = 4, so the surface is
    // at x = 3 and the ray from x = -1 travels 4.
    EXPECT_NEAR(t, 4.0f, 1e-4f);
    // The mask reaches the kernel, which builds its node bits; null shows
    // every cell.
    std::vector<std::uint32_t> mask(2, 0xffffffffu);
    // The 4 x 4 x 4 cells fill exactly two words. Clearing bit 1 hides a single cell, which leaves
    // a node with both shown and hidden cells.
    mask[0] = 0xfffffffdu;
    ASSERT_TRUE(f.setMask(mask.data()));
    EXPECT_EQ(k.cellMask, mask.data());
    EXPECT_NE(k.nodeMaskMixed, nullptr);
    // The false result means that no mask is in force, not that the call failed.
    EXPECT_FALSE(f.setMask(nullptr));
    EXPECT_EQ(k.cellMask, nullptr);
}

TEST(SRScalarsFieldTest, SurfaceAndOverlayThroughTheHandle)
{
    RampField r;
    float rgb[3];
    SRVec3 n;
    float t = 0.0f;
    ASSERT_TRUE(r.field.castRay({-1.0f, 2.2f, 2.7f}, {1.0f, 0.0f, 0.0f}, 0.0f, 100.0f, rgb, n, t));
    // From x = -1 to the plane x = 1.5 is 2.5. Values rise along x, so the normal points to -x,
    // out of the solid and towards the ray.
    EXPECT_NEAR(t, 2.5f, 1e-4f);
    EXPECT_NEAR(n.x, -1.0f, 1e-5f);
    // From behind the surface the ray starts in the solid at the x = 4 face.
    ASSERT_TRUE(r.field.castRay({6.0f, 2.2f, 2.7f}, {-1.0f, 0.0f, 0.0f}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_NEAR(t, 2.0f, 1e-5f);
    EXPECT_EQ(n.x, 1.0f);
    // The overlay composites premultiplied: one colour of alpha a over a
    // path of 4 gives 1 - (1 - a)^(4 / opacityDistance).
    const float rgba[4] = {0.0f, 1.0f, 0.0f, 0.5f};
    r.field.setColorTable(rgba, 1);
    r.field.setOpacityDistance(2.0f);
    r.field.setTransparent(true);
    float out[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    r.field.composite({-1.0f, 2.2f, 2.7f}, {1.0f, 0.0f, 0.0f}, 0.0f, 100.0f, out);
    // The ray crosses the box from x = 0 to x = 4, so the opacity is 1 - 0.5^(4 / 2) = 0.75. Green
    // is 1 in the table and premultiplied, hence equal to the opacity.
    EXPECT_NEAR(out[3], 0.75f, 1e-3f);
    EXPECT_NEAR(out[1], out[3], 1e-6f);
    EXPECT_EQ(out[0], 0.0f);
}

TEST(SRScalarsFieldTest, CopiesOwnTheirBlocksAndOutliveTheSource)
{
    // Held on the heap so that the source can be destroyed in mid-test while its copies live on.
    auto r = std::make_unique<RampField>();
    SRScalarsField& f = r->field;
    const float levels[3] = {500.0f, 1500.0f, 2500.0f};
    f.setLineData(16, r->values.data());
    f.setLineTable(levels, 3);
    std::vector<std::uint32_t> mask(4, 0xffffffffu);
    ASSERT_TRUE(f.setMask(mask.data()));
    f.setSpacing(1.0f, 2.0f, 1.0f);
    f.setIsovalue(1500.0f);
    const float rgba[8] = {1.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 1.0f, 0.5f};
    f.setColorTable(rgba, 2);
    f.setClipBox(0.0f, 0.0f, 0.0f, 9.0f, 9.0f, 3.0f);
    float rgb[3];
    SRVec3 n;
    float t = 0.0f;
    // With a y spacing of 2, y = 4.4 is the same place in the grid as 2.2 at unit spacing. The
    // clip at z = 3 leaves this ray at z = 2.7 untouched.
    ASSERT_TRUE(f.castRay({-1.0f, 4.4f, 2.7f}, {1.0f, 0.0f, 0.0f}, 0.0f, 100.0f, rgb, n, t));
    const float hit = t;
    float composited[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    f.setTransparent(true);
    f.composite({-1.0f, 4.4f, 2.7f}, {1.0f, 0.0f, 0.0f}, 0.0f, 100.0f, composited);

    SRScalarsField copy(f);
    SRScalarsField assigned;
    assigned = f;
    // Self-assignment must not release the blocks it is about to copy from; the checks below would
    // then see lost state.
    assigned = assigned;
    const SRScl& k = f.kernel();
    for (const SRScalarsField* c : {&copy, &assigned}) {
        const SRScl& ck = c->kernel();
        // A shared pointer in any of these blocks would leave the copy dangling once the source is
        // destroyed.
        EXPECT_NE(ck.coordStore, k.coordStore);
        EXPECT_NE(ck.minMaxTree, k.minMaxTree);
        EXPECT_NE(ck.nodeMaskMixed, k.nodeMaskMixed);
        EXPECT_NE(ck.contourLevels, k.contourLevels);
        EXPECT_NE(ck.preintegrationTable, k.preintegrationTable);
        // The kernel's table pointer must lead to the copy's own colours, not still to those of
        // the source.
        EXPECT_EQ(ck.colorTable, c->colorTable().data());
        EXPECT_EQ(ck.contourLevelCount, k.contourLevelCount);
        EXPECT_EQ(c->upperValue(), f.upperValue());
        EXPECT_EQ(c->isovalue(), 1500.0f);
        EXPECT_TRUE(c->isTransparent());
    }
    // The source goes, its values stay: the value and line data are
    // borrowed, not owned, so the copies are given them again.
    std::vector<std::uint16_t> values = r->values;
    for (SRScalarsField* c : {&copy, &assigned}) {
        c->setData(16, values.data());
        c->setLineData(16, values.data());
        c->setLineTable(levels, 3);
        // Comes after setData, which would otherwise leave the default isovalue and move the hit.
        c->setIsovalue(1500.0f);
    }
    const float dark[8] = {};
    // Making the source's colours transparent black before it goes would show up in the copies'
    // composites if they still shared its table.
    f.setColorTable(dark, 2);
    // From here on f and k refer to a destroyed object, so only the saved hit and composited
    // values may be used.
    r.reset();
    for (SRScalarsField* c : {&copy, &assigned}) {
        float ct = 0.0f;
        ASSERT_TRUE(c->castRay({-1.0f, 4.4f, 2.7f}, {1.0f, 0.0f, 0.0f}, 0.0f, 100.0f, rgb, n, ct));
        EXPECT_FLOAT_EQ(ct, hit);
        float out[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        c->composite({-1.0f, 4.4f, 2.7f}, {1.0f, 0.0f, 0.0f}, 0.0f, 100.0f, out);
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_FLOAT_EQ(out[ch], composited[ch]) << ch;
    }
}

// Values of b bits packed least significant first into 32-bit words.
std::vector<std::uint32_t> packNodeValues(const std::vector<std::uint32_t>& values, int bits)
{
    // Rounds up to whole words and adds a spare one: 125 values of 2 bits take 250 bits, hence 8
    // words plus 1.
    std::vector<std::uint32_t> words((values.size() * std::size_t(bits) + 31) / 32 + 1, 0u);
    // Works only for widths that divide 32, since a value is not split across words, and for
    // values that fit their width, since nothing is masked. At 2 bits, value 17 starts at bit 34:
    // word 1, shift 2.
    for (std::size_t g = 0; g < values.size(); ++g)
        words[g * std::size_t(bits) / 32] |= values[g] << (g * std::size_t(bits) % 32);
    return words;
}

TEST(SRScalarsFieldTest, EveryPackedWidthGivesTheSameSurface)
{
    // Nodes x < 2 hold 0, the others the width's largest value: the surface
    // of half that value is the plane x = 1.5 whatever the width.
    for (int bits : {2, 4, 8, 16}) {
        SCOPED_TRACE(bits);
        const std::uint32_t mask = (1u << bits) - 1u;
        std::vector<std::uint32_t> values(125);
        for (int i = 0; i < 125; ++i)
            values[std::size_t(i)] = i % 5 < 2 ? 0u : mask;
        const std::vector<std::uint32_t> words = packNodeValues(values, bits);
        SRScalarsField field(5, 5, 5);
        ASSERT_TRUE(field.setData(bits, words.data()));
        EXPECT_EQ(field.upperValue(), float(mask));
        EXPECT_TRUE(field.setColorData(bits, words.data()));
        EXPECT_TRUE(field.setLineData(bits, words.data()));
        // Half the top value is met midway between the nodes at x = 1 and x = 2, so the depth
        // stays 2.5 at each width.
        field.setIsovalue(float(mask) / 2.0f);
        float rgb[3];
        SRVec3 n;
        float t = 0.0f;
        ASSERT_TRUE(field.castRay({-1.0f, 2.2f, 2.7f}, {1.0f, 0.0f, 0.0f}, 0.0f, 100.0f, rgb, n, t));
        EXPECT_NEAR(t, 2.5f, 1e-4f);
    }
    SRScalarsField field(5, 5, 5);
    // Eight words are too few for 125 values of 3 or 32 bits, so those widths have to be refused
    // before the data is read.
    const std::vector<std::uint32_t> words(8, 0u);
    for (int bits : {0, 1, 3, 32}) {
        EXPECT_FALSE(field.setData(bits, words.data())) << bits;
        EXPECT_FALSE(field.setColorData(bits, words.data())) << bits;
        EXPECT_FALSE(field.setLineData(bits, words.data())) << bits;
    }
    // A supported width does not make up for null data: the call reports failure.
    EXPECT_FALSE(field.setData(8, static_cast<const std::uint32_t*>(nullptr)));
}

}  // namespace
}  // namespace tessaro
