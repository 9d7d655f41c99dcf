/*
 * Checks composites built from added and subtracted parts: membership, reading, writing, cloning,
 * removal and nesting. A composite keeps each part as a template in its own frame and hands out
 * placed parts through getObjects, so the tests compare both the placed geometry and the written
 * text, which must still show the template. Composites are filled either by addObject and
 * addObjects or by readFromMap on a map standing at the block Object1. Clones and composites read
 * back are compared with their source through blockText, as equal text means equal templates,
 * frame and operations.
 */
#include "structure/objects/CombinedObjectTAD.h"

#include "core/startup/NumberOfThreads.h"
#include "structure/objects/BoxTAD.h"
#include "structure/objects/EllipsoidTAD.h"
#include "structure/objectfactory/ObjectFactory.h"
#include "structure/objects/SphereTAD.h"
#include "structure/objects/tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <numbers>

namespace tessaro {
namespace {

using testing::blockText;
using testing::DiameterFlagScope;
using testing::lattice;
using testing::mapAtBlock;
using V = Vec3<double>;

// Columns of a quarter turn about z, taking (x, y, z) to (-y, x, z). Used both as the rotation
// passed to rotate and as the axes of a frame.
const V qx(0, 1, 0), qy(-1, 0, 0), qz(0, 0, 1);

// Compares with a small tolerance, since placing a part goes through rotated and scaled
// coordinates that need not come out exact.
void expectVec(const V& actual, const V& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
    EXPECT_NEAR(actual.z, expected.z, 1e-12);
}

TEST(CombinedObjectTAD, SubtractedPartsCutTheAddedOnesWhateverTheirOrder)
{
    // The result must be the same for both orders: a point is inside if some added part holds it
    // and no subtracted part does. With radii 2 and 1 the point at 1.5 stays, and so does (0,-2,0)
    // on the outer surface.
    for (bool addFirst : {true, false}) {
        CombinedObjectTAD shell;
        auto outer = std::make_unique<SphereTAD>(V(0, 0, 0), 2.0);
        auto inner = std::make_unique<SphereTAD>(V(0, 0, 0), 1.0);
        if (addFirst) {
            shell.addObject(std::move(outer), true);
            // The composite counts as a union until the first subtracted part arrives.
            EXPECT_TRUE(shell.isUnion());
            shell.addObject(std::move(inner), false);
        } else {
            shell.addObject(std::move(inner), false);
            shell.addObject(std::move(outer), true);
        }
        EXPECT_FALSE(shell.isUnion());
        EXPECT_TRUE(shell.contains(V(1.5, 0, 0))) << addFirst;
        EXPECT_TRUE(shell.contains(V(0, -2, 0))) << addFirst;
        EXPECT_FALSE(shell.contains(V(0.5, 0, 0))) << addFirst;
        EXPECT_FALSE(shell.contains(V(0, 0, 0))) << addFirst;
        EXPECT_FALSE(shell.contains(V(2.5, 0, 0))) << addFirst;
    }
}

// A subtracted part only takes away, so without an added part even a point outside the cut, such
// as (5,0,0), is not inside. A composite with no parts at all is still reported as a union.
TEST(CombinedObjectTAD, WithoutAddedPartsNothingIsInside)
{
    CombinedObjectTAD empty;
    EXPECT_FALSE(empty.contains(V(0, 0, 0)));
    EXPECT_TRUE(empty.isUnion());

    CombinedObjectTAD onlyCut;
    onlyCut.addObject(std::make_unique<SphereTAD>(V(0, 0, 0), 1.0), false);
    EXPECT_FALSE(onlyCut.isUnion());
    EXPECT_FALSE(onlyCut.contains(V(0, 0, 0)));
    EXPECT_FALSE(onlyCut.contains(V(5, 0, 0)));

    // Emptied and filled again, the composite is a union once more.
    onlyCut.clearObjects();
    onlyCut.addObject(std::make_unique<SphereTAD>(V(0, 0, 0), 1.0), true);
    EXPECT_TRUE(onlyCut.isUnion());
    EXPECT_TRUE(onlyCut.contains(V(0, 0, 0)));
}

// Announces two parts but defines only the first. Used alone it gives the missing-part failure;
// other tests append a second block or a bad key to it.
const char* twoSpheres =
    "Object1:Type CombinedObject\n"
    "Object1:NumberOfSubObjects 2\n"
    "Object1:SubObject1:Type Sphere\n"
    "Object1:SubObject1:Position 0,0,0\n"
    "Object1:SubObject1:Radius 2\n";

struct ReadFailure
{
    const char* name;
    QString text;
    const char* error;
    // Parts read before the failing one stay in the composite, so a failed read can leave it
    // partly filled. With a bad second block this is 1; with a fault in the frame or in the first
    // part it is 0.
    std::size_t partsAfter;
};

class CombinedReading : public ::testing::TestWithParam<ReadFailure>
{
};

// Reading descends into the block of each sub-object, so an early return must climb back out.
// Otherwise the caller would go on reading from the wrong prefix.
TEST_P(CombinedReading, FailsWithItsMessageAndRestoresThePrefix)
{
    const ReadFailure& c = GetParam();
    auto map = mapAtBlock(c.text);
    CombinedObjectTAD combined;
    QString error;
    EXPECT_FALSE(combined.readFromMap(*map, error));
    EXPECT_EQ(error, QString::fromUtf8(c.error));
    EXPECT_EQ(map->currentPrefix(), QStringLiteral("Object1"));
    EXPECT_EQ(combined.getObjects().size(), c.partsAfter);
}

// The messages are compared literally, including the leading blank of those about the composite's
// own keys. A failure inside a part is reported behind that part's block name. Operation names are
// case-sensitive: Add is refused, while add is accepted in the test below. The scaling factor is
// refused before any part is added, which is why that case ends with no parts although the first
// sphere is readable.
INSTANTIATE_TEST_SUITE_P(
    Blocks, CombinedReading,
    ::testing::Values(
        ReadFailure{"NoCount", QStringLiteral("Object1:Type CombinedObject\n"), " NumberOfSubObjects is missing", 0},
        ReadFailure{"SecondBlockMissing", QString::fromUtf8(twoSpheres), "SubObject2 is missing", 1},
        ReadFailure{"SecondBlockUnreadable",
                    QString::fromUtf8(twoSpheres) + "Object1:SubObject2:Type Sphere\nObject1:SubObject2:Radius 1\n",
                    "SubObject2 Error:Object parameters error: Position is missing", 1},
        ReadFailure{"UnknownType", QString::fromUtf8(twoSpheres) + "Object1:SubObject2:Type Cube\n",
                    "SubObject2 Error:The object type Cube is not supported", 1},
        ReadFailure{"OperationCase",
                    QString::fromUtf8(twoSpheres) + "Object1:SubObject1:Operation Add\n",
                    "SubObject1: operation Addunknown", 0},
        ReadFailure{"ZeroScale", QString::fromUtf8(twoSpheres) + "Object1:ScalingFactor 0\n",
                    " ScalingFactor must be a positive number", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CombinedObjectTAD, ReadsOperationsAndAnEmptyComposite)
{
    auto map = mapAtBlock(QString::fromUtf8(twoSpheres) +
                          "Object1:SubObject1:Operation add\n"
                          "Object1:SubObject2:Type Sphere\nObject1:SubObject2:Position 0,0,0\n"
                          "Object1:SubObject2:Radius 1\nObject1:SubObject2:Operation subtract\n");
    CombinedObjectTAD shell;
    QString error;
    ASSERT_TRUE(shell.readFromMap(*map, error)) << error.toStdString();
    EXPECT_TRUE(shell.isAdditive(0));
    EXPECT_FALSE(shell.isAdditive(1));
    EXPECT_TRUE(shell.contains(V(1.5, 0, 0)));
    // The second sphere is subtracted, so the common centre is cut out while the point at radius
    // 1.5 remains.
    EXPECT_FALSE(shell.contains(V(0, 0, 0)));
    EXPECT_FALSE(map->hasError());

    // Parallel axes are no error; the third axis is then zero.
    auto parallel = mapAtBlock(QString::fromUtf8(twoSpheres) + "Object1:Axis1 1,1,0\nObject1:Axis2 2,2,0\n" +
                               "Object1:SubObject2:Type Sphere\nObject1:SubObject2:Position 0,0,0\n" +
                               "Object1:SubObject2:Radius 1\n");
    CombinedObjectTAD flat;
    ASSERT_TRUE(flat.readFromMap(*parallel, error)) << error.toStdString();
    EXPECT_EQ(flat.getObjects().size(), 2u);

    // Reading replaces what the object held: shell still has its two parts from above and must end
    // with none.
    auto emptyMap = mapAtBlock(QStringLiteral("Object1:NumberOfSubObjects 0\n"));
    ASSERT_TRUE(shell.readFromMap(*emptyMap, error));
    EXPECT_TRUE(shell.getObjects().empty());
}

TEST(CombinedObjectTAD, PlacesTemplatesInTheScaledFrameAndWritesThemUnchanged)
{
    const DiameterFlagScope flag(false);
    auto map = mapAtBlock(QStringLiteral("Object1:NumberOfSubObjects 1\nObject1:ScalingFactor 2\n"
                                         "Object1:Position 1,1,1\nObject1:SubObject1:Type Sphere\n"
                                         "Object1:SubObject1:Position 1,0,0\nObject1:SubObject1:Radius 1\n"));
    CombinedObjectTAD combined;
    QString error;
    ASSERT_TRUE(combined.readFromMap(*map, error)) << error.toStdString();
    const auto parts = combined.getObjects();
    ASSERT_EQ(parts.size(), 1u);
    // Placed position is frame position + scale * template position: (1,1,1) + 2 * (1,0,0) =
    // (3,1,1). The radius doubles to 2, so (5,1,1) lies on the surface and still belongs.
    EXPECT_EQ(parts[0]->position(), V(3, 1, 1));
    EXPECT_EQ(parts[0]->radius(), 2.0);
    EXPECT_TRUE(combined.contains(V(5, 1, 1)));

    // The text holds the template values 1,0,0 and 1, not the placed 3,1,1 and 2; writing placed
    // values would apply the frame a second time on reading. Two blanks indent the composite's own
    // keys, four those of the part. The block named no operation, and add is written for it.
    const QString text = blockText(combined);
    for (const char* line : {"  ScalingFactor 2\n", "  Position 1,1,1\n", "  NumberOfSubObjects 1\n",
                             "    Position 1,0,0\n", "    Radius 1\n", "    Operation add\n", "  Axis1 1,0,0\n"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << text.toStdString();
}

TEST(CombinedObjectTAD, RotatingTurnsThePartsAboutTheFrame)
{
    CombinedObjectTAD combined(V(1, 0, 0), 1.0, V(1, 0, 0), V(0, 1, 0));
    combined.addObject(std::make_unique<SphereTAD>(V(1, 0, 0), 0.5), true);
    expectVec(combined.getObjects()[0]->position(), {2, 0, 0});

    // In place the frame keeps its position and the point (50,50,50) is ignored. The part's offset
    // (1,0,0) turns to (0,1,0), which puts it at (1,1,0).
    combined.rotate(qx, qy, qz, true, V(50, 50, 50));
    expectVec(combined.position(), {1, 0, 0});
    expectVec(combined.getObjects()[0]->position(), {1, 1, 0});

    // About the origin the frame moves from (1,0,0) to (0,1,0), and the offset turns once more to
    // (-1,0,0), so the part lands at (-1,1,0).
    combined.rotate(qx, qy, qz, false, V(0, 0, 0));
    expectVec(combined.position(), {0, 1, 0});
    expectVec(combined.getObjects()[0]->position(), {-1, 1, 0});
}

TEST(CombinedObjectTAD, TranslatingMovesTheFrameNotTheTemplates)
{
    const DiameterFlagScope flag(false);
    CombinedObjectTAD combined;
    combined.addObject(std::make_unique<SphereTAD>(V(1, 0, 0), 0.5), true);
    combined.translate(V(0, 0, 5));
    expectVec(combined.getObjects()[0]->position(), {1, 0, 5});
    // The part has moved to z = 5, yet only the frame position changes in the text; the template
    // stays at 1,0,0.
    const QString text = blockText(combined);
    EXPECT_TRUE(text.contains(QStringLiteral("  Position 0,0,5\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("    Position 1,0,0\n"))) << text.toStdString();
}

// The frame goes from (0.5,0,0) to (0,0.5,0) by the turn, keeps that place when scaled and ends at
// (0.25,0.5,-1). Its position, axes and scale must all survive the way through text for the
// composite read back to hold the same points.
TEST(CombinedObjectTAD, SavedTransformedCompositeReadsBackAsTransformed)
{
    CombinedObjectTAD combined(V(0.5, 0, 0), 1.0, V(1, 0, 0), V(0, 1, 0));
    combined.addObject(std::make_unique<BoxTAD>(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), 3, 2, 1, 0, 0), true);
    combined.addObject(std::make_unique<SphereTAD>(V(1, 0, 0), 0.75), false);
    combined.rotate(qx, qy, qz, false, V(0, 0, 0));
    combined.scale(1.5);
    combined.translate(V(0.25, 0, -1));

    auto map = mapAtBlock(blockText(combined));
    QString error;
    const auto back = createTAD(*map, error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(blockText(*back), blockText(combined));
    int inside = 0;
    for (const V& p : lattice(combined.position(), 3.0, 21)) {
        EXPECT_EQ(back->contains(p), combined.contains(p)) << p.x << "," << p.y << "," << p.z;
        inside += combined.contains(p) ? 1 : 0;
    }
    // Guards the loop above: two composites that held none of the lattice points would agree
    // everywhere and prove nothing.
    EXPECT_GT(inside, 0);
    // The box, long along x, stands along y after the turn, and the cut sits
    // above its centre.
    EXPECT_TRUE(back->contains(V(0.25, 0.5 + 1.5 * -1.2, -1)));
    // This is the centre of the cut sphere, whose template sits at (1,0,0): turned to +y and
    // scaled, it lies 1.5 above the frame position. The box reaches 1.5 * 1.5 = 2.25 that way, so
    // only the cut excludes the point.
    EXPECT_FALSE(back->contains(V(0.25, 0.5 + 1.5 * 1.0, -1)));
}

TEST(CombinedObjectTAD, OrientationComesFromTheFirstAddedPartHoldingThePoint)
{
    CombinedObjectTAD combined;
    // A turned ellipsoid cut away first: it is never asked.
    combined.addObject(std::make_unique<EllipsoidTAD>(V(0, 0, 0), V(0, 0, 1), V(1, 0, 0), 5, 5, 5), false);
    combined.addObject(std::make_unique<EllipsoidTAD>(V(0, 0, 0), V(0, 1, 0), V(-1, 0, 0), 1, 1, 1), true);
    combined.addObject(std::make_unique<BoxTAD>(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), 4, 4, 4, 0, 0), true);
    double phi = -1, theta = -1, psi = -1;
    // Both added parts hold the origin and the ellipsoid, added first, decides: its first axis
    // points along y, hence a quarter turn. That the subtracted part holds the point as well does
    // not prevent an answer.
    ASSERT_TRUE(combined.orientationAt(V(0, 0, 0), phi, theta, psi));
    EXPECT_NEAR(phi, std::numbers::pi / 2, 1e-12);
    // At a distance of about 2.12 from the centre the ellipsoid no longer holds the point, so the
    // unturned box answers with 0.
    ASSERT_TRUE(combined.orientationAt(V(1.5, 1.5, 0), phi, theta, psi));
    EXPECT_EQ(phi, 0.0);
    // Outside the added parts the call returns false and the angles read 0.
    EXPECT_FALSE(combined.orientationAt(V(3, 0, 0), phi, theta, psi));
    EXPECT_EQ(phi, 0.0);
    EXPECT_EQ(theta, 0.0);
    EXPECT_EQ(psi, 0.0);
}

TEST(CombinedObjectTAD, CloneIsAnIndependentEqualComposite)
{
    CombinedObjectTAD combined(V(1, 2, 3), 2.0, V(0, 1, 0), V(-1, 0, 0));
    combined.addObject(std::make_unique<SphereTAD>(V(1, 0, 0), 0.5), true);
    combined.addObject(std::make_unique<SphereTAD>(V(1, 0, 0), 0.25), false);
    const auto copy = combined.clone();
    EXPECT_EQ(blockText(*copy), blockText(combined));
    // Moving the copy must leave the original alone. In the original the spheres sit at (1,2,3) +
    // 2 * (0,1,0) = (1,4,3) with radii 1 and 0.5, so (1,3.25,3), 0.75 away, is in the shell and
    // the centre is cut out.
    copy->translate(V(10, 0, 0));
    EXPECT_EQ(combined.position(), V(1, 2, 3));
    EXPECT_TRUE(combined.contains(V(1, 3.25, 3)));
    EXPECT_FALSE(combined.contains(V(1, 4, 3)));
}

TEST(CombinedObjectTAD, RemovingAPartDropsItsTemplateAndFlag)
{
    CombinedObjectTAD combined;
    combined.addObject(std::make_unique<SphereTAD>(V(0, 0, 0), 2.0), true);
    combined.addObject(std::make_unique<SphereTAD>(V(0, 0, 0), 1.0), false);
    // Indices outside the list, above or below, are ignored and leave both parts in place.
    combined.removeObject(5);
    combined.removeObject(-1);
    EXPECT_EQ(combined.getObjects().size(), 2u);
    combined.removeObject(1);
    ASSERT_EQ(combined.getObjects().size(), 1u);
    // With the cut removed, the centre belongs to the composite again. This would fail if the
    // part's operation flag stayed behind.
    EXPECT_TRUE(combined.contains(V(0, 0, 0)));
    EXPECT_TRUE(blockText(combined).contains(QStringLiteral("NumberOfSubObjects 1\n")));
    // Removing leaves the flag as it was; a copy is built by adding its
    // parts again, so, like the composite read back, it is a union.
    EXPECT_FALSE(combined.isUnion());
    const auto copy = combined.clone();
    EXPECT_TRUE(static_cast<const CombinedObjectTAD&>(*copy).isUnion());
    CombinedObjectTAD emptied;
    emptied.addObject(std::make_unique<SphereTAD>(V(0, 0, 0), 1.0), false);
    emptied.removeObject(0);
    EXPECT_TRUE(static_cast<const CombinedObjectTAD&>(*emptied.clone()).isUnion());
    // Placed as a part of another composite, it is copied the same way.
    CombinedObjectTAD outer;
    outer.addObject(combined.clone(), true);
    auto inner = std::make_unique<CombinedObjectTAD>();
    inner->addObject(std::make_unique<SphereTAD>(V(0, 0, 0), 2.0), true);
    inner->addObject(std::make_unique<SphereTAD>(V(0, 0, 0), 1.0), false);
    inner->removeObject(1);
    outer.addObject(std::move(inner), true);
    // The second part is the one whose cut was removed before it was handed over. Placing it
    // copies it, so the placed object is a union although the original was not.
    const auto* placed = dynamic_cast<const CombinedObjectTAD*>(outer.getObjects()[1]);
    ASSERT_NE(placed, nullptr);
    EXPECT_TRUE(placed->isUnion());
}

// Fills one composite part by part and another through addObjects with four threads, then demands
// identical text. The order of the parts must therefore not depend on which thread finishes first.
TEST(CombinedObjectTAD, PartsPlacedSideBySideEqualPartsPlacedOneByOne)
{
    // Varies kind, place, axes and size with the index, so that two swapped parts would show up as
    // different text.
    const auto part = [](int k) -> std::unique_ptr<BaseTAD> {
        const V c(0.37 * k, std::sin(double(k)), 0.01 * k * k);
        if (k % 2 == 0)
            return std::make_unique<BoxTAD>(c, V(1, 0.1 * k, 0), V(0, 0, 1), 0.5, 0.25, 0.125 + 0.01 * k, 0, 0);
        return std::make_unique<EllipsoidTAD>(c, V(0, 1, 0), V(0.2, 0, 1), 0.3, 0.2, 0.1);
    };
    // Indices 0 to 99 are added and 100 to 119 subtracted. The batch version passes the added
    // parts first, so index k means the same part in both composites.
    const int n = 120, added = 100;
    CombinedObjectTAD one(V(0.3, -1.2, 2.5), 1.5, V(1, 1, 0), V(-1, 1, 0.2));
    for (int k = 0; k < n; ++k)
        one.addObject(part(k), k < added);

    setNumberOfThreads(4);
    CombinedObjectTAD many(V(0.3, -1.2, 2.5), 1.5, V(1, 1, 0), V(-1, 1, 0.2));
    many.setParallelParts(true);
    std::vector<std::unique_ptr<BaseTAD>> additive, subtractive;
    for (int k = 0; k < n; ++k) {
        (k < added ? additive : subtractive).push_back(part(k));
        if (k == 50)
            additive.push_back(nullptr);  // skipped, as addObject skips it
    }
    many.addObjects(std::move(additive), true);
    EXPECT_TRUE(many.isUnion());
    many.addObjects(std::move(subtractive), false);
    // An empty batch must change nothing; the count below stays at 120.
    many.addObjects({}, true);
    // Both composites go through the same transformations in the same order, so the parallel
    // placing is exercised again after filling.
    for (CombinedObjectTAD* c : {&one, &many}) {
        c->rotate(qx, qy, qz, false, V(1, 2, 3));
        c->scale(0.75);
        c->translate(V(0.1, 0.2, -0.3));
    }
    // Back to one thread before the comparisons; the setting outlives the composites and would
    // carry over into later tests.
    setNumberOfThreads(1);

    EXPECT_FALSE(many.isUnion());
    ASSERT_EQ(many.getObjects().size(), std::size_t(n));
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(many.isAdditive(k), one.isAdditive(k)) << k;
        EXPECT_EQ(blockText(*many.getObjects()[std::size_t(k)]), blockText(*one.getObjects()[std::size_t(k)])) << k;
    }
    EXPECT_EQ(blockText(many), blockText(one));
    const auto copy = many.clone();
    // The choice of parallel placing is copied along with the parts.
    EXPECT_TRUE(static_cast<const CombinedObjectTAD&>(*copy).parallelParts());
    EXPECT_EQ(blockText(*copy), blockText(one));
}

// Builds depth composites, each the only part of the one around it, with a unit sphere in the
// innermost. For depth 2 the composites are at Object1 and Object1:SubObject1 and the sphere at
// Object1:SubObject1:SubObject1.
QString nestedText(int depth)
{
    QString text;
    QString prefix = QStringLiteral("Object1");
    for (int level = 0; level < depth; ++level) {
        text += prefix + ":Type CombinedObject\n" + prefix + ":NumberOfSubObjects 1\n";
        prefix += QStringLiteral(":SubObject1");
    }
    text += prefix + ":Type Sphere\n" + prefix + ":Position 0,0,0\n" + prefix + ":Radius 1\n";
    return text;
}

TEST(CombinedObjectTAD, NestingIsBoundedWhenReading)
{
    auto shallow = mapAtBlock(nestedText(5));
    QString error;
    const auto object = createTAD(*shallow, error);
    ASSERT_TRUE(object) << error.toStdString();
    EXPECT_TRUE(object->contains(V(0.5, 0, 0)));

    // One level above the limit is refused, while exactly maxNestingDepth composites are still
    // read below.
    auto deep = mapAtBlock(nestedText(CompositeFrame::maxNestingDepth + 1));
    EXPECT_FALSE(createTAD(*deep, error));
    // Only the end is compared, because enclosing levels put their own block names in front of the
    // message.
    EXPECT_TRUE(error.endsWith(QStringLiteral(" Sub-objects are nested deeper than 32 levels"))) << error.toStdString();
    EXPECT_EQ(deep->currentPrefix(), QStringLiteral("Object1"));

    auto limit = mapAtBlock(nestedText(CompositeFrame::maxNestingDepth));
    EXPECT_TRUE(createTAD(*limit, error)) << error.toStdString();
}

TEST(CombinedObjectTAD, NestedCompositeIsPlacedByEveryEnclosingFrame)
{
    // Inner frame at (1,0,0) holds a sphere of radius 1 at (1,0,0); the outer
    // frame at (0,0,5), scaled by 2 and turned by 90 degrees about z, holds
    // the inner composite. The sphere lands at (0,0,5) + 2·R((1,0,0) + (1,0,0))
    // = (0,4,5) with radius 2.
    auto inner = std::make_unique<CombinedObjectTAD>(V(1, 0, 0), 1.0, V(1, 0, 0), V(0, 1, 0));
    inner->addObject(std::make_unique<SphereTAD>(V(1, 0, 0), 1.0), true);
    CombinedObjectTAD outer(V(0, 0, 5), 2.0, qx, qy);
    outer.addObject(std::move(inner), true);
    // The copy is asked the same questions, since cloning must carry over the inner frame as well
    // as the outer one.
    const std::unique_ptr<BaseTAD> copy = outer.clone();
    for (const BaseTAD* object : {static_cast<const BaseTAD*>(&outer), static_cast<const BaseTAD*>(copy.get())}) {
        EXPECT_TRUE(object->contains(V(0, 4, 5)));
        EXPECT_TRUE(object->contains(V(0, 5.99, 5)));
        EXPECT_TRUE(object->contains(V(1.99, 4, 5)));
        EXPECT_FALSE(object->contains(V(0, 6.01, 5)));
        EXPECT_FALSE(object->contains(V(2, 0, 5)));
    }
    // Moving the outer frame must reach the sphere two levels down: its centre goes to (0,4,0), so
    // a point at z = 5 is now far outside.
    outer.translate(V(0, 0, -5));
    EXPECT_TRUE(outer.contains(V(0, 5.99, 0)));
    EXPECT_FALSE(outer.contains(V(0, 5.99, 5)));
}

}  // namespace
}  // namespace tessaro
