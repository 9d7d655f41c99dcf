/*
 * Checks how solver results reach a deformed grid: weighted source-to-target voxel records go into
 * deformData.bin, are read back in file order, and steer field values into a scratch image from
 * which an inner writer outputs them. A target that keeps its output in memory takes the place of
 * that inner writer, so results are compared as plain numbers. The tests use fixed file names, so
 * those that check moved values write their own records first, and each deforming writer gets a
 * new target.
 */
#include "tools/fftsolver/output/DeformedDataWriter.h"

#include "tools/fftsolver/images/FFTImage.h"
#include "tools/fftsolver/output/tests/OutputTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

namespace tessaro::fft {
namespace {

using testing::fatalMessage;

// A target that evaluates its fields as a file writer would and keeps the
// values: name -> value per output voxel (x fastest) and component.
class CapturingWriter : public DataWriter
{
public:
    using DataWriter::DataWriter;
    // Filled by appending, so a second write through the same object would put its values behind
    // the first ones.
    std::map<std::string, std::vector<double>> values;

protected:
    // For each field, runs the optional prepare step, then evaluates all voxels, then runs the
    // optional finish step. Data that a field provides only between prepare and finish is
    // therefore available to its value function.
    void write() override
    {
        for (const FieldRecord& f : fields()) {
            if (f.prepare)
                f.prepare();
            std::vector<double>& out = values[f.name];
            const auto& o = outputSize();
            for (std::uint64_t z = 0; z < o[2]; ++z)
                for (std::uint64_t y = 0; y < o[1]; ++y)
                    for (std::uint64_t x = 0; x < o[0]; ++x) {
                        // The value function gets two positions: the source voxel found here in
                        // its first three arguments and the output voxel in its last three. They
                        // differ when the output grid is not the solver grid.
                        const auto s = sourceIndex(x, y, z);
                        // Type code 0 hands the value function a byte buffer; any other code is
                        // given a double buffer, so a field captured here has to be of unsigned
                        // char or double. Both buffers hold eight values, which limits component
                        // indices to 0 to 7.
                        if (f.typeCode == 0) {
                            unsigned char b[8] = {};
                            f.valueAt(s[0], s[1], s[2], x, y, z, b);
                            for (auto c : f.components)
                                out.push_back(b[c]);
                        } else {
                            double b[8] = {};
                            f.valueAt(s[0], s[1], s[2], x, y, z, b);
                            for (auto c : f.components)
                                out.push_back(b[c]);
                        }
                    }
            if (f.finish)
                f.finish();
        }
    }
};

// A two-component field v = (x + 10y + 100z, −that) on the solver grid.
void addField(DataWriter& w)
{
    // The component list {1, 0} swaps the pair on output. Voxel (2, 1, 0) fills b with {12, -12}
    // and is written as -12, 12, so the positive value is found at odd positions of the captured
    // vector.
    w.addField<double>(
        "v", nullptr, nullptr,
        [](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t, std::uint64_t,
           double* b) {
            b[0] = double(x) + 10.0 * y + 100.0 * z;
            b[1] = -b[0];
        },
        {1, 0}, "m,m", "");
}

// Each record's six numbers are the source voxel x, y, z followed by the target voxel x, y, z. The
// file keeps the order given here, which matters because reading only goes forward. The file
// object ends with this function, before a test opens the file again.
void writeRecords(const std::array<std::uint64_t, 3>& n,
                  const std::vector<std::pair<std::array<std::uint64_t, 6>, double>>& records)
{
    DeformDataFile file("deformData.bin", true, n);
    for (const auto& [r, w] : records)
        file.addEntry({r[0], r[1], r[2]}, {r[3], r[4], r[5]}, w);
}

TEST(DeformDataFileTest, LinearIndicesAndRecordsDecodeToTheirVoxels)
{
    // Opened for reading, an absent file is no error, and the index arithmetic needs only the
    // extents.
    const DeformDataFile file("absent.bin", false, {4, 3, 7});
    // x runs fastest: 1 + 4 * (2 + 3 * 5) = 69.
    EXPECT_EQ(file.linearIndex(1, 2, 5), 69u);
    const struct
    {
        std::uint64_t index;
        std::array<std::uint64_t, 3> voxel;
    } cases[] = {{69, {1, 2, 5}}, {0, {0, 0, 0}}, {11, {3, 2, 0}}, {12, {0, 0, 1}}};
    // Checks both directions: 11 is the last voxel of plane z = 0 and 12 the first of the next,
    // where a wrong carry from y to z would show.
    for (const auto& c : cases) {
        std::array<std::uint64_t, 3> v{};
        file.coordinates(c.index, v);
        EXPECT_EQ(v, c.voxel) << c.index;
        EXPECT_EQ(file.linearIndex(v[0], v[1], v[2]), c.index);
    }
    const DeformEntry e = file.decodeEntry({69, 11, 0.125});
    EXPECT_EQ(e.source, (std::array<std::uint64_t, 3>{1, 2, 5}));
    EXPECT_EQ(e.target, (std::array<std::uint64_t, 3>{3, 2, 0}));
    EXPECT_EQ(e.weight, 0.125);
}

TEST(DeformDataFileTest, RecordsAreReadForwardWithOneLookAhead)
{
    const std::array<std::uint64_t, 3> n{3, 2, 2};
    // Sources 0, 0, 2 (voxel (2,0,0)), 1 (out of order), 5 ((2,1,0)).
    writeRecords(n, {{{0, 0, 0, 1, 0, 0}, 0.5},
                     {{0, 0, 0, 2, 1, 1}, 0.25},
                     {{2, 0, 0, 0, 0, 0}, 1.0},
                     {{1, 0, 0, 0, 0, 1}, 1.0},
                     {{2, 1, 0, 1, 1, 0}, 0.75}});
    // A record takes 24 bytes, two linear indices and a weight of eight bytes each, with no file
    // header.
    EXPECT_EQ(std::filesystem::file_size("deformData.bin"), 5u * 24u);
    DeformDataFile file("deformData.bin", false, n);
    // Collecting source 0 has to read on to the record of source 2 to see that the group has
    // ended; that record is held back for a later call.
    const auto first = file.readEntries({0, 0, 0});
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1].target, (std::array<std::uint64_t, 3>{2, 1, 1}));
    EXPECT_EQ(first[1].weight, 0.25);
    EXPECT_TRUE(file.readEntries({1, 0, 0}).empty()) << "source 2 is pending, 1 comes later in the file";
    ASSERT_EQ(file.readEntries({2, 0, 0}).size(), 1u);
    // Voxel (0, 1, 0) has index 3. The pending source 1 is below it and is dropped, and source 5
    // becomes the pending one.
    EXPECT_TRUE(file.readEntries({0, 1, 0}).empty()) << "the out-of-order record of source 1 is passed over";
    // Index 2 + 3 * 1 = 5 matches the record left pending by the previous call.
    const auto last = file.readEntries({2, 1, 0});
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].source, (std::array<std::uint64_t, 3>{2, 1, 0}));
    EXPECT_TRUE(file.readEntries({0, 0, 0}).empty()) << "a source passed before gives nothing";

    // A missing file yields no records when read, but opening one for writing in a folder that
    // does not exist ends the run.
    DeformDataFile missing("absent.bin", false, n);
    EXPECT_TRUE(missing.readEntries({0, 0, 0}).empty());
    EXPECT_EQ(fatalMessage([] { DeformDataFile("no/such/folder/deformData.bin", true, {1, 1, 1}); }),
              "Error opening file no/such/folder/deformData.bin");
}

TEST(DeformedDataWriterTest, BoxelWriterMovesValuesByTheirWeights)
{
    const std::array<std::uint64_t, 3> n{3, 2, 2};
    // One record of weight 1 from each voxel to itself, listed by ascending source index because
    // the records are read forward.
    std::vector<std::pair<std::array<std::uint64_t, 6>, double>> identity;
    for (std::uint64_t z = 0; z < 2; ++z)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t x = 0; x < 3; ++x)
                identity.push_back({{x, y, z, x, y, z}, 1.0});
    writeRecords(n, identity);
    FFTImage scratch(2, 3, 2, 2, "_deformedSolution");
    ColorImage<unsigned char> structure(3, 2, 2, "structure", 0);
    // In x-fastest order this voxel is 1 + 3 * (1 + 2 * 1) = 10, the one place where 7 is expected
    // below.
    structure.at(1, 1, 1) = 7;
    CapturingWriter target("f.vti", 3, 2, 2);
    DeformedDataWriterBoxel writer(target, scratch, structure);
    addField(writer);
    structure.addMaterialsField(writer);
    writer.writeUnannounced();
    const auto& v = target.values.at("v");
    ASSERT_EQ(v.size(), 24u);
    for (std::uint64_t i = 0; i < 12; ++i) {
        const auto p = xFastestVoxel(i, 3, 2);
        const double f = double(p[0]) + 10.0 * p[1] + 100.0 * p[2];
        // The negated value comes first because the field lists its components as {1, 0}.
        EXPECT_EQ(v[2 * i], -f) << i;
        EXPECT_EQ(v[2 * i + 1], f) << i;
        EXPECT_EQ(target.values.at("Materials")[i], i == 10 ? 7 : 0) << i;
    }

    // Two sources into one target add up, unnormalised; no record, no value.
    writeRecords(n, {{{1, 0, 0, 0, 0, 0}, 0.5}, {{2, 0, 0, 0, 0, 0}, 0.25}});
    CapturingWriter sum("g.vti", 3, 2, 2);
    DeformedDataWriterBoxel moved(sum, scratch, structure);
    addField(moved);
    moved.writeUnannounced();
    // Sources x = 1 and x = 2 carry the values 1 and 2, giving 1.0 here; dividing by the weight
    // sum 0.75 would give 4/3. The loop below starts at 2 to skip both components of this voxel.
    EXPECT_EQ(sum.values.at("v")[1], 0.5 * 1 + 0.25 * 2);
    for (std::size_t i = 2; i < 24; ++i)
        EXPECT_EQ(sum.values.at("v")[i], 0.0) << i;

    // Without the record file the moved fields would be all zero: fatal.
    std::filesystem::remove("deformData.bin");
    CapturingWriter none("h.vti", 3, 2, 2);
    DeformedDataWriterBoxel nothing(none, scratch, structure);
    addField(nothing);
    // The record reader alone accepts a missing file, so it is the writer that has to turn this
    // into a fatal error.
    EXPECT_EQ(fatalMessage([&] { nothing.writeUnannounced(); }), "Error opening file deformData.bin");
}

// When the value functions read another grid through their output voxel
// (the structure's colours of a resampled solve), a solver voxel moves the
// overlap-weighted mean of its values at the voxels of that grid it covers:
// with v = 100 x + X, solver voxel 0 of two covers [0, 1.5) of a grid of
// three, voxel 1 [1.5, 3).
TEST(DeformedDataWriterTest, SolverVoxelsMoveTheMeanOverTheOutputVoxelsTheyCover)
{
    // Each solver voxel stays in place with weight 1, so the results show only the averaging done
    // before the move.
    writeRecords({2, 1, 1}, {{{0, 0, 0, 0, 0, 0}, 1.0}, {{1, 0, 0, 1, 0, 0}, 1.0}});
    FFTImage scratch(1, 2, 1, 1, "_deformedSolution");
    ColorImage<unsigned char> structure(2, 1, 1, "structure", 0);
    struct Case
    {
        std::array<std::uint64_t, 3> grid;
        double v0, v1;
    };
    // A grid of zeros gives the same values as the solver's own 2 x 1 x 1. On three voxels, solver
    // voxel 0 takes (0 * 1 + 1 * 0.5) / 1.5 = 1/3, and voxel 1 takes 100 + (1 * 0.5 + 2 * 1) / 1.5
    // = 100 + 5/3.
    for (const Case& c : {Case{{0, 0, 0}, 0.0, 101.0}, Case{{2, 1, 1}, 0.0, 101.0}, Case{{4, 1, 1}, 0.5, 102.5},
                          Case{{3, 1, 1}, 1.0 / 3.0, 100.0 + 5.0 / 3.0}}) {
        CapturingWriter target("f.vti", 2, 1, 1);
        DeformedDataWriterBoxel writer(target, scratch, structure);
        writer.setOutputVoxelGrid(c.grid);
        writer.addField<double>(
            "v", nullptr, nullptr,
            [](std::uint64_t x, std::uint64_t, std::uint64_t, std::uint64_t X, std::uint64_t Y, std::uint64_t Z,
               double* b) {
                // These grids are one voxel thick in y and z, so any other output index would be
                // out of range.
                EXPECT_EQ(Y + Z, 0u);
                b[0] = 100.0 * x + X;
            },
            {0}, "m", "");
        writer.writeUnannounced();
        const auto& v = target.values.at("v");
        ASSERT_EQ(v.size(), 2u);
        EXPECT_DOUBLE_EQ(v[0], c.v0) << c.grid[0];
        EXPECT_DOUBLE_EQ(v[1], c.v1) << c.grid[0];
    }
}

// The target's voxels take the overlap-weighted mean of the moved solver
// voxels: a 4-voxel solver axis shown on 2 voxels averages pairs, shown on
// 8 voxels each half repeats its solver voxel.
TEST(DeformedDataWriterTest, TargetVoxelsAverageTheSolverVoxelsTheyOverlap)
{
    const std::array<std::uint64_t, 3> n{4, 1, 1};
    // Identity records leave values 0 to 3 on the solver voxels, so differences in the output come
    // from the resampling alone.
    writeRecords(n, {{{0, 0, 0, 0, 0, 0}, 1.0},
                     {{1, 0, 0, 1, 0, 0}, 1.0},
                     {{2, 0, 0, 2, 0, 0}, 1.0},
                     {{3, 0, 0, 3, 0, 0}, 1.0}});
    FFTImage scratch(2, 4, 1, 1, "_deformedSolution");
    struct Case
    {
        std::uint64_t nx;
        std::vector<double> expected;
    };
    // Two target voxels give (0 + 1) / 2 = 0.5 and (2 + 3) / 2 = 2.5; equal extents pass the
    // values through.
    for (const Case& c : {Case{2, {0.5, 2.5}}, Case{8, {0, 0, 1, 1, 2, 2, 3, 3}}, Case{4, {0, 1, 2, 3}}}) {
        CapturingWriter target("f.zur", c.nx, 1, 1);
        DeformedDataWriter writer(target, scratch, "deformed.tst");
        addField(writer);
        writer.writeUnannounced();
        const auto& v = target.values.at("v");
        ASSERT_EQ(v.size(), 2 * c.nx);
        for (std::uint64_t x = 0; x < c.nx; ++x)
            EXPECT_DOUBLE_EQ(v[2 * x + 1], c.expected[x]) << c.nx << " " << x;
    }
}

// A solver slab [s, e) of Nx planes covers the data planes whose start
// lies in it: [ceil(s nx / Nx), ceil(e nx / Nx)).
TEST(DeformedDataWriterTest, ProcessRangesCoverTheDataPlanesOfEachSlab)
{
    // Slabs [0, 3) and [3, 8) of 8 planes over 3 data planes meet at ceil(9 / 8) = 2, so no plane
    // is written twice or left out. The empty slab [4, 4) gives the empty range [1, 1), and an end
    // beyond N is not clamped: 6 * 8 / 4 = 12.
    const struct
    {
        std::uint64_t s, e, nx, N, first, end;
    } cases[] = {{0, 8, 3, 8, 0, 3}, {3, 8, 3, 8, 2, 3}, {0, 3, 3, 8, 0, 2}, {2, 6, 8, 4, 4, 12},
                 {4, 4, 2, 8, 1, 1}, {0, 5, 5, 5, 0, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(DeformedDataWriter::processDataXRange(c.s, c.e, c.nx, c.N),
                  (std::pair<std::uint64_t, std::uint64_t>{c.first, c.end}))
            << c.s << " " << c.e << " " << c.nx << " " << c.N;

    // One process: the whole data grid, handed to the inner writer; every
    // moved field gets its own tag from 10 on and sends nothing, and the
    // boundary exchange buffers exist, empty, only while the fields are
    // written.
    const std::array<std::uint64_t, 3> n{4, 1, 1};
    writeRecords(n, {{{0, 0, 0, 0, 0, 0}, 1.0}});
    // Two components are enough although v and w have three together, so the scratch image limits
    // each field and not their sum.
    FFTImage scratch(2, 4, 1, 1, "_deformedSolution");
    CapturingWriter target("f.zur", 2, 1, 1);
    DeformedDataWriter writer(target, scratch, "deformed.tst");
    EXPECT_EQ(writer.sendBuffer(), nullptr);
    addField(writer);
    int prepared = 0;
    writer.addField<double>(
        "w",
        [&] {
            // The buffers are looked at from inside the prepare step because they exist only
            // during the write; before and after it both pointers are null.
            ++prepared;
            const Image<double>* send = writer.sendBuffer();
            const Image<double>* recv = writer.recvBuffer();
            ASSERT_NE(send, nullptr);
            ASSERT_NE(recv, nullptr);
            EXPECT_EQ(send->label(), "DeformedDataWriter_sendBuffer");
            EXPECT_EQ(recv->label(), "DeformedDataWriter_recvBuffer");
            EXPECT_EQ(send->size() + recv->size(), 0u);
        },
        nullptr,
        [](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, double* b) {
            b[0] = 1.0;
        },
        {0}, "m", "");
    writer.writeUnannounced();
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(writer.sendBuffer(), nullptr);
    EXPECT_EQ(writer.recvBuffer(), nullptr);
    // With a single process the range is the target's full x extent of 2, not the solver's 4.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> whole{{0, 2}};
    EXPECT_EQ(writer.processXRanges, whole);
    EXPECT_EQ(target.processXRanges, whole);
    // Tags follow the order in which the fields were added: v is number 0 with tag 10, w number 1
    // with tag 11.
    const std::map<int, std::pair<int, int>> tags{{10, {0, 0}}, {11, {1, 0}}};
    EXPECT_EQ(writer.exchangeTags(), tags);
}

TEST(DeformedDataWriterTest, FieldsThatCannotBeMovedEndTheRun)
{
    FFTImage scratch(2, 2, 2, 2, "_deformedSolution");
    const ColorImage<unsigned char> structure(2, 2, 2, "structure", 0);
    // Whatever the field's type, the message names the colour type.
    const std::function<void(DataWriter&)> unmovable[] = {
        [](DataWriter& w) { w.addField<unsigned char>("c", nullptr, nullptr, nullptr, {0}, "", ""); },
        [](DataWriter& w) { w.addField<int>("c", nullptr, nullptr, nullptr, {0}, "", ""); },
        [](DataWriter& w) { w.addField<float>("c", nullptr, nullptr, nullptr, {0}, "", ""); },
    };
    for (bool boxel : {false, true}) {
        for (std::size_t k = 0; k < std::size(unmovable); ++k) {
            SCOPED_TRACE((boxel ? "boxel writer, field " : "writer, field ") + std::to_string(k));
            CapturingWriter target("f.vti", 2, 2, 2);
            std::unique_ptr<DataWriter> writer;
            if (boxel)
                writer = std::make_unique<DeformedDataWriterBoxel>(target, scratch, structure);
            else
                writer = std::make_unique<DeformedDataWriter>(target, scratch, "deformed.tst");
            // A movable field goes in first, so the empty target below proves that all fields are
            // checked before even a good one is passed on.
            addField(*writer);
            unmovable[k](*writer);
            // The h is how typeid names unsigned char under the Itanium C++ ABI, so the expected
            // text depends on the compiler.
            EXPECT_EQ(fatalMessage([&] { writer->writeUnannounced(); }),
                      "Cannot deform and save field of type h and fieldname c");
            EXPECT_TRUE(target.fields().empty()) << "nothing is handed on before the check";
        }
    }

    CapturingWriter target2("f.vti", 2, 2, 2);
    DeformedDataWriter rek(target2, scratch, "deformed.rek");
    // This field holds colours too but is not refused for its type: the plain writer takes it from
    // the structure file, and the run ends there.
    ColorImage<unsigned char>(2, 2, 2, "g", 0).addMaterialsField(rek);
    EXPECT_EQ(fatalMessage([&] { rek.writeUnannounced(); }), "Cannot read the geometry from file deformed.rek");

    CapturingWriter target3("f.vti", 2, 2, 2);
    DeformedDataWriter wide(target3, scratch, "deformed.tst");
    // Three components do not fit the scratch image, which has two per voxel.
    wide.addField<double>("t", nullptr, nullptr, nullptr, {0, 1, 2}, "", "");
    EXPECT_NE(fatalMessage([&] { wide.writeUnannounced(); }).find("more components"), std::string::npos);
}

// "Materials" comes from the deformed structure file on the output grid.
TEST(DeformedDataWriterTest, MaterialsAreReadFromTheDeformedStructure)
{
    ColorImage<unsigned char> deformed(3, 2, 1, "deformed", 0);
    for (std::uint64_t x = 0; x < 3; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            deformed.at(x, y, 0) = static_cast<unsigned char>(1 + x + 3 * y);
    // The file has to be there before the write below, which reads the colours from it.
    deformed.exportTst("deformed.tst");
    FFTImage scratch(1, 2, 2, 1, "_deformedSolution");
    CapturingWriter target("f.vti", 3, 2, 1);
    DeformedDataWriter writer(target, scratch, "deformed.tst");
    // The solver image has another extent and holds only 0, so the expected 1 to 6 can come only
    // from the structure file.
    ColorImage<unsigned char>(2, 2, 1, "solver", 0).addMaterialsField(writer);
    writer.writeUnannounced();
    EXPECT_EQ(target.values.at("Materials"), (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

}  // namespace
}  // namespace tessaro::fft
