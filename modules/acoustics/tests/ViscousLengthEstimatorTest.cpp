#include "modules/acoustics/ViscousLengthEstimator.h"

#include "core/errors/CmdError.h"
#include "core/startup/tests/LogCapture.h"
#include "core/testsupport/TestDir.h"
#include "core/TSTufLib/TufFile.h"
#include "structure/grid/VGT.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tessaro::Sonivar {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::testDir;

using Grid = VGT<unsigned char>;
using Values = std::function<double(int, int, int)>;

Grid makeGrid(int nx, int ny, int nz, const std::function<bool(int, int, int)>& solid)
{
    Grid grid(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                grid.set(x, y, z, solid(x, y, z) ? 1 : 0);
    return grid;
}

struct Jump
{
    std::int32_t index;
    double value;
};

struct FieldFile
{
    int nx, ny, nz;
    Values potential;
    std::string direction = "BottomToTopZ";
    bool doubles = true;
    std::vector<Jump> jumpsX{};
    // Spacing of every axis; 1/n along the ramp gives a unit gradient.
    double spacing = 1.0;
};

std::string writeTuf(const std::string& name, const FieldFile& f, bool withDirectionInfo = false,
                     std::size_t dropValues = 0)
{
    const std::string path = (testDir() / name).string();
    TufFile file(path);
    file.put("Nx", f.nx);
    file.put("Ny", f.ny);
    file.put("Nz", f.nz);
    file.put("GradientDirection", f.direction);
    if (withDirectionInfo)
        file.put("Info:Direction", 0);
    file.put("NumberOfImages", 1);
    file.put("Image1:Types", f.doubles ? "double" : "float");
    file.put("Array1:Types", f.doubles ? "int32,double" : "int32,float");
    file.put("Info:NumberOfJumpsX", static_cast<std::int32_t>(f.jumpsX.size()));
    file.put("Info:NumberOfJumpsY", 0);
    file.put("Info:NumberOfJumpsZ", 0);
    char spacing[32];
    std::snprintf(spacing, sizeof spacing, "%.17g", f.spacing);
    for (const char* axis : {"X", "Y", "Z"})
        file.put((std::string("Info:DimensionlessBoxel") + axis).c_str(), spacing);
    std::FILE* out = file.openTyped(TufFile::writeMode, "HHT1");
    EXPECT_NE(out, nullptr) << file.getErrorMessage();
    const auto write = [&](double v) {
        if (f.doubles)
            std::fwrite(&v, sizeof v, 1, out);
        else {
            const float s = float(v);
            std::fwrite(&s, sizeof s, 1, out);
        }
    };
    std::size_t count = std::size_t(f.nx) * f.ny * f.nz - dropValues;
    for (int z = 0; z < f.nz; ++z)
        for (int y = 0; y < f.ny; ++y)
            for (int x = 0; x < f.nx; ++x)
                if (count > 0) {
                    write(f.potential(x, y, z));
                    --count;
                }
    if (dropValues == 0)
        for (const Jump& j : f.jumpsX) {
            std::fwrite(&j.index, sizeof j.index, 1, out);
            write(j.value);
        }
    EXPECT_TRUE(file.close()) << file.getErrorMessage();
    return path;
}

std::string writeRaw(const std::string& name, const FieldFile& f, bool truncate = false)
{
    const std::string path = (testDir() / name).string();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    char head[250] = {};
    std::snprintf(head, sizeof head, "potential nx=%d ny=%d nz=%d", f.nx, f.ny, f.nz);
    std::fwrite(head, 1, sizeof head, out);
    for (int z = 0; z < f.nz; ++z)
        for (int y = 0; y < f.ny; ++y)
            for (int x = 0; x < f.nx; ++x) {
                const double v = f.potential(x, y, z);
                std::fwrite(&v, sizeof v, 1, out);
            }
    if (!truncate) {
        const unsigned char direction = f.direction == "FrontToBackY" ? 1 : f.direction == "LeftToRightX" ? 0 : 2;
        std::fwrite(&direction, 1, 1, out);
        const std::int32_t counts[3] = {std::int32_t(f.jumpsX.size()), 0, 0};
        std::fwrite(counts, sizeof counts[0], 3, out);
        const double spacing[3] = {f.spacing, f.spacing, f.spacing};
        std::fwrite(spacing, sizeof spacing[0], 3, out);
        for (const Jump& j : f.jumpsX) {
            std::fwrite(&j.index, sizeof j.index, 1, out);
            std::fwrite(&j.value, sizeof j.value, 1, out);
        }
    }
    std::fclose(out);
    return path;
}

// The potential ramp (c + 0.5) / n along one axis: a unit gradient once the
// periodic seam gets its drop back.
Values ramp(int axis, int n)
{
    return [axis, n](int x, int y, int z) {
        const int c[3] = {x, y, z};
        return (c[axis] + 0.5) / n;
    };
}

// Plates normal to x one voxel thick, gap w, uniform field along z: the
// field is tangential to every face and uniform, so
// Lambda = 2 V / S = w h, divided by sqrt(alpha_inf) and by the ratio of the
// estimated to the voxel-face surface.
TEST(ViscousLengthEstimatorTest, SlitPoresGiveTheirGapWidth)
{
    struct Case
    {
        int gap;
        bool doubles;
        double alpha;
        double surfaceRatio;
        double expected;  // in voxels
    };
    const double h = 2e-6;
    for (const Case& c : {Case{12, true, 1.0, 1.0, 12.0}, Case{3, false, 1.0, 1.0, 3.0}, Case{5, true, 4.0, 1.0, 2.5},
                          Case{5, true, 1.0, 2.0, 2.5}}) {
        SCOPED_TRACE(c.gap);
        const int nx = c.gap + 1;
        const int nz = 6;
        const Grid grid = makeGrid(nx, 3, nz, [](int x, int, int) { return x == 0; });
        FieldFile f{nx, 3, nz, ramp(2, nz)};
        f.doubles = c.doubles;
        f.spacing = 1.0 / nz;
        const std::string path = writeTuf("slit" + std::to_string(c.gap) + ".hht", f);
        const double voxelFaces = 2.0 * 3 * nz * h * h;
        const ViscousLengthEstimator estimator(QString::fromStdString(path), grid, h, c.surfaceRatio * voxelFaces,
                                               c.alpha);
        EXPECT_DOUBLE_EQ(estimator.voxelSurfaceArea(), voxelFaces);
        EXPECT_EQ(estimator.gradientDirection(), 2);
        // The seam of the ramp gets the same unit gradient as the inside.
        EXPECT_NEAR(estimator.upperGradient(2)[std::size_t((nz - 1) * 3 * nx)], 1.0, 1e-6);
        EXPECT_NEAR(estimator.volumeIntegral(), c.gap * 3 * nz * h * h * h, 1e-6 * c.gap * 3 * nz * h * h * h);
        ASSERT_TRUE(estimator.viscousLength().has_value());
        EXPECT_NEAR(*estimator.viscousLength(), c.expected * h, 1e-6 * c.expected * h);
    }
}

// One solid voxel in a 3^3 pore box, unit field along z: the four faces
// normal to x and y see E_z = 1 (averaged form, both z neighbours pore), the
// two faces normal to z see nothing: S = 4 h^2, V = 26 h^3, Lambda = 13 h.
TEST(ViscousLengthEstimatorTest, SingleSolidVoxelAveragesTheTangentialField)
{
    const Grid grid = makeGrid(3, 3, 3, [](int x, int y, int z) { return x == 1 && y == 1 && z == 1; });
    FieldFile f{3, 3, 3, ramp(2, 3)};
    f.spacing = 1.0 / 3;
    const std::string path = writeTuf("single.hht", f);
    const double h = 1e-3;
    setNoDebugPrefix(true);
    testing::LogCapture log;
    const ViscousLengthEstimator estimator(QString::fromStdString(path), grid, h, 6 * h * h, 1.0);
    EXPECT_DOUBLE_EQ(estimator.faceWeight(), h * h);
    EXPECT_NEAR(estimator.surfaceIntegral(), 4 * h * h, 1e-12);
    log.clear();
    EXPECT_NEAR(*estimator.viscousLength(), 13 * h, 1e-9);
    setNoDebugPrefix(false);
    // The volume sum's mean over all 27 voxels: 26 / 27.
    EXPECT_EQ(log.text(), "Average velocity sqared (vcl) = 0.962963\nVolume integral (vcl) = 2.6e-08\n"
                          "Surface integral (vcl) = 4e-06\nViscous char. length = 0.013\n");
}

TEST(ViscousLengthEstimatorTest, ConstructionLogsTheSurfacesAndTheWeighting)
{
    const Grid grid = makeGrid(3, 3, 3, [](int x, int y, int z) { return x == 1 && y == 1 && z == 1; });
    FieldFile f{3, 3, 3, ramp(2, 3)};
    const std::string path = writeTuf("logged.hht", f);
    setNoDebugPrefix(true);
    testing::LogCapture log;
    const ViscousLengthEstimator estimator(QString::fromStdString(path), grid, 0.5, 3.0, 4.0);
    setNoDebugPrefix(false);
    // Six faces of 0.25: 1.5; weighting sqrt(4) * 3 / 1.5.
    EXPECT_EQ(log.text(), "Voxel surface area: 1.5\nLacuvar surface area: 3\nTortuosity factor: 4\n"
                          "Sqrt(Tortuosity factor): 2\nOverall weigthing: 4\n");
}

// A 4 x 4 x 1 layer with solid voxels (1, 1) and (2, 0), potential
// 0, 1, 3, 6 along x and a jump of 2 at voxel 0 along x; the single z layer
// gives every voxel E_z = 1 from the seam. Of the tangential x components,
// pore (2, 1) has solid on its -x side (upper of itself: 3), pore (1, 0) has
// solid on its +x side (lower of (0, 0): 1 - 2/2 = 0), and (1, 2) and (2, 3)
// average (2 + 1)/2 and (3 + 2)/2. With the eight z terms:
// S = 8 + 9 + 0 + 2.25 + 6.25 = 25.5 h^2.
TEST(ViscousLengthEstimatorTest, OneSidedFacesTakeTheGradientOnThePoreSide)
{
    const Grid grid = makeGrid(4, 4, 1, [](int x, int y, int) { return (x == 1 && y == 1) || (x == 2 && y == 0); });
    FieldFile f{4, 4, 1, [](int x, int, int) { return std::vector<double>{0.0, 1.0, 3.0, 6.0}[std::size_t(x)]; }};
    f.jumpsX = {{0, 2.0}};
    const std::string path = writeTuf("corner.hht", f);
    const ViscousLengthEstimator estimator(QString::fromStdString(path), grid, 1.0, 8.0, 1.0);
    EXPECT_DOUBLE_EQ(estimator.voxelSurfaceArea(), 8.0);
    EXPECT_DOUBLE_EQ(estimator.faceWeight(), 1.0);
    EXPECT_NEAR(estimator.surfaceIntegral(), 25.5, 1e-12);
}

// A 3 x 3 x 1 layer with solid voxels (0, 1), (2, 1) and (1, 0), potential
// 0, 1, 3 along x: pore (1, 1), seen from (1, 0), has solid on both x sides
// and averages upper of itself and lower of (0, 1): (2 + 1)/2, as (1, 2)
// with pore on both sides does. (0, 0) and (2, 0) take the one-sided lower
// of their -x neighbour (-3); (0, 2) and (2, 2) average (1 - 3)/2 and
// (-3 + 2)/2; the ten z terms add 1 each:
// S = 10 + 2 * 2.25 + 2 * 9 + 1 + 0.25 = 33.75.
TEST(ViscousLengthEstimatorTest, PoreBetweenTwoSolidsAlongTheTangentTakesTheAverage)
{
    const Grid grid = makeGrid(3, 3, 1, [](int x, int y, int) { return (y == 1 && x != 1) || (x == 1 && y == 0); });
    FieldFile f{3, 3, 1, [](int x, int, int) { return std::vector<double>{0.0, 1.0, 3.0}[std::size_t(x)]; }};
    const std::string path = writeTuf("between.hht", f);
    const ViscousLengthEstimator estimator(QString::fromStdString(path), grid, 1.0, 10.0, 1.0);
    EXPECT_DOUBLE_EQ(estimator.voxelSurfaceArea(), 10.0);
    EXPECT_NEAR(estimator.surfaceIntegral(), 33.75, 1e-12);
}

TEST(ViscousLengthEstimatorTest, NoSolidGivesNoLength)
{
    const Grid grid = makeGrid(2, 2, 2, [](int, int, int) { return false; });
    FieldFile f{2, 2, 2, ramp(2, 2)};
    const std::string path = writeTuf("open.hht", f);
    const ViscousLengthEstimator estimator(QString::fromStdString(path), grid, 1e-6, 0.0, 1.0);
    EXPECT_EQ(estimator.voxelSurfaceArea(), 0.0);
    EXPECT_DOUBLE_EQ(estimator.faceWeight(), 1e-12);
    EXPECT_EQ(estimator.surfaceIntegral(), 0.0);
    EXPECT_FALSE(estimator.viscousLength().has_value());
}

TEST(ViscousLengthEstimatorTest, JumpsSplitTheGradientAndDirectionsComeFromTheText)
{
    const Grid grid = makeGrid(4, 4, 2, [](int, int, int) { return false; });
    // Ramp along y; "FrontToBackY" names it, only the last y layer gets +ny.
    FieldFile f{4, 4, 2, ramp(1, 4)};
    f.direction = "FrontToBackY";
    f.spacing = 0.25;
    // Records of X at voxels 5 and 9; a third at 2 lies behind 5 and is never
    // reached, so it and everything after it stay unapplied.
    f.jumpsX = {{5, 2.0}, {9, -1.0}, {2, 8.0}, {20, 4.0}};
    // A TUF file with doubles, one with float values and float jumps, a raw
    // file; all values are exact in float.
    for (const int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        f.doubles = kind != 1;
        const std::string path = kind == 2 ? writeRaw("jumps.raw", f) : writeTuf("jumps" + std::to_string(kind) + ".hht", f);
        const ViscousLengthEstimator e(QString::fromStdString(path), grid, 1.0, 0.0, 1.0);
        EXPECT_EQ(e.gradientDirection(), 1);
        for (std::size_t i = 0; i < 32; ++i) {
            EXPECT_NEAR(e.upperGradient(1)[i], 1.0, 1e-12) << i;
            const double expectedUpper = i == 5 ? 1.0 : i == 9 ? -0.5 : 0.0;
            EXPECT_NEAR(e.upperGradient(0)[i], expectedUpper, 1e-12) << i;
            EXPECT_NEAR(e.lowerGradient(0)[i], -expectedUpper, 1e-12) << i;
            EXPECT_NEAR(e.upperGradient(2)[i], 0.0, 1e-12) << i;
        }
    }

    // Info:Direction overrides the text.
    const std::string withInfo = writeTuf("info.hht", f, true);
    EXPECT_EQ(ViscousLengthEstimator(QString::fromStdString(withInfo), grid, 1.0, 0.0, 1.0).gradientDirection(), 0);
}

TEST(ViscousLengthEstimatorTest, RefusesFilesThatDoNotFit)
{
    const Grid grid = makeGrid(3, 3, 3, [](int, int, int) { return false; });
    FieldFile f{3, 3, 3, ramp(2, 3)};
    FieldFile other{3, 3, 4, ramp(2, 4)};
    const auto build = [&grid](const std::string& path) {
        ViscousLengthEstimator(QString::fromStdString(path), grid, 1.0, 0.0, 1.0);
    };
    EXPECT_THROW(build(writeTuf("other.hht", other)), FileReadError);
    EXPECT_THROW(build(writeRaw("other.raw", other)), FileReadError);
    EXPECT_THROW(build(writeTuf("short.hht", f, false, 2)), FileReadError);
    EXPECT_THROW(build(writeRaw("short.raw", f, true)), FileReadError);
    EXPECT_THROW(build((testDir() / "missing.hht").string()), FileOpenError);

    // A container of another type is not a field file.
    const std::string wrongType = (testDir() / "wrong.hht").string();
    {
        TufFile file(wrongType);
        file.put("Nx", 3);
        ASSERT_NE(file.openTyped(TufFile::writeMode, "PAS1"), nullptr);
        ASSERT_TRUE(file.close());
    }
    try {
        build(wrongType);
        FAIL() << "no error";
    } catch (const FileOpenError& error) {
        EXPECT_TRUE(error.getMessage().startsWith("Could not open file '" + QString::fromStdString(wrongType) + "'."))
            << error.getMessage().toStdString();
    }
}

}  // namespace
}  // namespace tessaro::Sonivar
