#include "tools/fftsolver/output/DeformedGeometry.h"

#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/images/FFTImage.h"
#include "tools/fftsolver/kernels/FftPlans.h"
#include "tools/fftsolver/output/DeformedDataWriter.h"
#include "tools/fftsolver/output/ResultFields.h"
#include "tools/fftsolver/output/tests/OutputTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::fft {
namespace {

using testing::contents;

// A solution field of six components per voxel over a colour image of
// unit voxels at the origin.
struct Cell
{
    FFTImage field;
    FFTImage percentages{"percentages"};
    ColorImage<unsigned char> colours;
    ColorImage<unsigned char> deformed{"deformedGeometry"};
    DeformedGeometryInput input;

    Cell(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, unsigned char colour)
        : field(6, nx, ny, nz, "solution")
        , colours(nx, ny, nz, 1.0, "structure", 0)
    {
        colours.fill(colour);
        input.field = field.fieldView();
        input.solution = &field;
        input.colours = &colours;
        input.presentColours = {colour};
        input.isSoft = [](unsigned char) { return false; };
        input.deformedExtents = {nx, ny, nz};
    }
    void shiftX(double d)
    {
        for (std::uint64_t x = 0; x < field.getGlobalExtentX(); ++x)
            for (std::uint64_t y = 0; y < field.getExtentY(); ++y)
                for (std::uint64_t z = 0; z < field.realSizeZ(); ++z)
                    field.at(0, x, y, z) = d;
    }
    double accumulator(const DeformedCells& cells, std::uint64_t i, std::uint64_t x, std::uint64_t y,
                       std::uint64_t z) const
    {
        return cells.accumulator(input, i, x, y, z);
    }
};

// A solid 20^3 cube strained 10 % along x: the displacement integrated from
// the strain gives a deformed box of 22 x 20 x 20 voxels, and the structure
// file holds 22 x 20 x 20 solid voxels.
TEST(DeformedGeometryTest, StretchedCubeIsWrittenAsALongerSolidBlock)
{
    ASSERT_TRUE(initFftThreads());
    Cell s(20, 20, 20, 1);
    const auto rule = std::make_shared<QuadratureRule>();
    StrainImage strain(20, 20, 20, rule, rule, "E");
    for (std::uint64_t x = 0; x < 20; ++x)
        for (std::uint64_t y = 0; y < 20; ++y)
            for (std::uint64_t z = 0; z < 20; ++z)
                strain.valueAt(0, 0, x, y, z) = 0.1;
    const std::array<double, 6> mean = strain.computeDisplacement({}, "Average", {});
    for (std::uint64_t x = 0; x < 20; ++x)
        for (std::uint64_t y = 0; y < 20; ++y)
            for (std::uint64_t z = 0; z < 20; ++z)
                for (int c = 0; c < 6; ++c)
                    s.field.at(c, x, y, z) = strain.valueAt(0, c, x, y, z);
    const std::array<std::uint64_t, 3> n{20, 20, 20};
    s.input.deformedExtents = ElasticityImage::deformedGridSize(mean, n, {1, 1, 1}, {1, 1, 1});
    ASSERT_EQ(s.input.deformedExtents, (std::array<std::uint64_t, 3>{22, 20, 20}));
    s.input.deformedOrigin = ElasticityImage::deformedGridOrigin(mean, n, {1, 1, 1}, {0, 0, 0});
    EXPECT_NEAR(s.input.deformedOrigin[0], -1.0, 1e-12);
    const auto written = writeDeformedGeometry(s.input, s.deformed, "deformed.tst", "Volume", false);
    EXPECT_EQ(written, (std::array<std::uint64_t, 3>{22, 20, 20}));
    ASSERT_EQ(ColorImage<unsigned char>::readTstSize("deformed.tst"), (std::array<std::uint64_t, 3>{22, 20, 20}));
    ColorImage<unsigned char> back(22, 20, 20, "back", 0);
    back.readTstVoxels("deformed.tst");
    back.updateColorStatistics();
    EXPECT_EQ(back.countColor(1), 22u * 20u * 20u);
}

// Zero displacement on the undeformed grid: every solid voxel lands in
// its own cell with weight 1, one record each; a soft voxel deposits
// nothing and its cell stays empty.
TEST(DeformedGeometryTest, UndeformedVoxelsFillTheirOwnCells)
{
    Cell s(3, 2, 2, 1);
    s.colours.at(1, 1, 0) = 2;
    s.input.presentColours = {1, 2};
    s.input.isSoft = [](unsigned char c) { return c == 2; };
    s.input.writeRecords = true;
    const DeformedCells cells = depositVoxelBoxes(s.input, s.deformed);
    EXPECT_EQ(cells.fluidIndex, 2u) << "the fluid colour 0 is appended";
    EXPECT_EQ(cells.accumulated, 2u);
    EXPECT_EQ(cells.colours, (std::vector<unsigned char>{1, 2, 0}));
    for (std::uint64_t x = 0; x < 3; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 2; ++z) {
                const bool soft = x == 1 && y == 1 && z == 0;
                EXPECT_EQ(s.accumulator(cells, 0, x, y, z), soft ? 0.0 : 1.0) << x << y << z;
                EXPECT_EQ(s.accumulator(cells, 1, x, y, z), 0.0);
            }
    EXPECT_EQ(std::filesystem::file_size("deformData.bin"), 11u * 24u);
    DeformDataFile file("deformData.bin", false, {3, 2, 2});
    const auto own = file.readEntries({2, 1, 1});
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].target, (std::array<std::uint64_t, 3>{2, 1, 1}));
    EXPECT_EQ(own[0].weight, 1.0);
    s.deformed.updateColorStatistics();
    EXPECT_EQ(s.deformed.countColor(0), 12u) << "the image is filled with the fluid colour";
}

// A hybrid voxel (composite colour 5 of the materials 1, 2 and the soft 3)
// moves like any solid voxel: its box is recorded for the result fields, and
// its volume goes to its solid materials by their fractions; the soft
// member's share stays empty. Moved by a quarter voxel along x, its volume
// lands 3/4 in its own cell and 1/4 in the next.
TEST(DeformedGeometryTest, HybridVoxelsShareTheirVolumeAmongTheirMaterials)
{
    Cell s(4, 1, 1, 1);
    s.colours.at(1, 0, 0) = 5;
    s.colours.at(3, 0, 0) = 3;
    s.input.presentColours = {1, 2, 3};
    s.input.isSoft = [](unsigned char c) { return c == 3; };
    s.input.hybridColours = {5};
    s.input.memberFraction = [](std::uint64_t x, std::uint64_t, std::uint64_t, unsigned char c) {
        EXPECT_EQ(x, 1u) << "asked for a hybrid voxel only";
        return c == 1 ? 0.2 : c == 2 ? 0.5 : 0.3;
    };
    s.shiftX(0.25);
    s.input.writeRecords = true;
    const DeformedCells cells = depositVoxelBoxes(s.input, s.deformed);
    EXPECT_EQ(cells.colours, (std::vector<unsigned char>{1, 2, 3, 0}));
    // Cell 1: 1/4 of voxel 0 (colour 1) and 3/4 of voxel 1; cell 2: 1/4 of
    // voxel 1 and 3/4 of voxel 2 (colour 1).
    const double expected[4][3] = {
        {0.75, 0, 0}, {0.25 + 0.75 * 0.2, 0.75 * 0.5, 0}, {0.25 * 0.2 + 0.75, 0.25 * 0.5, 0}, {0.25, 0, 0}};
    for (std::uint64_t x = 0; x < 4; ++x)
        for (std::uint64_t i = 0; i < 3; ++i)
            EXPECT_NEAR(s.accumulator(cells, i, x, 0, 0), expected[x][i], 1e-15) << x << " " << i;
    DeformDataFile file("deformData.bin", false, {4, 1, 1});
    EXPECT_EQ(file.readEntries({0, 0, 0}).size(), 2u);
    const auto hybrid = file.readEntries({1, 0, 0});
    ASSERT_EQ(hybrid.size(), 2u);
    EXPECT_EQ(hybrid[0].target[0], 1u);
    EXPECT_DOUBLE_EQ(hybrid[0].weight, 0.75);
    EXPECT_EQ(hybrid[1].target[0], 2u);
    EXPECT_DOUBLE_EQ(hybrid[1].weight, 0.25);
    EXPECT_TRUE(file.readEntries({3, 0, 0}).empty()) << "a soft voxel does not move";
}

// Six components leave three for colours: with five solid colours the
// fourth and fifth go to the extra image.
TEST(DeformedGeometryTest, ColoursBeyondTheFreeComponentsUseTheExtraImage)
{
    Cell s(5, 1, 1, 1);
    for (std::uint64_t x = 0; x < 5; ++x)
        s.colours.at(x, 0, 0) = static_cast<unsigned char>(x + 1);
    s.input.presentColours = {1, 2, 3, 4, 5};
    EXPECT_EQ(colourPercentageComponents(5, 6), 2u);
    EXPECT_EQ(colourPercentageComponents(2, 6), 0u);
    s.percentages.setupLayout(2, 5, 1, 1);
    s.input.percentages = &s.percentages;
    const DeformedCells cells = depositVoxelBoxes(s.input, s.deformed);
    EXPECT_EQ(cells.mainCount, 3u);
    EXPECT_EQ(s.percentages.at(0, 3, 0, 0), 1.0);
    EXPECT_EQ(s.percentages.at(1, 4, 0, 0), 1.0);
    EXPECT_EQ(s.field.at(3 + 2, 2, 0, 0), 1.0);
    EXPECT_EQ(s.field.at(3 + 0, 0, 0, 0), 1.0);
    EXPECT_EQ(s.field.at(3 + 0, 1, 0, 0), 0.0);

    Cell tooFew(5, 1, 1, 1);
    tooFew.input.presentColours = {1, 2, 3, 4, 5};
    EXPECT_NE(testing::fatalMessage([&] { depositVoxelBoxes(tooFew.input, tooFew.deformed); }).find("fractions"),
              std::string::npos);
}

// Half a voxel shifted along x: the last voxel reaches past the grid; with
// periodic x that half wraps to cell 0, without it is lost.
TEST(DeformedGeometryTest, PeriodicAxesWrapBoxesAround)
{
    for (const bool periodic : {false, true}) {
        Cell s(4, 1, 1, 1);
        s.shiftX(0.5);
        s.input.periodic = {periodic, false, false};
        const DeformedCells cells = depositVoxelBoxes(s.input, s.deformed);
        EXPECT_DOUBLE_EQ(s.accumulator(cells, 0, 0, 0, 0), periodic ? 1.0 : 0.5) << periodic;
        for (std::uint64_t x = 1; x < 4; ++x)
            EXPECT_DOUBLE_EQ(s.accumulator(cells, 0, x, 0, 0), 1.0) << periodic << x;
    }
}

// A soft phase with "Symmetry" uses the threshold 0.5: a cell exactly half
// covered stays fluid. Without a soft phase any fraction makes it solid.
TEST(DeformedGeometryTest, ThresholdOfTheStructureRoute)
{
    for (const bool softPhase : {false, true}) {
        Cell s(4, 1, 1, 1);
        s.shiftX(0.5);
        s.input.hasSoftPhase = softPhase;
        const auto written = writeDeformedGeometry(s.input, s.deformed, "half.tst", "Symmetry", false);
        ASSERT_EQ(written, (std::array<std::uint64_t, 3>{4, 1, 1}));
        EXPECT_EQ(s.deformed.at(0, 0, 0), softPhase ? 0 : 1) << softPhase;
        EXPECT_EQ(s.deformed.at(1, 0, 0), 1);
    }
    Cell bad(2, 1, 1, 1);
    EXPECT_EQ(testing::fatalMessage([&] { writeDeformedGeometry(bad.input, bad.deformed, "x.tst", "Other", false); }),
              "Unknown resampling mode Other");
}

TEST(DeformedGeometryTest, ZeroExtentWritesNothing)
{
    Cell s(2, 2, 2, 1);
    s.input.deformedExtents = {0, 2, 2};
    ::testing::internal::CaptureStdout();
    const auto written = writeDeformedGeometry(s.input, s.deformed, "none.tst", "Volume", false);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Deformed geometry with 0 x 2 x 2 Voxel can not be written\n");
    EXPECT_EQ(written, (std::array<std::uint64_t, 3>{0, 0, 0}));
    EXPECT_FALSE(std::filesystem::exists("none.tst"));
}

// With volume information: the unresampled cells as "_boxel.tst" and the
// solid colours' fractions, named by their colour-list positions.
TEST(DeformedGeometryTest, VolumeInformationWritesCellsAndFractions)
{
    Cell s(2, 2, 2, 1);
    s.colours.at(0, 0, 0) = 3;
    s.input.presentColours = {3, 1};
    writeDeformedGeometry(s.input, s.deformed, "vol.tst", "Symmetry", true);
    EXPECT_TRUE(std::filesystem::exists("vol_boxel.tst"));
    const std::string zur = contents("vol.zur");
    EXPECT_NE(zur.find("NamesOfImages   Fraction_0,Fraction_1\n"), std::string::npos);
}

}  // namespace
}  // namespace tessaro::fft

namespace tessaro::fft {
namespace {

// "Volume" with a soft phase bisects the threshold ten times towards the
// fraction at which the deformed solid volume meets the undeformed one; the
// dyadic threshold ends just below it, so a cell of exactly that fraction
// stays solid while an empty cell stays fluid. Here one solid voxel shifted
// by a quarter voxel covers cells 1 (0.75) and 2 (0.25); a second pore
// shifted in gives nothing.
TEST(DeformedGeometryTest, VolumeThresholdBisectsTowardsTheSolidVolume)
{
    Cell s(4, 1, 1, 0);
    s.colours.at(1, 0, 0) = 1;
    s.input.presentColours = {0, 1};
    s.input.isSoft = [](unsigned char c) { return c == 0; };
    s.input.hasSoftPhase = true;
    s.shiftX(0.25);
    writeDeformedGeometry(s.input, s.deformed, "volume.tst", "Volume", false);
    EXPECT_EQ(s.deformed.at(0, 0, 0), 0);
    EXPECT_EQ(s.deformed.at(1, 0, 0), 1);
    EXPECT_EQ(s.deformed.at(2, 0, 0), 1);
    EXPECT_EQ(s.deformed.at(3, 0, 0), 0);
    // "Symmetry" at 0.5 drops the quarter.
    Cell t(4, 1, 1, 0);
    t.colours.at(1, 0, 0) = 1;
    t.input = s.input;
    t.input.field = t.field.fieldView();
    t.input.solution = &t.field;
    t.input.colours = &t.colours;
    t.shiftX(0.25);
    writeDeformedGeometry(t.input, t.deformed, "symmetry.tst", "Symmetry", false);
    EXPECT_EQ(t.deformed.at(1, 0, 0), 1);
    EXPECT_EQ(t.deformed.at(2, 0, 0), 0);
}

}  // namespace
}  // namespace tessaro::fft

#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/output/ResultFiles.h"
#include "tools/fftsolver/output/VtiReader.h"

namespace tessaro::fft {
namespace {

TEST(DeformedGeometryTest, DeformedOutputGridFollowsTheStructure)
{
    EXPECT_EQ(deformedOutputGrid({64, 3, 5}, {100, 10, 5}, {50, 4, 5}), (std::array<std::uint64_t, 3>{128, 7, 5}));
}

// A solid block moved by one voxel along a periodic x: the result fields on
// the deformed geometry are the solver's values moved one voxel on, and the
// file is announced once.
TEST(DeformedGeometryTest, ResultFieldsFollowTheMovedVoxels)
{
    Cell s(4, 2, 2, 1);
    s.shiftX(1.0);
    s.input.periodic = {true, false, false};
    s.input.writeRecords = true;
    writeDeformedGeometry(s.input, s.deformed, "moved.tst", "Symmetry", false);

    ResultFileContext context;
    context.selection.primary[0] = true;
    context.source.primaryValue = [](std::uint64_t, std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char,
                                     double* six) {
        std::fill(six, six + 6, 0.0);
        six[0] = 1.0 + x + 10.0 * y + 100.0 * z;
    };
    FFTImage scratch(6, 4, 2, 2, "_deformedSolution");
    StrainImage solution(4, 2, 2, nullptr, nullptr, "E");
    DeformedResultGrid grid;
    grid.deformed = {4, 2, 2};
    ::testing::internal::CaptureStdout();
    solution.writeDeformedVtiFile("res_deformed.vti", grid, "moved.tst", scratch, context, false);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "###EXPORT### res_deformed.vti\n");
    VtiReader r("res_deformed.vti");
    r.readField("StrainXX");
    for (std::uint64_t x = 0; x < 4; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 2; ++z)
                EXPECT_EQ(r.valueAt<double>(0, x, y, z), 1.0 + double((x + 3) % 4) + 10.0 * y + 100.0 * z)
                    << x << y << z;
}

// The value-for-value file of the same move: on the solver grid each voxel
// holds the value moved onto it; on a structure grid of twice the x extent
// each solver voxel shows on two cells.
TEST(DeformedGeometryTest, BoxelFileHoldsTheMovedValuesVoxelForVoxel)
{
    Cell s(4, 2, 2, 1);
    s.shiftX(1.0);
    s.input.periodic = {true, false, false};
    s.input.writeRecords = true;
    writeDeformedGeometry(s.input, s.deformed, "moved.tst", "Symmetry", false);

    ResultFileContext context;
    context.selection.primary[0] = true;
    context.source.primaryValue = [](std::uint64_t, std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char,
                                     double* six) {
        std::fill(six, six + 6, 0.0);
        six[0] = 1.0 + x + 10.0 * y + 100.0 * z;
    };
    FFTImage scratch(6, 4, 2, 2, "_deformedSolution");
    StrainImage solution(4, 2, 2, nullptr, nullptr, "E");
    for (const std::uint64_t widen : {1u, 2u}) {
        SCOPED_TRACE(widen);
        ResultGrid grid;
        if (widen > 1)
            grid.output = std::array<std::uint64_t, 3>{4 * widen, 2, 2};
        ::testing::internal::CaptureStdout();
        solution.writeDeformedBoxelVtiFile("res_boxel.vti", grid, s.deformed, scratch, context, widen > 1);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "###EXPORT### res_boxel.vti\n");
        VtiReader r("res_boxel.vti");
        r.readField("StrainXX");
        for (std::uint64_t X = 0; X < 4 * widen; ++X)
            for (std::uint64_t y = 0; y < 2; ++y)
                for (std::uint64_t z = 0; z < 2; ++z) {
                    const std::uint64_t x = X / widen;
                    EXPECT_EQ(r.valueAt<double>(0, X, y, z), 1.0 + double((x + 3) % 4) + 10.0 * y + 100.0 * z)
                        << X << y << z;
                }
    }
}

}  // namespace
}  // namespace tessaro::fft

namespace tessaro::fft {
namespace {

// Composite voxels: a cell 0.9 full of material 1 takes the pair colour of
// (1, fluid), one 0.97 full stays pure; the fractions (kept by a dynamic
// geometry of the deformed cells, which announces itself) and the marker go
// to the .vti file with the volume information.
TEST(DeformedGeometryTest, PartlyFilledCellsBecomeCompositeVoxels)
{
    for (const double shift : {0.1, 0.03}) {
        Cell s(4, 1, 1, 0);
        s.colours.at(1, 0, 0) = 1;
        s.input.presentColours = {0, 1};
        s.input.isSoft = [](unsigned char c) { return c == 0; };
        s.shiftX(shift);
        ::testing::internal::CaptureStdout();
        writeDeformedGeometry(s.input, s.deformed, "composite.vti", "Volume", true);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.rfind("(Geometry) DynamicGeometry Constructor called.\n", 0), 0u) << printed;
        const unsigned char expected = shift == 0.1 ? 2 : 1;
        EXPECT_EQ(s.deformed.at(1, 0, 0), expected) << shift;
        EXPECT_EQ(s.deformed.at(2, 0, 0), 2) << "a small fraction pairs with the fluid";
        EXPECT_EQ(s.deformed.at(0, 0, 0), 0);
        VtiReader marker("composite.vti");
        marker.readField("HybridMarker");
        EXPECT_EQ(marker.valueAt<double>(0, 1, 0, 0), expected == 2 ? 1.0 : 0.0);
        VtiReader fraction("composite.vti");
        fraction.readField("Fraction_1");
        EXPECT_NEAR(fraction.valueAt<double>(0, 1, 0, 0), expected == 2 ? 1.0 - shift : 1.0, 1e-6) << shift;
        EXPECT_NEAR(fraction.valueAt<double>(0, 2, 0, 0), shift, 1e-6);
        VtiReader fluid("composite.vti");
        fluid.readField("Fraction_0");
        EXPECT_NEAR(fluid.valueAt<double>(0, 2, 0, 0), 1.0 - shift, 1e-6);
    }
    // Other extensions write nothing but still fill the image.
    Cell s(2, 1, 1, 1);
    writeDeformedGeometry(s.input, s.deformed, "composite.rek", "Volume", false);
    EXPECT_FALSE(std::filesystem::exists("composite.rek"));
    EXPECT_EQ(s.deformed.at(1, 0, 0), 1);
}

// Composite colours follow the highest material colour, one per pair of
// materials: the last that fits is 255; past it the run ends naming the
// colour it would need instead of wrapping onto the materials' own.
TEST(DeformedGeometryTest, CompositeColoursEndAt255)
{
    struct Case {
        std::vector<unsigned char> materials;  // the fluid 0 first, the last at voxel 1
        const char* fatal;                     // empty: written
    };
    const Case cases[] = {
        {{0, 254}, ""},
        {{0, 255}, "The deformed geometry needs composite colours up to 256, beyond 255"},
        {{0, 1, 253}, "The deformed geometry needs composite colours up to 256, beyond 255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.materials.back()));
        Cell s(4, 1, 1, 0);
        s.colours.at(1, 0, 0) = c.materials.back();
        s.input.presentColours = c.materials;
        s.input.isSoft = [](unsigned char m) { return m == 0; };
        s.shiftX(0.1);
        const std::string message =
            testing::fatalMessage([&] { writeDeformedGeometry(s.input, s.deformed, "composite.vti", "Volume", true); });
        if (*c.fatal != 0) {
            EXPECT_EQ(message, c.fatal);
            continue;
        }
        EXPECT_EQ(message, "(no fatal error)");
        EXPECT_EQ(s.deformed.at(1, 0, 0), 255) << "the cell 0.9 full pairs with the fluid";
        EXPECT_EQ(s.deformed.at(0, 0, 0), 0);
    }
}

// The .zur and legacy .vtk variants hold the same moved values: the .zur
// file as little-endian floats after its header, the .vtk file big-endian
// after the field's lookup-table line.
TEST(DeformedGeometryTest, ZurAndVtkFilesHoldTheMovedValuesToo)
{
    Cell s(4, 2, 2, 1);
    s.shiftX(1.0);
    s.input.periodic = {true, false, false};
    s.input.writeRecords = true;
    writeDeformedGeometry(s.input, s.deformed, "moved.tst", "Symmetry", false);

    ResultFileContext context;
    context.selection.primary[0] = true;
    context.source.primaryValue = [](std::uint64_t, std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char,
                                     double* six) {
        std::fill(six, six + 6, 0.0);
        six[0] = 1.0 + x + 10.0 * y + 100.0 * z;
    };
    FFTImage scratch(6, 4, 2, 2, "_deformedSolution");
    StrainImage solution(4, 2, 2, nullptr, nullptr, "E");
    DeformedResultGrid grid;
    grid.deformed = {4, 2, 2};
    const auto contents = [](const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const auto expectMoved = [](const std::vector<double>& v) {
        ASSERT_EQ(v.size(), 16u);
        for (std::uint64_t z = 0; z < 2; ++z)
            for (std::uint64_t y = 0; y < 2; ++y)
                for (std::uint64_t x = 0; x < 4; ++x)
                    EXPECT_EQ(v[x + 4 * (y + 2 * z)], 1.0 + double((x + 3) % 4) + 10.0 * y + 100.0 * z)
                        << x << y << z;
    };

    ::testing::internal::CaptureStdout();
    solution.writeDeformedZurFile("res_deformed.zur", grid, "moved.tst", scratch, context, "GPa", "m");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "###EXPORT### res_deformed.zur\n");
    {
        const std::string file = contents("res_deformed.zur");
        ASSERT_NE(file.find("StrainXX"), std::string::npos);
        const std::size_t key = file.find("HeaderLength");
        ASSERT_NE(key, std::string::npos);
        const std::size_t header = std::stoul(file.substr(key + 16, 9));
        std::vector<double> values;
        for (std::size_t i = 0; i < 16; ++i) {
            float f = 0.0f;
            std::memcpy(&f, file.data() + header + 4 * i, 4);
            values.push_back(f);
        }
        expectMoved(values);
    }

    ::testing::internal::CaptureStdout();
    solution.writeDeformedVtkFile("res_deformed.vtk", grid, "moved.tst", scratch, context);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "###EXPORT### res_deformed.vtk\n");
    {
        const std::string file = contents("res_deformed.vtk");
        const std::size_t field = file.find("SCALARS StrainXX ");
        ASSERT_NE(field, std::string::npos);
        const std::string type = file.substr(field + 17, file.find('\n', field) - field - 17);
        const std::string table = "LOOKUP_TABLE default\n";
        const std::size_t start = file.find(table, field) + table.size();
        const std::size_t size = type == "double" ? 8 : 4;
        std::vector<double> values;
        for (std::size_t i = 0; i < 16; ++i) {
            std::string bytes = file.substr(start + size * i, size);
            std::reverse(bytes.begin(), bytes.end());
            if (size == 8) {
                double d = 0.0;
                std::memcpy(&d, bytes.data(), 8);
                values.push_back(d);
            } else {
                float f = 0.0f;
                std::memcpy(&f, bytes.data(), 4);
                values.push_back(f);
            }
        }
        expectMoved(values);
    }
}

}  // namespace
}  // namespace tessaro::fft
