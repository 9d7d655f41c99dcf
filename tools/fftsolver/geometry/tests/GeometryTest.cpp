#include "tools/fftsolver/geometry/DynamicGeometry.h"
#include "tools/fftsolver/geometry/StaticGeometry.h"

#include "tools/fftsolver/output/VtiWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>

namespace tessaro::fft {
namespace {

// A row of six voxels along x: materials 0 and 1, and the hybrid code 2 for
// the pair (0, 1) at x = 2 and 3.
template <class G>
std::unique_ptr<G> makeRow()
{
    ::testing::internal::CaptureStdout();
    auto g = std::make_unique<G>();
    ::testing::internal::GetCapturedStdout();
    g->setSize(6, 1, 1);
    const unsigned char colours[6] = {0, 0, 2, 2, 1, 1};
    for (std::uint64_t x = 0; x < 6; ++x)
        g->setColor(x, 0, 0, colours[x]);
    g->setResolution(0.5, 0.5, 0.5);
    g->realVoxelImage().updateColorStatistics();
    g->setMaterialTables({{0, 0}, {1, 1}}, {0, 1});
    g->setHybridTables({{2, {0, 1}}}, {2});
    g->initVolumeInformation({2}, 2);
    g->initNormalInformation({2}, 3);
    // x = 2 is mostly 0, x = 3 half and half.
    g->setVolume(2, 0, 0, 0, 0.75);
    g->setVolume(2, 0, 0, 1, 0.25);
    g->setVolume(3, 0, 0, 0, 0.5);
    g->setVolume(3, 0, 0, 1, 0.5);
    return g;
}

TEST(GeometryTest, StaticAndDynamicGeometriesAnswerTheSameFractionsAndColours)
{
    auto s = makeRow<StaticGeometry>();
    auto d = makeRow<DynamicGeometry>();
    // The dynamic geometry takes the slot as the colour: materials 0 and 1 agree.
    for (const Geometry* g : {static_cast<const Geometry*>(s.get()), static_cast<const Geometry*>(d.get())}) {
        EXPECT_EQ(g->getVolume(0, 0, 0, 0), 1.0);
        EXPECT_EQ(g->getVolume(0, 0, 0, 1), 0.0);
        EXPECT_EQ(g->getVolume(2, 0, 0, 0), 0.75);
        EXPECT_EQ(g->getVolume(2, 0, 0, 1), 0.25);
        EXPECT_EQ(g->getDominatingColor(4, 0, 0), 1);
        EXPECT_EQ(g->getDominatingColor(2, 0, 0), 0);
        EXPECT_EQ(g->getDominatingColor(3, 0, 0), 0);  // a tie: the smaller colour, the earlier pair
        EXPECT_TRUE(g->isHybrid(3, 0, 0));
        EXPECT_FALSE(g->isHybrid(1, 0, 0));
    }
    const auto fractions = s->getVolumeFractions();
    ASSERT_EQ(fractions.size(), 3u);
    EXPECT_DOUBLE_EQ(fractions[1], 2.0 / 6.0);

    // A hybrid voxel asked for a colour without a material index.
    try {
        s->getVolume(2, 0, 0, 7);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "map::at");
    }
    EXPECT_THROW(s->setVolume(0, 0, 0, 0, 1.0), std::out_of_range);  // colour 0 has no store entry

    // A second pair of the same colour is kept, the first answers.
    d->setVolume(3, 0, 0, 1, 0.9);
    EXPECT_EQ(d->getVolume(3, 0, 0, 1), 0.5);
    EXPECT_EQ(d->hybridVoxelAt(3, 0, 0)->size(), 3u);
    EXPECT_EQ(d->hybridVoxelAt(0, 0, 0), nullptr);

    // A record asked directly for a colour it lacks says so and answers 0.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(d->hybridVoxelAt(3, 0, 0)->getVolume(7), 0.0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Error in HybridVoxel<I,R>::getVolume: Color 7 not found in hybrid voxel!\n");
    // The geometry asks whether the record holds the colour first: no line.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(d->getVolume(3, 0, 0, 7), 0.0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// The bit of a voxel is its own: it reads and writes in place, and a bit set
// by hand does not keep the voxel's first pair from getting a record.
TEST(GeometryTest, DynamicHybridBitIsTheVoxelsOwnBit)
{
    auto d = makeRow<DynamicGeometry>();
    EXPECT_TRUE(d->hybridBit(2, 0, 0));
    EXPECT_FALSE(d->hybridBit(4, 0, 0));
    d->hybridBit(4, 0, 0) = true;
    EXPECT_TRUE(std::as_const(*d).hybridBit(4, 0, 0));
    d->setVolume(4, 0, 0, 1, 1.0);
    ASSERT_NE(d->hybridVoxelAt(4, 0, 0), nullptr);
    EXPECT_EQ(d->hybridVoxelAt(4, 0, 0)->size(), 1u);
    EXPECT_EQ(d->hybridVoxelAt(3, 0, 0)->size(), 2u);

    ::testing::internal::CaptureStdout();
    DynamicGeometry empty;
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(std::as_const(empty).hybridBit(0, 0, 0));
    EXPECT_THROW(empty.hybridBit(0, 0, 0), std::out_of_range);
}

// A grid given its hybrid tables but no stores yet: every access to a
// hybrid voxel's stored values ends in "map::at", never in a stray read.
TEST(GeometryTest, StaticStoresNotYetLaidOutRefuseHybridVoxelsWithMapAt)
{
    ::testing::internal::CaptureStdout();
    StaticGeometry g;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "(Geometry) StaticGeometry Constructor called.\n");
    g.setSize(3, 1, 1);
    g.setColor(0, 0, 0, 0);
    g.setColor(1, 0, 0, 2);
    g.setColor(2, 0, 0, 1);
    g.realVoxelImage().updateColorStatistics();
    g.setMaterialTables({{0, 0}, {1, 1}}, {0, 1});
    g.setHybridTables({{2, {0, 1}}}, {2});
    const auto expectMapAt = [](const auto& call) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "map::at");
        }
    };
    expectMapAt([&] { g.getVolume(1, 0, 0, 0); });
    expectMapAt([&] { g.setVolume(1, 0, 0, 0, 0.5); });
    expectMapAt([&] { g.setNormal(1, 0, 0, 0, 1.0); });
    expectMapAt([&] { g.setNormalVector(1, 0, 0, {1.0, 0.0, 0.0}); });
    EXPECT_EQ(g.getNormal(1, 0, 0, 0), 0.0);  // judged by the fraction store's colours
    EXPECT_EQ(g.getVolume(0, 0, 0, 0), 1.0);

    // Fractions laid out, normals not: the normal store refuses.
    g.initVolumeInformation({2}, 2);
    g.setVolume(1, 0, 0, 1, 0.25);
    EXPECT_EQ(g.getVolume(1, 0, 0, 1), 0.25);
    expectMapAt([&] { g.getNormal(1, 0, 0, 2); });
}

TEST(GeometryTest, AccessorsReadTheColourImageListsAndAngles)
{
    auto g = makeRow<StaticGeometry>();
    g->setOrigin(1.0, 2.0, 3.0);
    EXPECT_EQ(g->colourAt(2, 0, 0), 2);
    EXPECT_TRUE(g->isHybridVoxel(3, 0, 0));
    EXPECT_FALSE(g->isHybridVoxel(4, 0, 0));
    EXPECT_TRUE(g->isHybridColour(2));
    EXPECT_FALSE(g->isHybridColour(1));
    EXPECT_EQ(g->colourMapEntry(1), 1u);
    EXPECT_THROW(g->colourMapEntry(7), std::out_of_range);
    EXPECT_EQ(g->coloursPresent(), (std::vector<unsigned char>{0, 1, 2}));
    EXPECT_EQ(g->coloursPresentCount(), 3u);
    EXPECT_EQ(g->colourEntry(2), 2u);
    EXPECT_EQ(g->colourEntry(9), 0u);
    g->setSpecialColor(0);
    EXPECT_EQ(g->fluidColour(), 0);
    EXPECT_EQ(g->solidVoxelCount(), 4u);
    g->setSpecialColor(9);  // no voxel of the fluid colour
    EXPECT_EQ(g->solidVoxelCount(), 6u);
    EXPECT_EQ(g->globalSizeX(), 6u);
    EXPECT_EQ(g->sizeY(), 1u);
    EXPECT_EQ(g->sizeZ(), 1u);
    EXPECT_EQ(g->slabBeginX(), 0u);
    EXPECT_EQ(g->slabEndX(), 6u);
    EXPECT_EQ(g->slabSizeX(), 6u);
    EXPECT_EQ(g->originY(), 2.0);
    EXPECT_EQ(g->colourImageName(), g->realVoxelImage().label());
    EXPECT_EQ(g->colourImageSizes(), (std::array<std::uint64_t, 3>{6, 1, 1}));
    EXPECT_EQ(g->colourImageValueAt(4, 0, 0), 1);

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(g->getVoxelLength(), 0.5);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    g->setResolution(0.5, 0.5, 2.0);
    EXPECT_EQ(g->voxelLengthZ(), 2.0);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(g->getVoxelLength(), 0.5);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Warning: Resolution is anisotropic. This function returns rx only!\n");

    // Angles beyond the orientation image's components read as 0.
    EXPECT_EQ(g->eulerAngle0(1, 0, 0), 0.0);
    EulerAnglesImage& angles = g->eulerAnglesImage();
    angles.resize(1, 6, 1, 1);
    angles.setSlab(0, 6);
    angles.at(0, 1, 0, 0) = 0.25;
    EXPECT_EQ(g->eulerAngle0(1, 0, 0), 0.25);
    EXPECT_EQ(g->eulerAngle1(1, 0, 0), 0.0);
    angles.resize(2, 6, 1, 1);
    angles.setSlab(0, 6);
    angles.at(1, 1, 0, 0) = -0.5;
    EXPECT_EQ(g->eulerAngle1(1, 0, 0), -0.5);
    EXPECT_EQ(g->eulerAngle2(1, 0, 0), 0.0);
}

TEST(GeometryTest, NormalsAreStoredOrTheCentralDifferenceOfTheDominatingFraction)
{
    auto s = makeRow<StaticGeometry>();
    s->setNormalVector(2, 0, 0, {1.0, 0.0, 0.0});
    EXPECT_EQ(s->getNormal(2, 0, 0, 0), 1.0);
    EXPECT_EQ(s->getNormal(2, 0, 0, 1), 0.0);
    EXPECT_EQ(s->getNormal(0, 0, 0, 0), 0.0);  // not hybrid

    auto d = makeRow<DynamicGeometry>();
    // x = 2 dominated by 0: (fraction at x = 3 - fraction at x = 1) * 0.5 / h.
    EXPECT_DOUBLE_EQ(d->getNormal(2, 0, 0, 0), (0.5 - 1.0) * (0.5 / 0.5));
    // x = 0: the lower neighbour is x = 5 (colour 1), the upper x = 1 (colour 0).
    EXPECT_DOUBLE_EQ(d->getNormal(0, 0, 0, 0), (1.0 - 0.0) * 1.0);
    // x = 5 (colour 1): neighbours x = 4 (1) and x = 0 (0).
    EXPECT_DOUBLE_EQ(d->getNormal(5, 0, 0, 0), (0.0 - 1.0) * 1.0);
    // Along y the only neighbour is the voxel itself: zero difference.
    EXPECT_EQ(d->getNormal(2, 0, 0, 1), 0.0);
}

TEST(GeometryTest, FractionAndNormalFieldsAreRegisteredPerMaterial)
{
    auto g = makeRow<StaticGeometry>();
    g->setMaterialTables({{0, 0}, {1, 1}, {5, 2}}, {0, 1, 5});
    g->writeVolumeInformation = true;
    g->writeNormalInformation = true;
    VtiWriter writer("fields.vti", false, false, 6, 1, 1);
    g->addVolumeNormalInformationToFile(writer);
    ASSERT_EQ(writer.fields().size(), 4u);
    EXPECT_EQ(writer.fields()[0].name, "Fraction_0");
    EXPECT_EQ(writer.fields()[2].name, "Fraction_5");
    EXPECT_EQ(writer.fields()[3].name, "Normal");
    EXPECT_EQ(writer.fields()[3].unit, "1,1,1");
    double value = -1.0;
    writer.fields()[1].valueAt(2, 0, 0, 2, 0, 0, &value);
    EXPECT_EQ(value, 0.25);
}

}  // namespace
}  // namespace tessaro::fft
