/*
 * Draws large samples from the center and coupled distributions and compares their statistics with
 * values worked out by hand. The samples come from one shared random stream, so the statistical
 * tests seed it first, and sampleCentres hands its summary to expectUniform. The on-structure
 * cases also share the voxel grid held by TS::instance(), which must be installed before check and
 * draw and is deleted at the end. The remaining cases compare the messages of refused parameter
 * sets and send settings through text and back.
 */
#include "generators/distributions/CenterDistribution.h"
#include "generators/distributions/CoupledDistribution.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/settings/SettingsMap.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace tessaro {
namespace {

constexpr double h = 1e-6;

// The origin is not zero on x and y, so a range computed without it misses the expected ends. Ten
// voxels on x run from 1e-6 to 11e-6.
Domain makeDomain(int nx, int ny, int nz, std::array<bool, 3> periodic = {false, false, false})
{
    Domain d;
    d.setByVoxelNumber(Vec3<double>(1e-6, -2e-6, 0.0), nx, ny, nz, h, periodic);
    return d;
}

struct AxisStats {
    // The limits start far beyond the coordinates used here, so the first sample replaces both.
    std::array<double, 3> lo{1e9, 1e9, 1e9};
    std::array<double, 3> hi{-1e9, -1e9, -1e9};
    std::array<double, 3> mean{};
    std::array<double, 3> variance{};
};

AxisStats sampleCentres(CenterDistribution& c, int n)
{
    AxisStats s;
    std::array<double, 3> sum{};
    std::array<double, 3> sum2{};
    for (int i = 0; i < n; ++i) {
        const Vec3<double> p = c.draw();
        for (int a = 0; a < 3; ++a) {
            s.lo[a] = std::min(s.lo[a], p[a]);
            s.hi[a] = std::max(s.hi[a], p[a]);
            sum[a] += p[a];
            sum2[a] += p[a] * p[a];
        }
    }
    for (int a = 0; a < 3; ++a) {
        s.mean[a] = sum[a] / n;
        s.variance[a] = sum2[a] / n - s.mean[a] * s.mean[a];
    }
    return s;
}

// Expected mean and variance of a uniform draw on [a, b).
void expectUniform(const AxisStats& s, int axis, double a, double b)
{
    const double w = b - a;
    EXPECT_GE(s.lo[axis], a) << axis;
    EXPECT_LT(s.hi[axis], b) << axis;
    // Both ends must be approached to within 1% of the width. This needs a large sample: of 40000
    // uniform draws about 400 fall in each of these strips.
    EXPECT_LT(s.lo[axis], a + 0.01 * w) << axis;
    EXPECT_GT(s.hi[axis], b - 0.01 * w) << axis;
    EXPECT_NEAR(s.mean[axis], (a + b) / 2, 0.01 * w) << axis;
    EXPECT_NEAR(s.variance[axis], w * w / 12.0, 0.02 * w * w / 12.0) << axis;
}

TEST(CenterDistributionTest, UniformCentresFillTheWidenedBoxEvenly)
{
    const Domain domain = makeDomain(10, 20, 30, {false, true, false});
    CenterDistribution c;
    c.setDomain(&domain, 2e-6);
    seedRandom(11, true);

    // Occupation of 10 slabs along each axis stays flat.
    std::array<std::array<int, 10>, 3> bins{};
    // Lower corner of the widened box: the origin less the margin of 2e-6 on x and z, and the bare
    // origin on the periodic y axis. The widths follow the same rule, 10 + 2 * 2 = 14 voxels on x
    // but 20 on y.
    const std::array<double, 3> lo{1e-6 - 2e-6, -2e-6, -2e-6};
    const std::array<double, 3> width{14e-6, 20e-6, 34e-6};
    constexpr int n = 100000;
    for (int i = 0; i < n; ++i) {
        const Vec3<double> p = c.draw();
        for (int a = 0; a < 3; ++a) {
            // Slab number of the coordinate: x = 7e-6 gives 8/14 * 10 = 5.7, so slab 5. The two
            // assertions after it leave the test before a stray index can reach the array.
            const int b = int((p[a] - lo[a]) / width[a] * 10);
            ASSERT_GE(b, 0);
            ASSERT_LT(b, 10);
            ++bins[a][b];
        }
    }
    // Each slab expects 10000 hits with a standard deviation of about 95, so 400 allows a little
    // over four deviations.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 10; ++b)
            EXPECT_NEAR(bins[a][b], n / 10, 400) << a << " " << b;

    seedRandom(12, true);
    const AxisStats s = sampleCentres(c, 50000);
    expectUniform(s, 0, -1e-6, 13e-6);
    expectUniform(s, 1, -2e-6, 18e-6);  // periodic: no margin
    expectUniform(s, 2, -2e-6, 32e-6);
}

TEST(CenterDistributionTest, BoxAndDensityModes)
{
    const Domain domain = makeDomain(10, 10, 20);
    CenterDistribution c;
    c.setDomain(&domain, 1e-6);
    // The arguments pair up by axis as lower and upper end. The box lies far outside the domain,
    // which shows that neither the domain nor the margin limits it.
    c.setBox(0.0, 1.0, 2.0, 4.0, -1.0, 0.0);
    seedRandom(13, true);
    AxisStats s = sampleCentres(c, 40000);
    expectUniform(s, 0, 0.0, 1.0);
    expectUniform(s, 1, 2.0, 4.0);
    expectUniform(s, 2, -1.0, 0.0);

    // A flat relative density: uniform across the domain on z without the
    // margin, widened on x and y.
    c.setDensityFunction(2, {{0.0, 1.0}, {1.0, 1.0}}, true);
    s = sampleCentres(c, 40000);
    // With the margin of 1e-6, x runs from 1e-6 - 1e-6 = 0 to 11e-6 + 1e-6 = 12e-6, while z keeps
    // the bare 20 voxels.
    expectUniform(s, 0, 0.0, 12e-6);
    expectUniform(s, 1, -3e-6, 9e-6);
    expectUniform(s, 2, 0.0, 20e-6);

    // A tent density: triangular distribution, mean 1/2 and variance 1/24 of
    // the domain's extent along z.
    c.setDensityFunction(2, {{0.0, 0.0}, {0.5, 2.0}, {1.0, 0.0}}, true);
    s = sampleCentres(c, 40000);
    EXPECT_NEAR(s.mean[2], 10e-6, 0.1e-6);
    // The extent is 20e-6, so the variance is 400e-12 / 24, about 16.7e-12. expectUniform cannot
    // serve here because it expects a twelfth instead.
    EXPECT_NEAR(s.variance[2], 400e-12 / 24.0, 0.4e-12);
    EXPECT_GT(s.lo[2], 0.0);
    EXPECT_LT(s.hi[2], 20e-6);

    // Absolute positions on the direction axis x.
    c.setDensityFunction(0, {{3e-6, 1.0}, {5e-6, 1.0}}, false);
    s = sampleCentres(c, 40000);
    expectUniform(s, 0, 3e-6, 5e-6);
    // Moving the density to x returns z to a uniform draw over the domain plus the margin.
    expectUniform(s, 2, -1e-6, 21e-6);
}

TEST(CenterDistributionTest, OnStructureMeetsOnlySolidVoxels)
{
    const Domain domain = makeDomain(4, 4, 4);
    auto vg = std::make_unique<VG>();
    vg->resize(4, 4, 4);
    // Two solid voxels with different values, 5 and 1. They must be hit equally often, so the
    // value does not act as a weight.
    vg->set(1, 2, 3, 5);
    vg->set(3, 0, 0, 1);
    // Ownership of the grid passes to TS here, and vg is empty afterwards. The grid has to be in
    // place before check, which refuses this mode without a structure.
    TS::instance().setVG(std::move(vg), h);

    CenterDistribution c;
    c.mode = CenterDistribution::OnStructure;
    QString message;
    ASSERT_TRUE(c.check(QStringLiteral("Center"), message, domain)) << message.toStdString();
    // The margin is larger than the whole domain of 4e-6, yet no center may leave the two solid
    // voxels.
    c.setDomain(&domain, 5e-6);
    seedRandom(14, true);
    int first = 0;
    for (int i = 0; i < 2000; ++i) {
        const Vec3<double> p = c.draw();
        ASSERT_FALSE(c.drawFailed());
        // Turns the point back into voxel indices. std::floor maps a point just below the origin
        // to -1, where a plain cast would give 0 and count it as inside.
        const int ix = int(std::floor((p.x - domain.origin.x) / h));
        const int iy = int(std::floor((p.y - domain.origin.y) / h));
        const int iz = int(std::floor((p.z - domain.origin.z) / h));
        const bool inFirst = ix == 1 && iy == 2 && iz == 3;
        ASSERT_TRUE(inFirst || (ix == 3 && iy == 0 && iz == 0));
        first += inFirst ? 1 : 0;
    }
    // For 2000 even choices the standard deviation is about 22, so 120 is more than five
    // deviations.
    EXPECT_NEAR(first, 1000, 120);
    // The grid belongs to a singleton that outlives this test, so it is removed before other tests
    // run.
    TS::instance().deleteVG();
}

TEST(CenterDistributionTest, BadParameterSetsAreRefused)
{
    const QString noStructure = QStringLiteral("Cannot generate Center 'on structure' as no structure is created yet.");
    const QString resized = QStringLiteral(
        "The domain size is not allowed to change if one creates object centers on current objects / structure.");
    const QString empty = QStringLiteral("Cannot generate Center 'on structure' as the structure holds no solid voxels.");
    const Domain domain = makeDomain(4, 4, 4);
    const Domain other = makeDomain(4, 5, 4);
    CenterDistribution c;
    c.mode = CenterDistribution::OnStructure;
    QString message;
    TS::instance().deleteVG();
    EXPECT_FALSE(c.check(QStringLiteral("Center"), message, domain));
    EXPECT_EQ(message, noStructure);
    auto vg = std::make_unique<VG>();
    vg->resize(4, 4, 4);
    TS::instance().setVG(std::move(vg), h);
    // This grid has the wrong size for the domain and also no solid voxel. The size message wins,
    // so the size is compared before the voxels are searched.
    EXPECT_FALSE(c.check(QStringLiteral("Center"), message, other));
    EXPECT_EQ(message, resized);
    EXPECT_FALSE(c.check(QStringLiteral("Center"), message, domain));
    EXPECT_EQ(message, empty);
    // Should a caller draw anyway, the draw gives up instead of looping.
    c.setDomain(&domain, 0.0);
    c.draw();
    EXPECT_TRUE(c.drawFailed());
    TS::instance().deleteVG();

    struct Case {
        std::vector<std::pair<double, double>> table;
        QString message;
    };
    // The first table breaks both rules, with y = -1 at the second point and x falling from 0.5 to
    // 0.4 at the third. The message about x is expected, so the order of all x values is examined
    // before the sign of y.
    const Case cases[] = {
        {{{0.0, 1.0}, {0.5, -1.0}, {0.4, 1.0}},
         QStringLiteral("Density function for Center incorrect (x values must increase monotone).")},
        {{{0.0, 1.0}, {0.5, -1.0}}, QStringLiteral("Density function for Center incorrect (y values are not allowed "
                                                   "to be negative).")},
        {{{0.0, 1.0}},
         QStringLiteral("To specify the density function for object centers at least two points are needed.")},
    };
    for (const Case& k : cases) {
        // The setter also switches the mode away from OnStructure; otherwise check would report
        // the missing structure instead of the table.
        c.setDensityFunction(2, k.table, true);
        EXPECT_FALSE(c.check(QStringLiteral("Center"), message, domain));
        EXPECT_EQ(message, k.message);
    }
    // A repeated x value is allowed and makes a jump, here from 1 to 3 at 0.5. A density of zero
    // is allowed as well.
    c.setDensityFunction(2, {{0.0, 1.0}, {0.5, 1.0}, {0.5, 3.0}, {1.0, 0.0}}, true);
    EXPECT_TRUE(c.check(QStringLiteral("Center"), message, domain));
}

TEST(CenterDistributionTest, ReadsAndWritesItsBlock)
{
    CenterDistribution box;
    box.setBox(1, 2, 3, 4, 5, 6);
    CenterDistribution density;
    density.setDensityFunction(1, {{0.0, 1.0}, {2e-5, 3.0}}, false);
    for (const CenterDistribution& c : {box, density}) {
        SettingsMap map;
        map.push(QStringLiteral("CenterDistribution"));
        c.write(map);
        // Closes the block opened by push before the text is made. The reader must push the same
        // name to get back inside it.
        map.pop(1);
        SettingsMap back;
        back.readString(map.toText(false, false));
        back.push(QStringLiteral("CenterDistribution"));
        CenterDistribution r;
        r.read(back, 5);
        EXPECT_EQ(r.mode, c.mode);
        EXPECT_EQ(r.xMin, c.xMin);
        EXPECT_EQ(r.zMax, c.zMax);
        EXPECT_EQ(r.direction, c.direction);
        EXPECT_EQ(r.relativeDensity, c.relativeDensity);
        EXPECT_EQ(r.densityPoints(), c.densityPoints());
    }

    // The oldest release has no RelativeDensity key: positions are relative.
    SettingsMap old;
    old.readString(QStringLiteral("Type 3\nDirection 0\n<DensityFunction>\nXValues 0,1\nYValues 1,1\n</DensityFunction>\n"));
    CenterDistribution r;
    r.read(old, 0);
    EXPECT_TRUE(r.relativeDensity);
    EXPECT_EQ(r.direction, 0);
    EXPECT_EQ(r.densityFunction.size(), 2u);

    // The first factor scales the positions and the second the densities: 2e-5 * 1e6 = 20, while 3
    // stays 3. The loop above worked on copies, so density still holds its original points.
    density.transform(1e6, 1.0);
    EXPECT_DOUBLE_EQ(density.densityFunction.lastPoint().first, 20.0);
    EXPECT_EQ(density.densityFunction.lastPoint().second, 3.0);
}

TEST(CoupledDistributionTest, DrawsWholeRowsByProbability)
{
    SettingsMap map;
    // Each ValueN key is one column, and a row takes the entry at the same place from each: (1,
    // 10, 100) or (2, 20, 200).
    map.readString(QStringLiteral("Probability 1,3\nValue1 1,2\nValue2 10,20\nValue3 100,200\n"));
    CoupledDistribution c;
    c.read(map);
    EXPECT_EQ(c.columnCount(), 3);
    EXPECT_EQ(c.rowCount(), 2);
    EXPECT_EQ(c.probabilities, (std::vector<double>{0.25, 0.75}));

    seedRandom(15, true);
    int firstRows = 0;
    for (int i = 0; i < 40000; ++i) {
        // draw appends to the list instead of replacing it, so the -1 stays at index 0 and the row
        // occupies indices 1 to 3.
        std::vector<double> out{-1.0};
        c.draw(out);
        ASSERT_EQ(out.size(), 4u);
        ASSERT_EQ(out[2], out[1] * 10);
        ASSERT_EQ(out[3], out[1] * 100);
        firstRows += out[1] == 1.0 ? 1 : 0;
    }
    EXPECT_NEAR(firstRows / 40000.0, 0.25, 0.01);

    SettingsMap written;
    c.write(written);
    CoupledDistribution back;
    back.read(written);
    EXPECT_EQ(back.columns, c.columns);
    EXPECT_EQ(back.probabilities, c.probabilities);
    EXPECT_FALSE(written.contains(QStringLiteral("Value4")));

    std::vector<double> lows;
    std::vector<double> highs;
    c.minValues(lows);
    c.maxValues(highs);
    EXPECT_EQ(lows, (std::vector<double>{1, 10, 100}));
    EXPECT_EQ(highs, (std::vector<double>{2, 20, 200}));
    // Replaces v by 0.5 * v^2 in the second column, counted from 1: 10 becomes 50 and 20 becomes
    // 200.
    c.transform(0.5, 2.0, 2);
    EXPECT_EQ(c.columns[1], (std::vector<double>{50, 200}));
    // There is no column 7, so the call must leave the table as it is.
    c.transform(2.0, 1.0, 7);
    EXPECT_EQ(c.columns[2], (std::vector<double>{100, 200}));
}

TEST(CoupledDistributionTest, ShortColumnsLimitTheRowsAndBadTablesAreRefused)
{
    CoupledDistribution c;
    // The shortest column has two entries, which limits the table to two rows even though there
    // are three probabilities.
    c.setTable({0.2, 0.3, 0.5}, {{1, 2, 3}, {4, 5}, {6, 7, 8, 9}});
    EXPECT_EQ(c.rowCount(), 2);
    seedRandom(16, true);
    for (int i = 0; i < 200; ++i) {
        std::vector<double> out;
        c.draw(out);
        // The probabilities of the two usable rows add up to only 0.5, so a draw without a row is
        // accepted. A partly filled row is not.
        EXPECT_TRUE(out.empty() || out.size() == 3u);
    }
    QString message;
    EXPECT_TRUE(c.checkPositive(message));
    c.setTable({0.5, 0.5}, {{1, 0}});
    EXPECT_FALSE(c.checkPositive(message));
    EXPECT_EQ(message, QStringLiteral("variable must always be positive"));

    struct Case {
        std::vector<double> p;
        std::vector<std::vector<double>> columns;
        QString message;
    };
    // Each table fails for one reason: the first still has a positive sum, the second has no
    // negative entry, and the third has a probability but no column.
    const Case cases[] = {
        {{0.5, -0.5, 1.0}, {{1, 2, 3}}, QStringLiteral("Semi-Axes: The probabilities must not be negative")},
        {{0.0, 0.0}, {{1, 2}}, QStringLiteral("Semi-Axes: The probabilities must have a positive sum")},
        {{1.0}, {}, QStringLiteral("Semi-Axes: The probability table must not be empty")},
    };
    for (const Case& k : cases) {
        c.setTable(k.p, k.columns);
        EXPECT_FALSE(c.check(QStringLiteral("Semi-Axes"), message));
        EXPECT_EQ(message, k.message);
    }
    c.setTable({1.0}, {{2.0}});
    EXPECT_TRUE(c.check(QStringLiteral("Semi-Axes"), message));
}

}  // namespace
}  // namespace tessaro
