/*
 * Checks compression and expansion along z, refinement and the counting of contacts between
 * labelled regions. Columns are written as strings with one digit per voxel from z = 0 upwards, so
 * whole results can be read and compared at a glance. Messages sent to the logger are part of the
 * expected behaviour and are collected by a callback object that registers itself for its
 * lifetime. Refused or cancelled operations must return false and leave the grid unchanged; the
 * cancel request is made on the shared progress object, which the test has to clean up.
 */
#include "structure/grid/ops/VGOperations.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "structure/grid/VG32.h"
#include "structure/grid/ops/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace tessaro {
namespace {

using testing::randomVG;

// Builds a single column; each run is given by its first and last z, both included.
VG columnGrid(int nz, const std::vector<std::pair<int, int>>& solidRuns, int id = 1)
{
    VG g;
    g.resize(1, 1, nz);
    for (const auto& [s, e] : solidRuns)
        for (int z = s; z <= e; ++z)
            g.set(0, 0, z, static_cast<unsigned char>(id));
    return g;
}

// IDs up to 9 appear as digits; larger ones would give the characters that follow '9'.
std::string column(const VG& g, int x = 0, int y = 0)
{
    std::string out;
    for (int z = 0; z < g.nz(); ++z)
        out.push_back(static_cast<char>('0' + g.get(x, y, z)));
    return out;
}

// A factor of 0 or more is passed to compress, a negative one to expand. The expected string fixes
// the new height as well as the IDs.
struct ColumnCase {
    const char* name;
    double factor;
    int nz;
    std::vector<std::pair<int, int>> runs;
    const char* expected;
};

void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.name; }

class VGOperationsColumnTest : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(VGOperationsColumnTest, MovesTheRunsOfAColumn)
{
    const ColumnCase& c = GetParam();
    VG g = columnGrid(c.nz, c.runs);
    VGOperations ops(true);
    ASSERT_TRUE(c.factor >= 0 ? ops.compress(&g, c.factor) : ops.expand(&g, c.factor));
    const std::string got = column(g);
    EXPECT_EQ(got, c.expected);
    // The statistics must describe the moved column: in the "full" case 2 voxels, not the 4 of the
    // input.
    EXPECT_EQ(g.voxelCount(1), std::uint64_t(std::count(got.begin(), got.end(), '1')));
}

// The length of each string is nz * (1 - factor), rounded down: 10 * 0.25 = 2.5 gives 2, and 10 *
// 2 = 20. Merging keeps the number of solid voxels as long as the new height has room for them, as
// with 4 voxels in a height of 5.
INSTANTIATE_TEST_SUITE_P(Cases, VGOperationsColumnTest,
    ::testing::Values(
        // c = 6.5 * 0.5 = 3.25: the run moves to 3..4 of a height of 5.
        ColumnCase{"halve", 0.5, 10, {{6, 7}}, "00011"},
        ColumnCase{"identity", 0.0, 10, {{0, 1}, {4, 6}, {9, 9}}, "1100111001"},
        // Four solid voxels into a height of 2: the column fills, two are lost.
        ColumnCase{"full", 0.75, 10, {{1, 2}, {6, 7}}, "11"},
        // Runs moved to 2..3 and 3..4 overlap and merge into 1..4.
        ColumnCase{"merge", 0.5, 10, {{4, 5}, {7, 8}}, "01111"},
        // x = -1 doubles nz; a run at 2..3 moves to 5..6.
        ColumnCase{"expand", -1.0, 10, {{2, 3}}, "00000110000000000000"}),
    [](const auto& info) { return std::string(info.param.name); });

// Records log messages, one entry per call, from construction to destruction. The logger holds the
// object's address, so it must stay in place until the destructor has unregistered it. Tests
// create it after the grid is filled and before the operation.
class DebugLines final : public ILogCall
{
public:
    DebugLines()
    {
        setNoDebugPrefix(true);
        setLogCallbacksEnabled(true);
        m_id = addLogCallback(this);
    }
    ~DebugLines()
    {
        removeLogCallback(m_id);
        setLogCallbacksEnabled(false);
    }
    void call(const char* text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;

private:
    int m_id = 0;
};

TEST(VGOperationsMorphologyTest, CompressKeepsIdsInZOrderAndCountsNewContacts)
{
    VG g;
    g.resize(2, 1, 10);
    g.set(0, 0, 3, 2);
    g.set(0, 0, 6, 5);
    g.set(1, 0, 8, 3);
    DebugLines log;
    VGOperations ops(true);
    ASSERT_TRUE(ops.compress(&g, 0.5));
    // The run moved to z = 3 now rests on the one at z = 2.
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.back(), "Compress: Total number of new contact squares: 1\n");
    // The voxels at z = 3 and 6 land on 2 and 3, so the pores between them are gone and their
    // order is kept; the one at z = 8 in the other column lands on 4.
    EXPECT_EQ(column(g, 0), "00250");
    EXPECT_EQ(column(g, 1), "00003");
    EXPECT_EQ(g.voxelCount(-1), 3u);
}

TEST(VGOperationsMorphologyTest, CompressReportsFullColumnsAndLostVoxels)
{
    VG g;
    g.resize(2, 2, 10);
    for (const int z : {1, 2, 6, 7})
        g.set(1, 0, z, 4);
    g.set(0, 1, 9, 2);
    DebugLines log;
    VGOperations ops(true);
    // The height shrinks to 2, but column (1, 0) holds 4 solid voxels, so 2 are lost.
    ASSERT_TRUE(ops.compress(&g, 0.75));
    // The full list is compared, which also fixes the order of the messages. The count of 0 shows
    // that a column that fills up adds no contact square, although its two runs now touch.
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{
                  "Compressing [0..2] x [0..2] x [0..10]  to   [0..2] x [0..2] x [0..1]\n",
                  "Compression causes mass loss due to full z-column at i=1,j=0\n",
                  "Attention: Compression caused mass loss: lost 2 solid voxels\n",
                  "Compress: Total number of new contact squares: 0\n"}));
    EXPECT_EQ(column(g, 1, 0), "44");
    EXPECT_EQ(column(g, 0, 1), "02");
    EXPECT_EQ(g.voxelCount(4), 2u);
}

TEST(VGOperationsMorphologyTest, CompressionFactorsOutsideTheRangeAreRefused)
{
    VG g = randomVG(3, 3, 6, 3, 8);
    const std::uint32_t hash = g.dataHash();
    VGOperations ops(true);
    EXPECT_FALSE(ops.compress(&g, -0.5));  // would grow the column
    EXPECT_FALSE(ops.compress(&g, 1.0));   // no height left
    EXPECT_EQ(g.dataHash(), hash);
    EXPECT_EQ(g.nz(), 6);
}

TEST(VGOperationsMorphologyTest, CancelledCompressionLeavesTheStructureUnchanged)
{
    VG g = randomVG(4, 4, 8, 3, 2);
    const std::uint32_t hash = g.dataHash();
    ProgressData& progress = ProgressData::instance();
    // An outer level with a pending cancel request makes each operation below find itself
    // cancelled as soon as it asks.
    progress.push(QStringLiteral("outer"), 1);
    progress.requestCancel();
    VGOperations ops(true);
    EXPECT_FALSE(ops.compress(&g, 0.5));
    EXPECT_FALSE(ops.expand(&g, -0.5));
    EXPECT_FALSE(ops.refine(&g, 2));
    // Filled beforehand, so that the check for an empty list shows that a cancelled call discards
    // old entries.
    std::vector<ContactPair> contacts{{1, 2, 3}};
    std::int64_t count = 7;
    VG32 labels(2, 2, 2);
    // Two different labels side by side: a run that was not cancelled would find a contact.
    labels.set(0, 0, 0, 1);
    labels.set(1, 0, 0, 2);
    EXPECT_FALSE(ops.calculateContacts(labels, false, contacts, count));
    EXPECT_TRUE(contacts.empty());
    // The progress object is shared by the whole process; the level is closed so that later tests
    // start without it and without its cancel request.
    progress.finish();
    progress.pop();
    EXPECT_EQ(g.dataHash(), hash);
    EXPECT_EQ(g.nz(), 8);
}

TEST(VGOperationsMorphologyTest, RefineDoublesTheGridAndSmoothsEachIdBit)
{
    VGOperations ops(true);
    VG g = randomVG(3, 4, 5, 15, 3);
    const std::uint32_t hash = g.dataHash();
    ASSERT_TRUE(ops.refine(&g, 1));
    // A factor of 1 leaves the grid as it is.
    EXPECT_EQ(g.dataHash(), hash);

    // An isolated voxel covers 8 of the 27 cells of any new voxel: it vanishes.
    VG single;
    single.resize(5, 5, 5);
    single.set(2, 2, 2, 1);
    ASSERT_TRUE(ops.refine(&single, 2));
    EXPECT_EQ(single.nx(), 10);
    EXPECT_EQ(single.voxelCount(-1), 0u);

    // A block of ID 3 in a larger grid stays 3 inside and loses its corners;
    // the border counts half, so a solid grid stays solid up to its faces.
    VG block;
    block.resize(6, 6, 6);
    for (int z = 1; z < 5; ++z)
        for (int y = 1; y < 5; ++y)
            for (int x = 1; x < 5; ++x)
                block.set(x, y, z, 3);
    ASSERT_TRUE(ops.refine(&block, 2));
    // Old coordinates 1 to 4 become 2 to 9, so (2, 2, 2) is the block's corner and (1, 1, 1) lies
    // just outside it.
    ASSERT_EQ(block.nz(), 12);
    EXPECT_EQ(block.get(5, 6, 4), 3);
    EXPECT_EQ(block.get(2, 5, 5), 3);  // a face voxel: 18 of 27 cells carry the bits
    EXPECT_EQ(block.get(2, 2, 2), 0);  // a corner voxel: only 8 do
    EXPECT_EQ(block.get(0, 0, 0), 0);
    EXPECT_EQ(block.get(1, 1, 1), 0);

    VG solid;
    solid.resize(2, 2, 2);
    solid.fillMaterial1();
    ASSERT_TRUE(ops.refine(&solid, 2));
    // 4 * 4 * 4 = 64, so no voxel is lost at the faces, edges or corners.
    EXPECT_EQ(solid.voxelCount(1), 64u);
}

TEST(VGOperationsMorphologyTest, ContactsCountSharedFacesOnceAndAcrossPeriodicFaces)
{
    VG32 labels(4, 3, 2);
    labels.set(0, 1, 0, 7);
    labels.set(1, 1, 0, 4);  // one face between 7 and 4
    labels.set(3, 1, 0, 9);  // touches 7 only across the x boundary
    VGOperations ops(false);
    std::vector<ContactPair> contacts;
    std::int64_t count = -1;
    ASSERT_TRUE(ops.calculateContacts(labels, false, contacts, count));
    // Label 0 forms no contacts, although it touches all three labels. The pair is stored with the
    // smaller label first, whatever the order along x.
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].first, 4);
    EXPECT_EQ(contacts[0].second, 7);
    EXPECT_EQ(contacts[0].count, 1);
    EXPECT_EQ(count, 1);

    ASSERT_TRUE(ops.calculateContacts(labels, true, contacts, count));
    // With periodic faces x = 3 is the neighbour of x = 0, so 9 meets 7. The pair (7, 9) sorts
    // behind (4, 7).
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_EQ(contacts[1].first, 7);
    EXPECT_EQ(contacts[1].second, 9);
    EXPECT_EQ(count, 2);
}

TEST(VGOperationsMorphologyTest, AddContactKeepsPairsSortedAndMergesBothOrders)
{
    std::vector<ContactPair> contacts;
    addContact(5, 2, contacts);
    addContact(2, 5, contacts);
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].first, 2);
    EXPECT_EQ(contacts[0].second, 5);
    EXPECT_EQ(contacts[0].count, 2);
    // Starting from (2, 5), the pairs are turned to smaller-first and inserted in front of,
    // between and behind existing ones. The last, (1, 3), repeats the earlier (3, 1) and raises
    // its count to 2.
    for (auto [a, b] : {std::pair{9, 1}, {3, 1}, {1, 2}, {3, 2}, {2, 4}, {1, 3}})
        addContact(a, b, contacts);
    std::vector<std::array<int, 3>> got;
    for (const ContactPair& c : contacts)
        got.push_back({c.first, c.second, c.count});
    EXPECT_EQ(got, (std::vector<std::array<int, 3>>{
                       {1, 2, 1}, {1, 3, 2}, {1, 9, 1}, {2, 3, 1}, {2, 4, 1}, {2, 5, 2}}));
}

}  // namespace
}  // namespace tessaro
