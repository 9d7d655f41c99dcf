/*
 * Checks how a TadGeometry becomes the current structure of the core, and how a change of voxel
 * length carries its objects along. The installing tests build a geometry, hand it over with
 * setAsCurrent() or voxelizeAsCurrent(), and then read grid, objects, IDs, statistics and state
 * back from TS::instance(). That core is one shared object, so what a test installs stays until it
 * is removed; these tests finish with deleteVG() for that reason. In the state value, 0 means the
 * objects match the grid, 1 that they need not, and 2 that there are none.
 */
#include "generators/objectediting/EditableGeometry.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "structure/grid/VG.h"
#include "structure/objects/SphereTAD.h"
#include "structure/voxelizer/VoxelStacks.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// A sphere that refuses every change of size.
class FixedSphere : public SphereTAD
{
public:
    using SphereTAD::SphereTAD;
    // Enough to make a geometry containing this sphere refuse a new voxel length.
    bool isResizable() const override { return false; }
    // A clone has to be a FixedSphere again, or a geometry working on copies would lose the
    // refusal.
    std::unique_ptr<BaseTAD> clone() const override { return std::make_unique<FixedSphere>(*this); }
};

// Also called with h = 0 to get a domain that has no usable voxel length.
Domain cube(int n, double h)
{
    Domain d;
    d.setByVoxelNumber(Vec3<double>(0, 0, 0), n, n, n, h, {false, false, false});
    return d;
}

// Returns a new list on each call, because a vector of unique_ptr cannot be copied.
std::vector<std::unique_ptr<BaseTAD>> spheres()
{
    std::vector<std::unique_ptr<BaseTAD>> list;
    list.push_back(std::make_unique<SphereTAD>(Vec3<double>(2, 3, 4), 1.5));
    list.push_back(std::make_unique<SphereTAD>(Vec3<double>(1, 1, 1), 0.5));
    return list;
}

// Gives the core an n x n x n grid with no object in it and a voxel length of 1. The core takes
// ownership of the grid.
void putStructure(int n)
{
    auto vg = std::make_unique<VG>();
    vg->resize(n, n, n);
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1.0);
}

// Everything is scaled by new over old length, 2.5 / 1, while the voxel number stays 10. The
// centre (2, 3, 4) becomes (5, 7.5, 10) and the radius 1.5 becomes 3.75, so the objects cover the
// same voxels as before.
TEST(GeometryInstallTest, ChangeVoxelLengthKeepsObjectsAtTheirVoxelPositions)
{
    TadGeometry geometry(cube(10, 1.0), {1, 2}, spheres());
    QString message;
    ASSERT_TRUE(geometry.changeVoxelLength(2.5, message));
    EXPECT_TRUE(message.isEmpty());
    EXPECT_DOUBLE_EQ(geometry.domain->voxelLength(), 2.5);
    EXPECT_EQ(geometry.domain->getNX(), 10);
    const Vec3<double> p = geometry.objects[0]->position();
    EXPECT_DOUBLE_EQ(p.x, 5.0);
    EXPECT_DOUBLE_EQ(p.y, 7.5);
    EXPECT_DOUBLE_EQ(p.z, 10.0);
    EXPECT_DOUBLE_EQ(geometry.objects[0]->radius(), 3.75);
    EXPECT_DOUBLE_EQ(geometry.objects[1]->position().x, 2.5);
}

TEST(GeometryInstallTest, ChangeVoxelLengthRefusesObjectsThatCannotBeMoved)
{
    std::vector<std::unique_ptr<BaseTAD>> list = spheres();
    list.push_back(std::make_unique<FixedSphere>(Vec3<double>(5, 5, 5), 1.0));
    TadGeometry geometry(cube(10, 1.0), {1, 2, 3}, list);
    // The refusal is appended to the text already there.
    QString message = QStringLiteral("before\n");
    EXPECT_FALSE(geometry.changeVoxelLength(2.0, message));
    EXPECT_EQ(message, QStringLiteral("before\nNot all objects can be moved.\n"));
    EXPECT_DOUBLE_EQ(geometry.domain->voxelLength(), 1.0);
    EXPECT_DOUBLE_EQ(geometry.objects[0]->position().x, 2.0);

    // Both spheres could be resized, so here the refusal comes from the old length of 0, for which
    // no factor new / old exists. The message is the same.
    TadGeometry noLength(cube(10, 0.0), {1, 2}, spheres());
    message.clear();
    EXPECT_FALSE(noLength.changeVoxelLength(2.0, message));
    EXPECT_EQ(message, QStringLiteral("Not all objects can be moved.\n"));
}

TEST(GeometryInstallTest, SetAsCurrentInstallsClonesWithTheGivenStateAndStatistics)
{
    TS& core = TS::instance();
    // A grid of the same size as the geometry below, so that the objects have a structure to
    // belong to.
    putStructure(4);
    TadGeometry geometry(cube(4, 1.0), {1, 3}, spheres());
    auto stats = std::make_unique<VoxelStacks>(4, 4, 4);
    stats->changeObjectCount(2);
    // One object counted in slice 2 along axis 0, read back below as sliceCount(0, 2).
    stats->changeSliceCount(0, 2, 1);
    geometry.setAsCurrent(1, std::move(stats));

    EXPECT_EQ(core.getTADState(), 1);
    const std::vector<BaseTAD*> installed = core.getTADObjects();
    ASSERT_EQ(installed.size(), 2u);
    // Other addresses here and for the domain: the core holds copies, so geometry can be used
    // again further down.
    EXPECT_NE(installed[0], geometry.objects[0].get());
    EXPECT_DOUBLE_EQ(installed[0]->position().z, 4.0);
    EXPECT_EQ(core.getTADMaterialIDs(), (std::vector<int>{1, 3}));
    ASSERT_NE(core.getDomain(), nullptr);
    EXPECT_NE(core.getDomain(), geometry.domain.get());
    EXPECT_EQ(core.getDomain()->getNZ(), 4);
    ASSERT_NE(core.getTADStats(), nullptr);
    EXPECT_EQ(core.getTADStats()->objectCount(), 2);

    // The copy reaches the core's statistics and is sized to its domain.
    std::unique_ptr<VoxelStacks> copy = TadGeometry::copyCoreStats();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), core.getTADStats());
    EXPECT_EQ(copy->objectCount(), 2);
    EXPECT_EQ(copy->sliceCount(0, 2), 1u);
    EXPECT_EQ(copy->xCounts().size(), 4u);

    // State "none" leaves the core without objects and statistics.
    geometry.setAsCurrent(2, std::make_unique<VoxelStacks>(4, 4, 4));
    // The statistics passed along with this state are not kept, and copyCoreStats() answers null
    // when the core has none.
    EXPECT_EQ(core.getTADState(), 2);
    EXPECT_TRUE(core.getTADObjects().empty());
    EXPECT_EQ(core.getTADStats(), nullptr);
    EXPECT_EQ(TadGeometry::copyCoreStats(), nullptr);
    core.deleteVG();
}

TEST(GeometryInstallTest, EmptyGeometryVoxelizesToAnEmptyMatchingStructure)
{
    TS& core = TS::instance();
    // Starts without any grid, so the one found afterwards was made by voxelizeAsCurrent().
    core.deleteVG();
    TadGeometry empty(cube(6, 1.0), {}, std::vector<std::unique_ptr<BaseTAD>>());
    QString error;
    ASSERT_TRUE(empty.voxelizeAsCurrent(false, error)) << error.toStdString();
    ASSERT_NE(core.getVG(), nullptr);
    EXPECT_EQ(core.getVG()->nx(), 6);
    // 6 * 6 * 6 = 216, so every voxel has ID 0.
    EXPECT_EQ(core.getVG()->voxelCount(0), 216u);
    EXPECT_TRUE(core.getTADObjects().empty());
    EXPECT_EQ(core.getTADState(), 0);
    // No objects is still a valid state 0: the statistics exist and count zero, unlike in state 2,
    // where they are null.
    ASSERT_NE(core.getTADStats(), nullptr);
    EXPECT_EQ(core.getTADStats()->objectCount(), 0);
    core.deleteVG();
}

// Adding keeps the objects in memory ahead of the new ones while there are
// any (matching or not), and the added geometry takes the structure's size.
TEST(GeometryInstallTest, AddingFollowsTheObjectsInMemoryAndTakesTheStructureSize)
{
    TS& core = TS::instance();
    // voxelizeAsCurrent() leaves state 0. The other two are made from it: setAsCurrent(1) keeps
    // the objects, clearTAD() drops them but leaves the grid.
    for (int state : {0, 1, 2}) {
        std::vector<std::unique_ptr<BaseTAD>> first;
        first.push_back(std::make_unique<SphereTAD>(Vec3<double>(9, 9, 9), 2.0));
        TadGeometry existing(cube(12, 1.0), {5}, first);
        QString error;
        ASSERT_TRUE(existing.voxelizeAsCurrent(false, error)) << error.toStdString();
        if (state == 1)
            existing.setAsCurrent(1, nullptr);
        else if (state == 2)
            core.clearTAD();
        ASSERT_EQ(core.getTADState(), state);

        std::vector<std::unique_ptr<BaseTAD>> second;
        second.push_back(std::make_unique<SphereTAD>(Vec3<double>(3, 3, 3), 2.0));
        // The added domain has 8 voxels per side, the structure 12. The first sphere reaches from
        // 7 to 11, so it would not fit into the smaller size.
        TadGeometry added(cube(8, 1.0), {3}, second);
        ASSERT_TRUE(added.voxelizeAsCurrent(true, error)) << error.toStdString();
        EXPECT_EQ(added.domain->getNX(), 12) << state;
        EXPECT_EQ(core.getVG()->nx(), 12) << state;
        // In state 2 there are no objects left to come first, so the new ID stands alone.
        const std::vector<int> ids = state == 2 ? std::vector<int>{3} : std::vector<int>{5, 3};
        EXPECT_EQ(core.getTADMaterialIDs(), ids) << state;
        ASSERT_EQ(core.getTADObjects().size(), state == 2 ? 1u : 2u) << state;
        EXPECT_DOUBLE_EQ(core.getTADObjects().back()->position().x, 3.0) << state;
        // Holds in state 2 as well: the voxels of the first sphere stay in the grid although its
        // object is gone.
        EXPECT_GT(core.getVG()->voxelCount(5), 0u) << state;
        EXPECT_GT(core.getVG()->voxelCount(3), 0u) << state;
        EXPECT_EQ(core.getTADState(), 0) << state;
    }
    core.deleteVG();
}

TEST(GeometryInstallTest, ObjectOfIdZeroIsNotWrittenOverAGivenOverlapMaterial)
{
    TS& core = TS::instance();
    Domain d = cube(10, 1.0);
    d.OverlapMode = 3;
    d.OverlapMaterialID = 9;
    std::vector<std::unique_ptr<BaseTAD>> list;
    // The second sphere lies wholly inside the first, so each of its voxels would become material
    // 9 if an object of ID 0 counted for the overlap.
    list.push_back(std::make_unique<SphereTAD>(Vec3<double>(5, 5, 5), 3.0));
    list.push_back(std::make_unique<SphereTAD>(Vec3<double>(5, 5, 5), 2.0));
    TadGeometry geometry(d, {2, 0}, list);
    QString error;
    ASSERT_TRUE(geometry.voxelizeAsCurrent(false, error)) << error.toStdString();
    EXPECT_GT(core.getVG()->voxelCount(2), 0u);
    EXPECT_EQ(core.getVG()->voxelCount(9), 0u);
    // The object of ID 0 is still installed with the others, although no overlap voxels came from
    // it.
    EXPECT_EQ(core.getTADMaterialIDs(), (std::vector<int>{2, 0}));
    core.deleteVG();
}

TEST(GeometryInstallTest, CancelledVoxelizationLeavesTheCoreAsItWas)
{
    TS& core = TS::instance();
    std::vector<std::unique_ptr<BaseTAD>> first;
    first.push_back(std::make_unique<SphereTAD>(Vec3<double>(4, 4, 4), 2.0));
    TadGeometry existing(cube(8, 1.0), {5}, first);
    QString error;
    ASSERT_TRUE(existing.voxelizeAsCurrent(false, error)) << error.toStdString();
    const VG* before = core.getVG();

    TadGeometry other(cube(6, 1.0), {1, 2}, spheres());
    ProgressData& progress = ProgressData::instance();
    // The cancel is requested before the voxelization starts, inside an outer progress level that
    // this test opens and has to close itself.
    progress.push(QStringLiteral("Outer"), 1);
    progress.requestCancel();
    EXPECT_FALSE(other.voxelizeAsCurrent(false, error));
    progress.pop();
    EXPECT_EQ(error, QStringLiteral("Cancelled."));
    // Compares addresses: the old grid itself must still be in place, not an equal one built
    // again.
    EXPECT_EQ(core.getVG(), before);
    EXPECT_EQ(core.getVG()->nx(), 8);
    EXPECT_EQ(core.getTADMaterialIDs(), (std::vector<int>{5}));
    EXPECT_EQ(core.getTADState(), 0);
    core.deleteVG();
}

}  // namespace
}  // namespace tessaro
