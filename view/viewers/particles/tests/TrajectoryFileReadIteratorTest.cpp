#include "view/viewers/particles/TrajectoryFileReadIterator.h"

#include "view/viewers/particles/tests/ParticleFileFixtures.h"
#include "view/viewers/particles/tests/StructureStandIn.h"

#include "core/errors/CmdError.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tessaro::ParticleVis {
namespace {

using testing::FileOptions;
using testing::PointRow;
using testing::StructureStandIn;
using testing::TypeBlock;
using testing::point;

// Files hold lengths in metres, trajectories hold them in voxels: 4e-6 m becomes 4.
constexpr double iteratorVoxel = 1e-6;  // m

// (ID, number of points) of every particle the iterator returns.
std::vector<std::pair<std::int64_t, std::size_t>> walk(const std::string& path)
{
    std::vector<std::pair<std::int64_t, std::size_t>> out;
    TrajectoryFileReadIterator it(path);
    std::shared_ptr<ParticleTrajectory> t;
    // A start value that no test file uses as an ID.
    std::int64_t id = -1;
    for (it.next(t, id); t; it.next(t, id))
        out.emplace_back(id, t->points.size());
    // Past the end it stays empty and leaves the ID.
    it.next(t, id);
    EXPECT_FALSE(t);
    // A file without rows has no last particle to compare with, and back() on an empty list is
    // undefined.
    if (!out.empty()) {
        EXPECT_EQ(id, out.back().first);
    }
    return out;
}

std::vector<PointRow> rowsOf(const std::vector<std::int64_t>& ids)
{
    // Row i gets time i and a position of i voxels, so the rows of one particle differ.
    std::vector<PointRow> rows;
    for (std::size_t i = 0; i < ids.size(); ++i)
        rows.push_back(point(ids[i], double(i), double(i) * iteratorVoxel));
    return rows;
}

TEST(TrajectoryFileReadIteratorTest, ConsecutiveRowsOfOneIdMakeOneParticle)
{
    StructureStandIn structure(iteratorVoxel);
    using Walk = std::vector<std::pair<std::int64_t, std::size_t>>;
    struct Case
    {
        std::vector<std::int64_t> ids;
        Walk expected;
    };
    // Has to stay just below the number of rows the iterator buffers. With another buffer size the
    // case would still pass but no longer cross a refill.
    std::vector<std::int64_t> acrossRefill(8190, 1);
    for (int i = 0; i < 5; ++i)
        acrossRefill.push_back(2);
    acrossRefill.push_back(3);
    // In the second case ID 5 returns after 7 and yields a second particle: rows are grouped by
    // neighbourhood and not collected over the file.
    const Case cases[] = {
        {{5, 5, 5, 7, 7}, {{5, 3}, {7, 2}}},
        {{5, 7, 5}, {{5, 1}, {7, 1}, {5, 1}}},
        {{}, {}},
        // Particle 2 stands in rows 8190 to 8194, across the first refill.
        {acrossRefill, {{1, 8190}, {2, 5}, {3, 1}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        FileOptions o;
        o.tag = "TPT4";
        const std::string path = "walk" + std::to_string(n++) + ".tpt";
        testing::writeTrajectoryFile(path, o, {{5, 0}, {7, 0}, {1, 0}, {2, 0}, {3, 0}}, rowsOf(c.ids));
        EXPECT_EQ(walk(path), c.expected) << c.ids.size() << " rows";
    }
}

TEST(TrajectoryFileReadIteratorTest, BuildsTheTrajectoryFromTheRowsAndTheTypeBlocks)
{
    StructureStandIn structure(iteratorVoxel);
    for (const bool withRadius : {false, true}) {
        FileOptions o;
        o.tag = "TPT4";
        // Particle 8 has type 1 and so uses the second block, which gives it material 6 and,
        // without a radius column, a radius of 5e-6 m.
        o.types = {TypeBlock{1e-6, 4, std::nullopt}, TypeBlock{5e-6, std::nullopt, 6}};
        o.withRadius = withRadius;
        std::vector<PointRow> rows = {point(8, 0.0, 1e-6, 0), point(8, 1.0, 2e-6, 3), point(8, 2.0, 3e-6, 40),
                                      point(8, 3.0, 4e-6, 12)};
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i].radius = double(i + 1) * 1e-6;
        const std::string path = withRadius ? "radius.tpt" : "noradius.tpt";
        testing::writeTrajectoryFile(path, o, {{8, 1}}, rows);

        TrajectoryFileReadIterator it(path);
        std::shared_ptr<ParticleTrajectory> t;
        std::int64_t id = 0;
        it.next(t, id);
        ASSERT_TRUE(t);
        SCOPED_TRACE(path);
        EXPECT_EQ(id, 8);
        EXPECT_EQ(t->type, 1);
        EXPECT_EQ(t->material, 6);
        // The highest status of the rows 0, 3, 40 and 12, not that of the last row.
        EXPECT_EQ(t->status, 40);
        ASSERT_EQ(t->points.size(), 4u);
        EXPECT_FLOAT_EQ(t->points[3].value[2], 4.0f);
        EXPECT_TRUE(t->multiplicities.empty());
        if (withRadius) {
            ASSERT_EQ(t->radii.size(), 4u);
            // Row 2 carries (2 + 1) * 1e-6 m, which is 3 voxels, together with its own time 2.
            EXPECT_FLOAT_EQ(t->radii[2].value, 3.0f);
            EXPECT_EQ(t->radii[2].time, 2.0);
        } else {
            // Without the column one entry at time 0 stands for the whole path, taken from the
            // type block: 5e-6 m is 5 voxels.
            ASSERT_EQ(t->radii.size(), 1u);
            EXPECT_EQ(t->radii[0].time, 0.0);
            EXPECT_FLOAT_EQ(t->radii[0].value, 5.0f);
        }
    }
}

TEST(TrajectoryFileReadIteratorTest, FailsOnMissingFileTypeCountOrTypeBlock)
{
    StructureStandIn structure(iteratorVoxel);
    EXPECT_THROW(TrajectoryFileReadIterator("absent.tpt"), FileOpenError);

    FileOptions noCount;
    noCount.tag = "TPT4";
    noCount.withTypeCount = false;
    testing::writeTrajectoryFile("nocount.tpt", noCount, {{1, 0}}, rowsOf({1}));
    // A missing type count already fails in the constructor, before any row is asked for.
    EXPECT_THROW(TrajectoryFileReadIterator("nocount.tpt"), StringMap::KeyNotFound);

    // An ID missing from the type array gets type 0, which no block describes here.
    FileOptions noBlocks;
    noBlocks.tag = "TPT4";
    noBlocks.types = {};
    testing::writeTrajectoryFile("noblocks.tpt", noBlocks, {}, rowsOf({4}));
    // Opening succeeds here; the missing block is noticed when next() looks up the type of the
    // first particle.
    TrajectoryFileReadIterator it("noblocks.tpt");
    std::shared_ptr<ParticleTrajectory> t;
    std::int64_t id = 0;
    EXPECT_THROW(it.next(t, id), std::out_of_range);
}

// Each iterator refills its own buffer: two threads walking two files at
// once each get their own file's particles.
TEST(TrajectoryFileReadIteratorTest, IteratorsOnTwoThreadsKeepTheirOwnRows)
{
    StructureStandIn structure(iteratorVoxel);
    std::vector<std::pair<std::int64_t, std::size_t>> expected[2];
    for (int f = 0; f < 2; ++f) {
        // 300 particles of 60 or 61 rows make 18000 and 18300 rows, enough for several refills.
        // The IDs start at 1000 and 2000, so a row from the other file would show up at once.
        std::vector<std::int64_t> ids;
        for (std::int64_t p = 0; p < 300; ++p)
            for (std::int64_t k = 0; k < 60 + f; ++k)
                ids.push_back(1000 * (f + 1) + p);
        for (std::int64_t p = 0; p < 300; ++p)
            expected[f].emplace_back(1000 * (f + 1) + p, std::size_t(60 + f));
        FileOptions o;
        o.tag = "TPT4";
        testing::writeTrajectoryFile("thread" + std::to_string(f) + ".tpt", o, {}, rowsOf(ids));
    }
    std::vector<std::pair<std::int64_t, std::size_t>> got[2];
    // Each thread writes its own element of got, and the results are compared after both joins, so
    // no lock is needed. Both files are complete before the threads start.
    std::thread a([&] { got[0] = walk("thread0.tpt"); });
    std::thread b([&] { got[1] = walk("thread1.tpt"); });
    a.join();
    b.join();
    EXPECT_EQ(got[0], expected[0]);
    EXPECT_EQ(got[1], expected[1]);
}

}  // namespace
}  // namespace tessaro::ParticleVis
