#include "structure/objects/ListBaseTAD.h"

#include "core/settings/SettingsMap.h"
#include "structure/objects/EllipsoidTAD.h"
#include "structure/objects/SphereTAD.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using V = Vec3<double>;

// The list base alone: parts are added directly, every list operation is the
// base's own.
class PartList : public ListBaseTAD
{
public:
    void add(std::unique_ptr<BaseTAD> part) { objects.push_back(std::move(part)); }
    QString typeName() const override { return QStringLiteral("PartList"); }
    bool contains(const V& p) const override
    {
        for (const auto& part : objects)
            if (part->contains(p))
                return true;
        return false;
    }
    bool readFromMap(SettingsMap&, QString&) override { return false; }
    bool writeToMap(SettingsMap&) const override { return false; }
    std::unique_ptr<BaseTAD> clone() const override { return nullptr; }
};

void expectVec(const V& actual, const V& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
    EXPECT_NEAR(actual.z, expected.z, 1e-12);
}

// Quarter turn about z: x -> y, y -> -x.
const V qx(0, 1, 0);
const V qy(-1, 0, 0);
const V qz(0, 0, 1);

TEST(ListBaseTAD, EmptyListHasNoSizeAndIsResizable)
{
    PartList list;
    EXPECT_EQ(list.radius(), 0.0);
    EXPECT_TRUE(list.isResizable());
    EXPECT_TRUE(list.getObjects().empty());
}

TEST(ListBaseTAD, PositionIsMeanAndRadiusIsLargestPart)
{
    PartList list;
    list.add(std::make_unique<SphereTAD>(V(0, 0, 0), 1.0));
    list.add(std::make_unique<SphereTAD>(V(2, 4, 0), 3.0));
    expectVec(list.position(), {1, 2, 0});
    EXPECT_EQ(list.radius(), 3.0);
    const auto parts = list.getObjects();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1]->radius(), 3.0);
    list.clear();
    EXPECT_TRUE(list.getObjects().empty());
}

TEST(ListBaseTAD, ScalingMovesPartPositionsAboutListPosition)
{
    PartList list;
    list.add(std::make_unique<SphereTAD>(V(0, 0, 0), 1.0));
    list.add(std::make_unique<SphereTAD>(V(2, 0, 0), 1.0));
    list.scale(2.0);
    const auto parts = list.getObjects();
    expectVec(parts[0]->position(), {-1, 0, 0});
    expectVec(parts[1]->position(), {3, 0, 0});
    EXPECT_EQ(parts[0]->radius(), 2.0);
    EXPECT_EQ(parts[1]->radius(), 2.0);
}

TEST(ListBaseTAD, RotationInPlaceTurnsPartsAboutListPosition)
{
    PartList list;
    list.add(std::make_unique<SphereTAD>(V(1, 0, 0), 0.5));
    list.add(std::make_unique<SphereTAD>(V(3, 0, 0), 0.5));
    list.rotate(qx, qy, qz, true, V(100, 100, 100));
    const auto parts = list.getObjects();
    expectVec(parts[0]->position(), {2, -1, 0});
    expectVec(parts[1]->position(), {2, 1, 0});
}

TEST(ListBaseTAD, RotationAboutCentreAlsoMovesTheList)
{
    PartList list;
    list.add(std::make_unique<SphereTAD>(V(1, 0, 0), 0.5));
    list.add(std::make_unique<SphereTAD>(V(3, 0, 0), 0.5));
    list.rotate(qx, qy, qz, false, V(0, 0, 0));
    const auto parts = list.getObjects();
    expectVec(parts[0]->position(), {0, 1, 0});
    expectVec(parts[1]->position(), {0, 3, 0});
}

TEST(ListBaseTAD, SinglePartRotatedInPlaceTurnsAboutItsOwnPosition)
{
    PartList list;
    // Long along x before the turn, long along y after it.
    list.add(std::make_unique<EllipsoidTAD>(V(1, 0, 0), V(1, 0, 0), V(0, 1, 0), 2.0, 0.5, 0.5));
    list.rotate(qx, qy, qz, true, V(0, 0, 0));
    expectVec(list.getObjects()[0]->position(), {1, 0, 0});
    EXPECT_TRUE(list.contains(V(1, 1.9, 0)));
    EXPECT_TRUE(list.contains(V(1, -1.9, 0)));
    EXPECT_FALSE(list.contains(V(2.9, 0, 0)));
}

TEST(ListBaseTAD, TranslationMovesEveryPart)
{
    PartList list;
    list.add(std::make_unique<SphereTAD>(V(1, 0, 0), 0.5));
    list.add(std::make_unique<SphereTAD>(V(3, 0, 0), 0.5));
    list.translate(V(0, 0, 2));
    expectVec(list.getObjects()[0]->position(), {1, 0, 2});
    expectVec(list.getObjects()[1]->position(), {3, 0, 2});
}

}  // namespace
}  // namespace tessaro
