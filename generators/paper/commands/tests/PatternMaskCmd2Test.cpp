#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/results/ResultInfo.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/startup/tests/LogCapture.h"
#include "core/testsupport/TestPaths.h"
#include "generators/paper/commands/ChartaneCmd.h"
#include "generators/paper/commands/PatternMaskCmd2.h"
#include "structure/fields/VolumeField.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/EllipticalFiberProfile.h"
#include "structure/fibres/FiberChainTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "modules/statistics/mass/MassStatistics.h"
#include "structure/voxelizer/Voxelizer.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tessaro {
namespace {

class PatternMaskCmd2Test : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        ConstituentMaterialsHost::install(&TS::instance());
        // A small cell: 40 x 30 voxels of 0.1 mm, a tuft 1.4 mm high.
        set("VoxelLength", "1e-4");
        set("Length", "0.004");
        set("Width", "0.003");
        set("NumberSymCellsX", "2");
        set("NumberSymCellsY", "3");
        set("ElementShape", "Ellipse");
        set("PointWeightWidth", "3");
        set("PointWeightLength", "3");
        set("Polygonal:TuftInnerWidth", "0.0016,0.0016");
        set("Polygonal:TuftInnerWidthHeight", "0,0.001");
        set("Polygonal:TuftOuterWidth", "0.002,0.002");
        set("Polygonal:TuftOuterWidthHeight", "0.0004,0.0014");
        set("Polygonal:TuftInnerLength", "0.0024,0.0024");
        set("Polygonal:TuftInnerLengthHeight", "0,0.001");
        set("Polygonal:TuftOuterLength", "0.0028,0.0028");
        set("Polygonal:TuftOuterLengthHeight", "0.0004,0.0014");
    }
    void TearDown() override
    {
        ConstituentMaterialsHost::install(nullptr);
        TS::instance().deleteVG();
        DefaultsProjectTest::TearDown();
    }
    static void set(const char* key, const QString& value)
    {
        SettingsStore::instance().current.put(QStringLiteral("Chartane:Mask2:") + key, value);
    }
    static bool run(PatternMaskCmd2& cmd) { return cmd.prepare(true) && cmd.execute(); }
};

// The structure is the cell's tuft wall (mask value 0) as material 1,
// repeated 2 x 3 times, and nothing else.
TEST_F(PatternMaskCmd2Test, HomogenousRepeatsTheCellWallOverTheCells)
{
    for (const char* pattern : {"Ridge", "Regular"}) {
        SCOPED_TRACE(pattern);
        set("Pattern", pattern);
        PatternMaskCmd2 cmd;
        ASSERT_TRUE(run(cmd)) << cmd.getErrorMessage().toStdString();
        const double h = 1e-4;
        const BezierCurve ow = cmd.outerWidthCurve(), ol = cmd.outerLengthCurve();
        const std::unique_ptr<VG> cell =
            cmd.createMaskGrid(cmd.maskDomain(cmd.tuftHeight(ow, ol)), cmd.innerWidthCurve(), cmd.innerLengthCurve(),
                               ow, ol);
        ASSERT_NE(cell, nullptr);
        const VG& grid = *TS::instance().getVG();
        ASSERT_EQ(grid.nx(), 2 * cell->nx());
        ASSERT_EQ(grid.ny(), 3 * cell->ny());
        ASSERT_EQ(grid.nz(), cell->nz());
        EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), h);
        std::uint64_t solid = 0;
        for (int z = 0; z < grid.nz(); ++z)
            for (int y = 0; y < grid.ny(); ++y)
                for (int x = 0; x < grid.nx(); ++x) {
                    const int expected = cell->get(x % cell->nx(), y % cell->ny(), z) == 0 ? 1 : 0;
                    ASSERT_EQ(grid.get(x, y, z), expected) << x << " " << y << " " << z;
                    solid += expected;
                }
        EXPECT_GT(solid, 0u);
        EXPECT_EQ(grid.voxelCount(0) + grid.voxelCount(1), std::uint64_t(grid.nx()) * grid.ny() * grid.nz());
        EXPECT_EQ(TS::instance().getConstituentMaterial(1).materialType, 2);
        EXPECT_EQ(TS::instance().getConstituentMaterial(0).materialType, 0);
    }
}

TEST_F(PatternMaskCmd2Test, ChecksRefuseUnusableParameters)
{
    const struct {
        const char* key;
        const char* value;
        const char* message;
    } cases[] = {
        {"Pattern", "SmallCircle", "The pattern must be 'Ridge', 'Regular' or 'Staggered'."},
        {"MaskMode", "Homogeneous", "The 'MaskMode' must be 'Homogenous' or 'Fiber'."},
        {"ElementShape", "Circle", "The 'ElementShape' must be 'Ellipse', 'Rectangle' or 'Diamond'."},
        {"VoxelLength", "0", "The voxel length must be positive."},
        {"Width", "-1", "The width must be positive."},
        {"PointWeightWidth", "0", "The point weight must be at least 1."},
        {"CornerRadius", "1.5", "The 'CornerRadius' must be in the range from 0 to 1."},
        {"MaskMode", "Fiber", "You need tad-data in memory to use the 'MaskMode' 'Fiber'."},
    };
    const SettingsMap defaults = SettingsStore::instance().current;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        SettingsStore::instance().current = defaults;
        set("Pattern", "Regular");
        set("ElementShape", "Rectangle");
        set(c.key, c.value);
        PatternMaskCmd2 cmd;
        EXPECT_FALSE(cmd.prepare(true));
        EXPECT_EQ(cmd.getErrorMessage().toStdString(), c.message);
    }
    // A ridge ignores the corner radius.
    SettingsStore::instance().current = defaults;
    set("Pattern", "Ridge");
    set("ElementShape", "Rectangle");
    set("CornerRadius", "1.5");
    PatternMaskCmd2 ridge;
    EXPECT_TRUE(ridge.prepare(true)) << ridge.getErrorMessage().toStdString();
}

TEST_F(PatternMaskCmd2Test, ParameterBlocksByReleaseAndMode)
{
    SettingsMap map;
    map.put("MaskMode", "Homogenous");
    map.put("ElementShape", "Diamond");
    map.put("CornerRadius", 0.5);
    map.put("FibersOnMask", true);
    PatternMaskCmd2 old;
    old.setRelease(Release2015);
    old.readParameters(map);
    SettingsMap written;
    old.writeParameters(written);
    EXPECT_EQ(written.getString("ElementShape"), "Ellipse");
    EXPECT_EQ(written.getDouble("CornerRadius"), 0.0);
    EXPECT_FALSE(written.contains("FibersOnMask"));
    EXPECT_EQ(written.getString("Polygonal:TuftInnerWidth"), "NONE");

    map.put("MaskMode", "Fiber");
    PatternMaskCmd2 fiber;
    fiber.readParameters(map);
    SettingsMap again;
    fiber.writeParameters(again);
    EXPECT_EQ(again.getString("ElementShape"), "Diamond");
    EXPECT_TRUE(again.getBool("FibersOnMask"));
    EXPECT_TRUE(again.contains("SVFRegion3"));
}

// The built-in settings alone (with the cell counts, which have none) make a
// usable command: an elliptic tuft without shape variations.
TEST_F(PatternMaskCmd2Test, BuiltinDefaultsGiveAnEllipticTuftWithoutVariations)
{
    SettingsStore& store = SettingsStore::instance();
    store.current = store.builtinDefaults;
    set("NumberSymCellsX", "1");
    set("NumberSymCellsY", "1");
    PatternMaskCmd2 cmd;
    ASSERT_TRUE(cmd.prepare(true)) << cmd.getErrorMessage().toStdString();
    SettingsMap written;
    cmd.writeParameters(written);
    EXPECT_EQ(written.getString("ElementShape"), "Ellipse");
    EXPECT_FALSE(written.getBool("UseShapeVariations"));
    for (const char* key : {"HeightVariation", "WidthVariation", "LengthVariation"})
        EXPECT_EQ(written.getDouble(key), 0.0) << key;
    for (const char* key : {"ElementShape", "UseShapeVariations", "HeightVariation", "WidthVariation",
                            "LengthVariation"})
        EXPECT_TRUE(store.builtinDefaults.contains(QStringLiteral("Chartane:Mask2:") + key)) << key;
}


// Fibres of a laid paper carried into the paper layer of a ridge mask whose
// guiding potential the console solver computes.
class PatternMaskCmd2FiberTest : public PatternMaskCmd2Test
{
protected:
    void SetUp() override
    {
        PatternMaskCmd2Test::SetUp();
        static bool pathSet = false;
        if (!pathSet) {
            qputenv("PATH", QByteArray(TESSARO_PDESOLVER_DIR) + ':' + qgetenv("PATH"));
            pathSet = true;
        }
        // One cell of 40 x 40 voxels of 2 um: the paper layer is about twelve
        // voxels thick between an inner surface from 0 to 27 um and an outer
        // one from 24 to 51 um, room for fibres of three voxels.
        set("VoxelLength", "2e-6");
        set("Length", "8e-5");
        set("Width", "8e-5");
        set("NumberSymCellsX", "1");
        set("NumberSymCellsY", "1");
        set("Pattern", "Ridge");
        set("Polygonal:TuftInnerWidth", "4.27e-5,4.27e-5");
        set("Polygonal:TuftInnerWidthHeight", "0,2.67e-5");
        set("Polygonal:TuftOuterWidth", "5.33e-5,5.33e-5");
        set("Polygonal:TuftOuterWidthHeight", "2.4e-5,5.07e-5");
        set("Polygonal:TuftInnerLength", "4.8e-5,4.8e-5");
        set("Polygonal:TuftInnerLengthHeight", "0,2.67e-5");
        set("Polygonal:TuftOuterLength", "5.6e-5,5.6e-5");
        set("Polygonal:TuftOuterLengthHeight", "2.4e-5,5.07e-5");
        set("MaskMode", "Fiber");
        set("ResultFileName", "Tuft.tsr");
        for (const char* key : {"FibersOnMask"})
            set(key, "true");
        for (const char* key : {"LoadPotentialFile", "PreserveBasisWeight", "BWRedistribution",
                                "AutoBWRedistribution", "UseShapeVariations"})
            set(key, "false");
        set("FileName", "");
        for (const char* key : {"RelativeRedistribution", "SVFRegion2", "SVFRegion3", "CornerRadius",
                                "HeightVariation", "WidthVariation", "LengthVariation"})
            set(key, "0");
        set("HeightRegion1", "1e-5");
        set("HeightRegion2", "2e-5");
    }
    // The same paper every time: 4 fibres of 6 um x 60 um on a 40 x 40 plane.
    static void layPaper()
    {
        const auto lay = [](const char* key, const char* value) {
            SettingsStore::instance().current.put(QStringLiteral("Chartane:LayDown:") + key, value);
        };
        lay("Domain:NX", "40");
        lay("Domain:NY", "40");
        lay("FiberType1:LengthDistribution:Value", "6e-5");
        lay("StoppingCriterion", "NumberOfObjects");
        lay("NumberOfObjects", "4");
        lay("FiberType1:DiameterDistribution:Value", "6e-6");
        lay("SaveStructure", "false");
        lay("RecordIntermediateResult", "false");
        lay("NumberOfShifts", "4");
        lay("NumberOfRotations", "2");
        lay("NumberOfDeformations", "5");
        ChartaneCmd cmd;
        ASSERT_TRUE(cmd.prepare(true) && cmd.execute()) << cmd.getErrorMessage().toStdString();
        ASSERT_EQ(TS::instance().getVG()->nx(), 40);
    }
    std::unique_ptr<VG> cellMask(PatternMaskCmd2& cmd) const
    {
        const BezierCurve ow = cmd.outerWidthCurve(), ol = cmd.outerLengthCurve();
        return cmd.createMaskGrid(cmd.maskDomain(cmd.tuftHeight(ow, ol)), cmd.innerWidthCurve(),
                                  cmd.innerLengthCurve(), ow, ol);
    }
};

TEST_F(PatternMaskCmd2FiberTest, FibresFollowTheSolvedPotentialIntoThePaperLayer)
{
    layPaper();
    PatternMaskCmd2 cmd;
    ASSERT_TRUE(run(cmd)) << cmd.getErrorMessage().toStdString();
    const std::unique_ptr<VG> mask = cellMask(cmd);
    ASSERT_NE(mask, nullptr);
    const int nx = mask->nx(), ny = mask->ny(), nz = mask->nz();
    const QString hht = cmd.getResultFolder() + "/Tuft.hht";
    std::unique_ptr<VolumeField> potential = readPotentialField(hht, *mask);
    ASSERT_NE(potential, nullptr) << hht.toStdString();
    ASSERT_EQ(potential->nx, nx);
    ASSERT_EQ(potential->ny, ny);
    ASSERT_EQ(potential->nz, nz);
    EXPECT_TRUE(QFileInfo::exists(cmd.getResultFolder() + "/mask.tst"));
    EXPECT_TRUE(QFileInfo::exists(cmd.getResultFolder() + "/FiberTuft.tad"));
    const auto V = [&](int x, int y, int z) { return potential->values[std::size_t((z * ny + y) * nx + x)]; };
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            for (int z = 0; z < nz; ++z) {
                const int m = mask->get(x, y, z);
                if (m == 1) {
                    ASSERT_NEAR(V(x, y, z), 0.0, 0.01) << x << " " << y << " " << z;
                }
                if (m == 2) {
                    ASSERT_NEAR(V(x, y, z), 1.0, 0.01) << x << " " << y << " " << z;
                }
                if (z > 0) {
                    ASSERT_GE(V(x, y, z), V(x, y, z - 1) - 0.01) << x << " " << y << " " << z;
                }
            }

    // Every fibre point lies within one voxel of a paper voxel (value 0).
    const double v = 2e-6;
    const std::vector<BaseTAD*> fibres = getTadObjects();
    ASSERT_EQ(fibres.size(), 4u);
    int points = 0;
    for (const BaseTAD* fibre : fibres) {
        const auto* chain = dynamic_cast<const FiberChainTAD*>(fibre);
        ASSERT_NE(chain, nullptr);
        for (const Vec3<double>& p : chain->getPoints()) {
            const int ix = int(std::floor(p.x / v)), iy = int(std::floor(p.y / v)), iz = int(std::floor(p.z / v));
            bool near = false;
            for (int dz = -1; dz <= 1 && !near; ++dz)
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx) {
                        const int z = iz + dz;
                        if (z < 0 || z >= nz)
                            continue;
                        const int x = ((ix + dx) % nx + nx) % nx, y = ((iy + dy) % ny + ny) % ny;
                        near = mask->get(x, y, z) == 0;
                    }
            EXPECT_TRUE(near) << p.x << " " << p.y << " " << p.z;
            ++points;
        }
    }
    EXPECT_GT(points, 8);
    EXPECT_EQ(TS::instance().getVG()->nz(), nz);
    const double start = cmd.getResultMap().getDouble("GrammageStart");
    EXPECT_GT(start, 0.0);

    // The ridge's cell coordinate: 1 on its crest line, 0 on its borders.
    const auto meanCellCoordinate = [] {
        double sum = 0.0;
        int n = 0;
        for (const BaseTAD* fibre : getTadObjects())
            for (const Vec3<double>& p : dynamic_cast<const FiberChainTAD&>(*fibre).getPoints()) {
                const double y = p.y - std::floor(p.y / 8e-5) * 8e-5;
                sum += std::min(y, 8e-5 - y) / 4e-5;
                ++n;
            }
        return n > 0 ? sum / n : 0.0;
    };
    const double onLevels = meanCellCoordinate();

    // The same paper and levels again, on the stored potential, now thinned
    // back to at most the start's grammage.
    const double stretched = cmd.getResultMap().getDouble("GrammageEnd");
    layPaper();
    set("LoadPotentialFile", "true");
    set("FileName", hht);
    set("PreserveBasisWeight", "true");
    set("ResultFileName", "Thinned.tsr");
    PatternMaskCmd2 thinned;
    ASSERT_TRUE(run(thinned)) << thinned.getErrorMessage().toStdString();
    SettingsMap& result = thinned.getResultMap();
    EXPECT_DOUBLE_EQ(result.getDouble("GrammageStart"), start);
    EXPECT_LE(result.getDouble("GrammageEnd"), start);
    EXPECT_GE(result.getDouble("GrammageEnd"), 0.96 * start);
    EXPECT_LT(result.getDouble("GrammageEnd"), stretched);
    EXPECT_FALSE(QFileInfo::exists(thinned.getResultFolder() + "/Thinned.hht"));

    // Shifted halfway toward the borders inside their level surfaces.
    layPaper();
    set("PreserveBasisWeight", "false");
    set("BWRedistribution", "true");
    set("RelativeRedistribution", "0.5");
    set("ResultFileName", "Shifted.tsr");
    PatternMaskCmd2 shifted;
    ASSERT_TRUE(run(shifted)) << shifted.getErrorMessage().toStdString();
    EXPECT_LT(meanCellCoordinate(), onLevels - 0.1);
    EXPECT_TRUE(QFileInfo::exists(shifted.getResultFolder() + "/RelShift_0.500.tad"));
    EXPECT_DOUBLE_EQ(shifted.getResultMap().getDouble("RelativeRedistribution"), 0.5);
    const double regions = shifted.getResultMap().getDouble("TuftSVFRegion1") +
                           shifted.getResultMap().getDouble("TuftSVFRegion2") +
                           shifted.getResultMap().getDouble("TuftSVFRegion3");
    EXPECT_GT(regions, 0.0);
    const QString shiftedPage = ResultInfo(QDir(shifted.getResultFolder() + "/..").filePath("Shifted.tsr")).getInfoPage();
    EXPECT_TRUE(shiftedPage.contains("The best fit for the SVF is for shift: 0.5<br>")) << shiftedPage.toStdString();

    // The automatic search tries 0, 0.025, ... 0.8 and keeps the smallest
    // error; the report tabulates every trial.
    layPaper();
    set("AutoBWRedistribution", "true");
    set("SVFRegion2", "1.2");
    set("SVFRegion3", "0.8");
    set("ResultFileName", "Search.tsr");
    PatternMaskCmd2 search;
    ASSERT_TRUE(run(search)) << search.getErrorMessage().toStdString();
    SettingsMap& steps = search.getResultMap();
    double smallest = 1e300, at = -1.0;
    for (int n = 1; n <= 33; ++n) {
        const QString section = QStringLiteral("BWRedistributionStep%1:").arg(n, 3, 10, QLatin1Char('0'));
        ASSERT_TRUE(steps.contains(section + "RelativeSVFError")) << n;
        EXPECT_NEAR(steps.getDouble(section + "RelativeRedistribution"), (n - 1) * 0.025, 1e-12);
        const double e = steps.getDouble(section + "RelativeSVFError");
        if (e < smallest) {
            smallest = e;
            at = steps.getDouble(section + "RelativeRedistribution");
        }
    }
    EXPECT_FALSE(steps.contains("BWRedistributionStep034:RelativeSVFError"));
    const QString page = ResultInfo(QDir(search.getResultFolder() + "/..").filePath("Search.tsr")).getInfoPage();
    EXPECT_EQ(page.count("<tr"), 34);
    EXPECT_TRUE(page.contains("Rel. Redistribution"));
    EXPECT_TRUE(page.contains(QStringLiteral("The best fit for the SVF is for shift: ") + QString::number(at, 'g', 6) +
                              "<br>"))
        << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("The corresponding error is: ") + QString::number(smallest, 'g', 6) +
                              "<br><br>"));
}

// The laid paper's fibres re-gain their height profiles along the solved
// potential: against the same run left on the level surfaces, a point of
// height h above (below) its fibre's mean walks up (down) the potential in
// n = max(1, ceil(|h| / v)) unit steps of v, so it moves by at most n v and by
// exactly v for n = 1 unless the bottom of the grid stops it.
TEST_F(PatternMaskCmd2FiberTest, LiftedFibresWalkTheirHeightsAlongThePotential)
{
    const double v = 2e-6;
    SettingsStore::instance().current.put(QStringLiteral("Chartane:LayDown:FiberType1:SegmentLength"), "1e-5");
    const auto chains = [] {
        std::vector<std::vector<Vec3<double>>> points;
        for (const BaseTAD* fibre : getTadObjects()) {
            const auto* chain = dynamic_cast<const FiberChainTAD*>(fibre);
            points.push_back(chain ? chain->getPoints() : std::vector<Vec3<double>>{});
        }
        return points;
    };
    layPaper();
    const std::vector<std::vector<Vec3<double>>> laid = chains();
    ASSERT_EQ(laid.size(), 4u);

    set("ResultFileName", "OnMask.tsr");
    PatternMaskCmd2 onMask;
    ASSERT_TRUE(run(onMask)) << onMask.getErrorMessage().toStdString();
    const std::vector<std::vector<Vec3<double>>> levelled = chains();
    const QString hht = onMask.getResultFolder() + "/OnMask.hht";
    const std::unique_ptr<VG> mask = cellMask(onMask);
    ASSERT_NE(mask, nullptr);
    std::unique_ptr<VolumeField> potential = readPotentialField(hht, *mask);
    ASSERT_NE(potential, nullptr);
    const int nx = mask->nx(), ny = mask->ny(), nz = mask->nz();
    const auto phi = [&](const Vec3<double>& p) {
        const int x = (int(std::floor(p.x / v)) % nx + nx) % nx, y = (int(std::floor(p.y / v)) % ny + ny) % ny;
        const int z = std::clamp(int(std::floor(p.z / v)), 0, nz - 1);
        return double(potential->values[std::size_t((z * ny + y) * nx + x)]);
    };

    layPaper();
    set("FibersOnMask", "false");
    set("LoadPotentialFile", "true");
    set("FileName", hht);
    set("ResultFileName", "Lifted.tsr");
    PatternMaskCmd2 lifted;
    ASSERT_TRUE(run(lifted)) << lifted.getErrorMessage().toStdString();
    const std::vector<std::vector<Vec3<double>>> walked = chains();
    ASSERT_EQ(walked.size(), levelled.size());

    int checked = 0, single = 0;
    double rise = 0.0;
    for (std::size_t f = 0; f < laid.size(); ++f) {
        ASSERT_EQ(walked[f].size(), levelled[f].size()) << f;
        // A split segment gains points whose heights are not the laid ones.
        if (levelled[f].size() != laid[f].size())
            continue;
        double mean = 0.0;
        for (const Vec3<double>& p : laid[f])
            mean += p.z / double(laid[f].size());
        for (std::size_t i = 0; i < laid[f].size(); ++i) {
            const double h = laid[f][i].z - mean;
            const Vec3<double>& a = levelled[f][i];
            const Vec3<double>& b = walked[f][i];
            const double moved = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) +
                                           (b.z - a.z) * (b.z - a.z));
            SCOPED_TRACE(::testing::Message() << "fibre " << f << " point " << i << " h " << h);
            if (h == 0.0) {
                EXPECT_EQ(moved, 0.0);
                continue;
            }
            const int steps = std::max(1, int(std::ceil(std::fabs(h) / v - 1e-9)));
            EXPECT_LE(moved, steps * v * (1 + 1e-9));
            if (steps == 1 && b.z > 0.0) {
                EXPECT_NEAR(moved, v, 1e-9 * v);
                ++single;
            }
            // Up the potential for a point above the mean, down for one below.
            EXPECT_GE((h > 0 ? 1.0 : -1.0) * (phi(b) - phi(a)), -0.02);
            rise += (h > 0 ? 1.0 : -1.0) * (phi(b) - phi(a));
            ++checked;
        }
    }
    EXPECT_GE(checked, 10);
    EXPECT_GE(single, 2);
    EXPECT_GT(rise, 0.0);
}

// A potential file that cannot be read ends the run with the file's own
// reason.
TEST_F(PatternMaskCmd2FiberTest, UnreadablePotentialFileFailsWithTheFilesReason)
{
    const QString folder = QDir::currentPath();
    const QString missing = folder + "/NoSuch.hht";
    const QString plain = folder + "/Plain.hht";
    {
        QFile file(plain);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no container at all\n");
    }
    const struct
    {
        QString file;
        QString error;
    } cases[] = {
        {missing, "File '" + missing + "' not found."},
        {plain, "File' " + plain + "' is not a TUF file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        layPaper();
        set("LoadPotentialFile", "true");
        set("FileName", c.file);
        set("ResultFileName", "Unread.tsr");
        PatternMaskCmd2 cmd;
        EXPECT_FALSE(run(cmd));
        EXPECT_EQ(cmd.getErrorMessage(), c.error);
        // The structure was dropped before the mask was made.
        EXPECT_EQ(TS::instance().getVG(), nullptr);
        EXPECT_TRUE(TS::instance().getTADObjects().empty());
    }
}

// Objects other than fibres, and a region 2 as high as the tuft, are refused
// before any mask is built: no mask file is left behind.
TEST_F(PatternMaskCmd2FiberTest, RefusalsThatNeedNoMaskComeBeforeTheMaskFile)
{
    layPaper();
    {
        std::vector<std::unique_ptr<BaseTAD>> objects;
        for (BaseTAD* object : TS::instance().getTADObjects())
            objects.push_back(object->clone());
        objects.push_back(std::make_unique<SphereTAD>(Vec3<double>{2e-5, 2e-5, 2e-5}, 5e-6));
        std::vector<int> ids(objects.size(), 1);
        TS::instance().setTADObjects(std::move(objects));
        TS::instance().setTADMaterialIDs(ids);
    }
    set("ResultFileName", "Sphere.tsr");
    PatternMaskCmd2 sphere;
    EXPECT_FALSE(run(sphere));
    EXPECT_EQ(sphere.getErrorMessage(), QStringLiteral("Only 'CurvedFiber' and 'GeneralFiber' are allowed."));
    EXPECT_FALSE(QFileInfo::exists(sphere.getResultFolder() + "/mask.tst"));
    // Refused before the structure is dropped: it stays as it was.
    ASSERT_NE(TS::instance().getVG(), nullptr);
    EXPECT_EQ(TS::instance().getVG()->nx(), 40);
    EXPECT_EQ(TS::instance().getTADObjects().size(), 5u);

    layPaper();
    set("ResultFileName", "HighRegion.tsr");
    set("BWRedistribution", "true");
    set("HeightRegion2", "1e-4");
    PatternMaskCmd2 high;
    EXPECT_FALSE(run(high));
    EXPECT_EQ(high.getErrorMessage(),
              QStringLiteral("The height of region 2 must be smaller than the total height of the tuft."));
    EXPECT_FALSE(QFileInfo::exists(high.getResultFolder() + "/mask.tst"));
}

// The fibre mode's checks against the paper in memory (40 x 40 voxels of
// 2 um): the first failing one names what differs.
TEST_F(PatternMaskCmd2FiberTest, ChecksCompareTheMaskWithThePaperInMemory)
{
    layPaper();
    const struct {
        std::vector<std::pair<const char*, const char*>> settings;
        const char* message;
    } cases[] = {
        {{{"BWRedistribution", "true"}, {"HeightRegion1", "0"}}, "The height of region 1 must be positive."},
        // Equal heights count as region 2 too low.
        {{{"BWRedistribution", "true"}, {"HeightRegion1", "2e-5"}},
         "The height of region 2 lust be larger than the height of region 1."},
        {{{"VoxelLength", "2.5e-6"}},
         "The given voxel length and the voxel length of the current geometry must be equal."},
        // Two cells of 40 voxels need a paper of 80.
        {{{"NumberSymCellsX", "2"}},
         "Size of the mask (80) and the current geometry (40) must be equal in x-direction."},
        // 40.5 voxels round away from zero.
        {{{"Width", "8.099999999999999e-05"}},
         "Size of the mask (41) and the current geometry (40) must be equal in y-direction."},
        {{{"RelativeRedistribution", "0.95"}},
         "The parameters 'RelativeRedistribution' must be in the range [0.0,0.9]."},
        {{{"RelativeRedistribution", "-0.01"}},
         "The parameters 'RelativeRedistribution' must be in the range [0.0,0.9]."},
    };
    const SettingsMap base = SettingsStore::instance().current;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        SettingsStore::instance().current = base;
        for (const auto& [key, value] : c.settings)
            set(key, value);
        PatternMaskCmd2 cmd;
        EXPECT_FALSE(cmd.prepare(true));
        EXPECT_EQ(cmd.getErrorMessage().toStdString(), c.message);
    }
    SettingsStore::instance().current = base;
    set("RelativeRedistribution", "0.9");
    PatternMaskCmd2 edge;
    EXPECT_TRUE(edge.prepare(true)) << edge.getErrorMessage().toStdString();
}

// The fibres move into a domain of the mask's height that repeats only in
// the paper plane, whatever the periodicity of the paper's own domain.
TEST_F(PatternMaskCmd2FiberTest, FibreDomainIsNotPeriodicAcrossThePaper)
{
    layPaper();
    Domain* paper = TS::instance().getDomain();
    ASSERT_NE(paper, nullptr);
    paper->periodic = {true, true, true};
    PatternMaskCmd2 cmd;
    ASSERT_TRUE(run(cmd)) << cmd.getErrorMessage().toStdString();
    const Domain* shaped = TS::instance().getDomain();
    ASSERT_NE(shaped, nullptr);
    EXPECT_TRUE(shaped->periodic[0]);
    EXPECT_TRUE(shaped->periodic[1]);
    EXPECT_FALSE(shaped->periodic[2]);
    EXPECT_EQ(shaped->origin.z, 0.0);
}

// Negative spreads are refused; with a spread the tallest tuft raises the
// structure above the mask, and the report states the SVF and grammages.
TEST_F(PatternMaskCmd2FiberTest, ShapeVariationsAreCheckedAndGrowTheStructure)
{
    layPaper();
    set("UseShapeVariations", "true");
    const struct {
        const char* key;
        const char* message;
    } cases[] = {
        {"HeightVariation", "The 'HeightVariation' is not allowed to be negative."},
        {"WidthVariation", "The 'WidthVariation' is not allowed to be negative."},
        {"LengthVariation", "The 'LengthVariation' is not allowed to be negative."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        set(c.key, "-0.1");
        PatternMaskCmd2 cmd;
        EXPECT_FALSE(cmd.prepare(true));
        EXPECT_EQ(cmd.getErrorMessage().toStdString(), c.message);
        set(c.key, "0");
    }

    set("HeightVariation", "0.3");
    set("WidthVariation", "0.2");
    // This seed draws a tuft 1.24 times as high above the base as the mask's.
    set("RandomSeed", "2");
    PatternMaskCmd2 cmd;
    ASSERT_TRUE(run(cmd)) << cmd.getErrorMessage().toStdString();
    const std::unique_ptr<VG> mask = cellMask(cmd);
    ASSERT_NE(mask, nullptr);
    const int nz = TS::instance().getVG()->nz();
    seedRandom(2);
    const double factor = cmd.drawShapeVariations().heightFactors[0][0];
    ASSERT_GT(factor, 1.2);
    const double v = 2e-6, H = cmd.tuftHeight(cmd.outerWidthCurve(), cmd.outerLengthCurve());
    const double h0 = cmd.maskBaseHeight(*mask);
    EXPECT_GT(h0, 0.0);
    EXPECT_LT(h0, H);
    EXPECT_EQ(nz, int((H + (factor - 1.0) * (H - h0) + v) / v));
    EXPECT_GT(nz, mask->nz());
    const ResultInfo info(QDir(cmd.getResultFolder() + "/..").filePath("Tuft.tsr"));
    const QString page = info.getInfoPage();
    EXPECT_TRUE(page.contains("Total tuft SVF: ")) << page.toStdString();
    EXPECT_TRUE(page.contains("Start grammage: ")) << page.toStdString();
    EXPECT_TRUE(page.contains("Final grammage: ")) << page.toStdString();

    // A seed whose only tuft comes out lower than the mask's: the structure
    // is as high as that tuft, below the mask.
    int seed = 3;
    for (;; ++seed) {
        ASSERT_LT(seed, 100);
        seedRandom(std::uint64_t(seed));
        if (cmd.drawShapeVariations().heightFactors[0][0] < 0.9)
            break;
    }
    seedRandom(std::uint64_t(seed));
    const double lower = cmd.drawShapeVariations().heightFactors[0][0];
    set("RandomSeed", QString::number(seed));
    PatternMaskCmd2 low;
    ASSERT_TRUE(run(low)) << low.getErrorMessage().toStdString();
    const int lowNz = TS::instance().getVG()->nz();
    EXPECT_EQ(lowNz, int(((H - h0) * lower + h0 + v) / v)) << seed;
    EXPECT_LT(lowNz, mask->nz());
}

// A column of 4 x 4 x 10 voxels of 1 um: value 1 in the bottom slice, paper
// above, a potential rising by 1/8 per slice.
class MaskGuidanceTest : public PatternMaskCmd2Test
{
protected:
    void SetUp() override
    {
        PatternMaskCmd2Test::SetUp();
        SettingsMap map;
        map.put("VoxelLength", v);
        cmd.readParameters(map);
        mask.resize(4, 4, 10);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                mask.set(x, y, 0, 1);
        mask.gatherStatistics();
        for (int z = 0; z < 10; ++z)
            for (int i = 0; i < 16; ++i)
                field.values[std::size_t(z * 16 + i)] = float(z) / 8.0f;
        domain.setByVoxelNumber(Vec3<double>(0, 0, 1e-5), 4, 4, 10, v, {true, true, false});
    }
    static constexpr double v = 1e-6;
    PatternMaskCmd2 cmd;
    VG mask;
    VolumeField field{4, 4, 10, VolumeField::CENTERED};
    Domain domain;
};

TEST_F(MaskGuidanceTest, MarchStopsAtTheFirstVoxelOfTheLevel)
{
    const struct {
        double level;
        double z;  // above the domain's origin
    } cases[] = {{0.5, 4 * v}, {0.3, 3 * v}, {0.0, 0.0}, {-0.2, 0.0}, {0.99, 8 * v}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // x beyond the domain: the displacement keeps the unwrapped position.
        const std::vector<Vec3<double>> out =
            cmd.projectToLevel({{5.5 * v, 1.5 * v, 1e-5 + 7 * v}}, domain, field, mask, c.level);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_NEAR(out[0].x, 5.5 * v, 1e-12);
        EXPECT_NEAR(out[0].y, 1.5 * v, 1e-12);
        EXPECT_NEAR(out[0].z, 1e-5 + c.z, 1e-12);
    }
}

// The potential rises by 1/8 per slice straight up: a lift of d walks
// ceil(|d| / v) whole voxel lengths along z and so gains that many eighths.
TEST_F(MaskGuidanceTest, LiftWalksWholeVoxelStepsAlongThePotential)
{
    const double o = 1e-5;  // the domain's origin z
    const struct {
        double z, height;  // point above the origin, relative height
        double expected;   // lifted z above the origin
    } cases[] = {
        {4.5 * v, 0.0, 4.5 * v},          // no height: the point stays
        {12.5 * v, 0.0, 2.5 * v},         // above the domain: wrapped in z
        {4.5 * v, 2.5 * v, 7.5 * v},      // three steps up
        {4.5 * v, 0.3 * v, 5.5 * v},      // under a voxel: still one step
        {4.5 * v, -2.5 * v, 1.5 * v},     // three steps down
        {4.5 * v, -20.0 * v, 0.0},        // held at the grid bottom
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height / v);
        SCOPED_TRACE(c.z / v);
        // x beyond the domain: the point keeps its unwrapped x and y.
        const std::vector<Vec3<double>> out =
            cmd.liftPoints({{5.5 * v, 1.5 * v, o + c.z}}, domain, field, mask, {c.height});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_NEAR(out[0].x, 5.5 * v, 1e-12);
        EXPECT_NEAR(out[0].y, 1.5 * v, 1e-12);
        EXPECT_NEAR(out[0].z, o + c.expected, 1e-12);
    }
    // Each point takes its own height; a projected point lifted by its
    // deviation ends three eighths above its level.
    const std::vector<Vec3<double>> projected =
        cmd.projectToLevel({{1.5 * v, 1.5 * v, o}, {2.5 * v, 2.5 * v, o}}, domain, field, mask, 0.5);
    const std::vector<Vec3<double>> lifted = cmd.liftPoints(projected, domain, field, mask, {2.5 * v, 0.0});
    ASSERT_EQ(lifted.size(), 2u);
    // Marched points sit on voxel faces: the level is read at the centre of
    // the voxel above the face.
    const auto level = [&](Vec3<double> p) {
        p.z += 0.5 * v;
        return PatternMaskCmd2::levelAt(
            PatternMaskCmd2::voxelIndex(PatternMaskCmd2::wrapIntoDomain(p, domain), v, mask), field, mask);
    };
    EXPECT_NEAR(lifted[0].z, projected[0].z + 3 * v, 1e-12);
    EXPECT_DOUBLE_EQ(level(projected[0]), 0.5);
    EXPECT_DOUBLE_EQ(level(lifted[0]), 0.875);
    EXPECT_EQ(lifted[1], projected[1]);
}

// A potential rising along x and z alike: the walk leaves the vertical and
// carries the point sideways by as much as up.
TEST_F(MaskGuidanceTest, LiftFollowsATiltedGradientSideways)
{
    VG paper;
    paper.resize(8, 4, 10);
    paper.gatherStatistics();
    VolumeField tilted{8, 4, 10, VolumeField::CENTERED};
    for (int z = 0; z < 10; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                tilted.values[std::size_t((z * 4 + y) * 8 + x)] = float(x + z) / 20.0f;
    Domain wide;
    wide.setByVoxelNumber(Vec3<double>(0, 0, 0), 8, 4, 10, v, {true, true, false});
    const double s = v / std::sqrt(2.0);  // one diagonal step per axis
    for (const double sign : {1.0, -1.0}) {
        SCOPED_TRACE(sign);
        const std::vector<Vec3<double>> out =
            cmd.liftPoints({{3.5 * v, 1.5 * v, 4.5 * v}}, wide, tilted, paper, {sign * 1.5 * v});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_NEAR(out[0].x, 3.5 * v + sign * 2 * s, 1e-12);
        EXPECT_NEAR(out[0].y, 1.5 * v, 1e-12);
        EXPECT_NEAR(out[0].z, 4.5 * v + sign * 2 * s, 1e-12);
    }
}

// Walks between levels of the potential z/8: a walk ends on the first voxel
// at or past the target; one that would enter a voxel of potential exactly 1
// or of mask value 1 stops short of it instead.
TEST_F(MaskGuidanceTest, LevelWalkEndsAtTheTargetOrBeforeAStopVoxel)
{
    const struct {
        double z, from, to;  // local start height, current and target level
        double expected;     // local end height
    } cases[] = {
        {4.5 * v, 0.5, 0.5, 4.5 * v},     // equal levels: no step
        {2.5 * v, 0.25, 0.6, 5.5 * v},    // up to level 0.625
        {2.5 * v, 0.25, 0.99, 7.5 * v},   // voxel 8 holds exactly 1
        {5.5 * v, 0.625, 0.2, 1.5 * v},   // down to level 0.125
        {5.5 * v, 0.625, -1.0, 1.5 * v},  // voxel 0 is mask value 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        Vec3<double> local(1.5 * v, 2.5 * v, c.z);
        cmd.moveToLevel(local, c.from, c.to, domain, field, mask);
        EXPECT_NEAR(local.x, 1.5 * v, 1e-12);
        EXPECT_NEAR(local.y, 2.5 * v, 1e-12);
        EXPECT_NEAR(local.z, c.expected, 1e-12);
    }
}

// A walk stops on the potential a voxel stands for, not on what the file
// holds there: a voxel of mask value 2 is at potential 1 and one of mask value
// 1 at 0, whatever the volume's value.
TEST_F(MaskGuidanceTest, LevelWalkReadsTheMaskBeforeTheFile)
{
    // Down through a mask-2 slice at z = 4 whose file value is 0, in a field
    // (z - 4) / 8: the slice is passed, the walk ends at level -0.375.
    for (int z = 0; z < 10; ++z)
        for (int i = 0; i < 16; ++i)
            field.values[std::size_t(z * 16 + i)] = float(z - 4) / 8.0f;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            mask.set(x, y, 4, 2);
    Vec3<double> down(1.5 * v, 2.5 * v, 5.5 * v);
    cmd.moveToLevel(down, 0.125, -0.3, domain, field, mask);
    EXPECT_NEAR(down.z, 1.5 * v, 1e-12);

    // Up through a mask-1 slice at z = 3 whose file value is 1, in a field
    // z / 3: the slice is passed, the walk ends at level 4/3.
    for (int z = 0; z < 10; ++z)
        for (int i = 0; i < 16; ++i)
            field.values[std::size_t(z * 16 + i)] = float(z) / 3.0f;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            mask.set(x, y, 4, 0);
            mask.set(x, y, 3, 1);
        }
    Vec3<double> up(1.5 * v, 2.5 * v, 2.5 * v);
    cmd.moveToLevel(up, 2.0 / 3.0, 0.9, domain, field, mask);
    EXPECT_NEAR(up.z, 4.5 * v, 1e-12);
}

TEST_F(MaskGuidanceTest, LongSegmentIsSplitOnItsLevelWithTheMeanDeviation)
{
    auto fibre = std::make_unique<GeneralFiberTAD>(0, 0, std::make_unique<CircularFiberProfile>(0.5 * v));
    // At 4.5 um the midpoint is on level 0.5 already; 2.6 um above it, level
    // 0.5 is reached again at voxel 4 going down.
    fibre->addSegment({0.5 * v, 0.5 * v, 1e-5 + 4.5 * v}, {0.5 * v, 3.5 * v, 1e-5 + 9.7 * v},
                      std::make_unique<CircularFiberProfile>(0.5 * v));
    std::vector<double> deviations{0.2, 0.4};
    const double length = std::hypot(3 * v, 5.2 * v);
    std::unique_ptr<BaseTAD> kept = cmd.splitLongSegments(std::move(fibre), 0.49 * length, domain, field, mask, 0.5,
                                                          deviations);
    const std::vector<Vec3<double>> points = generalFiberPoints(*kept);
    ASSERT_EQ(points.size(), 3u);
    ASSERT_EQ(deviations.size(), 3u);
    EXPECT_DOUBLE_EQ(deviations[1], 0.3);
    EXPECT_NEAR(points[1].x, 0.5 * v, 1e-12);
    EXPECT_NEAR(points[1].y, 2.0 * v, 1e-12);
    // The midpoint 7.1 um walks down in steps of 1 um until its voxel's level
    // is at most 0.5: 7.1 -> 6.1 -> 5.1 -> 4.1 (voxel 4).
    EXPECT_NEAR(points[1].z, 1e-5 + 4.1 * v, 1e-9);
    EXPECT_DOUBLE_EQ(meanSegmentLength({points[0], points[0]}), 0.0);
    EXPECT_NEAR(meanFiberHeight(*kept), (points[0].z + points[1].z + points[2].z) / 3, 1e-18);
    const std::vector<double> d = heightDeviations(points);
    EXPECT_NEAR(d[0] + d[1] + d[2], 0.0, 1e-18);
    EXPECT_NEAR(d[2] - d[0], points[2].z - points[0].z, 1e-18);

    // A segment of exactly twice the mean length is split too. Both ends lie
    // on level 0.5, so the midpoint stays and the halves are not split again.
    auto level = std::make_unique<GeneralFiberTAD>(0, 0, std::make_unique<CircularFiberProfile>(0.5 * v));
    level->addSegment({0.5 * v, 0.5 * v, 1e-5 + 4.5 * v}, {0.5 * v, 2.5 * v, 1e-5 + 4.5 * v},
                      std::make_unique<CircularFiberProfile>(0.5 * v));
    const std::vector<Vec3<double>> ends = generalFiberPoints(*level);
    std::vector<double> flat{0.0, 0.0};
    kept = cmd.splitLongSegments(std::move(level), (ends[1].y - ends[0].y) / 2.0, domain, field, mask, 0.5, flat);
    EXPECT_EQ(generalFiberPoints(*kept).size(), 3u);
    EXPECT_EQ(flat.size(), 3u);
}

// A segment that would need more than ten times the fibre's points stays as
// it was: the fibre handed in comes back with its deviations.
TEST_F(MaskGuidanceTest, SplittingThatNeedsTooManyPointsKeepsTheFibre)
{
    auto fibre = std::make_unique<GeneralFiberTAD>(0, 0, std::make_unique<CircularFiberProfile>(0.5 * v));
    fibre->addSegment({0.5 * v, 0.5 * v, 1e-5 + 4.5 * v}, {0.5 * v, 3.5 * v, 1e-5 + 9.7 * v},
                      std::make_unique<CircularFiberProfile>(0.5 * v));
    const BaseTAD* handedIn = fibre.get();
    std::vector<double> deviations{0.2, 0.4};
    const double length = std::hypot(3 * v, 5.2 * v);
    testing::LogCapture log;
    // Pieces below 2 / 1000 of the segment: rounds of 2, 3, 5, 9, 17 and 33 points.
    std::unique_ptr<BaseTAD> kept = cmd.splitLongSegments(std::move(fibre), length / 1000.0, domain, field, mask,
                                                          0.5, deviations);
    EXPECT_EQ(kept.get(), handedIn);
    EXPECT_EQ(generalFiberPoints(*kept).size(), 2u);
    EXPECT_EQ(deviations, (std::vector<double>{0.2, 0.4}));
    EXPECT_NE(log.text().find("   - split failed! number of points: 33 (2).\n"), std::string::npos) << log.text();
}

// A steep fibre is thinned until the grammage is at most the target, whatever
// its cross-section; a flat one cannot be thinned and the passes stop instead
// of running on.
TEST_F(MaskGuidanceTest, ThinningReachesTheTargetOrStops)
{
    std::array<ConstituentMaterial, 16> materials;
    materials[1].setManualSolid();
    std::array<double, 16> densities{};
    densities[1] = 1500.0;
    Domain box;
    box.setByVoxelNumber(Vec3<double>(0, 0, 0), 24, 24, 24, v, {true, true, false});
    const auto grammage = [&](const std::vector<std::unique_ptr<BaseTAD>>& fibres) {
        VG grid;
        grid.resize(24, 24, 24);
        Voxelizer voxelizer(&grid, nullptr, &box, 1);
        voxelizer.addToVG(fibres[0].get(), 1, 1);
        grid.gatherStatistics();
        return MassStatistics(grid, v, materials, densities).arealMasses().z;
    };
    const auto profile = [](bool elliptical) -> std::unique_ptr<FiberProfile> {
        if (elliptical)
            return std::make_unique<EllipticalFiberProfile>(6 * v, 4 * v, Vec3<double>(1, 0, 0));
        return std::make_unique<CircularFiberProfile>(5 * v);
    };
    const struct {
        bool steep;
        bool elliptical;
    } cases[] = {{true, false}, {false, false}, {true, true}};
    for (const auto& c : cases) {
        const bool steep = c.steep;
        SCOPED_TRACE(::testing::Message() << "steep " << steep << ", elliptical " << c.elliptical);
        auto fibre = std::make_unique<GeneralFiberTAD>(0, 0, profile(c.elliptical));
        if (steep)
            fibre->addSegment({12 * v, 12 * v, 1 * v}, {12 * v, 12 * v, 23 * v}, profile(c.elliptical));
        else
            fibre->addSegment({1 * v, 12 * v, 12 * v}, {23 * v, 12 * v, 12 * v}, profile(c.elliptical));
        std::vector<std::unique_ptr<BaseTAD>> fibres;
        fibres.push_back(std::move(fibre));
        const double start = grammage(fibres);
        const double target = 0.9 * start;
        cmd.thinFibers(box, fibres, {1}, materials, densities, target);
        const double end = grammage(fibres);
        if (steep) {
            EXPECT_LE(end, target);
            EXPECT_GE(end, 0.8 * start);
        } else {
            EXPECT_DOUBLE_EQ(end, start);
        }
    }
}

// V = z / 20 + h(x), h equal at x = 2 and 4 but not at 1 and 5: from x = 3
// the first step sees a vertical gradient only, the second a tilted one.
TEST_F(MaskGuidanceTest, GradientModesAndDirectionsInTheLevelSurface)
{
    const double L = 4e-6, W = 2e-6;
    SettingsMap map;
    map.put("VoxelLength", v);
    map.put("Length", L);
    map.put("Width", W);
    map.put("Pattern", "Regular");
    PatternMaskCmd2 cell;
    cell.readParameters(map);
    const float h[8] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.1f, 0.1f};
    VolumeField tilted{8, 4, 10, VolumeField::CENTERED};
    for (int z = 0; z < 10; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                tilted.values[std::size_t((z * 4 + y) * 8 + x)] = float(z) / 20.0f + h[x];
    Domain wide;
    wide.setByVoxelNumber(Vec3<double>(0, 0, 0), 8, 4, 10, v, {true, true, false});
    const std::array<int, 3> idx{3, 1, 4};
    const Vec3<double> vertical = PatternMaskCmd2::potentialGradient(idx, wide, tilted, 0);
    EXPECT_NEAR(vertical.x, 0.0, 1e-12);
    EXPECT_NEAR(vertical.z, 1.0, 1e-12);
    // Mode 1 goes on to the step with a horizontal part, not divided by it.
    const Vec3<double> g = PatternMaskCmd2::potentialGradient(idx, wide, tilted, 1);
    const double tilt = 0.1f, rise = double(6.0f / 20.0f) - double(2.0f / 20.0f);
    EXPECT_NEAR(g.x, tilt / std::hypot(tilt, rise), 1e-6);
    EXPECT_NEAR(g.y, 0.0, 1e-12);
    EXPECT_NEAR(g.z, rise / std::hypot(tilt, rise), 1e-6);
    // Steepest descent inside the level surface: across g, downhill.
    const Vec3<double> t = cell.levelTangent(idx, Vec3<double>(L / 4, W / 2, 0), wide, tilted);
    EXPECT_NEAR(t.x * g.x + t.y * g.y + t.z * g.z, 0.0, 1e-9);
    EXPECT_NEAR(t.y, 0.0, 1e-12);
    EXPECT_NEAR(t.x, g.z, 1e-9);
    EXPECT_NEAR(t.z, -g.x, 1e-9);
    // A vertical-only gradient after 25 steps: the horizontal search of
    // the cell coordinate, which at (L/4, W/2) falls fastest toward the
    // corners at x = 0 (c = (u / (W/2)) (l / (L/2)), radius L/16).
    seedRandom(5);
    const Vec3<double> flat = cell.levelTangent({1, 1, 4}, Vec3<double>(L / 4, W / 2, 0), domain, field);
    EXPECT_EQ(flat.z, 0.0);
    EXPECT_NEAR(flat.x, -std::sqrt(0.5), 0.1);
    EXPECT_NEAR(std::fabs(flat.y), std::sqrt(0.5), 0.1);
}

// The fibre share of each slice among paper and fibre voxels, averaged over
// three height regions that share their border slices; a slice without
// either still counts in its region's divisor.
TEST_F(MaskGuidanceTest, FibreFractionByHeightRegion)
{
    SettingsMap map;
    map.put("VoxelLength", v);
    map.put("MaskMode", "Fiber");
    map.put("BWRedistribution", true);
    map.put("HeightRegion1", 2.5 * v);  // slice 3
    map.put("HeightRegion2", 6.4 * v);  // slice 6
    PatternMaskCmd2 svf;
    svf.readParameters(map);
    std::vector<std::unique_ptr<BaseTAD>> fibres;
    for (const double z : {3.5 * v, 6.2 * v}) {
        auto fibre = std::make_unique<GeneralFiberTAD>(0, 0, std::make_unique<CircularFiberProfile>(0.9 * v));
        fibre->addSegment({0.0, 1.5 * v, 1e-5 + z}, {4 * v, 1.5 * v, 1e-5 + z},
                          std::make_unique<CircularFiberProfile>(0.9 * v));
        fibres.push_back(std::move(fibre));
    }
    // The same voxels counted here: mask slice 0 is all 1, the fibres 4.
    VG grid(mask);
    {
        Voxelizer voxelizer(&grid, nullptr, &domain, 1);
        for (std::size_t i = 0; i < fibres.size(); ++i)
            voxelizer.addToVG(fibres[i].get(), 4, std::int32_t(i + 1));
    }
    std::vector<double> share(10, 0.0);
    double c0 = 0.0, c4 = 0.0;
    for (int z = 0; z < 10; ++z) {
        double n0 = 0.0, n4 = 0.0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                n0 += grid.get(x, y, z) == 0;
                n4 += grid.get(x, y, z) == 4;
            }
        if (n0 + n4 > 0)
            share[std::size_t(z)] = n4 / (n0 + n4);
        c0 += n0;
        c4 += n4;
    }
    ASSERT_GT(share[3], 0.0);
    ASSERT_GT(share[6], 0.0);
    testing::LogCapture log;
    double total = -1.0;
    const std::array<double, 3> regions = svf.measureFiberSVF(mask, domain, fibres, total);
    EXPECT_NEAR(regions[0], (share[0] + share[1] + share[2] + share[3]) / 4, 1e-12);
    EXPECT_NEAR(regions[1], (share[3] + share[4] + share[5] + share[6]) / 4, 1e-12);
    EXPECT_NEAR(regions[2], (share[6] + share[7] + share[8] + share[9]) / 4, 1e-12);
    EXPECT_NEAR(total, c4 / (c0 + c4), 1e-12);
    EXPECT_EQ(log.text().find("Enlarge"), std::string::npos) << log.text();
    // A domain wider than the grid extends the copy by the difference.
    Domain wider;
    wider.setByVoxelNumber(Vec3<double>(0, 0, 1e-5), 6, 4, 10, v, {true, true, false});
    svf.measureFiberSVF(mask, wider, fibres, total);
    EXPECT_NE(log.text().find("Enlarge mask geometry: (2,0,0).\n"), std::string::npos) << log.text();
}

// One pass whatever the target above zero: a vertical segment loses 2 % of
// its radius, a horizontal one nothing, and the joint takes their mean.
TEST_F(MaskGuidanceTest, ThinningPassTapersTheJointToTheMeanRadius)
{
    std::array<ConstituentMaterial, 16> materials;
    materials[1].setManualSolid();
    std::array<double, 16> densities{};
    densities[1] = 1500.0;
    Domain box;
    box.setByVoxelNumber(Vec3<double>(0, 0, 0), 16, 16, 16, v, {true, true, false});
    const double r = 2 * v;
    auto fibre = std::make_unique<GeneralFiberTAD>(0, 0, std::make_unique<CircularFiberProfile>(r));
    fibre->addSegment({8 * v, 8 * v, 2 * v}, {8 * v, 8 * v, 8 * v}, std::make_unique<CircularFiberProfile>(r));
    fibre->addSegment({8 * v, 8 * v, 8 * v}, {14 * v, 8 * v, 8 * v}, std::make_unique<CircularFiberProfile>(r));
    std::vector<std::unique_ptr<BaseTAD>> fibres;
    fibres.push_back(std::move(fibre));
    cmd.thinFibers(box, fibres, {1}, materials, densities, 1e9);
    const auto* thinned = dynamic_cast<const GeneralFiberTAD*>(fibres[0].get());
    ASSERT_NE(thinned, nullptr);
    ASSERT_EQ(thinned->numberOfSegments(), 2);
    const auto* first = dynamic_cast<const CircularFiberProfile*>(&thinned->segment(0).profile());
    const auto* second = dynamic_cast<const CircularFiberProfile*>(&thinned->segment(1).profile());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NEAR(first->radius1(), 0.98 * r, 1e-18);
    EXPECT_NEAR(first->radius2(), 0.99 * r, 1e-18);
    EXPECT_NEAR(second->radius1(), 0.99 * r, 1e-18);
    EXPECT_NEAR(second->radius2(), r, 1e-18);
    EXPECT_TRUE(second->isTapered());
}

TEST_F(MaskGuidanceTest, CellCoordinateIsOneAtTheCentreAndZeroOnTheBorder)
{
    const double L = 4e-6, W = 2e-6;
    const struct {
        const char* pattern;
        double x, y, c, d;
    } cases[] = {
        {"Ridge", 0.3 * L, W / 4, 0.5, W / 4},
        {"Ridge", -0.3 * L, W + W / 4, 0.5, W / 4},
        {"Regular", L / 2, W / 2, 1.0, W / 2},
        {"Regular", L / 4, W / 2, 0.5, L / 4},
        {"Regular", 0.0, W / 3, 0.0, 0.0},
        {"Staggered", L / 2, W / 2, 1.0, L * W / 4 / std::hypot(L / 2, W / 2)},
        {"Staggered", 3 * L / 4, W / 4, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + std::to_string(c.x) + " " + std::to_string(c.y));
        SettingsMap map;
        map.put("VoxelLength", v);
        map.put("Length", L);
        map.put("Width", W);
        map.put("Pattern", c.pattern);
        PatternMaskCmd2 cell;
        cell.readParameters(map);
        Vec3<double> p(c.x, c.y, 7e-6);
        double d = -1.0;
        EXPECT_NEAR(cell.cellCoordinate(p, d), c.c, 1e-9);
        EXPECT_NEAR(d, c.d, 1e-15);
        EXPECT_GE(p.x, 0.0);
        EXPECT_LE(p.x, L);
        EXPECT_GE(p.y, 0.0);
        EXPECT_LE(p.y, W);
        EXPECT_EQ(p.z, 0.0);
    }
}

// A bend above 45 degrees is opened up; 45 degrees itself stays.
TEST_F(MaskGuidanceTest, SharpBendsAreSmoothedAndFortyFiveDegreesStay)
{
    for (const bool sharp : {true, false}) {
        SCOPED_TRACE(sharp);
        GeneralFiberTAD fibre(0, 0, std::make_unique<CircularFiberProfile>(0.2 * v));
        const Vec3<double> a(0, 0, 0), b(4 * v, 0, 0), c = sharp ? Vec3<double>(4 * v, 4 * v, 0)
                                                                 : Vec3<double>(8 * v, 4 * v, 0);
        fibre.addSegment(a, b, std::make_unique<CircularFiberProfile>(0.2 * v));
        fibre.addSegment(b, c, std::make_unique<CircularFiberProfile>(0.2 * v));
        cmd.smoothBends(fibre, 4 * v);
        const std::vector<Vec3<double>> points = generalFiberPoints(fibre);
        ASSERT_EQ(points.size(), 3u);
        const Vec3<double> u(points[1].x - points[0].x, points[1].y - points[0].y, 0);
        const Vec3<double> w(points[2].x - points[1].x, points[2].y - points[1].y, 0);
        const double angle = std::acos((u.x * w.x + u.y * w.y) / std::hypot(u.x, u.y) / std::hypot(w.x, w.y)) *
                             180.0 / 3.14159265358979323846;
        if (sharp) {
            EXPECT_LE(angle, 45.0);
            EXPECT_LT(points[1].x, 4 * v);
            EXPECT_GT(points[1].y, 0.0);
        } else {
            EXPECT_NEAR(angle, 45.0, 1e-9);
            EXPECT_EQ(points[1].x, 4 * v);
        }
    }
}

TEST_F(MaskGuidanceTest, NoShiftOrAPointOnTheBorderStaysWhereItIs)
{
    SettingsMap map;
    map.put("VoxelLength", v);
    map.put("Length", 4 * v);
    map.put("Width", 4 * v);
    map.put("Pattern", "Regular");
    PatternMaskCmd2 cell;
    cell.readParameters(map);
    const std::vector<Vec3<double>> points{{1.5 * v, 2.5 * v, 1e-5 + 4.5 * v}, {0.0, 1.5 * v, 1e-5 + 4.5 * v}};
    for (const double s : {0.0, -0.3})
        EXPECT_EQ(cell.shiftTowardBorder(points, domain, field, mask, 0.5, s), points) << s;
    EXPECT_EQ(cell.shiftTowardBorder({points[1]}, domain, field, mask, 0.5, 0.5)[0], points[1]);
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// One command with its cell and pattern, and a periodic domain of its cells.
class ShapeVariationTest : public testing::DefaultsProjectTest
{
protected:
    void configure(const char* pattern, double spread = 0.0)
    {
        SettingsMap map;
        map.put("Pattern", pattern);
        map.put("VoxelLength", 1e-4);
        map.put("Length", L);
        map.put("Width", W);
        map.put("NumberSymCellsX", 2);
        map.put("NumberSymCellsY", 2);
        map.put("HeightVariation", spread);
        map.put("WidthVariation", spread);
        map.put("LengthVariation", spread);
        cmd.readParameters(map);
        domain.setByVoxelNumber(Vec3<double>(1e-3, -2e-3, 0.0), 80, 60, 30, 1e-4, {true, true, false});
    }
    // Variations of 0 everywhere but one tuft.
    TuftShapeVariations oneTuft(int ix, int iy, double h, double w, double l) const
    {
        TuftShapeVariations v = cmd.drawShapeVariations();
        v.heightFactors[std::size_t(ix)][std::size_t(iy)] = h;
        v.widthVariations[std::size_t(ix)][std::size_t(iy)] = w;
        v.lengthVariations[std::size_t(ix)][std::size_t(iy)] = l;
        return v;
    }
    Vec3<double> at(double x, double y, double z) const
    {
        return Vec3<double>(domain.origin.x + x, domain.origin.y + y, z);
    }
    static constexpr double L = 0.004, W = 0.003;
    PatternMaskCmd2 cmd;
    Domain domain;
};

TEST_F(ShapeVariationTest, ZeroVariationLeavesEveryPointExactlyInPlace)
{
    for (const char* pattern : {"Regular", "Ridge", "Staggered"}) {
        SCOPED_TRACE(pattern);
        configure(pattern);
        seedRandom(3);
        const TuftShapeVariations v = cmd.drawShapeVariations();
        ASSERT_EQ(v.heightFactors.size(), std::string(pattern) == "Staggered" ? 4u : 2u);
        std::vector<Vec3<double>> points;
        for (int i = 0; i < 200; ++i)
            points.push_back(at(randomUniform(-L, 3 * L), randomUniform(-W, 3 * W), randomUniform(0.0, 0.003)));
        const std::vector<Vec3<double>> moved = cmd.applyShapeVariation(points, domain, 0.001, v.heightFactors, v.widthVariations,
                                                                         v.lengthVariations);
        ASSERT_EQ(moved.size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(moved[i].x, points[i].x);
            EXPECT_EQ(moved[i].y, points[i].y);
            EXPECT_EQ(moved[i].z, points[i].z);
        }
    }
}

// Gaussian draws clamped to +-0.5: a spread of 0.2 averages to the nominal
// shape, a spread of 3 piles up on the bounds.
TEST_F(ShapeVariationTest, DrawsStayWithinTheirBoundsAndAverageToTheNominalShape)
{
    SettingsMap map;
    map.put("Pattern", "Staggered");
    map.put("NumberSymCellsX", 20);
    map.put("NumberSymCellsY", 25);
    for (const double spread : {0.2, 3.0}) {
        SCOPED_TRACE(spread);
        map.put("HeightVariation", spread);
        map.put("WidthVariation", spread);
        map.put("LengthVariation", spread);
        cmd.readParameters(map);
        seedRandom(11);
        const TuftShapeVariations v = cmd.drawShapeVariations();
        ASSERT_EQ(v.heightFactors.size(), 40u);
        double sum[3] = {0, 0, 0}, squares = 0.0;
        int onBound = 0, n = 0;
        for (std::size_t ix = 0; ix < 40; ++ix) {
            ASSERT_EQ(v.heightFactors[ix].size(), 25u);
            for (std::size_t iy = 0; iy < 25; ++iy) {
                const double d[3] = {v.heightFactors[ix][iy] - 1.0, v.widthVariations[ix][iy],
                                     v.lengthVariations[ix][iy]};
                for (int k = 0; k < 3; ++k) {
                    ASSERT_LE(std::fabs(d[k]), 0.5);
                    sum[k] += d[k];
                    onBound += std::fabs(d[k]) == 0.5;
                }
                squares += d[0] * d[0];
                ++n;
            }
        }
        // Four standard errors of the mean of 1000 draws.
        for (const double s : sum)
            EXPECT_NEAR(s / n, 0.0, 4.0 * std::min(spread, 0.5) / std::sqrt(double(n)));
        if (spread < 1.0) {
            EXPECT_NEAR(std::sqrt(squares / n), spread, 0.03);
            // 1.2 % of 3000 draws lie beyond 2.5 standard deviations.
            EXPECT_LT(onBound, 80);
        } else {
            EXPECT_GT(onBound, 3 * n * 8 / 10);
        }
    }
}

TEST_F(ShapeVariationTest, StaggeredCornerTuftsAreSharedByTheirCells)
{
    configure("Staggered");
    const double e = 2e-4;
    const struct {
        double x, y;
        int ix, iy;
    } cases[] = {
        {L / 2, W / 2, 0, 0},       {1.5 * L, 1.5 * W, 1, 1},  // centre tufts
        {L - e, W - e, 3, 1},       {L + e, W + e, 3, 1},      // one corner from two cells
        {L - e, W + e, 3, 1},       {2 * L - e, e, 2, 0},      // the far corner wraps to the first
        {e, 2 * W - e, 2, 0},       {-e, -e, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << " " << c.y);
        const std::array<int, 2> t = cmd.tuftIndex(domain, at(c.x, c.y, 0.0));
        EXPECT_EQ(t[0], c.ix);
        EXPECT_EQ(t[1], c.iy);
    }
}

// On cells of binary-exact size a point can lie exactly on the diamond
// between the edge midpoints; it belongs to the centre tuft.
TEST_F(ShapeVariationTest, StaggeredPointOnTheDiamondBelongsToTheCentreTuft)
{
    SettingsMap map;
    map.put("Pattern", "Staggered");
    map.put("VoxelLength", 1.0 / 64);
    map.put("Length", 0.5);
    map.put("Width", 0.25);
    map.put("NumberSymCellsX", 2);
    map.put("NumberSymCellsY", 2);
    cmd.readParameters(map);
    Domain cells;
    cells.setByVoxelNumber(Vec3<double>(0, 0, 0), 64, 32, 8, 1.0 / 64, {true, true, false});
    const struct {
        double x, y;
        int ix, iy;
    } cases[] = {
        {0.125, 0.0625, 0, 0},   // lower left edge of the diamond
        {0.375, 0.1875, 0, 0},   // upper right edge
        {0.0625, 0.03125, 2, 0}, // inside the lower left corner tuft
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << " " << c.y);
        const std::array<int, 2> t = cmd.tuftIndex(cells, Vec3<double>(c.x, c.y, 0.0));
        EXPECT_EQ(t[0], c.ix);
        EXPECT_EQ(t[1], c.iy);
    }
}

// Known moves of single points: offsets (t, w) from the tuft centre against
// the reaches u = L/4, v = W/4 (regular, ridge), or the staggered diamond's.
TEST_F(ShapeVariationTest, PointsMoveByTheTuftsStretchAndHeightFactor)
{
    const double u = L / 4, v = W / 4, cx = L / 2, cy = W / 2, h0 = 0.001;
    const struct {
        const char* pattern;
        double x, y, z;
        double dx, dy, z1;
    } cases[] = {
        // Regular: the stretch peaks at the reach and ends on the border.
        {"Regular", cx + u, cy, 0.002, 0.2 * u, 0.0, h0 + 1.5 * 0.001},
        {"Regular", cx + u / 2, cy - v / 2, 0.0005, 0.1 * u / 2, -0.05 * v / 2, 0.0005},
        {"Regular", cx + u, cy + 1.5 * v, 0.0, 0.1 * u, 0.05 * 1.5 * v, 0.0},
        {"Regular", cx - 1.5 * u, cy, 0.001, -0.1 * 1.5 * u, 0.0, 0.001},
        // Ridge: x stays, the width stretch has no taper along x.
        {"Ridge", cx + 1.9 * u, cy + v / 2, 0.003, 0.0, 0.05 * v / 2, h0 + 1.5 * 0.002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pattern << " " << c.x << " " << c.y);
        configure(c.pattern);
        const TuftShapeVariations var = oneTuft(0, 0, 1.5, 0.1, 0.2);
        const std::vector<Vec3<double>> moved = cmd.applyShapeVariation(
            {at(c.x, c.y, c.z)}, domain, h0, var.heightFactors, var.widthVariations, var.lengthVariations);
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_NEAR(moved[0].x - at(c.x, c.y, c.z).x, c.dx, 1e-12);
        EXPECT_NEAR(moved[0].y - at(c.x, c.y, c.z).y, c.dy, 1e-12);
        EXPECT_NEAR(moved[0].z, c.z1, 1e-12);
    }
    // A staggered corner tuft stretches about its corner: the two sides of
    // the corner move apart symmetrically (reach 1e-3 along x at w = 0).
    configure("Staggered");
    const TuftShapeVariations var = oneTuft(3, 0, 1.0, 0.0, 0.4);
    const std::vector<Vec3<double>> moved =
        cmd.applyShapeVariation({at(L + 5e-4, 0.0, 0.0), at(L - 5e-4, 0.0, 0.0)}, domain, h0,
                                var.heightFactors, var.widthVariations, var.lengthVariations);
    EXPECT_NEAR(moved[0].x - at(L + 5e-4, 0.0, 0.0).x, 0.2 * 5e-4, 1e-12);
    EXPECT_NEAR(moved[1].x - at(L - 5e-4, 0.0, 0.0).x, -0.2 * 5e-4, 1e-12);
    EXPECT_NEAR(moved[0].y - at(0.0, 0.0, 0.0).y, 0.0, 1e-15);
}

// A mask of 8 x 6 x 10 voxels of 0.25 m (cell 2 x 1.5): the wall top of the
// examined columns, one above the highest wall voxel.
TEST_F(ShapeVariationTest, BaseHeightIsTheTopOfTheWallInTheExaminedColumns)
{
    VG mask;
    mask.resize(8, 6, 10);
    for (int z = 0; z < 10; ++z)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                mask.set(x, y, z, 1);
    const auto wall = [&mask](int x, int y, int top) {
        for (int z = 0; z <= top; ++z)
            mask.set(x, y, z, 0);
    };
    wall(2, 0, 3);  // the Y = 0 row
    wall(0, 3, 5);  // the X = 0 column, and the staggered diagonal's start
    wall(1, 2, 6);  // on the staggered diagonal only
    wall(5, 0, 8);  // beyond nx / 2
    wall(3, 3, 9);  // off every examined column
    mask.gatherStatistics();
    const struct {
        const char* pattern;
        double height;
    } cases[] = {{"Ridge", 4 * 0.25}, {"Regular", 6 * 0.25}, {"Staggered", 7 * 0.25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        SettingsMap map;
        map.put("Pattern", c.pattern);
        map.put("VoxelLength", 0.25);
        map.put("Length", 2.0);
        map.put("Width", 1.5);
        cmd.readParameters(map);
        EXPECT_DOUBLE_EQ(cmd.maskBaseHeight(mask), c.height);
    }
    VG empty;
    empty.resize(8, 6, 10);
    for (int z = 0; z < 10; ++z)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                empty.set(x, y, z, 2);
    EXPECT_DOUBLE_EQ(cmd.maskBaseHeight(empty), -0.25);
}

// The mask building's test of a triangle against the one-cell domain
// 0.008 x 0.006 x 0.0025 m: out only when all corners lie beyond one face.
TEST(TuftTriangleTest, CornersTouchTheDomainUnlessAllLieBeyondOneFace)
{
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 80, 60, 25, 1e-4, {true, true, false});
    const struct {
        Vec3<double> a, b, c;
        bool touches;
    } cases[] = {
        {{0.001, 0.001, 0.001}, {0.002, 0.001, 0.001}, {0.001, 0.002, 0.001}, true},
        // One corner inside, the two others outside on different sides.
        {{0.004, 0.003, 0.001}, {-0.01, 0.003, 0.001}, {0.004, 0.003, 0.02}, true},
        {{-0.001, 0.001, 0.001}, {-0.002, 0.005, 0.002}, {-0.0001, 0.003, 0.0}, false},
        {{0.001, 0.007, 0.001}, {0.002, 0.0061, 0.001}, {0.003, 0.009, 0.002}, false},
        // A corner on the face counts as inside.
        {{0.0, 0.001, 0.001}, {-0.001, 0.001, 0.001}, {-0.002, 0.002, 0.001}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PatternMaskCmd2::triangleTouchesDomain(c.a, c.b, c.c, domain), c.touches)
            << c.a.x << " " << c.b.y << " " << c.c.z;
}

// The solver states its estimate in its own unit; the free memory is in KB.
TEST(PotentialMemoryTest, EstimateIsComparedInKilobytes)
{
    const struct {
        double estimate;
        const char* unit;
        double freeKB;
        double needKB;
        bool fits;
    } cases[] = {
        {512, "MB", 100000, 524288, false},
        {512, "MB", 600000, 524288, true},
        {2, "GB", 1048576, 2097152, false},
        {1000, "KB", 1000, 1000, true},
        {1001, "", 1000, 1001, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.estimate << " " << c.unit << " with " << c.freeKB << " KB free");
        double need = -1.0;
        EXPECT_EQ(PatternMaskCmd2::potentialFitsInMemory(c.estimate, QString::fromLatin1(c.unit), c.freeKB, need),
                  c.fits);
        EXPECT_DOUBLE_EQ(need, c.needKB);
    }
}

TEST(TuftTrialsTable, HasTheHeaderAndOneRowPerTrial)
{
    const QString html = PatternMaskCmd2::trialsTable({{0.0, 0.1, 0.2, 0.3, 0.4, 1.5}, {0.025, 0.12, 0.2, 0.3, 0.4, 0.25}});
    for (const char* text : {"Rel. Redistribution", "Total Tuft SVF [1]", "SVF Reg. 1 [1]", "SVF Reg. 2 [1]",
                             "SVF Reg. 3 [1]", "Error", "0.025", "0.12", "1.5"})
        EXPECT_TRUE(html.contains(text)) << text;
    EXPECT_EQ(html.count("<tr"), 3);
}

}  // namespace
}  // namespace tessaro
