/*
 * Tests whether passable voxels join the marked faces of a small grid, and how voxel components
 * that fail to do so are relabelled. The helpers describe a channel by its position along a flow
 * axis, carve it into a solid cube and build the matching face roles, so one path can serve any
 * axis. The tables of cases then pair such grids with an expected answer, ID or voxel value. Each
 * case builds its own grid, because the marking and reassigning calls change the voxels they are
 * given.
 */
#include "modules/statistics/components/Connectivity.h"

#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace tessaro {
namespace {

// Edge length of the cube. The channel at b = c = 3 then runs through its middle, and the odd
// length gives rows that end in half a byte.
constexpr int N = 7;

// Coordinates along the flow axis (a) and the two transverse axes (b, c).
struct Path
{
    std::vector<std::array<int, 3>> voxels;  // (a, b, c)
    std::vector<int> materials;              // per voxel; empty = all 0
};

// A length of N reaches from face to face; N - 1 fills a = 0 to 5 and leaves the last layer, a =
// 6, solid.
Path straight(int length)
{
    Path p;
    for (int a = 0; a < length; ++a)
        p.voxels.push_back({a, 3, 3});
    return p;
}

// Successive voxels such as (2, 2, 3) and (3, 3, 3) share an edge but no face, so the path holds
// together in modes 1 and 2 and falls apart in mode 0.
Path edgeStaircase()
{
    Path p;
    for (int a = 0; a < N; ++a)
        p.voxels.push_back({a, a, 3});
    return p;
}

// Successive voxels differ by one in all three coordinates and share just a corner, so only mode 2
// joins them.
Path cornerStaircase()
{
    Path p;
    for (int a = 0; a < N; ++a)
        p.voxels.push_back({a, a, a});
    return p;
}

// Connected from a = 0 to a = N - 1, but its end voxels lie two apart in b,
// so they do not face each other across the periodic face.
Path slanted()
{
    Path p;
    for (int a = 0; a <= 3; ++a)
        p.voxels.push_back({a, 2, 3});
    // The sidestep at a = 3 goes through b = 3, so b = 2 and b = 4 are linked by shared faces and
    // the channel is connected even in mode 0.
    p.voxels.push_back({3, 3, 3});
    for (int a = 3; a < N; ++a)
        p.voxels.push_back({a, 4, 3});
    return p;
}

// The IDs along the channel are 0, 3, 0, 3, 0, 3, 0. With only ID 0 passable, the passable voxels
// lie two apart and touch in no mode.
Path twoMaterials()
{
    Path p = straight(N);
    for (int a = 0; a < N; ++a)
        p.materials.push_back(a % 2 == 0 ? 0 : 3);
    return p;
}

// Fills the cube with material 1, then writes the path over it. An empty path leaves the cube
// solid; a non-empty materials list needs an entry for each path voxel.
VG solidWithPath(const Path& path, int axis)
{
    VG vg;
    vg.resize(N, N, N);
    for (int z = 0; z < N; ++z)
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x)
                vg.set(x, y, z, 1);
    for (std::size_t i = 0; i < path.voxels.size(); ++i) {
        std::array<int, 3> xyz{};
        // The coordinates are rotated cyclically: for axis 2, a becomes z, b becomes x and c
        // becomes y. Code that reads a path voxel back from the grid has to use the same order.
        xyz[static_cast<std::size_t>(axis)] = path.voxels[i][0];
        xyz[static_cast<std::size_t>((axis + 1) % 3)] = path.voxels[i][1];
        xyz[static_cast<std::size_t>((axis + 2) % 3)] = path.voxels[i][2];
        vg.set(xyz[0], xyz[1], xyz[2], static_cast<unsigned char>(path.materials.empty() ? 0 : path.materials[i]));
    }
    return vg;
}

enum class Roles { InletOutletPeriodicElsewhere, InletOutletClosedElsewhere, PeriodicInletOutlet };

// Faces are ordered x-, x+, y-, y+, z-, z+, so an axis owns entries 2 * axis and 2 * axis + 1; for
// axis 1 these are 2 and 3. The inlet is on the low side.
std::array<int, 6> roles(Roles kind, int axis)
{
    std::array<int, 6> r{};
    // The four side faces are closed for PeriodicInletOutlet too, so only the flow axis wraps
    // around there.
    const int other = kind == Roles::InletOutletPeriodicElsewhere ? PeriodicFace : ClosedFace;
    r.fill(other);
    const bool periodic = kind == Roles::PeriodicInletOutlet;
    r[static_cast<std::size_t>(2 * axis)] = periodic ? PeriodicInlet : Inlet;
    r[static_cast<std::size_t>(2 * axis + 1)] = periodic ? PeriodicOutlet : Outlet;
    return r;
}

// IDs must lie in 0 to 15, as they index the array directly. An empty list makes nothing passable.
std::array<bool, 16> passableIds(std::initializer_list<int> ids)
{
    std::array<bool, 16> p{};
    for (int id : ids)
        p[static_cast<std::size_t>(id)] = true;
    return p;
}

// Each case runs along all three axes and in all three modes. The expected value depends on the
// mode alone, so a result that changes with the axis fails the test.
TEST(ConnectivityTest, PassablePathsJoinTheMarkedFaces)
{
    struct Case
    {
        const char* name;
        std::function<Path()> path;
        Roles roles;
        std::array<bool, 16> passable;
        std::array<bool, 3> expected;  // per mode 0, 1, 2
    };
    // The slanted channel appears with both kinds of inlet and outlet: it passes from face to
    // face, but not around the periodic axis, where its ends at b = 2 and b = 4 do not meet. The
    // empty path with ID 1 passable makes the whole cube one connected body.
    const Case cases[] = {
        {"straight channel", [] { return straight(N); }, Roles::InletOutletPeriodicElsewhere, passableIds({0}),
         {true, true, true}},
        {"straight channel, closed sides", [] { return straight(N); }, Roles::InletOutletClosedElsewhere,
         passableIds({0}), {true, true, true}},
        {"channel ending before the outlet", [] { return straight(N - 1); }, Roles::InletOutletPeriodicElsewhere,
         passableIds({0}), {false, false, false}},
        {"edge staircase", edgeStaircase, Roles::InletOutletClosedElsewhere, passableIds({0}), {false, true, true}},
        {"corner staircase", cornerStaircase, Roles::InletOutletClosedElsewhere, passableIds({0}),
         {false, false, true}},
        {"channel of two passable materials", twoMaterials, Roles::InletOutletClosedElsewhere, passableIds({0, 3}),
         {true, true, true}},
        {"channel of which one material passes", twoMaterials, Roles::InletOutletClosedElsewhere, passableIds({0}),
         {false, false, false}},
        {"solid passable", [] { return Path{}; }, Roles::InletOutletClosedElsewhere, passableIds({1}),
         {true, true, true}},
        {"nothing passable", [] { return straight(N); }, Roles::InletOutletClosedElsewhere, passableIds({}),
         {false, false, false}},
        {"straight channel around a periodic axis", [] { return straight(N); }, Roles::PeriodicInletOutlet,
         passableIds({0}), {true, true, true}},
        {"slanted channel around a periodic axis", slanted, Roles::PeriodicInletOutlet, passableIds({0}),
         {false, false, false}},
        {"slanted channel between inlet and outlet", slanted, Roles::InletOutletClosedElsewhere, passableIds({0}),
         {true, true, true}},
        {"gapped channel around a periodic axis", [] { return straight(N - 1); }, Roles::PeriodicInletOutlet,
         passableIds({0}), {false, false, false}},
    };
    for (const Case& c : cases)
        for (int axis = 0; axis < 3; ++axis)
            for (int mode = 0; mode < 3; ++mode) {
                SCOPED_TRACE(std::string(c.name) + ", axis " + std::to_string(axis) + ", mode " +
                             std::to_string(mode));
                VG vg = solidWithPath(c.path(), axis);
                // The hash taken before the call shows that a plain check leaves the voxel data as
                // it was.
                const std::uint32_t before = vg.dataHash();
                EXPECT_EQ(checkConnectivity(vg, roles(c.roles, axis), c.passable, mode),
                          c.expected[static_cast<std::size_t>(mode)]);
                EXPECT_EQ(vg.dataHash(), before);
            }
}

TEST(ConnectivityTest, GathersTheStatisticsAnew)
{
    VG vg = solidWithPath(straight(N), 2);
    // Writing voxels does not update the counts: ID 0 is still counted 343 times, although only
    // the 7 channel voxels hold it. The check below has to gather them again, giving 7 and 336.
    EXPECT_EQ(vg.voxelCount(0), static_cast<std::uint64_t>(N * N * N));
    checkConnectivity(vg, roles(Roles::InletOutletClosedElsewhere, 2), passableIds({0}), 0);
    EXPECT_EQ(vg.voxelCount(0), static_cast<std::uint64_t>(N));
    EXPECT_EQ(vg.voxelCount(1), static_cast<std::uint64_t>(N * N * N - N));
}

// The closed-pores ID is the highest ID without voxels, else the highest
// non-fluid one. Rows of odd length end in half a byte, and the other half
// is no voxel: the cases put IDs there and leave ID 0 out.
TEST(ConnectivityTest, MarkClosedChoosesTheHighestFreeIdOverOddRows)
{
    struct Case
    {
        int nx;
        std::vector<int> ids;  // voxel x of a single row, padded with the last
        std::vector<int> fluid;
        int closed;
    };
    // In the row of 15, counting the unused half byte as ID 0 would leave no ID free, and the
    // fallback would pick 15, the highest non-fluid ID, instead of 0.
    const Case cases[] = {
        {5, {0, 1, 2, 3, 0}, {0}, 15},
        // 15 only in the last half byte of the row.
        {5, {0, 1, 1, 1, 15}, {0}, 14},
        // Every ID but 0 present, fluid 1: ID 0 has no voxels.
        {15, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {1}, 0},
        // All IDs present: the highest one that does not flow.
        {16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {0, 15}, 14},
    };
    for (const Case& c : cases) {
        VG vg;
        vg.resize(c.nx, 1, 1);
        for (int x = 0; x < c.nx; ++x)
            vg.set(x, 0, 0, static_cast<unsigned char>(c.ids[static_cast<std::size_t>(x)]));
        std::array<bool, 16> fluid{};
        for (int id : c.fluid)
            fluid[static_cast<std::size_t>(id)] = true;
        // 99 is no valid ID, so the comparison passes only if the call writes its choice. The
        // return value is not looked at here.
        int closed = 99;
        checkConnectivityMarkClosed(vg, {0, 0, 0, 0, 2, 3}, fluid, 0, closed);
        EXPECT_EQ(closed, c.closed) << c.nx << " " << c.ids.back();
    }
}

TEST(ConnectivityTest, MarkClosedRelabelsClosedPoresAndLeavesCurrentStatistics)
{
    // Along z: a through channel at (3, 3) and a pore pocket at (1, 1, 3).
    for (const bool pocket : {true, false}) {
        // The channel runs along z and reaches both z faces, so it keeps ID 0; the pocket is
        // enclosed by solid and touches no face.
        VG vg = solidWithPath(straight(N), 2);
        if (pocket)
            vg.set(1, 1, 3, 0);
        int closed = -1;
        EXPECT_TRUE(checkConnectivityMarkClosed(vg, {1, 1, 1, 1, 2, 3}, passableIds({0}), 0, closed));
        // The ID is reported even when there is no pocket to relabel.
        EXPECT_EQ(closed, 15);
        EXPECT_EQ(vg.get(1, 1, 3), pocket ? 15 : 1);
        EXPECT_EQ(vg.get(3, 3, 3), 0);
        // Gathered after the relabelling, with or without a pocket.
        EXPECT_EQ(vg.voxelCount(0), static_cast<std::uint64_t>(N));
        // With the pocket, counts taken before the relabelling would give 8 voxels of ID 0 and
        // none of ID 15, instead of 7 and 1.
        EXPECT_EQ(vg.voxelCount(15), pocket ? 1u : 0u);
        EXPECT_EQ(vg.sliceCount('Z', 3, 15), pocket ? 1u : 0u);
    }
}

// The marking material is the highest absent ID that is not passable, else
// the highest ID that is not passable; a passable free ID is never chosen,
// since marking with it would leave the component passable.
TEST(ConnectivityTest, MarkGivesUnconnectedPassableComponentsANonPassableId)
{
    struct Case
    {
        const char* name;
        std::function<Path()> path;
        bool pocket;  // a closed pore at (1, 1, 1), away from the channel
        Roles roles;
        std::array<bool, 16> passable;
        bool flows;
        // The ID expected in the output argument, whether or not a voxel receives it: with nothing
        // passable it is still 15, while the grid keeps its values.
        int marking;
        bool channelMarked;
    };
    // Touching an inlet or outlet is not enough to be spared. The short channel starts at the
    // inlet and the slanted one reaches both faces, yet both are marked because they do not
    // connect as their roles demand.
    const Case cases[] = {
        {"through channel and pocket", [] { return straight(N); }, true, Roles::InletOutletPeriodicElsewhere,
         passableIds({0}), true, 15, false},
        {"channel ending before the outlet", [] { return straight(N - 1); }, false,
         Roles::InletOutletPeriodicElsewhere, passableIds({0}), false, 15, true},
        {"free ID 15 is passable", [] { return straight(N); }, true, Roles::InletOutletClosedElsewhere,
         passableIds({0, 15}), true, 14, false},
        {"straight channel around periodic z", [] { return straight(N); }, true, Roles::PeriodicInletOutlet,
         passableIds({0}), true, 15, false},
        {"slanted channel around periodic z", slanted, false, Roles::PeriodicInletOutlet, passableIds({0}), false,
         15, true},
        {"nothing passable", [] { return straight(N); }, true, Roles::InletOutletClosedElsewhere, passableIds({}),
         false, 15, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int axis = 2;
        const Path path = c.path();
        VG vg = solidWithPath(path, axis);
        if (c.pocket)
            vg.set(1, 1, 1, 0);
        int marking = 99;
        EXPECT_EQ(checkConnectivityAndMark(vg, roles(c.roles, axis), c.passable, 0, &marking), c.flows);
        EXPECT_EQ(marking, c.marking);
        // Carved voxels hold ID 0 in all of these cases, so this one entry tells whether the
        // channel and the pocket are passable at all.
        const bool anyPassable = c.passable[0];
        // The first path voxel lies at z = 0; for axis 2 its b and c are x and y.
        EXPECT_EQ(vg.get(path.voxels[0][1], path.voxels[0][2], 0), c.channelMarked ? c.marking : 0);
        if (c.pocket) {
            EXPECT_EQ(vg.get(1, 1, 1), anyPassable ? c.marking : 0);
        }
        EXPECT_EQ(vg.get(0, 0, 0), 1) << "impassable voxels are never marked";
    }

    // Every ID passable: no marking material, nothing changes.
    VG vg = solidWithPath(straight(N - 1), 2);
    const std::uint32_t before = vg.dataHash();
    // With IDs 0 and 1 both passable the whole cube is one connected body, so the call returns
    // true although the carved channel stops at z = 5. The marking changes from 99 to -1.
    std::array<bool, 16> all{};
    all.fill(true);
    int marking = 99;
    EXPECT_TRUE(checkConnectivityAndMark(vg, roles(Roles::InletOutletClosedElsewhere, 2), all, 0, &marking));
    EXPECT_EQ(marking, -1);
    EXPECT_EQ(vg.dataHash(), before);
}

TEST(ConnectivityTest, ReassignsComponentsThatTouchNoSelectedFace)
{
    // Material 1 in pore 0: a plate on x = 0, a bar on z = nz - 1, a block
    // inside; one voxel of material 2 inside. The x = nx - 1 face stays pore.
    auto grid = [] {
        // The bodies do not touch one another, so each is judged alone. The plate meets only the
        // x- face and the bar only z+, as y = 6 is one short of the last row.
        VG vg;
        vg.resize(9, 8, 7);
        for (int z = 1; z < 6; ++z)
            for (int y = 1; y < 3; ++y)
                vg.set(0, y, z, 1);
        for (int x = 2; x < 5; ++x)
            vg.set(x, 6, 6, 1);
        vg.set(4, 3, 3, 1);
        vg.set(5, 3, 3, 1);
        vg.set(6, 5, 2, 2);
        return vg;
    };
    using F = std::array<bool, 6>;
    const F all{true, true, true, true, true, true};
    struct Case
    {
        const char* name;
        F faces;
        std::uint32_t material;
        std::array<bool, 3> periodic;
        bool plate, bar, block, other;  // reassigned?
    };
    // The plate is kept when x- is selected, but reassigned once x is periodic, since selected x
    // faces then no longer count. Values 16 and -1 both take in materials 1 and 2, so the voxel of
    // material 2 changes along with the block.
    const Case cases[] = {
        {"every face", all, 1, {false, false, false}, false, false, true, false},
        {"only x-", {true, false, false, false, false, false}, 1, {false, false, false}, false, true, true, false},
        {"only z+", {false, false, false, false, false, true}, 1, {false, false, false}, true, false, true, false},
        {"no face", {}, 1, {false, false, false}, true, true, true, false},
        {"x periodic drops the x faces", {true, true, false, false, false, false}, 1, {true, false, false}, true,
         true, true, false},
        {"every solid material", all, 16, {false, false, false}, false, false, true, true},
        {"minus one as every solid", all, std::uint32_t(-1), {false, false, false}, false, false, true, true},
        {"material 2 only", all, 2, {false, false, false}, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VG vg = grid();
        // ID 9 does not occur in the grid, so reading it back proves a reassignment.
        reassignUnconnectedComponents(vg, c.faces, c.material, 9, 0, c.periodic[0], c.periodic[1], c.periodic[2]);
        // The plate is read at two opposite corners and the block at both voxels, to show that a
        // component changes as a whole.
        EXPECT_EQ(vg.get(0, 1, 1), c.plate ? 9 : 1);
        EXPECT_EQ(vg.get(0, 2, 5), c.plate ? 9 : 1);
        EXPECT_EQ(vg.get(3, 6, 6), c.bar ? 9 : 1);
        EXPECT_EQ(vg.get(4, 3, 3), c.block ? 9 : 1);
        EXPECT_EQ(vg.get(5, 3, 3), c.block ? 9 : 1);
        EXPECT_EQ(vg.get(6, 5, 2), c.other ? 9 : 2);
        EXPECT_EQ(vg.get(8, 0, 0), 0) << "the pore touches faces and is never reassigned here";
    }
}

}  // namespace
}  // namespace tessaro
