/*
 * Checks the factory from both ends: which type names it accepts and what it reports for the rest,
 * and whether an object written as a text block reads back as the same object. The round trip and
 * the interface test share one table of sample objects, the former running it with radii and with
 * diameters in the text. No plug-in factory is installed here, so an unknown name reaches the
 * factory's own error text.
 */
#include "structure/objectfactory/ObjectFactory.h"

#include "structure/objects/BoxTAD.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/EllipsoidTAD.h"
#include "structure/objects/HollowSphereTAD.h"
#include "structure/objects/IntersectedObjectTAD.h"
#include "structure/objects/SphereTAD.h"
#include "structure/objects/tests/ObjectTestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tessaro {
namespace {

using testing::blockText;
using testing::DiameterFlagScope;
using testing::lattice;
using testing::mapAtBlock;
using V = Vec3<double>;

TEST(ObjectFactory, BlockWithoutTypeNamesAnEmptyType)
{
    auto map = mapAtBlock(QStringLiteral("Object1:Position 0,0,0\nObject1:Radius 1\n"));
    // Filled beforehand to show that the failure replaces an older text.
    QString error = QStringLiteral("previous");
    EXPECT_FALSE(createTAD(*map, error));
    // The two spaces enclose the empty type name.
    EXPECT_EQ(error, QStringLiteral("The object type  is not supported"));
    EXPECT_FALSE(map->hasError()) << "the missing type is not a map error";
}

TEST(ObjectFactory, TypeNamesAreExactWithoutAliases)
{
    // Wrong case, a plural or an added space. Position and Radius are present, so the name alone
    // makes the call fail.
    for (const char* name : {"sphere", "SPHERE", "Spheres", "box", "Combinedobject", "Hollow Sphere", "Ellipsoids"}) {
        auto map = mapAtBlock(QStringLiteral("Object1:Type ") + QString::fromUtf8(name) +
                              QStringLiteral("\nObject1:Position 0,0,0\nObject1:Radius 1\n"));
        QString error;
        EXPECT_FALSE(createTAD(*map, error)) << name;
        EXPECT_EQ(error, QStringLiteral("The object type ") + QString::fromUtf8(name) + QStringLiteral(" is not supported"));
    }
}

TEST(ObjectFactory, FailedParameterReadIsReportedAfterThePrefix)
{
    auto map = mapAtBlock(QStringLiteral("Object1:Type Sphere\nObject1:Radius 1\n"));
    QString error;
    EXPECT_FALSE(createTAD(*map, error));
    // The blank after the colon belongs to the object's own message; the factory joins the two
    // parts without one.
    EXPECT_EQ(error, QStringLiteral("Object parameters error: Position is missing"));
}

// One row of the sample table. hasRadii says whether the written block holds keys that switch
// between radius and diameter, and make builds a fresh object per call, so tests can't disturb one
// another through a shared one.
struct Sample
{
    const char* name;
    bool hasRadii;
    std::function<std::unique_ptr<BaseTAD>()> make;
};

// A composite with two parts, one added with true and one with false, so that both values of the
// flag go through the round trip. It also serves as a part of the "Intersected" sample, which
// makes the factory build a composite inside a composite.
std::unique_ptr<BaseTAD> shell()
{
    auto combined = std::make_unique<CombinedObjectTAD>(V(1, 0, 0), 1.25, V(0, 0, 1), V(1, 0, 0));
    combined->addObject(std::make_unique<BoxTAD>(V(0, 0, 0), V(1, 1, 0), V(0, 0, 1), 2, 1.5, 1, 0.25, 2), true);
    combined->addObject(std::make_unique<SphereTAD>(V(0.5, 0, 0), 0.5), false);
    return combined;
}

// InterfaceAnswersPerType pairs its own table with this one by index, so a new row needs its
// counterpart at the same place there. The names also become parts of test names and must
// therefore be unique and free of blanks. The first radius has 17 significant digits because the
// round trip compares radii exactly.
const Sample samples[] = {
    {"Sphere", true, [] { return std::make_unique<SphereTAD>(V(0.1, -0.2, 0.3), 1.2345678901234567); }},
    {"HollowSphere", true, [] { return std::make_unique<HollowSphereTAD>(V(1, 2, 3), 1.5, 0.7); }},
    {"Ellipsoid", true,
     [] { return std::make_unique<EllipsoidTAD>(V(0, 0, 0), V(1, 2, 3), V(-1, 0, 1), 1.5, 1.0, 0.5); }},
    {"SharpBox", false, [] { return std::make_unique<BoxTAD>(V(0, 1, 0), V(1, 0, 0), V(0, 1, 1), 3, 2, 1, 0, 0); }},
    {"RoundedBox", false, [] { return std::make_unique<BoxTAD>(V(0, 1, 0), V(0, 0, 1), V(1, 1, 0), 3, 2, 1.5, 0.4, 1); }},
    {"Combined", true, shell},
    {"TransformedCombined", true,
     [] {
         auto object = shell();
         // The three vectors are orthonormal with determinant 1, a quarter turn about the y axis,
         // so the written axes differ from those shell() starts with.
         object->rotate(V(0, 0, 1), V(0, 1, 0), V(-1, 0, 0), false, V(0, 0, 0));
         object->scale(0.8);
         return object;
     }},
    {"Intersected", true,
     [] {
         auto object = std::make_unique<IntersectedObjectTAD>(V(0, 0, 0.5), 1.0, V(1, 0, 0), V(0, 1, 0));
         object->addObject(std::make_unique<SphereTAD>(V(0, 0, 0), 1.5));
         object->addObject(shell());
         return object;
     }},
};

class ObjectRoundTrip : public ::testing::TestWithParam<std::tuple<Sample, bool>>
{
};

TEST_P(ObjectRoundTrip, WrittenBlockReadsBackAsTheSameObject)
{
    const auto& [sample, diameters] = GetParam();
    // Must exist before the block is written, since the key names depend on the flag, and lives to
    // the end of the test so that reading happens under the same setting.
    const DiameterFlagScope flag(diameters);
    const auto original = sample.make();
    const QString text = blockText(*original);
    EXPECT_EQ(text.contains(QStringLiteral("Diameter")), diameters && sample.hasRadii) << text.toStdString();
    // CornerRadius of a box is a length of its own, never a diameter.
    const QRegularExpression radiusKey(QStringLiteral("\\s(Inner)?Radius\\d? "));
    // The whitespace demanded before the key keeps CornerRadius from matching, while the optional
    // parts admit InnerRadius and numbered keys such as Radius1. For the two boxes neither this
    // nor the diameter check may find anything, whatever the flag.
    EXPECT_EQ(text.contains(radiusKey), !diameters && sample.hasRadii) << text.toStdString();

    auto map = mapAtBlock(text);
    QString error;
    const auto back = createTAD(*map, error);
    ASSERT_TRUE(back) << error.toStdString() << "\n" << text.toStdString();
    EXPECT_EQ(back->typeName(), original->typeName());
    // Axes are made orthonormal again on reading, which may move their last
    // bits; everything a file holds agrees.
    EXPECT_EQ(blockText(*back, 12), blockText(*original, 12));
    // Compared without tolerance, unlike the axes: the text has to carry enough digits to restore
    // these doubles exactly.
    EXPECT_EQ(back->position(), original->position());
    EXPECT_EQ(back->radius(), original->radius());
    int inside = 0;
    // Compares the shapes themselves, which would reveal a part or flag lost in a way that the
    // written text doesn't show.
    for (const V& p : lattice(original->position(), 2.5, 17)) {
        const bool in = original->contains(p);
        EXPECT_EQ(back->contains(p), in) << p.x << "," << p.y << "," << p.z;
        inside += in ? 1 : 0;
    }
    // If no lattice point lay inside, the comparison above would pass with two objects that
    // contain nothing.
    EXPECT_GT(inside, 0);
    EXPECT_FALSE(map->hasError()) << map->errorText().toStdString();
}

// Eight samples times two flag values give 16 tests, with names such as "SphereRadii" and
// "SphereDiameters".
INSTANTIATE_TEST_SUITE_P(Types, ObjectRoundTrip, ::testing::Combine(::testing::ValuesIn(samples), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Diameters" : "Radii");
                         });

TEST(ObjectFactory, InterfaceAnswersPerType)
{
    struct Case
    {
        const char* name;
        bool hasVolume, canGrow, isResizable, isHollow;
    } expected[] = {
        {"Sphere", true, true, true, false},          {"HollowSphere", true, true, true, true},
        {"Ellipsoid", true, true, true, false},       {"SharpBox", true, true, true, false},
        {"RoundedBox", true, true, true, false},      {"Combined", true, false, true, false},
        {"TransformedCombined", true, false, true, false}, {"Intersected", true, false, true, false},
    };
    // Catches a row missing from either table, but not rows in a different order.
    ASSERT_EQ(std::size(expected), std::size(samples));
    for (std::size_t i = 0; i < std::size(samples); ++i) {
        const auto object = samples[i].make();
        const Case& c = expected[i];
        EXPECT_EQ(object->hasVolume(), c.hasVolume) << c.name;
        EXPECT_EQ(object->canGrow(), c.canGrow) << c.name;
        EXPECT_EQ(object->isResizable(), c.isResizable) << c.name;
        EXPECT_EQ(object->isHollow(), c.isHollow) << c.name;
        // A filled counterpart exists exactly for hollow types, here HollowSphere alone; the
        // others return null.
        EXPECT_EQ(object->makeFilledObject() != nullptr, c.isHollow) << c.name;
        EXPECT_FALSE(object->isJointed()) << c.name;
        // Starts as true so that the false expected below proves the call wrote it. It is what
        // tells "no energy available" from an energy of zero.
        bool ok = true;
        EXPECT_EQ(object->deformationEnergy(ok), 0.0) << c.name;
        EXPECT_FALSE(ok) << c.name;
    }
}

TEST(ObjectFactory, KnowsTenSolidAndFortyFibreTypeNames)
{
    QStringList names{QStringLiteral("Sphere"), QStringLiteral("HollowSphere"), QStringLiteral("Ellipsoid"),
                      QStringLiteral("Box"), QStringLiteral("PlanarPolyhedron"), QStringLiteral("ConvexPolyhedron"),
                      QStringLiteral("Triangle"), QStringLiteral("CombinedObject"),
                      QStringLiteral("IntersectedObject"), QStringLiteral("Surface")};
    for (const char* profile :
         {"Circular", "Hollow", "Rosetta", "Elliptical", "Angular", "Rectangular", "Cellulose", "Arbitrary"})
        for (const char* form : {"Infinite", "Short", "GeneralShort", "Curved", "GeneralCurved"})
            names << QLatin1String(form) + QLatin1String(profile) + QStringLiteral("Fiber");
    // Ten solids plus 8 profiles times 5 forms.
    ASSERT_EQ(names.size(), 50);
    for (const QString& name : names) {
        // An empty block: a known type fails on its keys, or reads as empty.
        SettingsMap map;
        // Puts the key at Object1:Type and leaves the map at that prefix, where createTAD looks
        // for "Type".
        map.push(QStringLiteral("Object1"));
        map.put(QStringLiteral("Type"), name);
        QString error;
        const auto object = createTAD(map, error);
        // A null object is acceptable here, as most types lack required keys; what counts is that
        // the failure isn't about the name.
        EXPECT_FALSE(error.contains(QStringLiteral("is not supported"))) << name.toStdString();
        if (object) {
            EXPECT_EQ(object->typeName(), name);
        }
    }
    // These fail at different steps of the fibre parsing: the suffix, the case of the prefix, a
    // prefix outside the list ("GeneralInfinite"), an empty profile and an unknown profile.
    for (const char* wrong : {"ShortCircularFibers", "shortCircularFiber", "GeneralInfiniteCircularFiber",
                              "ShortFiber", "CurvedSquareFiber"}) {
        SettingsMap map;
        map.push(QStringLiteral("Object1"));
        map.put(QStringLiteral("Type"), QLatin1String(wrong));
        QString error;
        EXPECT_FALSE(createTAD(map, error)) << wrong;
        EXPECT_EQ(error, QStringLiteral("The object type ") + QLatin1String(wrong) + QStringLiteral(" is not supported"));
    }
}

}  // namespace
}  // namespace tessaro
