/*
 * Exercises the operations a list of objects applies to its parts: mean position, largest radius,
 * scaling, rotation, translation and the radius of an enclosing sphere. A minimal list type
 * exposes the shared part container, so the transforms run without the placement logic of a fuller
 * object. The transforms change the parts themselves, and the results are read back through
 * getObjects() or contains(). The enclosing radius is measured on a combined object instead, with
 * a small fibre type supplying an elongated part.
 */
#include "structure/objects/ListBaseTAD.h"

#include "core/settings/SettingsMap.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/EllipsoidTAD.h"
#include "structure/objects/FiberBaseTAD.h"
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
    // The list takes ownership, and the part is stored as given, with no placement applied to it.
    void add(std::unique_ptr<BaseTAD> part) { objects.push_back(std::move(part)); }
    QString typeName() const override { return QStringLiteral("PartList"); }
    bool contains(const V& p) const override
    {
        // A point belongs to the list as soon as one part holds it, so an empty list contains
        // nothing.
        for (const auto& part : objects)
            if (part->contains(p))
                return true;
        return false;
    }
    // Reading, writing and copying are placeholders that report failure or return null. The tests
    // call none of them on this type, and a list that must be copied needs a real clone().
    bool readFromMap(SettingsMap&, QString&) override { return false; }
    bool writeToMap(SettingsMap&) const override { return false; }
    std::unique_ptr<BaseTAD> clone() const override { return nullptr; }
};

// Rotations and means may leave rounding errors, so components are compared within 1e-12; checking
// them one by one shows which coordinate is off.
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
    // The mean of (0,0,0) and (2,4,0) is (1,2,0), unweighted by the radii. The radius is that of
    // the largest part alone and ignores how far apart the parts are.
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
    // The fixed point is the mean (1,0,0), not the origin: x = 0 goes to 1 + 2 * (0 - 1) = -1 and
    // x = 2 goes to 3. The part radii double as well.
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
    // The mean (2,0,0) is the pivot and the far point passed last must be ignored. The first
    // part's offset (-1,0,0) turns into (0,-1,0), which puts it at (2,-1,0). The pivot has to be
    // fixed before any part moves, or later parts would turn about a shifted mean.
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
    // Here the given point is the pivot, so (3,0,0) goes to (0,3,0) and the mean moves from
    // (2,0,0) to (0,2,0).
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
    // A single part is its own mean, so its offset is zero and only its orientation can show the
    // turn. That is why an elongated part is used: a sphere would look the same before and after.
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

// A straight fibre along an axis, enough to measure the bounding radius.
class AxisFibre : public FiberBaseTAD
{
public:
    AxisFibre(const V& q, const V& d, double length, double r) : m_q(q), m_d(d), m_length(length), m_r(r) {}
    QString typeName() const override { return QStringLiteral("AxisFibre"); }
    V position() const override { return m_q; }
    // Membership plays no role in measuring the radius, so this fibre holds no points.
    bool contains(const V&) const override { return false; }
    bool readFromMap(SettingsMap&, QString&) override { return false; }
    bool writeToMap(SettingsMap&) const override { return false; }
    std::unique_ptr<BaseTAD> clone() const override { return std::make_unique<AxisFibre>(*this); }
    double radius() const override { return m_r; }
    V direction() const override { return m_d; }
    // This is the full length, with position() as the midpoint, so half of it reaches to either
    // side.
    double axialExtent() const override { return m_length; }
    void setPosition(const V& p) override { m_q = p; }
    void translate(const V& v) override { m_q = {m_q.x + v.x, m_q.y + v.y, m_q.z + v.z}; }

private:
    V m_q;
    V m_d;
    double m_length;
    double m_r;
};

TEST(ListBaseTAD, EnclosingRadiusAddsPartOffsetsToTheirRadii)
{
    CombinedObjectTAD list;
    // An empty list has no extent, and the member and the free function must agree on that.
    EXPECT_EQ(list.boundingRadius(), 0.0);
    EXPECT_EQ(enclosingRadius(list), 0.0);
    list.addObject(std::make_unique<SphereTAD>(V(2, 0, 0), 1.0), true);
    list.addObject(std::make_unique<SphereTAD>(V(-1, 0, 0), 0.5), true);
    // Each part contributes its distance from the origin plus its radius, and the largest sum
    // wins: 2 + 1 = 3 against 1 + 0.5 = 1.5.
    EXPECT_DOUBLE_EQ(list.boundingRadius(), 3.0);
    EXPECT_DOUBLE_EQ(enclosingRadius(list), 3.0);
    // Fibre at (0,0,1) along z, length 4: its far end lies 3 from the origin.
    list.addObject(std::make_unique<AxisFibre>(V(0, 0, 1), V(0, 0, 1), 4.0, 0.5), true);
    // From z = 1 the fibre reaches 1 + 4 / 2 = 3, and its radius of 0.5 raises the result to 3.5.
    EXPECT_DOUBLE_EQ(list.boundingRadius(), 3.5);
    // A nested list is neither sphere-like nor a fibre: it counts 0, however
    // far its own parts reach.
    auto nested = std::make_unique<CombinedObjectTAD>();
    // Counted like the other parts, this sphere would raise the result to 10 + 1 = 11, so an
    // unchanged 3.5 shows that the nested list was passed over.
    nested->addObject(std::make_unique<SphereTAD>(V(10, 0, 0), 1.0), true);
    list.addObject(std::move(nested), true);
    EXPECT_DOUBLE_EQ(list.boundingRadius(), 3.5);
    EXPECT_DOUBLE_EQ(enclosingRadius(list), 3.5);
}

}  // namespace
}  // namespace tessaro
