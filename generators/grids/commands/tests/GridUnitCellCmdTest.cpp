#include "generators/grids/commands/GridUnitCellCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/resources/BuiltinDefaults.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

class GridUnitCellCmdTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        ConstituentMaterialsHost::install(&TS::instance());
    }
    void TearDown() override
    {
        ConstituentMaterialsHost::install(nullptr);
        TS::instance().deleteVG();
        ProjectTest::TearDown();
    }

    static SettingsMap defaults()
    {
        SettingsMap map;
        QString error;
        EXPECT_TRUE(BuiltinDefaults::read(map, error)) << error.toStdString();
        map.setPrefix(QStringLiteral("Cancelo:UserDefinedGrid"));
        return map;
    }

    static bool readCheckRun(GridUnitCellCmd& cmd, SettingsMap& map, QString& error)
    {
        const bool ok = cmd.readParameters(map) && cmd.checkParameters() && cmd.checkPreconditions() && cmd.run();
        error = cmd.getErrorMessage();
        return ok;
    }
};

// Three rounded fibres along the space diagonals of each of the 3 x 3 x 4
// cells, between an inlet and an outlet of one cell each.
TEST_F(GridUnitCellCmdTest, DefaultsFillThirtySixCells)
{
    SettingsMap map = defaults();
    GridUnitCellCmd cmd;
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    TS& core = TS::instance();
    const VG* vg = core.getVG();
    ASSERT_NE(vg, nullptr);
    EXPECT_EQ(vg->nx(), 150);
    EXPECT_EQ(vg->ny(), 150);
    EXPECT_EQ(vg->nz(), 300);
    const Domain* d = core.getDomain();
    EXPECT_TRUE(d->periodic[0]);
    EXPECT_TRUE(d->periodic[1]);
    EXPECT_FALSE(d->periodic[2]);
    EXPECT_DOUBLE_EQ(d->origin.z, -5e-05);
    // Every fibre sets voxels of its own at each of the 36 lattice points.
    EXPECT_EQ(core.getTADObjects().size(), 3u * 36u);
    EXPECT_EQ(core.getTADState(), 0);
    // The inlet and outlet layers (below z = 50 and above 250 voxels) hold
    // only the rounded ends that reach over the cells.
    std::uint64_t solid = 0;
    for (int m = 1; m < 16; ++m)
        solid += vg->voxelCount(m);
    const double r = 7.5, L = 50 * std::sqrt(3.0);
    const double cell = 3 * (std::numbers::pi * r * r * L) / (50.0 * 50.0 * 50.0);
    // The three fibres of a cell share their middle; the fraction lies below
    // three whole fibres.
    EXPECT_LT(double(solid) / (150.0 * 150.0 * 200.0), cell);
    EXPECT_GT(double(solid) / (150.0 * 150.0 * 200.0), 0.7 * cell);
}

TEST_F(GridUnitCellCmdTest, ObliqueLatticesAndTheirIndexRange)
{
    // A sheared lattice: the range covers the box enlarged by two lengths.
    const std::array<Vec3<double>, 3> basis{Vec3<double>(1, 0, 0), Vec3<double>(0.5, 1, 0), Vec3<double>(0, 0, 2)};
    std::array<int, 3> min{}, max{};
    GridUnitCellCmd::latticeIndexRange(basis, Vec3<double>(4, 3, 6), min, max);
    // y from -2.24 to 5.24 gives j in -3..6; x = i + j/2 from -2 to 6.
    EXPECT_EQ(min[1], -3);
    EXPECT_EQ(max[1], 6);
    EXPECT_EQ(min[2], -2);
    EXPECT_EQ(max[2], 5);
    EXPECT_LE(min[0], -2 - 3);
    EXPECT_GE(max[0], 6 + 2);

    // Cubic mode drops off-axis components; a second, identical object never
    // sets a voxel of its own.
    SettingsMap map = defaults();
    map.put(QStringLiteral("BasisVector1"), Vec3<double>(5e-05, 1e-05, 0));
    map.put(QStringLiteral("NumberSymCellsZ"), 1);
    map.put(QStringLiteral("Inlet"), 0.0);
    map.put(QStringLiteral("Outlet"), 0.0);
    map.put(QStringLiteral("NumberOfObjects"), 2u);
    map.push(QStringLiteral("Object2"));
    map.put(QStringLiteral("Point1"), QStringLiteral("-2.5e-05,-2.5e-05,-2.5e-05"));
    map.put(QStringLiteral("Point2"), QStringLiteral("2.5e-05,2.5e-05,2.5e-05"));
    map.pop(1);
    GridUnitCellCmd cmd;
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    EXPECT_EQ(TS::instance().getVG()->nx(), 150);
    EXPECT_EQ(TS::instance().getVG()->nz(), 50);
    EXPECT_TRUE(TS::instance().getDomain()->periodic[2]);
    EXPECT_EQ(TS::instance().getTADObjects().size(), 9u);
}

TEST_F(GridUnitCellCmdTest, RefusalsBeforeTheRun)
{
    const struct
    {
        const char* key;
        QString value;
        const char* message;
    } cases[] = {
        {"BasisVector3", "0,0,-5e-05", "The three basis vectors do not span a volume."},
        {"Inlet", "-1e-6", "The inlet is not allowed to be negative."},
        {"Outlet", "-1e-6", "The outlet is not allowed to be negative."},
        {"MaterialIDMode", "PerMaterial", "The 'MaterialIDMode' must be 'MaterialIDPerObjectType' or 'MaterialIDPerMaterial'."},
        {"NumberSymCellsX", "0", "Each voxel count of the grid must lie in 1 to 32767."},
        {"VoxelLength", "0", "The 'VoxelLength' must be positive."},
    };
    for (const auto& c : cases) {
        SettingsMap map = defaults();
        map.put(QLatin1String(c.key), c.value);
        GridUnitCellCmd cmd;
        QString error;
        EXPECT_FALSE(readCheckRun(cmd, map, error)) << c.key;
        EXPECT_EQ(error, QString::fromLatin1(c.message)) << c.key;
        EXPECT_EQ(TS::instance().getVG(), nullptr) << c.key;
    }
}

TEST_F(GridUnitCellCmdTest, MaterialIdsGivenDirectly)
{
    SettingsMap map = defaults();
    map.put(QStringLiteral("MaterialMode"), QStringLiteral("MaterialID"));
    for (int n = 1; n <= 3; ++n)
        map.put(QStringLiteral("Object%1:MaterialID").arg(n), n == 3 ? 1 : 2);
    GridUnitCellCmd cmd;
    ASSERT_TRUE(cmd.readParameters(map));
    // Matrix, three objects, then the first free ID for the overlap.
    EXPECT_EQ(cmd.materials().getMaterialIDs(), (std::vector<std::int32_t>{0, 2, 2, 1, 3}));
    EXPECT_FALSE(cmd.hasHollowObjects());
}

// A hollow sphere in one cell: around a pore matrix its cavity stays matrix
// and no hollow material is added; around a solid matrix a pore material is
// appended and the cavity voxels take its ID, the shell keeping its own.
TEST_F(GridUnitCellCmdTest, CavitiesAreFilledOnlyAroundASolidMatrix)
{
    for (const bool solidMatrix : {false, true}) {
        SCOPED_TRACE(solidMatrix);
        SettingsMap map = defaults();
        for (const char* key : {"NumberSymCellsX", "NumberSymCellsY", "NumberSymCellsZ"})
            map.put(QLatin1String(key), 1);
        map.put(QStringLiteral("Inlet"), 0.0);
        map.put(QStringLiteral("Outlet"), 0.0);
        map.put(QStringLiteral("NumberOfObjects"), 1u);
        map.remove(QStringLiteral("Object1"));
        map.push(QStringLiteral("Object1"));
        map.put(QStringLiteral("Material:Name"), QStringLiteral("Glass"));
        map.put(QStringLiteral("Material:Type"), QStringLiteral("Solid"));
        map.put(QStringLiteral("Type"), QStringLiteral("HollowSphere"));
        map.put(QStringLiteral("Position"), Vec3<double>(2.5e-05, 2.5e-05, 2.5e-05));
        map.put(QStringLiteral("Radius"), 2e-05);
        map.put(QStringLiteral("InnerRadius"), 1e-05);
        map.pop(1);
        if (solidMatrix) {
            map.put(QStringLiteral("MatrixMaterial:Name"), QStringLiteral("Polymer"));
            map.put(QStringLiteral("MatrixMaterial:Type"), QStringLiteral("Solid"));
        }
        GridUnitCellCmd cmd;
        QString error;
        ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
        EXPECT_EQ(cmd.hasHollowObjects(), solidMatrix);
        const std::vector<std::int32_t> ids = cmd.materials().getMaterialIDs();
        // Matrix, the sphere, the overlap and, around a solid, the cavity.
        ASSERT_EQ(ids.size(), solidMatrix ? 4u : 3u);
        const VG* vg = TS::instance().getVG();
        ASSERT_NE(vg, nullptr);
        ASSERT_EQ(vg->nx(), 50);
        const int shellId = ids[1];
        EXPECT_NE(shellId, 0);
        EXPECT_EQ(vg->get(25, 25, 40), shellId);
        EXPECT_EQ(vg->get(0, 0, 0), 0);
        if (solidMatrix) {
            EXPECT_EQ(TS::instance().getDomain()->HollowMaterialID, ids.back());
            EXPECT_NE(ids.back(), 0);
            EXPECT_NE(ids.back(), shellId);
            EXPECT_EQ(vg->get(25, 25, 25), ids.back());
        } else {
            EXPECT_EQ(vg->get(25, 25, 25), 0);
        }
        TS::instance().deleteVG();
    }
}

}  // namespace
}  // namespace tessaro
