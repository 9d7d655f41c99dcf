/*
 * Checks Watershed by flooding small hand-drawn label grids and comparing the result with expected
 * pictures or single voxels, then checks it with LocalMaxima on a synthetic packing of balls
 * against scikit-image. Labels share one code throughout: 0 is free, 1 is never flooded, 2 is an
 * interface and i + 3 belongs to basin i. A test builds a distance map and a label grid of equal
 * extents, writes the seeds into the labels and calls run(), which floods that same grid in place.
 * The last test feeds the maxima found in the map back in as seeds.
 */
#include "modules/statistics/distancemap/Watershed.h"

#include "core/TSUtilityLib/ProgressData.h"
#include "core/testsupport/TestDir.h"
#include "modules/statistics/distancemap/LocalMaxima.h"
#include "structure/grid/VG32.h"
#include "structure/grid/VG8.h"
#include "structure/grid/predicates/Functor.h"

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessaro {
namespace {

// Labels drawn as rows of a 2D grid (nz = 1): '.' free, '#' never flooded,
// 'a', 'b', ... seeds of basins 0, 1, ...
struct Drawing
{
    // Indexed as rows[y][x]. There must be at least one row and the rows must have equal length,
    // because nx() measures only the first.
    std::vector<std::string> rows;

    int nx() const { return int(rows[0].size()); }
    int ny() const { return int(rows.size()); }
};

// Turns a drawing into start labels. The modulo folds letters onto two basins, so a drawing may
// use only 'a' and 'b': with seedBase 0 they become 3 and 4, with seedBase 1 'a' gives (0 + 1) % 2
// + 3 = 4 and 'b' gives (1 + 1) % 2 + 3 = 3.
VG32 labelsOf(const Drawing& d, int seedBase = 0)
{
    VG32 labels(d.nx(), d.ny(), 1);
    for (int y = 0; y < d.ny(); ++y)
        for (int x = 0; x < d.nx(); ++x) {
            const char c = d.rows[std::size_t(y)][std::size_t(x)];
            labels.set(x, y, 0, c == '#' ? 1u : c == '.' ? 0u : unsigned((c - 'a' + seedBase) % 2 + 3));
        }
    return labels;
}

// Gives each voxel the same height, so that the order of flooding depends on the seeds and walls
// alone unless a test raises single voxels afterwards. The map stores unsigned char, which limits
// height to 0 to 255.
std::unique_ptr<NewDistanceMap<unsigned char>> flatMap(int nx, int ny, int nz, unsigned int height)
{
    auto map = std::make_unique<NewDistanceMap<unsigned char>>(1);
    map->resize(nx, ny, nz);
    for (std::int64_t i = 0; i < map->size(); ++i)
        map->setAt(std::uint64_t(i), height);
    return map;
}

// Draws layer z = 0 only, one text line per y. Basins come out as capitals (3 as 'A', 4 as 'B'),
// and an interface voxel that was left unresolved would show as '+', which no expected picture
// contains.
std::string picture(const VG32& labels)
{
    std::string out;
    for (int y = 0; y < labels.ny(); ++y) {
        for (int x = 0; x < labels.nx(); ++x) {
            const unsigned l = labels.get(x, y, 0);
            out += l == 0 ? '.' : l == 1 ? '#' : l == 2 ? '+' : char('A' + l - 3);
        }
        out += '\n';
    }
    return out;
}

// Runs each drawing twice with the two seed labels exchanged, and expects the same regions with
// the letters exchanged.
TEST(WatershedTest, FloodsLevelByLevelAndResolvesInterfaces)
{
    struct Case
    {
        const char* name;
        Drawing drawing;
        unsigned int height;
        // Top level handed to Watershed. It is separate from height so that a case can place the
        // whole map below the upper levels, as with height 0 and maximum 9.
        int maximum;
        std::string expected;
    };
    const Case cases[] = {
        {"one seed floods what it reaches; the rest ends free",
         {{"a..#...", "...#...", "...#..."}}, 4, 4, "AAA#...\nAAA#...\nAAA#...\n"},
        {"maximum 0 ignores the heights", {{"a....", "....."}}, 0, 0, "AAAAA\nAAAAA\n"},
        {"heights below the last threshold wait for the last level", {{"a....", "....."}}, 0, 9,
         "AAAAA\nAAAAA\n"},
        // Both basins reach the middle column in the second pass: interface,
        // then given by weight (basin a has the edge neighbours there).
        {"a voxel reached by two basins goes to the heavier side", {{"a..#.", "a...b", "a..#."}}, 1, 1,
         "AAA#B\nAAABB\nAAA#B\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The seeds' order decides nothing: the basins swap labels only.
        for (int order = 0; order < 2; ++order) {
            VG32 labels = labelsOf(c.drawing, order);
            const auto map = flatMap(c.drawing.nx(), c.drawing.ny(), 1, c.height);
            // Two basins are declared even where the drawing has only 'a', because in the second
            // round that lone seed carries label 4, which a run with one basin refuses.
            Watershed watershed(*map, {false, false, false}, c.maximum, 2);
            QString message;
            ASSERT_TRUE(watershed.run(labels, message, true));
            std::string expected = c.expected;
            // Only the letters are exchanged; walls, free voxels and line ends stay. The row
            // "AAA#B" becomes "BBB#A".
            if (order == 1)
                for (char& ch : expected)
                    ch = ch == 'A' ? 'B' : ch == 'B' ? 'A' : ch;
            EXPECT_EQ(picture(labels), expected) << "seed order " << order;
        }
    }
}

// A level's front is the seeds and what that level gained: basin a climbs
// the high voxels at the top level, but at the last level it grows again
// from its seed only, which is walled in, so basin b takes the low end.
TEST(WatershedTest, EachLevelGrowsFromTheSeedsAndWhatThatLevelGained)
{
    // Seven voxels in a row with the seeds at the two ends, x = 0 and x = 6.
    VG32 labels(7, 1, 1);
    labels.set(0, 0, 0, 3);
    labels.set(6, 0, 0, 4);
    const auto map = flatMap(7, 1, 1, 0);
    // Heights along x are now 0 4 4 0 0 0 0. Basin a takes x = 1 and 2 at the top level; b then
    // walks over x = 5, 4 and 3. If x = 2 still belonged to a's front at the last level, a would
    // take x = 3 in the pass in which b takes x = 5, and the picture would change.
    map->setAt(1, 4);
    map->setAt(2, 4);
    Watershed watershed(*map, {false, false, false}, 4, 2);
    QString message;
    ASSERT_TRUE(watershed.run(labels, message, false));
    EXPECT_EQ(picture(labels), "AAABBBB\n");
}

TEST(WatershedTest, PeriodicAxesJoinTheFarFace)
{
    // Both rounds use the same seeds at x = 0 and x = 3, so a difference at x = 5 can come only
    // from the periodic flag.
    for (const bool periodic : {false, true}) {
        VG32 labels(6, 1, 1);
        labels.set(0, 0, 0, 3);
        labels.set(3, 0, 0, 4);
        const auto map = flatMap(6, 1, 1, 1);
        Watershed watershed(*map, {periodic, false, false}, 1, 2);
        QString message;
        ASSERT_TRUE(watershed.run(labels, message, false));
        // Pass one: basin 3 takes x = 1 (and x = 5 across the face), basin 4
        // takes x = 2 and 4; on an open axis basin 4 then takes x = 5.
        EXPECT_EQ(labels.get(5, 0, 0), periodic ? 3u : 4u) << "periodic " << periodic;
        // These two voxels touch their own seed directly, so they keep their basin whether or not
        // the axis is periodic.
        EXPECT_EQ(labels.get(4, 0, 0), 4u);
        EXPECT_EQ(labels.get(1, 0, 0), 3u);
    }
}

TEST(WatershedTest, CancelStopsOnlyWhenCancellable)
{
    // The request to cancel is already pending when run() starts. A cancellable run has to return
    // false with a message, the other one has to ignore the request and finish.
    for (const bool cancellable : {true, false}) {
        VG32 labels(5, 5, 5);
        labels.set(2, 2, 2, 3);
        const auto map = flatMap(5, 5, 5, 1);
        Watershed watershed(*map, {false, false, false}, 1, 1);
        QString message;
        // The progress object is shared by the process, so the entry pushed here is popped again
        // before the next round.
        ProgressData& progress = ProgressData::instance();
        progress.push(QStringLiteral("caller"), 1);
        progress.requestCancel();
        const bool done = watershed.run(labels, message, cancellable);
        progress.finish();
        progress.pop();
        EXPECT_EQ(done, !cancellable);
        EXPECT_EQ(message, cancellable ? QStringLiteral("Cancelled!") : QString());
        // The corner lies two voxels from the seed along each axis. It can carry label 3 only if
        // the flood went beyond the seed's direct neighbours.
        EXPECT_EQ(labels.get(0, 0, 0), cancellable ? 0u : 3u);
    }
}

TEST(WatershedTest, RefusesSeedsWithoutABucketAndGridsOfOtherExtents)
{
    const auto map = flatMap(4, 4, 1, 1);
    Watershed watershed(*map, {false, false, false}, 1, 1);
    QString message;
    VG32 labels(4, 4, 1);
    labels.set(1, 1, 0, 4);  // basin 1 of a run with one basin
    EXPECT_THROW(watershed.run(labels, message, false), std::invalid_argument);
    // This grid holds no seeds, so the exception can come only from its extent of 3 in y against 4
    // in the map.
    VG32 other(4, 3, 1);
    EXPECT_THROW(watershed.run(other, message, false), std::invalid_argument);
}

// Twenty balls of radius 6.5 in four chains of five along x; balls of a
// chain overlap in a neck, the chains stay apart.
struct Balls
{
    // Centres are 11 apart in x, less than the diameter of 13, which makes neighbours in a chain
    // overlap. The squared radius is 42.25, so a voxel 6 steps from a centre along an axis (36) is
    // inside and one 7 steps away (49) is outside.
    static constexpr int nx = 64, ny = 32, nz = 32;
    static constexpr double r2 = 6.5 * 6.5;
    // The position in this list is the ball's number, as returned by nearest().
    std::vector<std::array<int, 3>> centres;
    VG8 grid{nx, ny, nz};

    Balls()
    {
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
                for (int i = 0; i < 5; ++i) {
                    // Shifts y and z by -1, 0 or 1 in opposite directions, so that a chain is not
                    // a straight line. For j = k = 0 the values are -1, 0, 1, -1, 0, which puts y
                    // at 8, 9, 10, 8, 9 and z at 10, 9, 8, 10, 9.
                    const int jitter = (i * 7 + j * 3 + k * 5) % 3 - 1;
                    centres.push_back({8 + 11 * i, 9 + 14 * j + jitter, 9 + 14 * k - jitter});
                }
        // Needs the complete list of centres, since nearest() searches it for each voxel.
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    if (nearest(x, y, z) >= 0)
                        grid.set(x, y, z, 1);
    }

    // The ball whose centre is closest, or -1 outside every ball.
    int nearest(int x, int y, int z) const
    {
        int best = -1;
        // Starting at the squared radius makes one comparison do both jobs: a centre too far away
        // never qualifies, and a closer one replaces the best so far. Equal distances go to the
        // later ball.
        double bestD = r2;
        for (std::size_t b = 0; b < centres.size(); ++b) {
            const double dx = x - centres[b][0], dy = y - centres[b][1], dz = z - centres[b][2];
            const double d = dx * dx + dy * dy + dz * dz;
            if (d <= bestD) {
                bestD = d;
                best = int(b);
            }
        }
        return best;
    }
};

// Copies the values as raw bytes in the machine's own byte order. The count is in elements, not
// bytes.
std::string bytesOf(const unsigned int* values, std::size_t count)
{
    return std::string(reinterpret_cast<const char*>(values), count * sizeof(unsigned int));
}

TEST(WatershedTest, MaximaAndBasinsOfOverlappingBallsAgreeWithScikitImage)
{
    const QString python = QStringLiteral(TESSARO_PYTHON);
    // A nonzero result covers an interpreter that cannot start as well as a failing import; both
    // skip the test instead of failing it.
    if (python.isEmpty() || QProcess::execute(python, {"-c", "import skimage.segmentation"}) != 0)
        GTEST_SKIP() << "scikit-image is not available to " << TESSARO_PYTHON;

    const Balls balls;
    const int nx = Balls::nx, ny = Balls::ny, nz = Balls::nz;
    const std::size_t voxels = std::size_t(nx) * ny * nz;
    NewDistanceMap<unsigned char> map(2);
    ASSERT_TRUE(map.compute(&balls.grid, {false, false, false}, Equals<unsigned char>(0)));

    const int r = 3;
    LocalMaxima maxima(map, {false, false, false}, r);
    std::vector<unsigned int> values;
    std::vector<int> xs, ys, zs;
    QString message;
    int maximum = 0, minimum = 0;
    ASSERT_TRUE(maxima.find(values, message, maximum, minimum, xs, ys, zs));
    EXPECT_EQ(minimum, 0);

    // One maximum per ball, within one voxel of its centre.
    ASSERT_EQ(xs.size(), balls.centres.size());
    // Translates seed numbers to ball numbers, so the test does not depend on the order in which
    // find() reports the maxima.
    std::vector<int> ballOfSeed(xs.size(), -1);
    std::set<int> seen;
    for (std::size_t s = 0; s < xs.size(); ++s) {
        const int b = balls.nearest(xs[s], ys[s], zs[s]);
        ASSERT_GE(b, 0);
        // The tolerance holds per axis, so a maximum that is off by one in x, y and z at once
        // still passes.
        for (int a = 0; a < 3; ++a)
            EXPECT_LE(std::abs((a == 0 ? xs[s] : a == 1 ? ys[s] : zs[s]) - balls.centres[std::size_t(b)][std::size_t(a)]), 1)
                << "maximum " << s;
        // With as many maxima as balls, no ball met twice means that each ball has exactly one.
        EXPECT_TRUE(seen.insert(b).second) << "ball " << b << " has two maxima";
        ballOfSeed[s] = b;
    }

    // Seeds i + 3, the space outside the balls never flooded.
    VG32 labels(nx, ny, nz);
    VG32 markers(nx, ny, nz);
    // Writes each voxel, so it has to run before the seeds are placed or it would erase them.
    for (std::size_t i = 0; i < voxels; ++i)
        labels.data()[i] = map.at(i) == 0 ? 1u : 0u;
    for (std::size_t s = 0; s < xs.size(); ++s) {
        labels.set(xs[s], ys[s], zs[s], unsigned(s + 3));
        // The reference numbers its basins from 1: seed 0 is 3 in labels and 1 in markers, a fixed
        // difference of 2 that the comparison below relies on.
        markers.set(xs[s], ys[s], zs[s], unsigned(s + 1));
    }
    Watershed watershed(map, {false, false, false}, maximum, int(xs.size()));
    ASSERT_TRUE(watershed.run(labels, message, true));

    const std::filesystem::path dir = testing::testDir();
    testing::writeFile(dir / "dist.raw", bytesOf(map.data(), voxels));
    testing::writeFile(dir / "seeds.raw", bytesOf(markers.data(), voxels));
    QProcess process;
    // The script takes its arguments by position: two input files, two output files, the extents
    // and the squared radius, 9 here where LocalMaxima was given 3.
    process.start(python, {QString::fromUtf8(TESSARO_SOURCE_DIR) +
                               QStringLiteral("/modules/statistics/distancemap/tests/maxima_reference.py"),
                           QString::fromStdString((dir / "dist.raw").string()),
                           QString::fromStdString((dir / "seeds.raw").string()),
                           QString::fromStdString((dir / "peaks.raw").string()),
                           QString::fromStdString((dir / "basins.raw").string()), QString::number(nx),
                           QString::number(ny), QString::number(nz), QString::number(r * r)});
    // The limit is in milliseconds, two minutes. The exit code is read only after the process is
    // known to have ended.
    ASSERT_TRUE(process.waitForFinished(120000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const std::string peaks = testing::readFile(dir / "peaks.raw");
    const std::string basins = testing::readFile(dir / "basins.raw");
    // One byte per voxel for the peaks and four for the basins. These checks also keep the
    // indexing and the memcpy below within bounds.
    ASSERT_EQ(peaks.size(), voxels);
    ASSERT_EQ(basins.size(), voxels * 4);

    // Compares the candidate voxels, not the final maxima, as sets of linear indices, so their
    // order has no influence.
    std::set<std::int64_t> ours, theirs;
    for (std::size_t c = 0; c < maxima.candidateX().size(); ++c)
        ours.insert(map.index(maxima.candidateX()[c], maxima.candidateY()[c], maxima.candidateZ()[c]));
    for (std::size_t i = 0; i < voxels; ++i)
        if (peaks[i])
            theirs.insert(std::int64_t(i));
    EXPECT_EQ(ours, theirs);

    std::vector<unsigned int> reference(voxels);
    std::memcpy(reference.data(), basins.data(), basins.size());
    std::size_t inside = 0, agree = 0, interface = 0;
    std::vector<std::size_t> volume(xs.size(), 0), share(xs.size(), 0);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const std::size_t i = std::size_t(map.index(x, y, z));
                const unsigned l = labels.data()[i];
                if (map.at(i) == 0) {
                    EXPECT_EQ(l, 1u);
                    continue;
                }
                ++inside;
                interface += l == 2;
                // Label 3 matches reference 1. Voxels left free or as interface count as inside
                // but never as agreeing, so they lower the ratio.
                agree += l >= 3 && l - 2 == reference[i];
                if (l >= 3)
                    ++volume[l - 3];
                const int b = balls.nearest(x, y, z);
                // Credits the voxel to the seed of its nearest ball, which gives a purely
                // geometric volume to hold against the flooded one.
                for (std::size_t s = 0; s < xs.size(); ++s)
                    if (ballOfSeed[s] == b)
                        ++share[s];
            }
    EXPECT_EQ(interface, 0u);
    EXPECT_GE(double(agree), 0.98 * double(inside)) << agree << " of " << inside;
    // The tolerance is relative: a ball with a share of 1000 voxels may differ by 30.
    for (std::size_t s = 0; s < xs.size(); ++s)
        EXPECT_NEAR(double(volume[s]), double(share[s]), 0.03 * double(share[s])) << "basin " << s;
}

}  // namespace
}  // namespace tessaro
