/*
 * Checks velocity and pressure grids from the container file up to the interpolated value.
 * Velocities are converted from cell to corner values in memory and while reading, and both
 * results are held against simpler reference computations. Containers written by a helper, some
 * with bytes changed afterwards, show which files are accepted, which message a refusal gives and
 * what state the grid is left in. The last tests fill the grids directly and sample them at points
 * where the result can be worked out by hand. The grid's mode links these parts: reading sets it,
 * and interpolation depends on it.
 */
#include "modules/particles/VelocityGrid.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufImageWriter.h"
#include "core/TSTufLib/TufKeys.h"
#include "core/TSTufLib/TufStructArray.h"
#include "core/testsupport/TestDir.h"
#include "modules/particles/PressureGrid.h"
#include "structure/objects/Domain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tessaro {
namespace {

TEST(VelocityGridTest, OneCellSpreadsOverEveryCornerOfAPeriodicPair)
{
    VelocityGrid f;
    f.resize(2, 2, 2);
    // The cell is a neighbour of all eight corners once the axes wrap, so each component arrives
    // everywhere divided by eight.
    f.values[static_cast<std::size_t>(f.index(1, 0, 1))] = {{8.0f, 8.0f, -16.0f}};
    f.toNodeValues();
    for (const auto& v : f.values) {
        EXPECT_FLOAT_EQ(v.v[0], 1.0f);
        EXPECT_FLOAT_EQ(v.v[1], 1.0f);
        EXPECT_FLOAT_EQ(v.v[2], -2.0f);
    }
}

TEST(VelocityGridTest, CornerValueIsTheMeanOfItsEightCells)
{
    // A linear field in x on 3 x 2 x 2 cells: corners between cells i-1 and i.
    VelocityGrid f;
    f.resize(3, 2, 2);
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 3; ++i)
                f.values[static_cast<std::size_t>(f.index(i, j, k))] = {{float(i), float(10 * j), 0.0f}};
    f.toNodeValues();
    EXPECT_FLOAT_EQ(f.values[static_cast<std::size_t>(f.index(1, 0, 0))].v[0], 0.5f);
    // The corner lies between cells 1 and 2 along x, which gives (1 + 2) / 2 = 1.5; y and z do not
    // change this component.
    EXPECT_FLOAT_EQ(f.values[static_cast<std::size_t>(f.index(2, 1, 1))].v[0], 1.5f);
    EXPECT_FLOAT_EQ(f.values[static_cast<std::size_t>(f.index(0, 0, 0))].v[0], 1.0f);  // cells 2 and 0
    EXPECT_FLOAT_EQ(f.values[static_cast<std::size_t>(f.index(0, 1, 0))].v[1], 5.0f);
}

TEST(VelocityGridTest, InPlaceConversionMatchesTheDirectEightCellMean)
{
    VelocityGrid f;
    f.resize(4, 3, 5);
    // The cell value is a function of its indices, so the reference can still be computed after
    // the conversion has overwritten the cells.
    const auto cell = [](int i, int j, int k, int c) { return float(std::sin(1.0 + i + 3.0 * j + 7.0 * k + 11.0 * c)); };
    for (int k = 0; k < 5; ++k)
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i)
                for (int c = 0; c < 3; ++c)
                    f.values[static_cast<std::size_t>(f.index(i, j, k))].v[c] = cell(i, j, k, c);
    f.toNodeValues();
    for (int k = 0; k < 5; ++k)
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i)
                for (int c = 0; c < 3; ++c) {
                    // The three bits of n choose, for x, y and z, whether to step back one cell.
                    // The extent is added before the remainder because % keeps the sign in C++: i
                    // = 0 with bit 0 set gives (0 - 1 + 4) % 4 = 3.
                    double mean = 0.0;
                    for (int n = 0; n < 8; ++n)
                        mean += cell((i - (n & 1) + 4) % 4, (j - ((n >> 1) & 1) + 3) % 3, (k - ((n >> 2) & 1) + 5) % 5, c);
                    // The reference sums in double and in another order than the float conversion,
                    // so the two agree only up to rounding.
                    EXPECT_NEAR(f.values[static_cast<std::size_t>(f.index(i, j, k))].v[c], mean / 8.0, 1e-6)
                        << i << "," << j << "," << k << "," << c;
                }
}

// A VAP1 container of nx x ny x nz voxels with the given values.
template <typename T>
void writeVap(const std::string& path, int nx, int ny, int nz, std::vector<T> velocity, std::vector<T> pressure,
              const std::string& grid, const char* tag = "VAP1")
{
    // The element type sets both the record size and the field type in the header, so an int
    // instantiation gives a file the readers must refuse. A failed ASSERT in this helper leaves
    // only the helper, and the calling test goes on.
    TufFile f(path);
    f.setHeaderLength(4096);
    ASSERT_NE(f.openTyped(TufFile::writeMode, tag), nullptr) << f.getErrorMessage();
    f.put("Nx", std::to_string(nx).c_str());
    f.put("Ny", std::to_string(ny).c_str());
    f.put("Nz", std::to_string(nz).c_str());
    TufStructArray v(3 * sizeof(T));
    v.addField<T>("VelocityX", "m/s");
    v.addField<T>("VelocityY", "m/s");
    v.addField<T>("VelocityZ", "m/s");
    // Staggered: each component on its own lower face, as the solvers write it.
    const std::vector<std::string> grids =
        grid == "left" ? std::vector<std::string>{"left", "bottom", "front"} : std::vector<std::string>{grid, grid, grid};
    auto w = f.makeImageWriter("Velocity", {v}, nx, ny, nz, grids, true);
    // The count is in voxels, not components: 24 values make 8 records of three.
    w->write(velocity.size() / 3, {velocity.data()});
    w->updateFileHeader();
    TufStructArray p(sizeof(T));
    p.addField<T>("Pressure", "Pa");
    auto wp = f.makeImageWriter("Pressure", {p}, nx, ny, nz, {"center"}, true);
    wp->write(pressure.size(), {pressure.data()});
    wp->updateFileHeader();
    ASSERT_TRUE(f.close()) << f.getErrorMessage();
}

TEST(VelocityGridTest, ReadsCentredFieldsAsCornerValuesAndStaggeredAsStored)
{
    // One cell of (8, 8, 8) in 2 x 2 x 2 touches every corner under wrap.
    std::vector<double> centred(24, 0.0);
    // Index 5 in a 2 x 2 x 2 grid is cell (1, 0, 1), since x runs fastest: 1 + 0 * 2 + 1 * 4.
    for (int c = 0; c < 3; ++c)
        centred[3 * 5 + c] = 8.0;
    std::vector<double> pressure(8);
    // Multiples of 0.5 survive the conversion from double to float unchanged, so the pressures can
    // be compared for equality below.
    for (int i = 0; i < 8; ++i)
        pressure[static_cast<std::size_t>(i)] = 0.5 * i;
    writeVap("centred.vap", 2, 2, 2, centred, pressure, "center");
    VelocityGrid v;
    QString message;
    ASSERT_TRUE(v.readVAP("centred.vap", message)) << message.toStdString();
    // Mode 1 marks corner values, the result of converting a centred field; mode 2 below marks
    // staggered values kept as they are in the file.
    EXPECT_EQ(v.mode, 1);
    EXPECT_EQ(v.count, 8);
    for (const auto& value : v.values)
        for (const float c : value.v)
            EXPECT_FLOAT_EQ(c, 1.0f);
    PressureGrid p;
    ASSERT_TRUE(p.readVAP("centred.vap", message)) << message.toStdString();
    EXPECT_EQ(p.values, (std::vector<float>{0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.5f}));

    std::vector<float> staggered(3 * 12);
    for (std::size_t i = 0; i < staggered.size(); ++i)
        staggered[i] = float(i) - 5.0f;
    writeVap("left.vap", 3, 2, 2, staggered, std::vector<float>(12, 1.0f), "left");
    // The grid still holds the 2 x 2 x 2 field, so this also shows that a second read replaces
    // extents, mode and values.
    ASSERT_TRUE(v.readVAP("left.vap", message)) << message.toStdString();
    EXPECT_EQ(v.mode, 2);
    ASSERT_EQ(v.values.size(), 12u);
    for (std::size_t i = 0; i < staggered.size(); ++i)
        EXPECT_EQ(v.values[i / 3].v[i % 3], staggered[i]);
}

// The conversion as three whole-grid pair passes along z, y and x (each from
// the last line to the first, the wrapped line saved) and a division pass:
// the fused conversion must give these bits exactly.
void referenceNodeValues(std::vector<VelocityGrid::Value>& values, std::int64_t nx, std::int64_t ny, std::int64_t nz)
{
    using Value = VelocityGrid::Value;
    const auto addPreviousLine = [](Value* data, std::int64_t lines, std::int64_t width, std::int64_t stride) {
        const std::vector<Value> saved(data + (lines - 1) * stride, data + (lines - 1) * stride + width);
        const auto add = [width](Value* line, const Value* previous) {
            for (std::int64_t e = 0; e < width; ++e)
                for (int c = 0; c < 3; ++c)
                    line[e].v[c] += previous[e].v[c];
        };
        // Going backwards, each line still finds its predecessor unchanged: lines a, b, c become a
        // + c, b + a, c + b. Going forwards would add up running sums instead.
        for (std::int64_t l = lines - 1; l > 0; --l)
            add(data + l * stride, data + (l - 1) * stride);
        add(data, saved.data());
    };
    Value* data = values.data();
    // The lines of this pass are whole z-slices, then rows within a slice, then single values
    // within a row. Float addition is not associative, so another order of the passes could change
    // the last bits.
    addPreviousLine(data, nz, nx * ny, nx * ny);
    for (std::int64_t k = 0; k < nz; ++k)
        addPreviousLine(data + k * nx * ny, ny, nx, nx);
    for (std::int64_t r = 0; r < ny * nz; ++r)
        addPreviousLine(data + r * nx, nx, 1, 1);
    // After three passes each value is the sum of eight cells, and one division makes it the mean.
    for (Value& v : values)
        for (float& c : v.v)
            c /= 8.0f;
}

TEST(VelocityGridTest, FusedConversionGivesTheBitsOfThePairPasses)
{
    // Odd extents, single-cell axes, and a field large enough that the read's
    // chunks end inside rows; "walled" zeroes the faces x = 0, y = 0 and the
    // last z-slice, as solid walls around a channel leave them.
    struct Case
    {
        int nx, ny, nz;
        bool walled;
    };
    const Case cases[] = {{1, 1, 1, false}, {7, 1, 1, false}, {1, 5, 3, true}, {5, 3, 1, false},
                          {3, 7, 5, true},  {2, 2, 2, false}, {41, 43, 45, false}, {37, 29, 71, true}};
    for (const Case& t : cases) {
        SCOPED_TRACE(::testing::Message() << t.nx << "x" << t.ny << "x" << t.nz << (t.walled ? " walled" : " periodic"));
        const std::int64_t count = std::int64_t(t.nx) * t.ny * t.nz;
        std::vector<float> cells(static_cast<std::size_t>(3 * count));
        for (std::int64_t e = 0; e < count; ++e) {
            // Splits the running index with x fastest: for 3 x 7 x 5, e = 25 gives i = 1, j = 8 %
            // 7 = 1 and k = 25 / 21 = 1.
            const std::int64_t i = e % t.nx, j = e / t.nx % t.ny, k = e / (std::int64_t(t.nx) * t.ny);
            const bool wall = t.walled && (i == 0 || j == 0 || k == t.nz - 1);
            // The factors 0.1, 1 and 10 give the three components different magnitudes.
            for (int c = 0; c < 3; ++c)
                cells[static_cast<std::size_t>(3 * e + c)] = wall ? 0.0f : float(std::sin(0.37 * double(3 * e + c)) * std::pow(10.0, c - 1));
        }
        std::vector<VelocityGrid::Value> reference(static_cast<std::size_t>(count));
        // The byte copy relies on a value being exactly three packed floats, so that 3 * count
        // floats fill count values.
        std::memcpy(reference.data(), cells.data(), cells.size() * sizeof(float));
        referenceNodeValues(reference, t.nx, t.ny, t.nz);

        const auto expectSameBits = [&](const VelocityGrid& f) {
            // The size must match before the bytes are compared, or memcmp would read past the
            // shorter array.
            ASSERT_EQ(f.values.size(), reference.size());
            // Comparing bytes is stricter than ==: it also tells 0.0 from -0.0.
            EXPECT_EQ(std::memcmp(f.values.data(), reference.data(), reference.size() * sizeof(VelocityGrid::Value)), 0);
        };
        VelocityGrid f;
        f.resize(t.nx, t.ny, t.nz);
        std::memcpy(f.values.data(), cells.data(), cells.size() * sizeof(float));
        f.toNodeValues();
        expectSameBits(f);

        // The same cells now go through a file, because a centred field is converted as part of
        // the read, and that path must give the same bits.
        writeVap("fused.vap", t.nx, t.ny, t.nz, cells, std::vector<float>(static_cast<std::size_t>(count), 0.0f), "center");
        VelocityGrid read;
        QString message;
        ASSERT_TRUE(read.readVAP("fused.vap", message)) << message.toStdString();
        EXPECT_EQ(read.mode, 1);
        expectSameBits(read);
    }
}

TEST(VelocityGridTest, RefusesContainersItCannotRead)
{
    writeVap("int.vap", 2, 1, 1, std::vector<std::int32_t>(6, 1), std::vector<std::int32_t>(2, 1), "center");
    writeVap("grid.vap", 2, 1, 1, std::vector<float>(6, 1.0f), std::vector<float>(2, 1.0f), "center");
    {
        // A grid name the readers do not know, in place of the velocity's first.
        std::string bytes = tessaro::testing::readFile("grid.vap");
        const auto at = bytes.find("center", bytes.find("Grids"));
        ASSERT_NE(at, std::string::npos);
        // The new name is as long as the old one, so nothing behind it in the file moves.
        bytes.replace(at, 6, "middle");
        tessaro::testing::writeFile("grid.vap", bytes);
    }
    writeVap("tag.vap", 2, 1, 1, std::vector<float>(6, 1.0f), std::vector<float>(2, 1.0f), "center", "TPP1");
    // The header claims more voxels than the image holds.
    writeVap("short.vap", 2, 1, 1, std::vector<float>(6, 1.0f), std::vector<float>(2, 1.0f), "center");
    {
        std::string bytes = tessaro::testing::readFile("short.vap");
        const auto at = bytes.find("Nx 2");
        ASSERT_NE(at, std::string::npos);
        // Replaces the single digit after "Nx ", so the header claims 9 voxels while the image
        // holds 2.
        bytes[at + 3] = '9';
        tessaro::testing::writeFile("short.vap", bytes);
    }
    // The expected text is taken from the container class itself, which shows that the grids pass
    // its message on unchanged.
    TufFile wrongTag("tag.vap");
    ASSERT_EQ(wrongTag.openTyped(TufFile::readMode, "VAP1"), nullptr);
    const QString tagMessage = QString::fromStdString(wrongTag.getErrorMessage());
    ASSERT_FALSE(tagMessage.isEmpty());

    struct Case
    {
        const char* file;
        bool velocity;
        QString message;
    };
    const Case cases[] = {
        {"int.vap", true, "Velocity is neither float or double."},
        {"int.vap", false, "Pressure is neither float or double."},
        {"grid.vap", true, "Grid is neither centered or staggered."},
        {"tag.vap", true, tagMessage},
        {"tag.vap", false, tagMessage},
    };
    // Fresh grids and an empty message for each case keep one refusal from hiding behind the
    // result of the one before.
    for (const Case& c : cases) {
        QString message;
        VelocityGrid v;
        PressureGrid p;
        EXPECT_FALSE(c.velocity ? v.readVAP(c.file, message) : p.readVAP(c.file, message)) << c.file;
        EXPECT_EQ(message, c.message) << c.file;
    }
    VelocityGrid v;
    QString message;
    EXPECT_FALSE(v.readVAP("short.vap", message));
    EXPECT_TRUE(message.startsWith("Error while reading file 'short.vap'")) << message.toStdString();
    EXPECT_EQ(v.nx, 9) << "the grid keeps the extents read";

    // Neither image listed: the container's text, and the grids take the
    // header's extents as on every later failure.
    writeVap("unnamed.vap", 2, 3, 1, std::vector<float>(18, 1.0f), std::vector<float>(6, 1.0f), "center");
    {
        std::string bytes = tessaro::testing::readFile("unnamed.vap");
        const auto line = bytes.find(TufKeys::NamesOfImages);
        ASSERT_NE(line, std::string::npos);
        const auto end = bytes.find('\n', line);
        for (const std::string name : {"Velocity", "Pressure"}) {
            const auto at = bytes.find(name, line);
            // A name that is not found gives npos, the largest value of its type, so this one
            // check covers both a missing name and one that lies behind the line.
            ASSERT_LT(at, end) << name;
            bytes[at] = 'X';
        }
        tessaro::testing::writeFile("unnamed.vap", bytes);
    }
    TufFile unnamed("unnamed.vap");
    ASSERT_NE(unnamed.openTyped(TufFile::readMode, "VAP1"), nullptr);
    // The lookup has to come before the message is fetched, because the failed lookup is what sets
    // it.
    ASSERT_LT(unnamed.imageIndex("Velocity"), 0);
    const QString missing = QString::fromStdString(unnamed.getErrorMessage());
    VelocityGrid noVelocity;
    PressureGrid noPressure;
    EXPECT_FALSE(noVelocity.readVAP("unnamed.vap", message));
    EXPECT_EQ(message, missing);
    EXPECT_FALSE(noPressure.readVAP("unnamed.vap", message));
    // QString::replace changes the string it is called on, hence the copy.
    EXPECT_EQ(message, QString(missing).replace("Velocity", "Pressure"));
    // The extents 2 x 3 x 1 from the header give 6 values although no image was read.
    EXPECT_EQ(noVelocity.count, 6);
    EXPECT_EQ(noVelocity.values.size(), 6u);
    EXPECT_EQ(noPressure.ny, 3);
    EXPECT_EQ(noPressure.values.size(), 6u);
}

// The domain starts at the origin with voxels of 1e-6, so a position divided by 1e-6 is directly a
// grid coordinate.
Domain makeDomain(int nx, int ny, int nz, std::array<bool, 3> periodic)
{
    Domain d;
    d.setByVoxelNumber(Vec3<double>(0.0, 0.0, 0.0), nx, ny, nz, 1e-6, periodic);
    return d;
}

TEST(VelocityGridTest, CornerInterpolationIsTrilinear)
{
    VelocityGrid f;
    f.resize(4, 4, 4);
    // The values are filled in by hand, so the mode that a read would set has to be given too.
    f.mode = 1;
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                f.values[static_cast<std::size_t>(f.index(i, j, k))] = {{float(i), float(2 * j), float(i * j + k)}};
    const Domain domain = makeDomain(4, 4, 4, {true, true, true});
    Vec3<double> v;
    // Grid points give their values; inside the trilinear blend of x, 2y and
    // xy + z is exact.
    const double points[][3] = {{1.0, 2.0, 3.0}, {1.5, 2.0, 0.0}, {0.25, 1.5, 2.75}, {2.5, 2.5, 2.5}};
    for (const auto& q : points) {
        ASSERT_TRUE(f.interpolate(domain, Vec3<double>(q[0] * 1e-6, q[1] * 1e-6, q[2] * 1e-6), v));
        EXPECT_NEAR(v[0], q[0], 1e-9);
        EXPECT_NEAR(v[1], 2.0 * q[1], 1e-9);
        EXPECT_NEAR(v[2], q[0] * q[1] + q[2], 1e-9);
    }
    // The last cell blends with corner 0 (periodic corners): halfway is the mean.
    ASSERT_TRUE(f.interpolate(domain, Vec3<double>(3.5e-6, 0.0, 0.0), v));
    EXPECT_NEAR(v[0], 1.5, 1e-9);

    const Domain closed = makeDomain(4, 4, 4, {false, false, false});
    // The point lies at grid coordinate 5 on an axis that ends at 4 and does not wrap, so there is
    // no value to give.
    EXPECT_FALSE(f.interpolate(closed, Vec3<double>(5e-6, 1e-6, 1e-6), v));
    // Even a point inside the domain is refused while the mode is 0.
    f.mode = 0;
    EXPECT_FALSE(f.interpolate(domain, Vec3<double>(1e-6, 1e-6, 1e-6), v));
}

TEST(VelocityGridTest, StaggeredInterpolationReproducesALinearField)
{
    // Component c sits on the lower face of its cell along c and at the cell
    // centre along the other axes.
    VelocityGrid f;
    f.resize(6, 6, 6);
    f.mode = 2;
    // The slope along x is 1, 2 or 3 depending on the component, so mixing up components changes
    // the result.
    const auto field = [](int c, double x, double y, double z) { return (c + 1) * x + 10.0 * y - 3.0 * z; };
    for (int k = 0; k < 6; ++k)
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 6; ++i)
                for (int c = 0; c < 3; ++c)
                    f.values[static_cast<std::size_t>(f.index(i, j, k))].v[c] =
                        float(field(c, i + (c == 0 ? 0.0 : 0.5), j + (c == 1 ? 0.0 : 0.5), k + (c == 2 ? 0.0 : 0.5)));
    const Domain domain = makeDomain(6, 6, 6, {false, false, false});
    // The points keep far enough from the closed faces to have samples on both sides: y = 1.25
    // lies between the centres 0.5 and 1.5.
    const double points[][3] = {{2.0, 2.0, 2.0}, {1.7, 3.2, 2.6}, {3.5, 1.25, 4.0}};
    for (const auto& q : points) {
        Vec3<double> v;
        ASSERT_TRUE(f.interpolate(domain, Vec3<double>(q[0] * 1e-6, q[1] * 1e-6, q[2] * 1e-6), v));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(v[c], field(c, q[0], q[1], q[2]), 1e-4) << c;
    }
    // Below the first centre a closed axis clamps to cell 0: constant along y there.
    Vec3<double> low;
    // At y = 0.2 the x component takes the value of the first centre, y = 0.5: 2 + 5 - 6 = 1,
    // where the linear field itself would give -2.
    ASSERT_TRUE(f.interpolate(domain, Vec3<double>(2e-6, 0.2e-6, 2e-6), low));
    EXPECT_NEAR(low[0], field(0, 2.0, 0.5, 2.0), 1e-4);
}

TEST(VelocityGridTest, PressureDifferenceSkipsSolidVoxelsOnce)
{
    // p = 100 - 10 k along z in 1 x 1 x 10 voxels.
    PressureGrid p;
    p.resize(1, 1, 10);
    for (int k = 0; k < 10; ++k)
        p.values[static_cast<std::size_t>(k)] = float(100 - 10 * k);
    const Domain domain = makeDomain(1, 1, 10, {false, false, false});
    const Vec3<double> start(0.5e-6, 0.5e-6, 4.5e-6);
    const Vec3<double> z(0.0, 0.0, 1.0);
    // The samples lie 2 voxels either side of 4.5, in voxels 6 and 2, and the result is the value
    // behind minus the value ahead: 80 - 40 = 40.
    EXPECT_NEAR(p.pressureDifference(start, 2e-6, z, domain), 40.0, 1e-9);
    p.values[6] = 0.0f;  // solid ahead: one voxel further
    // A pressure of exactly 0 counts as solid, so voxel 7 replaces voxel 6: 80 - 30 = 50.
    EXPECT_NEAR(p.pressureDifference(start, 2e-6, z, domain), 50.0, 1e-9);
    p.values[7] = 0.0f;  // solid again
    // Only one step further is tried; when that voxel is solid too, the difference is 0 and the
    // search ends.
    EXPECT_EQ(p.pressureDifference(start, 2e-6, z, domain), 0.0);
    p.values[6] = 40.0f;
    p.values[7] = 30.0f;
    // The samples fall at 9.5 and -0.5, and the one below zero is outside the closed axis.
    EXPECT_EQ(p.pressureDifference(start, 5e-6, z, domain), 0.0) << "ahead lies outside";
    p.values[9] = 0.0f;  // the fall-back sample would lie outside the closed axis
    EXPECT_EQ(p.pressureDifference(start, 4.9e-6, z, domain), 0.0);
}

}  // namespace
}  // namespace tessaro
