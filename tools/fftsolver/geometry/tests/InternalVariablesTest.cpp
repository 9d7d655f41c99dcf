/*
 * Checks the per-voxel variable store on small grids whose layout can be counted by hand: where
 * values lie, how they are reduced over points and voxels, and how they pass through files and
 * output fields. Variable k of point p lies at (p * K + k) * voxel count + column, where the
 * column is the colour's offset plus the voxel's rank within its colour. The voxel lists behind
 * the ranks are shared between stores, so the tests about ranks clear them or change the grid on
 * purpose. Files are written under fixed names in the working directory and read back from there.
 */
#include "tools/fftsolver/geometry/InternalVariables.h"

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/geometry/StaticGeometry.h"
#include "tools/fftsolver/images/tests/FatalExit.h"
#include "tools/fftsolver/output/VtiWriter.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tessaro::fft {
namespace {

// A 7 x 1 x 1 grid: colour 2 at x = 0, 3, 5 and colour 5 at the others;
// x fastest, so colour 2's ranks are 0, 1, 2 and colour 5's 0 .. 3.
std::unique_ptr<StaticGeometry> makeGeometry(std::vector<int> colours = {2, 5, 5, 2, 5, 2, 5})
{
    ::testing::internal::CaptureStdout();
    // The constructor prints a line, which the capture keeps out of the test output.
    auto g = std::make_unique<StaticGeometry>();
    ::testing::internal::GetCapturedStdout();
    g->setSize(colours.size(), 1, 1);
    for (std::uint64_t x = 0; x < colours.size(); ++x)
        g->setColor(x, 0, 0, static_cast<unsigned char>(colours[x]));
    g->realVoxelImage().updateColorStatistics();
    // Colour 2 has material index 0 and colour 5 index 1, so index and colour differ and mixing
    // them up shows.
    g->setMaterialTables({{2, 0}, {5, 1}}, {2, 5});
    return g;
}

// The points weigh 0.25 and 0.75, so a reduction that ignored the weights gives another number: 3
// and 13 average to 10.5, not 8.
std::shared_ptr<QuadratureRule> twoPoints()
{
    return std::make_shared<QuadratureRule>(std::vector<double>{0.25, 0.75}, std::vector<double>{0.5, 0.5},
                                            std::vector<double>{0.5, 0.5}, std::vector<double>{0.25, 0.75});
}

TEST(InternalVariablesTest, LaysOutOneBlockPerColourInRankOrder)
{
    auto g = makeGeometry();
    // The colours are given in descending order to show that the layout sorts them, while the
    // owner is still taken from the order as given.
    InternalVariables store(*g, std::vector<unsigned char>{5, 2}, 2, twoPoints(), "store");
    EXPECT_EQ(store.getOwnerColor(), 2);  // the last as given
    EXPECT_EQ(store.getColors(), (std::vector<unsigned char>{2, 5}));
    // Colour 2 has three voxels and fills columns 0 to 2, so colour 5 starts at column 3.
    EXPECT_EQ(store.getColorOffsets(), (std::map<unsigned char, std::uint64_t>{{2, 0}, {5, 3}}));
    EXPECT_EQ(store.getVoxelCount(), 7u);
    EXPECT_EQ(store.size(), 2u * 2u * 7u);
    // x = 4 is colour 5's voxel of rank 2: column 5; variable 1 of point 1.
    EXPECT_EQ(store.at(1, 4, 0, 0, 1) - store.data(), std::ptrdiff_t((1 * 2 + 1) * 7 + 5));
    // x = 3 is colour 2's second voxel, rank 1 at offset 0, in the first row.
    EXPECT_EQ(store.at(0, 3, 0, 0, 0) - store.data(), 1);

    // Colour 9 has no voxel but keeps an entry, at offset 4 behind colour 5's four voxels. A null
    // rule counts as one point, which makes the size 1 * 1 * 4.
    InternalVariables empty(*g, std::vector<unsigned char>{5, 9}, 1, nullptr, "empty");
    EXPECT_EQ(empty.getColorOffsets(), (std::map<unsigned char, std::uint64_t>{{5, 0}, {9, 4}}));
    EXPECT_EQ(empty.size(), 4u);
    try {
        // Voxel 0 has colour 2, which this store does not list, so the lookup throws instead of
        // returning a pointer into another colour's block.
        empty.at(0, 0, 0, 0, 0);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "map::at");
    }
    // A new layout forgets the colours of the old one.
    empty.initialize(*g, 2, 1, nullptr);
    EXPECT_FALSE(empty.hasColor(5));
    EXPECT_TRUE(empty.containsVoxel(0, 0, 0));
    EXPECT_FALSE(empty.containsVoxel(1, 0, 0));
    empty.initialize(*g, std::vector<unsigned char>{}, 1, nullptr);  // ignored
    EXPECT_TRUE(empty.hasColor(2));
}

// A store writes the ranks of its colours once per build of the lists: a
// later store of another colour finds its own ranks, and so does a store
// on another geometry and one back on the first (each rebuilds the lists).
TEST(InternalVariablesTest, RanksAreWrittenOncePerColourAndBuildOfTheLists)
{
    auto g = makeGeometry();
    // Same size as g but with colour 2 at x = 2, 3, 4 and 6, so ranks left over from g would not
    // fit.
    auto h = makeGeometry({5, 5, 2, 2, 2, 5, 2});
    // Each store here has a single colour at offset 0, so a column equals the voxel's rank.
    auto columns = [](const InternalVariables& store, std::vector<std::uint64_t> xs) {
        std::vector<std::uint64_t> c;
        for (std::uint64_t x : xs)
            c.push_back(store.columnOf(x, 0, 0));
        return c;
    };
    // The lists outlive the stores, so ones from an earlier test could still stand; clearing them
    // makes the first store below build its own.
    InternalVariables::clearVoxelsOfColor();
    InternalVariables twos(*g, 2, 1, nullptr, "twos");
    InternalVariables fives(*g, 5, 1, nullptr, "fives");
    InternalVariables twosAgain(*g, 2, 1, nullptr, "twosAgain");
    // Checked only after twosAgain was made, which must not have disturbed the ranks of colour 5.
    EXPECT_EQ(columns(fives, {1, 2, 4, 6}), (std::vector<std::uint64_t>{0, 1, 2, 3}));
    EXPECT_EQ(columns(twosAgain, {0, 3, 5}), (std::vector<std::uint64_t>{0, 1, 2}));
    InternalVariables other(*h, 2, 1, nullptr, "other");
    EXPECT_EQ(columns(other, {2, 3, 4, 6}), (std::vector<std::uint64_t>{0, 1, 2, 3}));
    InternalVariables back(*g, 2, 1, nullptr, "back");  // the lists of g again
    EXPECT_EQ(columns(back, {0, 3, 5}), (std::vector<std::uint64_t>{0, 1, 2}));
    // Leaves no lists of g behind for the tests that follow.
    InternalVariables::clearVoxelsOfColor();
}

// The geometry object stays the same while its colour image is replaced. Lists recognised by the
// object's address alone would pass as current and give the old ranks.
TEST(InternalVariablesTest, RanksFollowAChangedGridAtTheSameAddress)
{
    auto g = makeGeometry();
    // This store has the lists built for the old image; without it there would be nothing stale to
    // reuse.
    InternalVariables a(*g, 2, 1, nullptr, "a");
    ColorImage<unsigned char> other(7, 1, 1, "other", 0);
    const int colours[7] = {5, 2, 2, 5, 2, 5, 5};
    for (std::uint64_t x = 0; x < 7; ++x)
        other.at(x, 0, 0) = static_cast<unsigned char>(colours[x]);
    g->setRealVoxelImage(other);
    InternalVariables b(*g, 2, 1, nullptr, "b");
    // Colour 2 now sits at x = 1, 2 and 4. Each voxel stores its own x, so the first three entries
    // must read 1, 2, 4 in rank order.
    for (std::uint64_t x : {1, 2, 4})
        b.setAtAllPoints(x, 0, 0, 0, double(x));
    EXPECT_EQ(b.data()[0], 1.0);
    EXPECT_EQ(b.data()[1], 2.0);
    EXPECT_EQ(b.data()[2], 4.0);
}

TEST(InternalVariablesTest, PointReductionsAndResultLines)
{
    auto g = makeGeometry();
    InternalVariables store(*g, std::vector<unsigned char>{2}, 2, twoPoints(), "store");
    // Variable 0 is below zero everywhere, so a maximum started from 0 would be caught. At x = 5
    // it is -6 at point 0 and -10 at point 1.
    for (std::uint64_t x : {0, 3, 5})
        for (std::uint64_t p = 0; p < 2; ++p) {
            *store.at(p, x, 0, 0, 0) = -1.0 - double(x) - 4.0 * double(p);  // all negative
            *store.at(p, x, 0, 0, 1) = double(x) + 10.0 * double(p);
        }
    EXPECT_EQ(store.pointAverage(3, 0, 0, 1), 0.25 * 3 + 0.75 * 13);
    // The squares are averaged, not the average squared: 0.25 * 9 + 0.75 * 169 is 129, while 10.5
    // squared is 110.25.
    EXPECT_EQ(store.pointMeanSquare(3, 0, 0, 1), 0.25 * 9 + 0.75 * 169);
    EXPECT_EQ(store.pointMinimum(5, 0, 0, 0), -10.0);
    EXPECT_EQ(store.pointMaximum(5, 0, 0, 0), -6.0);

    std::ostringstream out;
    // The extremes run over voxels and points together: variable 0 reaches -10 at x = 5, point 1,
    // and -1 at x = 0, point 0. Both variables share one line, marked Vector; a store of one
    // variable writes Scalar.
    store.writeMinMax(out, *g, "Damage");
    store.writeAverage(out, *g, "Damage");
    // Fractions are all 1: the average is the plain mean of the point averages.
    const double mean0 = (0.25 * (-1 - 0) + 0.75 * (-5 - 0) + 0.25 * (-4) + 0.75 * (-8) + 0.25 * (-6) + 0.75 * (-10)) / 3;
    // The point averages of variable 1 are 7.5, 10.5 and 12.5, which make 30.5 / 3.
    const double mean1 = (0.25 * 0 + 0.75 * 10 + 0.25 * 3 + 0.75 * 13 + 0.25 * 5 + 0.75 * 15) / 3;
    // The expected text goes through a stream as well, so the means are rounded to the same digits
    // as in the output.
    std::ostringstream expected;
    expected << "Vector:InternalVariables:MinDamage_2 -10 0\nVector:InternalVariables:MaxDamage_2 -1 15\n"
             << "Vector:InternalVariables:AverageDamage_2 " << mean0 << " " << mean1 << "\n";
    EXPECT_EQ(out.str(), expected.str());
}

TEST(InternalVariablesTest, StoreFilesHoldExactlyOneLayout)
{
    auto g = makeGeometry();
    InternalVariables store(*g, std::vector<unsigned char>{2, 5}, 2, twoPoints(), "store");
    for (std::uint64_t i = 0; i < store.size(); ++i)
        store[i] = 0.5 * double(i);
    store.writeToFile("store.ktr");
    // Two eight-byte counts, one byte per colour, then 28 doubles: 16 + 2 + 224 = 242 bytes.
    EXPECT_EQ(std::filesystem::file_size("store.ktr"), 16u + 2u + 8u * 2u * 2u * 7u);

    // Listing the colours the other way round gives the same sorted layout, so the file must be
    // accepted. Entry 27 is the last one, 0.5 * 27.
    InternalVariables back(*g, std::vector<unsigned char>{5, 2}, 2, twoPoints(), "back");
    back.readFromFile("store.ktr");
    EXPECT_EQ(back[27], 13.5);

    // Each of the three stores differs from the file in one respect only: the variable count, the
    // colour list, or the number of points.
    InternalVariables otherK(*g, std::vector<unsigned char>{2, 5}, 3, twoPoints(), "k");
    InternalVariables otherColours(*g, std::vector<unsigned char>{2, 4}, 2, twoPoints(), "c");
    InternalVariables onePoint(*g, std::vector<unsigned char>{2, 5}, 2, nullptr, "p");
    EXPECT_FATAL_EXIT(otherK.readFromFile("store.ktr"),
                      "^Number of internal variables in file store.ktr does not match the one the object was "
                      "initialized with.\n$");
    EXPECT_FATAL_EXIT(otherColours.readFromFile("store.ktr"),
                      "^The material index vector in file store.ktr does not match the one the object was "
                      "initialized with.\n$");
    EXPECT_FATAL_EXIT(onePoint.readFromFile("store.ktr"), "^Failed to read the file store.ktr\n$");
    EXPECT_FATAL_EXIT(back.readFromFile("missing.ktr"), "^File missing.ktr can not be opened\n$");
}

// On a 3 x 2 x 2 grid of one colour, with colour 4 at two voxels, the
// columns follow the sweeps (z fastest, then y, then x), while the file lists
// each colour's voxels x fastest, as before; a store reads its own file back.
TEST(InternalVariablesTest, ColumnsFollowTheSweepAndFilesStayXFastest)
{
    ::testing::internal::CaptureStdout();
    StaticGeometry g;
    ::testing::internal::GetCapturedStdout();
    g.setSize(3, 2, 2);
    // The other ten voxels keep colour 0 from setSize.
    g.setColor(1, 0, 1, 4);
    g.setColor(2, 1, 0, 4);
    g.realVoxelImage().updateColorStatistics();
    InternalVariables store(g, std::vector<unsigned char>{0, 4}, 2, twoPoints(), "store");
    // 9x + 3y + z is at most 22 and differs for every voxel of this grid, so with the steps of 100
    // and 1000 no two entries share a value and a misplaced one is noticed.
    const auto value = [](std::uint64_t p, std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t k) {
        return double(1000 * p + 100 * k + 9 * x + 3 * y + z);
    };
    for (std::uint64_t x = 0; x < 3; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 2; ++z)
                for (std::uint64_t p = 0; p < 2; ++p)
                    for (std::uint64_t k = 0; k < 2; ++k)
                        *store.at(p, x, y, z, k) = value(p, x, y, z, k);
    // Colour 0 in sweep order: (0,0,0) (0,0,1) (0,1,0) (0,1,1) (1,0,0) (1,1,0) ...
    EXPECT_EQ(store.at(0, 0, 0, 1, 0) - store.data(), 1);
    EXPECT_EQ(store.at(0, 0, 1, 0, 0) - store.data(), 2);
    EXPECT_EQ(store.at(0, 1, 0, 0, 0) - store.data(), 4);
    // (1,0,1) comes before this voxel in the sweep but has colour 4, so it takes no column in
    // colour 0's block and (1,1,0) follows (1,0,0) directly.
    EXPECT_EQ(store.at(0, 1, 1, 0, 0) - store.data(), 5);
    EXPECT_EQ(store.at(0, 2, 1, 0, 0) - store.data(), 10 + 1);  // colour 4's second voxel

    store.writeToFile("sweep.ktr");
    std::ifstream in("sweep.ktr", std::ios::binary);
    // Skips the two counts and the two colour bytes.
    in.seekg(16 + 2);
    std::vector<double> file(2 * 2 * 12);
    in.read(reinterpret_cast<char*>(file.data()), std::streamsize(file.size() * sizeof(double)));
    // A file that is too short sets the fail state here, which stops the test before it compares a
    // partly filled buffer.
    ASSERT_TRUE(in.good());
    std::vector<double> expected;
    // The order matters for colour 4: the sweep meets (1,0,1) first, while with x fastest and z
    // slowest (2,1,0) comes first. Writing the columns as they lie in memory would therefore swap
    // the two.
    for (std::uint64_t p = 0; p < 2; ++p)
        for (std::uint64_t k = 0; k < 2; ++k)
            for (unsigned char colour : {0, 4})
                for (std::uint64_t z = 0; z < 2; ++z)
                    for (std::uint64_t y = 0; y < 2; ++y)
                        for (std::uint64_t x = 0; x < 3; ++x)
                            if (g.realVoxelImage().at(x, y, z) == colour)
                                expected.push_back(value(p, x, y, z, k));
    EXPECT_EQ(file, expected);

    InternalVariables back(g, std::vector<unsigned char>{4, 0}, 2, twoPoints(), "back");
    back.readFromFile("sweep.ktr");
    // Agreement entry by entry shows that reading undoes the reordering done by writing.
    for (std::uint64_t i = 0; i < store.size(); ++i)
        EXPECT_EQ(back[i], store[i]) << i;
}

// The voxel lists and ranks are built by all threads over blocks of the
// slab. With more voxels of one colour than a block holds, every team size
// gives each voxel the column its colour's offset and its rank among the
// earlier voxels of its colour in sweep order make.
TEST(InternalVariablesTest, RanksDoNotDependOnTheThreadCount)
{
    ::testing::internal::CaptureStdout();
    StaticGeometry g;
    ::testing::internal::GetCapturedStdout();
    const std::uint64_t n = 48;
    g.setSize(n, n, n);
    // As 7 and 11 share no factor, any 11 consecutive x contain 8 voxels of colour 0. A row of 48
    // thus has at least 32, and the grid at least 73728, which is above the 65536 asked for below.
    // The rest is split between 3 and 6 by parity.
    auto colourOf = [](std::uint64_t x, std::uint64_t y, std::uint64_t z) -> unsigned char {
        return (7 * x + y * y + 3 * z) % 11 < 8 ? 0 : (x + y + z) % 2 ? 3 : 6;
    };
    std::array<std::uint64_t, 256> count{};
    for (std::uint64_t x = 0; x < n; ++x)
        for (std::uint64_t y = 0; y < n; ++y)
            for (std::uint64_t z = 0; z < n; ++z) {
                g.setColor(x, y, z, colourOf(x, y, z));
                ++count[colourOf(x, y, z)];
            }
    g.realVoxelImage().updateColorStatistics();
    ASSERT_GT(count[0], 65536u);  // long enough for the ranks to be written by all threads
    // Offsets go by ascending colour, although the store is given 6, 0, 3.
    const std::map<unsigned char, std::uint64_t> offsets{{0, 0}, {3, count[0]}, {6, count[0] + count[3]}};
    for (int threads : {1, 2, 5}) {
        omp_set_num_threads(threads);
        // Without this the later rounds would reuse the lists built by the first, and their team
        // size would go untested.
        InternalVariables::clearVoxelsOfColor();
        InternalVariables store(g, std::vector<unsigned char>{6, 0, 3}, 1, nullptr, "store");
        EXPECT_EQ(store.getColorOffsets(), offsets);
        EXPECT_EQ(store.getVoxelCount(), n * n * n);
        // Counts the voxels met so far per colour, starting afresh for each team size.
        std::array<std::uint64_t, 256> rank{};
        // z has to be the innermost loop: the running count equals the rank only if the voxels are
        // visited in sweep order.
        for (std::uint64_t x = 0; x < n; ++x)
            for (std::uint64_t y = 0; y < n; ++y)
                for (std::uint64_t z = 0; z < n; ++z) {
                    const unsigned char c = colourOf(x, y, z);
                    // The count may be raised inside the macro because it evaluates its arguments
                    // once. ASSERT ends the test at the first wrong voxel instead of reporting up
                    // to 110592 of them.
                    ASSERT_EQ(store.columnOf(x, y, z), offsets.at(c) + rank[c]++)
                        << threads << " threads, voxel " << x << " " << y << " " << z;
                }
    }
    // The team size outlasts the test, so it is set to the number of processors for those that
    // follow.
    omp_set_num_threads(omp_get_num_procs());
    InternalVariables::clearVoxelsOfColor();
}

TEST(InternalVariablesTest, StoreAndRawDumpsReadByNumpy)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not installed";
    auto g = makeGeometry();
    InternalVariables store(*g, std::vector<unsigned char>{5, 2}, 3, twoPoints(), "store");
    // On a grid that extends along x only, the sweep and the file order agree, so the script can
    // compare the file with a plain running index. Multiples of 0.25 are exact in binary.
    for (std::uint64_t i = 0; i < store.size(); ++i)
        store[i] = 0.25 * double(i) - 3.0;
    store.writeToFile("store.ktr");
    Vector<double> raw(5, "raw");
    // 1/3 and 1/5 are rounded in binary, so the comparison holds only if the full eight bytes of
    // each value reach the file.
    for (std::uint64_t i = 0; i < 5; ++i)
        raw[i] = 1.0 / double(i + 1);
    raw.writeToFile("raw.bin");
    // Reads the bytes without the program's own reader, so an error made alike in writing and
    // reading cannot cancel out. It fixes the counts at byte 0, the colours at 16 and the values
    // at 18, all little-endian, and expects no header in the raw dump.
    tessaro::testing::writeFile("check.py", R"(
import numpy as np
b = open("store.ktr", "rb").read()
k, n = np.frombuffer(b[:16], dtype="<u8")
assert (k, n) == (3, 2), (k, n)
assert list(b[16:18]) == [2, 5]
v = np.frombuffer(b[18:], dtype="<f8")
assert v.size == 2 * 3 * 7 and np.array_equal(v, 0.25 * np.arange(42) - 3.0), v
r = np.fromfile("raw.bin", dtype="<f8")
assert np.array_equal(r, 1.0 / np.arange(1, 6)), r
print("ok")
)");
    // A failed assert makes Python exit with a nonzero code; its message lands in check.out, which
    // is shown if the check below fails.
    const int rc = std::system((std::string("\"") + TESSARO_PYTHON + "\" check.py > check.out 2>&1").c_str());
    EXPECT_EQ(rc, 0) << tessaro::testing::readFile("check.out");
}

TEST(InternalVariablesTest, OutputFieldsByVariableCount)
{
    auto g = makeGeometry();
    // One variable count with the fields expected for it: their names, and the component names and
    // number of components of the first.
    struct Case
    {
        std::uint64_t K;
        bool fullTensor;
        std::vector<std::string> names;
        std::string componentNames;
        std::size_t components;
    };
    // One, three and six variables make a single field, and six can be spread to the nine
    // components of a full tensor. Four fit none of these forms, so each variable gets a scalar
    // field with its index in the name. The suffix _2 is the store's colour.
    const Case cases[] = {
        {1, false, {"D_2"}, "", 1},
        {3, false, {"D_2"}, "D_2X,D_2Y,D_2Z", 3},
        {6, false, {"D_2"}, "D_2XX,D_2YY,D_2ZZ,D_2YZ,D_2XZ,D_2XY", 6},
        {6, true, {"D_2"}, "D_211,D_212,D_213,D_221,D_222,D_223,D_231,D_232,D_233", 9},
        {4, false, {"D0_2", "D1_2", "D2_2", "D3_2"}, "", 1},
    };
    for (const Case& c : cases) {
        InternalVariables store(*g, 2, c.K, nullptr, "store");
        // Variable k holds 10 + k, so a value read back tells which variable it came from.
        for (std::uint64_t k = 0; k < c.K; ++k)
            store.setAtAllPoints(3, 0, 0, k, 10.0 + double(k));
        VtiWriter writer("f.vti", false, false, 7, 1, 1);
        store.addInternalVariableToFile(writer, *g, "D", "MPa", c.fullTensor, false);
        ASSERT_EQ(writer.fields().size(), c.names.size()) << c.K;
        for (std::size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(writer.fields()[i].name, c.names[i]);
        const auto& f = writer.fields()[0];
        EXPECT_EQ(f.componentNames, c.componentNames);
        EXPECT_EQ(f.components.size(), c.components);
        // Filled with -1, which no field yields here, so a component left unwritten shows.
        std::vector<double> values(c.components, -1.0);
        f.valueAt(3, 0, 0, 3, 0, 0, values.data());
        // Component 12 is XY, variable 5, hence 15; component 23 is YZ, variable 3, hence 13. Each
        // value off the diagonal appears twice.
        if (c.fullTensor) {
            // 11 12 13 / 21 22 23 / 31 32 33 from XX YY ZZ YZ XZ XY.
            EXPECT_EQ(values, (std::vector<double>{10, 15, 14, 15, 11, 13, 14, 13, 12}));
            EXPECT_EQ(f.unit, "MPa,MPa,MPa,MPa,MPa,MPa,MPa,MPa,MPa");
        } else {
            EXPECT_EQ(values[0], 10.0);
        }
        // A field of its own per variable carries that variable only.
        for (std::size_t i = 1; i < c.names.size(); ++i) {
            writer.fields()[i].valueAt(3, 0, 0, 3, 0, 0, values.data());
            EXPECT_EQ(values[0], 10.0 + double(i)) << c.names[i];
        }
        // The buffer still holds a value of 10 or more from the last read, so the 0 shows that the
        // field writes zero for such a voxel and does not skip it.
        f.valueAt(1, 0, 0, 1, 0, 0, values.data());  // colour 5 is not listed
        EXPECT_EQ(values[0], 0.0);
    }
}

TEST(InternalVariablesTest, HybridOwnerWeighsItsVoxelsByOne)
{
    // Voxels 1 and 2 carry the hybrid code 7, which the table below resolves to the pair (2, 5).
    auto g = makeGeometry({2, 7, 7, 2, 5, 2, 5});
    g->setHybridTables({{7, {2, 5}}}, {7});
    g->initVolumeInformation({7}, 2);
    // Slot 0 is the material index of colour 2, so these are the fractions of material 2.
    g->setVolume(1, 0, 0, 0, 0.25);
    g->setVolume(2, 0, 0, 0, 0.5);
    // With the hybrid colour as owner both voxels count fully: (2 + 4) / 2 = 3. Weighing by
    // material 2's fractions would give 2.5 / 0.75 instead.
    InternalVariables hybrid(*g, 7, 1, nullptr, "hybrid");
    hybrid.setAtAllPoints(1, 0, 0, 0, 2.0);
    hybrid.setAtAllPoints(2, 0, 0, 0, 4.0);
    std::ostringstream out;
    hybrid.writeAverage(out, *g, "Jump");
    EXPECT_EQ(out.str(), "Scalar:InternalVariables:AverageJump_7 3\n");

    // A material store weighs a hybrid voxel by the material's fraction.
    InternalVariables material(*g, std::vector<unsigned char>{7, 2}, 1, nullptr, "material");
    // The owner is 2, the last colour listed, so its fraction is the weight. Voxels 2, 3 and 5 are
    // not written; they add 0 to the sum but still count in the divisor.
    material.setAtAllPoints(0, 0, 0, 0, 1.0);
    material.setAtAllPoints(1, 0, 0, 0, 9.0);
    std::ostringstream weighted;
    material.writeAverage(weighted, *g, "S");
    // (1 * 1 + 9 * 0.25 + 0 * 0.5 + 0 + 0) / (1 + 0.25 + 0.5 + 1 + 1)
    std::ostringstream expected;
    expected << "Scalar:InternalVariables:AverageS_2 " << (1.0 + 2.25) / 3.75 << "\n";
    EXPECT_EQ(weighted.str(), expected.str());
}

TEST(InternalVariablesTest, ReadsVariablesFromAVtiArray)
{
    auto g = makeGeometry();
    VtiWriter writer("iv.vti", false, false, 7, 1, 1);
    // Component c at x holds 10x + c, so x = 3 carries 30 to 38 and each number names its source.
    writer.addField<double>(
        "T", nullptr, nullptr,
        [](std::uint64_t x, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, double* out) {
            for (int c = 0; c < 9; ++c)
                out[c] = 10.0 * double(x) + c;
        },
        {0, 1, 2, 3, 4, 5, 6, 7, 8}, "", "");
    ::testing::internal::CaptureStdout();
    // The file has to be on disk before the stores below read it.
    writer.announceExport();
    ::testing::internal::GetCapturedStdout();

    InternalVariables voigt(*g, 2, 6, twoPoints(), "voigt");
    voigt.readFromVti("iv.vti", "T");
    // The file has one value per voxel and component, which the store repeats at both of its
    // points.
    for (std::uint64_t p = 0; p < 2; ++p) {
        // The nine components run row by row, so the diagonal is 0, 4 and 8. YZ, XZ and XY are
        // taken from below the diagonal, 32, 31 and 21, which are components 7, 6 and 3.
        const double expected[6] = {30, 34, 38, 37, 36, 33};
        for (std::uint64_t k = 0; k < 6; ++k)
            EXPECT_EQ(*voigt.at(p, 3, 0, 0, k), expected[k]) << k;
    }
    // A store of fewer variables takes the first components.
    InternalVariables three(*g, 2, 3, nullptr, "three");
    // The more general reader must accept the same file; x = 5 gives 50, 51 and 52.
    three.readFromImageFile("iv.vti", "T");
    for (std::uint64_t k = 0; k < 3; ++k)
        EXPECT_EQ(*three.at(0, 5, 0, 0, k), 50.0 + double(k)) << k;
    // Nine components cannot fill twelve variables, so the read ends with a message naming both
    // numbers and leaves no variable silently unset.
    InternalVariables twelve(*g, 2, 12, nullptr, "twelve");
    EXPECT_FATAL_EXIT(twelve.readFromVti("iv.vti", "T"),
                      "^The VTI file iv.vti holds 9 components in its array T, the store has 12 variables.\n$");
}

}  // namespace
}  // namespace tessaro::fft
