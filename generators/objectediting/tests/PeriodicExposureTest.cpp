/*
 * Checks how TadGeometry treats objects in a periodic domain, using a cube with sides of length
 * 10. The first test takes the image offsets alone. The next ones expose whole geometries, where
 * objects are brought into the domain, joined by their images, and the periodic flags are then
 * cleared. The last group repeats the domain along its axes, or exposes and crops it in one call.
 * Objects and material ids are parallel lists, so most cases compare both after the change.
 */
#include "generators/objectediting/EditableGeometry.h"

#include "core/settings/SettingsMap.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/InfiniteFiberTAD.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/SphereTAD.h"

#include <gtest/gtest.h>

#include <string>

using namespace tessaro;

namespace {

using V = Vec3<double>;

// Ten unit voxels per axis from the origin o.
Domain tenCube(const std::array<bool, 3>& periodic, V o = V(0, 0, 0))
{
    Domain d;
    d.setByVoxelNumber(o, 10, 10, 10, 1.0, periodic);
    return d;
}

// Turns a list into one string, so a mismatch prints both lists in full. The comparison depends on
// the order, rounds to six decimals, and tells -0 from 0 because std::to_string keeps the sign.
std::string text(const std::vector<V>& list)
{
    std::string s;
    for (const V& v : list)
        s += "(" + std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z) + ")";
    return s;
}

// An object of a family with no known size: it can only be moved.
class Stranger : public BaseTAD
{
public:
    explicit Stranger(V p) : m_p(p) {}
    QString typeName() const override { return QStringLiteral("Stranger"); }
    V position() const override { return m_p; }
    bool contains(const V&) const override { return false; }
    bool readFromMap(SettingsMap&, QString&) override { return false; }
    bool writeToMap(SettingsMap&) const override { return false; }
    std::unique_ptr<BaseTAD> clone() const override { return std::make_unique<Stranger>(m_p); }
    double radius() const override { return 1.0; }
    void translate(const V& v) override { m_p = V(m_p.x + v.x, m_p.y + v.y, m_p.z + v.z); }

private:
    V m_p;
};

// Collects the x positions in storage order, so the tests pin down where each image is inserted as
// well as its value.
std::vector<double> xs(const TadGeometry& g)
{
    std::vector<double> out;
    for (const auto& o : g.getObjects())
        out.push_back(o->position().x);
    return out;
}

} // namespace

// Faces, exact touching, corners (with their diagonal images), spheres wider
// than a period and non-periodic axes, in a domain whose origin is not 0.
TEST(PeriodicExposure, ImageOffsetsCoverEveryFaceTheSphereReaches)
{
    const std::array<bool, 3> all{true, true, true};
    // The domain spans x from -2 to 8, y from 1 to 11 and z from 0 to 10. The faces are not
    // treated alike: a sphere at x = -1 with R = 1 ends exactly at -2 and gets no image, while one
    // at x = 7 ends exactly at 8 and gets the image at -10. With R = 12 at x = 3, a shift by 20
    // would start at 11, beyond the domain; with R = 16 it starts at 7, so the second period
    // counts. Offsets are expected in descending order, x before y before z.
    struct Case
    {
        const char* what;
        std::array<bool, 3> periodic;
        V p;
        double R;
        std::vector<V> offsets;
    } cases[] = {
        {"inside", all, {3, 6, 5}, 1, {}},
        {"over the lower x face", all, {-1.5, 6, 5}, 1, {{10, 0, 0}}},
        {"touching the lower x face", all, {-1, 6, 5}, 1, {}},
        {"touching the upper x face", all, {7, 6, 5}, 1, {{-10, 0, 0}}},
        {"lower x and y corner", all, {-1.5, 1.5, 5}, 1, {{10, 10, 0}, {10, 0, 0}, {0, 10, 0}}},
        {"lower x and upper z corner", all, {-1.5, 6, 9.5}, 1, {{10, 0, 0}, {10, 0, -10}, {0, 0, -10}}},
        {"lower x and y corner, y not periodic", {true, false, true}, {-1.5, 1.5, 5}, 1, {{10, 0, 0}}},
        {"nothing periodic", {false, false, false}, {-1.5, 1.5, 0}, 1, {}},
        {"one period each way", {true, false, false}, {3, 6, 5}, 12, {{10, 0, 0}, {-10, 0, 0}}},
        {"two periods each way", {true, false, false}, {3, 6, 5}, 16,
         {{20, 0, 0}, {10, 0, 0}, {-10, 0, 0}, {-20, 0, 0}}},
    };
    for (const Case& c : cases) {
        // No objects are needed here, because position and radius are passed to the query
        // directly.
        const TadGeometry g(tenCube(c.periodic, V(-2, 1, 0)), {}, std::vector<const BaseTAD*>{});
        EXPECT_EQ(text(g.periodicImageOffsets(c.p, c.R)), text(c.offsets)) << c.what;
    }
}

TEST(PeriodicExposure, ObjectsMoveIntoTheDomainAndGainTheirImages)
{
    // Periodic in x only; L = 10.
    SphereTAD nearLower(V(0.5, 5, 0.5), 1.0);   // over x = 0 (and over z = 0, not periodic)
    SphereTAD outside(V(-3, 5, 5), 1.0);        // moved by +L to 7, clear of both faces
    SphereTAD farAbove(V(23, 5, 5), 1.0);       // moved by -2L to 3
    SphereTAD upperFace(V(10, 5, 5), 0.5);      // at o + L: moved to 0, then reaches below it
    // A straight fibre along y at x = 8.5 (radius 0.5, length 2, flat ends):
    // its enclosing radius sqrt(0.5^2 + 2^2) reaches over x = 10.
    FiniteFiberTAD fibre(V(8.5, 4, 5), V(8.5, 6, 5), 0, 0, std::make_unique<CircularFiberProfile>(0.5));
    // A list whose parts reach 1.5 beyond its position at x = 9.
    CombinedObjectTAD list(V(9, 5, 5), 1.0, V(1, 0, 0), V(0, 1, 0));
    list.addObject(std::make_unique<SphereTAD>(V(0, 0, 0), 1.5), true);
    const std::vector<const BaseTAD*> objects{&nearLower, &outside, &farAbove, &upperFace, &fibre, &list};
    TadGeometry g(tenCube({true, false, false}), {3, 5, 7, 9, 11, 13}, objects);
    // The image expected for the list rests on these two values: 9 + 1.5 = 10.5 passes the face at
    // 10.
    ASSERT_DOUBLE_EQ(list.position().x, 9.0);
    ASSERT_DOUBLE_EQ(list.boundingRadius(), 1.5);

    // Exposing must leave the shared progress display at the nesting depth it found, so the depth
    // is noted first and compared afterwards.
    const int levels = ProgressData::instance().levelCount();
    QString warnings;
    g.exposePeriodicObjects(warnings);
    EXPECT_EQ(warnings, QString());
    EXPECT_EQ(ProgressData::instance().levelCount(), levels);
    // Each image directly follows its object. The fibre's reach is 8.5 + 2.06 = 10.56, hence the
    // image at -1.5; its own radius of 0.5 would end at 9 and give none. The sphere from x = 10 is
    // first moved to 0, then reaches down to -0.5 and gains an image at 10.
    EXPECT_EQ(xs(g), (std::vector<double>{0.5, 10.5, 7, 3, 0, 10, 8.5, -1.5, 9, -1}));
    // An image takes the material id of its source, which keeps both lists at ten entries.
    EXPECT_EQ(g.getMaterialIds(), (std::vector<int>{3, 3, 5, 7, 9, 9, 11, 11, 13, 13}));
    EXPECT_EQ(g.getObjects()[1]->position().z, 0.5);
    EXPECT_EQ(g.domain->periodic, (std::array<bool, 3>{false, false, false}));
    // The caller's objects are untouched.
    EXPECT_EQ(outside.position().x, -3.0);

    // Exposed once, the geometry is not periodic any more.
    g.exposePeriodicObjects(warnings);
    EXPECT_EQ(g.getObjects().size(), 10u);
    EXPECT_EQ(warnings, QString());
}

// Infinite fibres and objects of unknown size stay, moved into the domain,
// without images; each kind is reported once, infinite fibres first.
TEST(PeriodicExposure, InfiniteFibresAndUnknownTypesAreKeptWithWarnings)
{
    Stranger stranger(V(-0.5, 5, 5));
    InfiniteFiberTAD first(V(-3, 5, 5), V(0, 1, 0), std::make_unique<CircularFiberProfile>(1.0));
    InfiniteFiberTAD second(V(0.5, 5, 5), V(0, 0, 1), std::make_unique<CircularFiberProfile>(1.0));
    // The unknown type comes first in the list, so the expected order of the warnings cannot come
    // from the order of the objects.
    const std::vector<const BaseTAD*> objects{&stranger, &first, &second};
    TadGeometry g(tenCube({true, true, true}), {1, 2, 3}, objects);
    // Text already in the string must survive, since messages are appended to it.
    QString warnings = QStringLiteral("before\n");
    g.exposePeriodicObjects(warnings);
    EXPECT_EQ(warnings,
              QStringLiteral("before\nCannot add periodic copies of infinite fibers.\nUnsupported tad type found."));
    // The stranger moves from -0.5 to 9.5, where its radius() of 1 would pass the face at 10; no
    // image is made all the same.
    EXPECT_EQ(xs(g), (std::vector<double>{9.5, 7, 0.5}));
    EXPECT_EQ(g.getMaterialIds(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(g.domain->periodic, (std::array<bool, 3>{false, false, false}));
}

// The sphere crosses x = 0 and an infinite fibre is present, yet without periodic axes nothing is
// moved, copied or reported.
TEST(PeriodicExposure, DomainWithoutPeriodicityIsLeftAsItIs)
{
    SphereTAD sphere(V(-0.5, 5, 5), 1.0);
    InfiniteFiberTAD fibre(V(0.5, 5, 5), V(0, 1, 0), std::make_unique<CircularFiberProfile>(1.0));
    const std::vector<const BaseTAD*> objects{&sphere, &fibre};
    TadGeometry g(tenCube({false, false, false}), {4, 6}, objects);
    QString warnings;
    g.exposePeriodicObjects(warnings);
    EXPECT_EQ(warnings, QString());
    EXPECT_EQ(xs(g), (std::vector<double>{-0.5, 0.5}));
    EXPECT_EQ(g.getMaterialIds(), (std::vector<int>{4, 6}));
}

namespace {

std::vector<double> positionsOf(const TadGeometry& g, int axis)
{
    std::vector<double> out;
    for (const auto& o : g.objects)
        out.push_back(o->position()[axis]);
    return out;
}

}  // namespace

TEST(PeriodicCopies, CopiesRepeatTheGeometryAlongPeriodicAxes)
{
    std::vector<std::unique_ptr<BaseTAD>> list;
    list.push_back(std::make_unique<SphereTAD>(V(2, 3, 4), 1));
    list.push_back(std::make_unique<SphereTAD>(V(7, 3, 4), 1));
    TadGeometry g(tenCube({true, false, true}), {1, 2}, list);
    QString error;
    // The numbers count additional copies, so 1, 0, 2 gives 2 x 1 x 3 blocks of two objects,
    // twelve in all. Zero copies are accepted along y although that axis is not periodic.
    ASSERT_TRUE(g.addPeriodicDomainCopies(1, 0, 2, error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    ASSERT_EQ(g.objects.size(), 12u);
    // x first; the z copies repeat the x copies, d outermost.
    EXPECT_EQ(positionsOf(g, 0), (std::vector<double>{2, 7, 12, 17, 2, 7, 12, 17, 2, 7, 12, 17}));
    EXPECT_EQ(positionsOf(g, 2), (std::vector<double>{4, 4, 4, 4, 14, 14, 14, 14, 24, 24, 24, 24}));
    EXPECT_EQ(g.materialIds, (std::vector<int>{1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2}));
    // The grid grows with the blocks: 10 * 2 voxels in x and 10 * 3 in z. The x axis stays
    // periodic, now over the longer domain.
    EXPECT_EQ(g.domain->getNX(), 20);
    EXPECT_EQ(g.domain->getNY(), 10);
    EXPECT_EQ(g.domain->getNZ(), 30);
    EXPECT_DOUBLE_EQ(g.domain->lengths().z, 30.0);
    EXPECT_TRUE(g.domain->periodic[0]);
}

// Only y is periodic here. The first two cases therefore fail on the axis, while the third fails
// on its negative count although y would allow copies.
TEST(PeriodicCopies, RefusalsChangeNothing)
{
    const struct
    {
        int cx, cy, cz;
        const char* message;
    } cases[] = {
        {1, 0, 0, "To add periodic copies in x-direction the domain must be periodic in x-direction.\n"},
        {0, 0, 1, "To add periodic copies in z-direction the domain must be periodic in z-direction.\n"},
        {0, -1, 0, "The number of periodic copies in y-direction must not be negative.\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::unique_ptr<BaseTAD>> list;
        list.push_back(std::make_unique<SphereTAD>(V(2, 3, 4), 1));
        TadGeometry g(tenCube({false, true, false}), {1}, list);
        // The leading dash shows that a refusal appends its message and keeps earlier text.
        QString error = QStringLiteral("-");
        EXPECT_FALSE(g.addPeriodicDomainCopies(c.cx, c.cy, c.cz, error)) << c.message;
        EXPECT_EQ(error, QStringLiteral("-") + QString::fromLatin1(c.message));
        EXPECT_EQ(g.objects.size(), 1u);
        EXPECT_EQ(g.domain->getNY(), 10);
    }
}

TEST(PeriodicCopies, ExposeAndCropShrinksTheDomainAroundTheExposedObjects)
{
    std::vector<std::unique_ptr<BaseTAD>> list;
    list.push_back(std::make_unique<SphereTAD>(V(0.5, 5, 5), 1));
    TadGeometry g(tenCube({true, false, false}), {3}, list);
    // The arguments are voxels cut from the lower and upper side of x, y and z in turn: x keeps 10
    // - 1 - 2 = 7, y keeps 10 - 0 - 3 = 7 and z keeps 10 - 4 - 0 = 6.
    g.exposeAndCrop(1, 2, 0, 3, 4, 0);
    // The image over the lower x face stays, moved by +Lx.
    EXPECT_EQ(positionsOf(g, 0), (std::vector<double>{0.5, 10.5}));
    EXPECT_FALSE(g.domain->periodic[0]);
    EXPECT_EQ(g.domain->getNX(), 7);
    EXPECT_EQ(g.domain->getNY(), 7);
    EXPECT_EQ(g.domain->getNZ(), 6);
    // The origin moves by the lower cut while object positions stay as they were. The cropped
    // domain ends at x = 8, so the image at 10.5 with radius 1 lies wholly outside it and is still
    // kept.
    EXPECT_DOUBLE_EQ(g.domain->origin.x, 1.0);
    EXPECT_DOUBLE_EQ(g.domain->origin.z, 4.0);
}
