#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/startup/tests/LogCapture.h"
#include "generators/paper/commands/PatternMaskCmd.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"

#include <cmath>
#include <string>

namespace tessaro {
namespace {

class PatternMaskCmdTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        ConstituentMaterialsHost::install(&TS::instance());
        // A coarse mask: 0.1 mm voxels, one 2 x 1 mm cell, 1 mm high.
        set("VoxelLength", "1e-4");
        set("PitchX", "0.002");
        set("PitchY", "0.001");
        set("Height", "0.001");
        set("MaskLengthX", "0.001");
        set("MaskLengthY", "0.0005");
        set("MaskHeight", "0.0006");
        set("ThicknessBottom", "0.0001");
        set("ThicknessMiddle", "0.0002");
        set("ThicknessTop", "0.0001");
    }
    void TearDown() override
    {
        ConstituentMaterialsHost::install(nullptr);
        TS::instance().deleteVG();
        DefaultsProjectTest::TearDown();
    }
    static void set(const char* key, const QString& value)
    {
        SettingsStore::instance().current.put(QStringLiteral("Chartane:Mask:") + key, value);
    }
    static void read(PatternMaskCmd& cmd)
    {
        SettingsMap& current = SettingsStore::instance().current;
        current.setPrefix("Chartane:Mask");
        cmd.readParameters(current);
        current.resetPrefix();
    }
    static bool run(PatternMaskCmd& cmd) { return cmd.prepare(true) && cmd.execute(); }
};

TEST_F(PatternMaskCmdTest, RidgeRunsThroughTheCellWithOneRidgeBeyondEachSide)
{
    set("Pattern", "Ridge");
    set("DeformationX", "7");
    PatternMaskCmd cmd;
    read(cmd);
    EXPECT_EQ(cmd.maskNX(), 20);
    EXPECT_EQ(cmd.maskNY(), 10);
    EXPECT_EQ(cmd.maskNZ(), 10);
    ASSERT_EQ(cmd.elementCenters().size(), 3u);
    const double P = 0.001;
    EXPECT_NEAR(cmd.elementCenters()[0].y, -P / 2, 1e-15);
    EXPECT_NEAR(cmd.elementCenters()[1].y, P / 2, 1e-15);
    EXPECT_NEAR(cmd.elementCenters()[2].y, 3 * P / 2, 1e-15);
    // Endless along x: the height does not change along the ridge.
    EXPECT_NEAR(cmd.maskHeight(0.0, 0.0007), cmd.maskHeight(0.0019, 0.0007), 1e-12);
    SettingsMap written;
    cmd.writeParameters(written);
    EXPECT_FALSE(written.contains("MaskLengthX"));
    EXPECT_FALSE(written.contains("DeformationX"));
    // Neither stored value takes part in the checks of a ridge.
    set("DeformationX", "-1");
    set("MaskLengthX", "0");
    PatternMaskCmd stored;
    EXPECT_TRUE(stored.prepare(true)) << stored.getErrorMessage().toStdString();
}

TEST_F(PatternMaskCmdTest, OnlyLatticePatternsLogTheMaskSize)
{
    const struct
    {
        const char* pattern;
        bool logged;
    } cases[] = {{"Ridge", false}, {"Regular", true}, {"Staggered", true}, {"SmallCircle", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        set("Pattern", c.pattern);
        PatternMaskCmd cmd;
        testing::LogCapture lines;
        read(cmd);
        const bool found = lines.text().find("Mask-Domain-Size: (20, 10, 10).\n") != std::string::npos;
        EXPECT_EQ(found, c.logged);
    }
}

// A steep, small element: the others (one pitch away) add nothing, so the
// element's outline is half way up the bump and its centre at the top.
TEST_F(PatternMaskCmdTest, HeightIsBasePlusLogisticBumps)
{
    set("Steepness", "60");
    set("MaskLengthX", "0.0004");
    set("MaskLengthY", "0.0002");
    PatternMaskCmd cmd;
    read(cmd);
    ASSERT_EQ(cmd.elementCenters().size(), 9u);
    const Vec3<double> c = cmd.elementCenters()[4];  // the cell's own centre
    EXPECT_NEAR(c.x, 0.001, 1e-15);
    EXPECT_NEAR(c.y, 0.0005, 1e-15);
    const double base = (0.001 - 0.0006) / 2 + 0.00005;
    const double rise = 0.0006 - 0.00005 - 0.00005;
    EXPECT_NEAR(cmd.maskHeight(c.x + 0.0002, c.y), base + rise / 2, 1e-9);
    EXPECT_NEAR(cmd.maskHeight(c.x, c.y + 0.0001), base + rise / 2, 1e-9);
    EXPECT_NEAR(cmd.maskHeight(c.x, c.y), base + rise, rise * 1e-9);
    EXPECT_NEAR(cmd.maskHeight(0.0, 0.0), base, rise * 1e-6);

    MaskTriangle low{{Vec3<double>(0, 0, base), Vec3<double>(1, 0, base), Vec3<double>(0, 1, base)}};
    MaskTriangle top{{Vec3<double>(0, 0, base + rise), Vec3<double>(1, 0, base + rise), Vec3<double>(0, 1, base + rise)}};
    MaskTriangle half{{Vec3<double>(0, 0, base + rise / 2), Vec3<double>(1, 0, base + rise / 2),
                       Vec3<double>(0, 1, base + rise / 2)}};
    EXPECT_NEAR(cmd.triangleThickness(low), 0.0001, 1e-15);
    EXPECT_NEAR(cmd.triangleThickness(top), 0.0001, 1e-15);
    EXPECT_NEAR(cmd.triangleThickness(half), 0.0002, 1e-15);

    // No rise (M = Tb/2 + Tt/2): the base thickness, not a division by zero.
    set("MaskHeight", "0.0001");
    PatternMaskCmd flat;
    read(flat);
    EXPECT_EQ(flat.triangleThickness(half), 0.0001);
}

// Two cells in x: the (NX + 2)(NY + 2) cell centres with the ring beyond
// the grid, then the corners of the staggered patterns, then each small
// circle's pair above and below it.
TEST_F(PatternMaskCmdTest, StaggeredAndSmallCirclePatternsAddCornersAndPairs)
{
    set("NumberSymCellsX", "2");
    set("Distance", "0.0002");
    const double P = 0.001;  // pitch in y; 0.002 in x
    const struct
    {
        const char* pattern;
        std::size_t count;
    } cases[] = {{"Regular", 12}, {"Staggered", 18}, {"SmallCircle", 54}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        set("Pattern", c.pattern);
        PatternMaskCmd cmd;
        read(cmd);
        const std::vector<Vec3<double>>& centres = cmd.elementCenters();
        ASSERT_EQ(centres.size(), c.count);
        // Outer loop x: centre (i, j) at index 3 i + j.
        EXPECT_NEAR(centres[0].x, -0.001, 1e-15);
        EXPECT_NEAR(centres[0].y, -P / 2, 1e-15);
        EXPECT_NEAR(centres[5].x, 0.001, 1e-15);
        EXPECT_NEAR(centres[5].y, 3 * P / 2, 1e-15);
        EXPECT_NEAR(centres[11].x, 0.005, 1e-15);
        for (const Vec3<double>& centre : centres)
            EXPECT_NEAR(centre.z, 0.0005, 1e-15);
        if (c.count < 18)
            continue;
        // Corner (i, j) at index 12 + 2 i + j.
        EXPECT_NEAR(centres[12].x, 0.0, 1e-15);
        EXPECT_NEAR(centres[12].y, 0.0, 1e-15);
        EXPECT_NEAR(centres[15].x, 0.002, 1e-15);
        EXPECT_NEAR(centres[15].y, P, 1e-15);
        EXPECT_NEAR(centres[17].x, 0.004, 1e-15);
        if (c.count < 54)
            continue;
        for (std::size_t k = 0; k < 18; ++k) {
            EXPECT_EQ(centres[18 + 2 * k].x, centres[k].x) << k;
            EXPECT_NEAR(centres[18 + 2 * k].y, centres[k].y + 0.0002, 1e-15) << k;
            EXPECT_NEAR(centres[19 + 2 * k].y, centres[k].y - 0.0002, 1e-15) << k;
        }
    }
}

// The outline rho = 1 of the superellipse ((dx/a)^2)^px + ((dy/b)^2)^py = 1
// lies half way up a steep, isolated bump; the small circles' pair elements
// take the second length in x. Large exponents fill the corners of the
// rectangle a x b.
TEST_F(PatternMaskCmdTest, ElementOutlinesAreSuperellipses)
{
    set("Steepness", "60");
    set("MaskLengthX", "0.0004");
    set("MaskLengthX1", "0.0004");
    set("MaskLengthX2", "0.0002");
    set("MaskLengthY", "0.0001");
    set("Distance", "0.00025");
    const double base = (0.001 - 0.0006) / 2 + 0.00005;
    const double rise = 0.0006 - 0.00005 - 0.00005;
    const double a = 0.0002, b = 0.00005;
    const struct
    {
        const char* pattern;
        const char* px;
        const char* py;
        double cy, a, t, u;  // centre y, half length in x, point (cx + t a, cy + u b)
    } outline[] = {
        {"Regular", "1", "1", 0.0005, a, std::sqrt(0.5), std::sqrt(0.5)},
        {"Regular", "2", "2", 0.0005, a, std::pow(0.5, 0.25), std::pow(0.5, 0.25)},
        {"Regular", "1", "2", 0.0005, a, 0.8, std::sqrt(std::sqrt(0.36))},
        {"Regular", "2", "1", 0.0005, a, std::sqrt(std::sqrt(0.36)), 0.8},
        {"SmallCircle", "1", "1", 0.0005, a, 1.0, 0.0},
        {"SmallCircle", "1", "1", 0.00075, a / 2, 1.0, 0.0},
        {"SmallCircle", "1", "1", 0.00025, a / 2, 0.0, 1.0},
    };
    for (const auto& c : outline) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.px + " " + c.py + " " + std::to_string(c.cy));
        set("Pattern", c.pattern);
        set("DeformationX", c.px);
        set("DeformationY", c.py);
        PatternMaskCmd cmd;
        read(cmd);
        EXPECT_NEAR(cmd.maskHeight(0.001 + c.t * c.a, c.cy + c.u * b), base + rise / 2, rise * 1e-6);
    }

    set("Pattern", "Regular");
    for (const char* p : {"1", "20"}) {
        set("DeformationX", p);
        set("DeformationY", p);
        PatternMaskCmd cmd;
        read(cmd);
        const double corner = cmd.maskHeight(0.001 + 0.95 * a, 0.0005 + 0.95 * b);
        if (std::string(p) == "1")
            EXPECT_LT(corner, base + 0.01 * rise);
        else
            EXPECT_GT(corner, base + 0.99 * rise);
    }
}

// At least 50 supporting points per cell and axis, else one per ten voxels
// (integer division per cell); rows along x, each split into two triangles
// per step, the thickness list following the triangles.
TEST_F(PatternMaskCmdTest, SupportingTrianglesSpanTheMaskOnAPointGrid)
{
    const struct
    {
        const char* voxelLength;
        const char* cellsX;
        int ex, ey;
    } cases[] = {{"1e-4", "1", 50, 50}, {"2e-6", "2", 2 * 100, 50}, {"1.9e-6", "1", 105, 52}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.voxelLength);
        set("VoxelLength", c.voxelLength);
        set("NumberSymCellsX", c.cellsX);
        PatternMaskCmd cmd;
        read(cmd);
        Domain domain;
        domain.setByVoxelNumber(Vec3<double>(0, 0, 0), cmd.maskNX(), cmd.maskNY(), 1, std::stod(c.voxelLength),
                                {true, true, false});
        const Vec3<double> l = domain.lengths();
        std::vector<double> thicknesses;
        testing::LogCapture lines;
        const std::vector<MaskTriangle> t = cmd.createSupportingTriangles(domain, thicknesses);
        const std::string logged =
            "Number of supporting-points = (" + std::to_string(c.ex) + "," + std::to_string(c.ey) + ").\n";
        EXPECT_NE(lines.text().find(logged), std::string::npos) << lines.text();
        ASSERT_EQ(t.size(), std::size_t(2 * (c.ex - 1) * (c.ey - 1)));
        ASSERT_EQ(thicknesses.size(), t.size());
        const double dx = l.x / (c.ex - 1), dy = l.y / (c.ey - 1);
        const auto point = [&](int f, int i) {
            return Vec3<double>(l.x * f / (c.ex - 1), l.y * i / (c.ey - 1), cmd.maskHeight(l.x * f / (c.ex - 1),
                                                                                           l.y * i / (c.ey - 1)));
        };
        // Rows f = 1, point i = 2: its pair of triangles.
        const std::size_t k = 2 * (std::size_t(c.ey - 1) * 1 + 2);
        EXPECT_EQ(t[k].v[0], point(1, 2));
        EXPECT_EQ(t[k].v[1], point(1, 3));
        EXPECT_EQ(t[k].v[2], point(2, 3));
        EXPECT_EQ(t[k + 1].v[0], point(1, 2));
        EXPECT_EQ(t[k + 1].v[1], point(2, 3));
        EXPECT_EQ(t[k + 1].v[2], point(2, 2));
        EXPECT_NEAR(t.back().v[1].x, l.x, 1e-15);
        EXPECT_NEAR(t.back().v[1].y, l.y, 1e-15);
        EXPECT_NEAR(t[k].v[2].x - t[k].v[0].x, dx, 1e-15);
        EXPECT_NEAR(t[k].v[1].y - t[k].v[0].y, dy, 1e-15);
        EXPECT_EQ(thicknesses[k + 1], cmd.triangleThickness(t[k + 1]));
    }
}

TEST_F(PatternMaskCmdTest, HomogenousMaskIsAThickSurfaceThatRisesOverTheElement)
{
    set("Pattern", "Regular");
    set("MaskMode", "Homogenous");
    PatternMaskCmd cmd;
    ASSERT_TRUE(run(cmd)) << cmd.getErrorMessage().toStdString();
    const VG& grid = *TS::instance().getVG();
    ASSERT_EQ(grid.nx(), 20);
    ASSERT_EQ(grid.ny(), 10);
    ASSERT_EQ(grid.nz(), 10);
    const auto lowest = [&](int x, int y) {
        int z = 0;
        while (z < grid.nz() && grid.get(x, y, z) == 0)
            ++z;
        return z;
    };
    // Every column holds the medium; it sits higher over the element.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_LT(lowest(x, y), grid.nz()) << x << " " << y;
    EXPECT_GT(lowest(10, 5), lowest(0, 0) + 2);
    EXPECT_EQ(grid.voxelCount(0) + grid.voxelCount(1), 2000u);
    EXPECT_FALSE(getTadObjects().empty());
    // The medium is porous: a manual solid with a fluid in its pores (the
    // fluid's name rests on the material data base, absent here).
    const ConstituentMaterial pore = TS::instance().getConstituentMaterial(0);
    const ConstituentMaterial medium = TS::instance().getConstituentMaterial(1);
    EXPECT_EQ(pore.materialType, 0);
    EXPECT_EQ(pore.hasFluid, 1);
    EXPECT_EQ(medium.materialType, 2);
    EXPECT_EQ(medium.solidName, QStringLiteral("Manual"));
    EXPECT_EQ(medium.hasFluid, 1);
}

TEST_F(PatternMaskCmdTest, LayerHeightPlacesPointsInsideTheColumnsMaterial)
{
    PatternMaskCmd cmd;
    read(cmd);
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 4, 4, 10, 1e-4, {true, true, false});
    VG mask;
    mask.resize(4, 4, 10);
    mask.set(1, 1, 6, 1);
    for (int z = 2; z <= 4; ++z)
        mask.set(2, 2, z, 1);
    EXPECT_EQ(cmd.maskLayerHeight(Vec3<double>(5e-5, 5e-5, 7e-4), 0.3, domain, mask), 7e-4);
    EXPECT_NEAR(cmd.maskLayerHeight(Vec3<double>(1.5e-4, 1.5e-4, 0), 0.25, domain, mask), (6 + 0.25) * 1e-4, 1e-15);
    // Wrapped periodically: one cell to the right is the same column.
    EXPECT_NEAR(cmd.maskLayerHeight(Vec3<double>(6.5e-4, 2.5e-4, 0), 0.5, domain, mask), (2 + 0.5 * 3) * 1e-4,
                1e-15);
}

// Points keep their height above the fibre's mean, or lie on the level with
// the fibres on the mask; a column without material leaves its point alone.
TEST_F(PatternMaskCmdTest, PointsOnMaskKeepTheirHeightsOrStayOverEmptyColumns)
{
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 4, 4, 10, 1e-4, {true, true, false});
    VG mask;
    mask.resize(4, 4, 10);
    for (int z = 2; z <= 4; ++z)
        mask.set(2, 2, z, 1);
    // Mean height 4e-4: the first point is 1e-4 below it, the second (over
    // the empty column) 1e-4 above it.
    const std::vector<Vec3<double>> points{{2.5e-4, 2.5e-4, 3e-4}, {5e-5, 5e-5, 5e-4}};
    const double level = (2 + 0.5 * 3) * 1e-4;
    set("MaskMode", "Fiber");
    for (const bool onMask : {false, true}) {
        SCOPED_TRACE(onMask);
        set("FibersOnMask", onMask ? "true" : "false");
        PatternMaskCmd cmd;
        read(cmd);
        const std::vector<Vec3<double>> placed = cmd.pointsOnMask(points, 0.5, domain, mask);
        ASSERT_EQ(placed.size(), 2u);
        EXPECT_NEAR(placed[0].z, onMask ? level : level - 1e-4, 1e-15);
        EXPECT_EQ(placed[1].z, 5e-4);
        EXPECT_EQ(placed[1].x, 5e-5);
    }
}

TEST_F(PatternMaskCmdTest, FiberModeNeedsTheMaskColumnsOfTheStructure)
{
    set("MaskMode", "Fiber");
    // The mask is 20 x 10 columns.
    const struct {
        int nx, ny;
        const char* message;
    } cases[] = {
        {19, 10, "Size of the mask and the current geometry must be equal in x-direction."},
        {20, 11, "Size of the mask and the current geometry must be equal in y-direction."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Domain domain;
        domain.setByVoxelNumber(Vec3<double>(0, 0, 0), c.nx, c.ny, 4, 1e-4, {true, true, false});
        TS::createEmptyStructure(domain);
        std::vector<std::unique_ptr<BaseTAD>> objects;
        objects.push_back(std::make_unique<SphereTAD>(Vec3<double>(5e-4, 5e-4, 1e-4), 1e-4));
        setCurrentTad(std::move(objects), {1}, std::make_unique<Domain>(domain), 1);
        PatternMaskCmd cmd;
        EXPECT_FALSE(cmd.prepare(true));
        EXPECT_EQ(cmd.getErrorMessage().toStdString(), c.message);
    }
}

TEST_F(PatternMaskCmdTest, FiberModeMovesObjectsIntoTheMask)
{
    // The structure in memory: the mask's 20 x 10 columns, one sphere.
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 20, 10, 4, 1e-4, {true, true, false});
    TS::createEmptyStructure(domain);
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>(1.05e-3, 5.5e-4, 1e-4), 1e-4));
    setCurrentTad(std::move(objects), {1}, std::make_unique<Domain>(domain), 1);
    set("Pattern", "Regular");
    set("MaskMode", "Fiber");
    PatternMaskCmd cmd;
    ASSERT_TRUE(run(cmd)) << cmd.getErrorMessage().toStdString();
    const std::vector<BaseTAD*> moved = getTadObjects();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(TS::instance().getVG()->nz(), 10);
    // Over the element the medium lies in the upper half of the 1 mm.
    EXPECT_GT(moved[0]->position().z, 4e-4);
    EXPECT_LT(moved[0]->position().z, 1e-3);
}

// A fibre laid onto the mask takes its new points with the joint planes
// (and profile orientations) of the new bends, curved and general alike.
TEST(PatternMaskCmdFibres, PointsSetOnTheMaskRebuildTheJointPlanes)
{
    const std::vector<Vec3<double>> bent{{0, 0, 0}, {1e-4, 0, 0}, {1e-4, 1e-4, 0}};
    std::vector<std::unique_ptr<FiberChainTAD>> fibres;
    auto curved = std::make_unique<CurvedFiberTAD>(0, 0, std::make_unique<CircularFiberProfile>(1e-5));
    curved->addSegment(Vec3<double>(0, 0, 0), Vec3<double>(1e-4, 0, 0));
    curved->addSegment(Vec3<double>(1e-4, 0, 0), Vec3<double>(2e-4, 0, 0));
    fibres.push_back(std::move(curved));
    auto general = std::make_unique<GeneralFiberTAD>(0, 0, std::make_unique<CircularFiberProfile>(1e-5));
    general->addSegment(Vec3<double>(0, 0, 0), Vec3<double>(1e-4, 0, 0), std::make_unique<CircularFiberProfile>(1e-5));
    general->addSegment(Vec3<double>(1e-4, 0, 0), Vec3<double>(2e-4, 0, 0),
                        std::make_unique<CircularFiberProfile>(1e-5));
    fibres.push_back(std::move(general));
    for (auto& fibre : fibres) {
        SCOPED_TRACE(fibre->typeName().toStdString());
        PatternMaskCmd::setFiberPoints(*fibre, bent);
        EXPECT_EQ(fibre->getPoints(), bent);
        // The joint between a step along x and one along y lies on the
        // diagonal plane.
        const Vec3<double> end = fibre->segment(0).getCuttingPlane2();
        const Vec3<double> start = fibre->segment(1).getCuttingPlane1();
        const double n = std::sqrt(end.x * end.x + end.y * end.y + end.z * end.z);
        ASSERT_GT(n, 0.0);
        EXPECT_NEAR(std::fabs(end.x) / n, std::sqrt(0.5), 1e-12);
        EXPECT_NEAR(std::fabs(end.y) / n, std::sqrt(0.5), 1e-12);
        EXPECT_NEAR(end.x * start.x + end.y * start.y + end.z * start.z, -n * n, 1e-12 * n * n);
    }
    // Any other object moves by the change of its first point.
    SphereTAD sphere(Vec3<double>(1e-4, 2e-4, 3e-4), 1e-5);
    PatternMaskCmd::setFiberPoints(sphere, {Vec3<double>(2e-4, 2e-4, 1e-4)});
    EXPECT_NEAR(sphere.position().x, 2e-4, 1e-18);
    EXPECT_NEAR(sphere.position().z, 1e-4, 1e-18);
}

TEST_F(PatternMaskCmdTest, ChecksRefuseUnusableParameters)
{
    const struct {
        const char* key;
        const char* value;
        const char* message;
    } cases[] = {
        {"MaskMode", "homogenous", "The mask-mode must be 'Homogenous' or 'Fiber'."},
        {"NumberSymCellsY", "0", "The number of symmetry cells in y-direction must be larger than 0."},
        {"MaskHeight", "-1", "The height must be larger than 0.0."},
        // A mask height of 0 passes its own test; the plates then cannot fit.
        {"MaskHeight", "0", "The medium thickness cannot be larger than the height."},
        {"ThicknessMiddle", "0.0007", "The medium thickness cannot be larger than the height."},
        {"ThicknessTop", "5e-5", "The medium thickness cannot be smaller than the voxel-length."},
        {"Pattern", "Square", "The pattern must be 'Regular', 'Staggered', 'SmallCircle' or 'Ridge'."},
        {"Steepness", "0", "The steepness must be positive."},
        {"MaskMode", "Fiber", "You need tad-data in memory to use the mask-mode 'Fiber'."},
    };
    const SettingsMap defaults = SettingsStore::instance().current;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        SettingsStore::instance().current = defaults;
        set(c.key, c.value);
        PatternMaskCmd cmd;
        EXPECT_FALSE(cmd.prepare(true));
        EXPECT_EQ(cmd.getErrorMessage().toStdString(), c.message);
    }
    // Thicknesses equal to the mask height or the voxel length pass.
    SettingsStore::instance().current = defaults;
    set("ThicknessBottom", "0.0006");
    set("ThicknessTop", "1e-4");
    PatternMaskCmd edges;
    EXPECT_TRUE(edges.prepare(true)) << edges.getErrorMessage().toStdString();
}

}  // namespace
}  // namespace tessaro
