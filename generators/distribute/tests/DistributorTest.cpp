/*
 * Runs the redistribution of objects in a periodic box on small sphere packings whose result can
 * be checked exactly. The helpers build a domain, a packing and a parameter set; distributeObjects
 * then moves the objects in place, so tests compare copies of the positions taken before and
 * after. Freedom from overlap is judged by voxelizing the result again rather than by trusting the
 * return value. The random generator, the log callbacks and the progress data are shared by the
 * whole process, so a test that registers or pushes something there takes it back itself.
 */
#include "generators/distribute/Distributor.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "structure/grid/VG.h"
#include "structure/objects/SphereTAD.h"
#include "structure/voxelizer/Voxelizer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

using Objects = std::vector<std::unique_ptr<BaseTAD>>;

// Collects the log text while registered. The log system holds a plain pointer to it, so it has to
// be removed again before it goes out of scope.
struct LogLines : ILogCall {
    void call(const char* line) override { text += line; }
    std::string text;
};

// A periodic cube of n voxels of length 1.
Domain cube(int n)
{
    Domain d;
    d.setByVoxelNumber({0, 0, 0}, n, n, n, 1.0, {true, true, true});
    return d;
}

// k^3 spheres of radius r on a lattice of spacing a, offset so that the box
// is periodic.
Objects lattice(int k, double a, double r)
{
    Objects objects;
    // The period is k * a: with k = 4 and a = 9 the centres are 4.5, 13.5, 22.5 and 31.5, and the
    // next image at 40.5 is again 9 away. A domain of another length breaks this spacing at the
    // faces.
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
            for (int l = 0; l < k; ++l)
                objects.push_back(std::make_unique<SphereTAD>(
                    Vec3<double>{a * (i + 0.5), a * (j + 0.5), a * (l + 0.5)}, r));
    return objects;
}

// Voxels whose centre lies in two or more objects, counted by voxelizing
// every object with the counting overlap mode.
std::uint64_t voxelsCoveredTwice(const Objects& objects, const Domain& domain, std::uint64_t& covered)
{
    VG grid;
    grid.resize(domain.getNX(), domain.getNY(), domain.getNZ());
    Voxelizer v(&grid, nullptr, &domain, 2);
    v.setOverlapMode(4);
    for (std::size_t i = 0; i < objects.size(); ++i)
        v.addToVG(objects[i].get(), 1, std::int32_t(i + 1));
    grid.gatherStatistics();
    covered = grid.voxelCount(0) == 0 ? 0 : std::uint64_t(domain.voxelCount()) - grid.voxelCount(0);
    // Value 0 is a free voxel and 1 a voxel with exactly one object, so what remains of the
    // covered voxels has two or more.
    return covered - grid.voxelCount(1);
}

std::vector<Vec3<double>> positions(const Objects& objects)
{
    // Holds copies, so a snapshot stays valid while the objects themselves are moved.
    std::vector<Vec3<double>> p;
    for (const auto& o : objects)
        p.push_back(o->position());
    return p;
}

// The three trailing integers are easy to swap: passes, largest shift in voxels, seed. Two threads
// are the default here; a test that varies the number overwrites it afterwards.
Distributor distributor(int n, int iterations, int distance, int seed)
{
    Distributor d;
    d.iterations = iterations;
    d.shiftDistance = distance;
    d.domain = cube(n);
    d.randomSeed = seed;
    d.threads = 2;
    return d;
}

TEST(DistributorTest, ShiftListHoldsTheVoxelOffsetsOfTheBall)
{
    // The counts are the integer points with 0 < x² + y² + z² <= d². For d = 2 that is 6 + 12 + 8
    // + 6 = 32, for squared lengths 1 to 4. Zero and negative distances give an empty list.
    const struct {
        int d;
        std::size_t count;
    } cases[] = {{0, 0}, {-2, 0}, {1, 6}, {2, 32}, {3, 122}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d);
        const auto shifts = distributionShifts(0.5, c.d);
        EXPECT_EQ(shifts.size(), c.count);
        for (const auto& s : shifts) {
            const double r2 = s.x * s.x + s.y * s.y + s.z * s.z;
            EXPECT_GT(r2, 0.0);
            // The limit is (0.5 * d)², which is 1.0 for d = 2. Multiples of 0.5 and their squares
            // are exact in binary, so no tolerance is needed.
            EXPECT_LE(r2, 0.25 * c.d * c.d);
            EXPECT_EQ(std::fmod(s.x, 0.5), 0.0);
        }
    }
    // Distance 1: one voxel length along one axis, x outermost.
    const auto unit = distributionShifts(0.5, 1);
    const std::vector<Vec3<double>> expected = {{-0.5, 0, 0}, {0, -0.5, 0}, {0, 0, -0.5},
                                                {0, 0, 0.5},  {0, 0.5, 0},  {0.5, 0, 0}};
    // Stops here on a different size, because the loop below indexes both lists with one counter.
    ASSERT_EQ(unit.size(), expected.size());
    for (std::size_t i = 0; i < unit.size(); ++i)
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(unit[i][a], expected[i][a]);
}

TEST(DistributorTest, ObjectsMoveAndStayFreeOfOverlap)
{
    // Nearly touching spheres (gap of one voxel between surfaces): many
    // shifts are refused, and the voxel counts show any overlap made.
    Objects objects = lattice(4, 9.0, 3.6);
    // The edge of 36 is the lattice period 4 * 9, so spheres at opposite faces keep the same
    // distance as neighbours inside.
    const Distributor d = distributor(36, 6, 2, 17);
    std::uint64_t coveredBefore = 0;
    // An overlap at the start would make the run refuse, and the zero expected after it would
    // prove nothing.
    ASSERT_EQ(voxelsCoveredTwice(objects, d.domain, coveredBefore), 0u);
    const auto before = positions(objects);
    QString error;
    ASSERT_TRUE(distributeObjects(d, error, objects, std::vector<int>(objects.size(), 1))) << error.toStdString();
    std::uint64_t coveredAfter = 0;
    EXPECT_EQ(voxelsCoveredTwice(objects, d.domain, coveredAfter), 0u);
    EXPECT_EQ(coveredAfter, coveredBefore);  // spheres keep their voxel count under whole-voxel shifts

    int moved = 0;
    const auto after = positions(objects);
    for (std::size_t i = 0; i < after.size(); ++i) {
        // Compares start and end only: a sphere that was shifted and came back counts as not
        // moved.
        if (after[i].x != before[i].x || after[i].y != before[i].y || after[i].z != before[i].z)
            ++moved;
        for (int a = 0; a < 3; ++a) {
            // Positions have to come back wrapped into the half-open box, 0 included and 36
            // excluded.
            EXPECT_GE(after[i][a], 0.0);
            EXPECT_LT(after[i][a], 36.0);
            // Whole voxel shifts keep the centres on the half-voxel lattice.
            EXPECT_EQ(after[i][a] - std::floor(after[i][a]), 0.5);
        }
    }
    // Three quarters of the 4³ = 64 spheres; the rest may have been refused or have returned to
    // their start.
    EXPECT_GE(moved, 48);
}

TEST(DistributorTest, SameSeedSameResultOtherSeedOtherResult)
{
    // Builds a fresh packing per run, since a run leaves its objects displaced.
    auto runWith = [](int seed, int threads) {
        Objects objects = lattice(3, 10.0, 3.0);
        Distributor d = distributor(30, 4, 3, seed);
        d.threads = threads;
        QString error;
        EXPECT_TRUE(distributeObjects(d, error, objects, std::vector<int>(objects.size(), 2)));
        return positions(objects);
    };
    const auto a = runWith(3, 1);
    // Differs from the first run in the thread count alone, so equal positions show that threading
    // does not influence the result. The third run changes only the seed.
    const auto b = runWith(3, 4);
    const auto c = runWith(4, 1);
    ASSERT_EQ(a.size(), b.size());
    bool differs = false;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(a[i][k], b[i][k]);
            differs = differs || a[i][k] != c[i][k];
        }
    EXPECT_TRUE(differs);
}

TEST(DistributorTest, ZeroIterationsOnlyWrapAndDrawNothing)
{
    Objects objects;
    // In the box of 30, x = -2.5 wraps to 27.5 and z = 31.5 to 1.5, while y is already inside.
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>{-2.5, 5.5, 31.5}, 2.0));
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>{10.5, 10.5, 10.5}, 2.0));
    const Distributor d = distributor(30, 0, 2, 8);
    QString error;
    ASSERT_TRUE(distributeObjects(d, error, objects, {1, 1}));
    // Must be drawn before the generator is seeded again. If it equals the first number after
    // seeding with 8, the run has seeded the generator and used up no number.
    const double next = randomUnit();
    seedRandom(8, true);
    EXPECT_EQ(next, randomUnit());
    EXPECT_EQ(objects[0]->position().x, 27.5);
    EXPECT_EQ(objects[0]->position().y, 5.5);
    EXPECT_EQ(objects[0]->position().z, 1.5);
    EXPECT_EQ(objects[1]->position().x, 10.5);
}

TEST(DistributorTest, RefusalsGiveTheirTexts)
{
    QString error;
    // Two spheres sharing voxels.
    Objects overlapping;
    overlapping.push_back(std::make_unique<SphereTAD>(Vec3<double>{10.5, 10.5, 10.5}, 3.0));
    // The centres are 4 apart with radii of 3, so on their common axis the voxel centres 11.5,
    // 12.5 and 13.5 lie in both.
    overlapping.push_back(std::make_unique<SphereTAD>(Vec3<double>{14.5, 10.5, 10.5}, 3.0));
    LogLines lines;
    const int listener = addLogCallback(&lines);
    setLogCallbacksEnabled(true);
    EXPECT_FALSE(distributeObjects(distributor(30, 3, 1, 1), error, overlapping, {1, 2}));
    setLogCallbacksEnabled(false);
    // Done before any check of the text, so that the listener is gone when its object is
    // destroyed.
    removeLogCallback(listener);
    const std::string& log = lines.text;
    EXPECT_EQ(error, "Initial overlap detected.");
    // Objects are numbered from 1 in the log; the second one is reported, as it meets voxels the
    // first has taken.
    EXPECT_NE(log.find("Initial overlap detected for object 2.\n"), std::string::npos) << log;

    // A pore ID still counts as occupied.
    EXPECT_FALSE(distributeObjects(distributor(30, 3, 1, 1), error, overlapping, {0, 0}));
    EXPECT_EQ(error, "Initial overlap detected.");

    // Centres at 7.5 and 22.5 in a box of 30 leave ample room, so the refusals below cannot stem
    // from an overlap.
    Objects free = lattice(2, 15.0, 3.0);
    ProgressData::instance().push(QStringLiteral("outer"), 1);
    // The request is pending before the run starts, so the run has to notice it and return with
    // its own text.
    ProgressData::instance().requestCancel();
    EXPECT_FALSE(distributeObjects(distributor(30, 3, 1, 1), error, free, {1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(error, "Cancelled.");
    ProgressData::instance().pop();

    EXPECT_FALSE(distributeObjects(distributor(30, 1, 400, 1), error, free, {1, 1, 1, 1, 1, 1, 1, 1}));
    // The same string served the earlier refusals, so the exact match shows that its text is
    // replaced and not appended to.
    EXPECT_EQ(error, "The shift distance of 400 voxels is too large.");
}

TEST(DistributorTest, FitStretchesTheOccupiedBoxOverTheDomain)
{
    // Voxel centres 5.5 .. 9.5 lie within 2.2 of 7.5: layers 5 to 9, so the
    // shift is 5 and the scaling 20 / 5 = 4 on every axis.
    Objects objects;
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>{7.5, 7.5, 7.5}, 2.2));
    // The nearest voxel centre is about 0.87 away, beyond the radius of 0.3. This sphere covers no
    // voxel, so it is moved along without widening the occupied box.
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>{8.0, 6.0, 7.0}, 0.3));
    const Distributor d = distributor(20, 0, 1, 1);
    fitObjectsToDomain(d, objects);
    for (int a = 0; a < 3; ++a)
        EXPECT_DOUBLE_EQ(objects[0]->position()[a], 10.0);
    // Follows from (position - 5) * 4: 8 gives 12, 6 gives 4 and 7 gives 8.
    EXPECT_DOUBLE_EQ(objects[1]->position().x, 12.0);
    EXPECT_DOUBLE_EQ(objects[1]->position().y, 4.0);
    EXPECT_DOUBLE_EQ(objects[1]->position().z, 8.0);
    // Only centres are scaled; the size of an object stays.
    EXPECT_DOUBLE_EQ(objects[0]->radius(), 2.2);

    // Without objects there is no occupied box to derive a scaling from, and the call must simply
    // return.
    Objects none;
    fitObjectsToDomain(d, none);
    EXPECT_TRUE(none.empty());
}

} // namespace
} // namespace tessaro
