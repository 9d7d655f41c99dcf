/*
 * Checks the drawable's rules by setting fields of a ParticlesState directly and comparing what
 * comes out with values worked out by hand. Most tests need no GL: a Recorder takes the place of
 * the sphere renderer in computeSpheres, and its spheres are sorted before comparison because
 * several workers deliver in no fixed order. The structure is global and has to be set before the
 * state and the drawable are made. The last test renders real pictures through GLWidget and counts
 * pixels, and is skipped where no context can be had.
 */
#include "view/viewers/particles/drawable/ParticlesDrawable.h"

#include "app/core/TS.h"
#include "app/viewcommands/ResolutionSettings.h"
#include "structure/grid/VG.h"
#include "view/state/ColorOptions.h"
#include "view/view3d/GLWidget.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/particles/ParticlesState.h"

#include <QSurfaceFormat>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace tessaro::ParticleVis {
namespace {

using Position = ParticleTrajectory::Position;

// One recorded sphere, compared exactly: the expected values are chosen so that floats hold them
// without rounding, or come from the same computation.
struct Sphere
{
    Position p;
    float r;
    Rgb c;
    // Orders by position, then radius, then colour, so equal sets of spheres sort into equal
    // lists.
    bool operator<(const Sphere& o) const { return std::tie(p, r, c) < std::tie(o.p, o.r, o.c); }
    bool operator==(const Sphere& o) const { return p == o.p && r == o.r && c == o.c; }
};

// Copies each buffer during the call, because the worker fills the same arrays again once add()
// has returned.
class Recorder final : public SphereSink
{
public:
    void add(const float* positions, const float* radii, const float* colours, std::size_t count) override
    {
        // One entry per call, so the tests can see how a pass was cut into buffers and not just
        // its total.
        buffers.push_back(count);
        for (std::size_t i = 0; i < count; ++i)
            spheres.push_back({{positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]},
                               radii[i],
                               {colours[3 * i], colours[3 * i + 1], colours[3 * i + 2]}});
    }
    // Sorts a copy and leaves spheres in order of arrival, which the one-worker checks rely on.
    std::vector<Sphere> sorted() const
    {
        std::vector<Sphere> s = spheres;
        std::sort(s.begin(), s.end());
        return s;
    }

    std::vector<std::size_t> buffers;
    std::vector<Sphere> spheres;
};

// Builds a straight path with two points and a single radius entry, so the radius is constant. At
// time 0.5 a path from {1,1,1} to {3,3,3} over the default times is at {2,2,2}.
ParticleTrajectory moving(Position from, Position to, float radius, int status, double t0 = 0.0, double t1 = 1.0)
{
    ParticleTrajectory p;
    p.points = {{t0, from}, {t1, to}};
    p.radii = {{0.0, radius}};
    p.status = status;
    return p;
}

// Replaces the global structure by a cube of n voxels a side; voxelLength is in metres.
void setStructure(int n, double voxelLength)
{
    auto vg = std::make_unique<VG>();
    vg->resize(n, n, n);
    TS::instance().setVG(std::move(vg), voxelLength);
}

// A structure of 10^3 voxels of 1 µm, then a state that sees it.
class ParticlesDrawableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setStructure(10, 1e-6);
        state = std::make_unique<ParticlesState>();
        state->enabled = true;
        drawable = std::make_unique<ParticlesDrawable>(*state);
    }
    void TearDown() override
    {
        // The drawable keeps a reference to the state, so it has to go first.
        drawable.reset();
        state.reset();
    }

    // Runs one pass over the state as it is now; mode, time and batch must be set before the call.
    Recorder pass(int workers)
    {
        Recorder r;
        drawable->computeSpheres(r, workers);
        return r;
    }

    std::unique_ptr<ParticlesState> state;
    std::unique_ptr<ParticlesDrawable> drawable;
};

TEST_F(ParticlesDrawableTest, WrapsIntoTheBoxExceptAlongTheFlow)
{
    // Makes z the flow axis, the one that is neither wrapped nor given an image number.
    state->flowDirection = 2;
    struct Case
    {
        Position p;
        bool periodic;
        Position wrapped;
        Position image;
    };
    // In the box of 10, x = -0.5 becomes 9.5 in image -1 and y = 25 becomes 5 in image 2, while z
    // = -3 stays. The second case sits exactly on the side: 10 belongs to the next box and wraps
    // to 0. The third shows that nothing moves without periodicity.
    const Case cases[] = {
        {{-0.5f, 25.0f, -3.0f}, true, {9.5f, 5.0f, -3.0f}, {-1.0f, 2.0f, 0.0f}},
        {{10.0f, 3.0f, 12.0f}, true, {0.0f, 3.0f, 12.0f}, {1.0f, 0.0f, 0.0f}},
        {{-0.5f, 25.0f, 3.0f}, false, {-0.5f, 25.0f, 3.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drawable->wrapPosition(c.p, true, c.periodic), c.wrapped);
        EXPECT_EQ(drawable->periodicImage(c.p, true, c.periodic), c.image);
        state->periodic = c.periodic;
        // Passes the opposite override with useOverride false, so the result is right only if the
        // override is ignored.
        EXPECT_EQ(drawable->wrapPosition(c.p, false, !c.periodic), c.wrapped) << "the state's flag";
    }
}

TEST_F(ParticlesDrawableTest, APeriodicTrajectorySplitsAtTheBoxSideOnly)
{
    state->flowDirection = 2;
    // x runs 8, 8.5, 9, 9.5 and then 10 to 12, which wraps to 0 to 2. That gives one piece of four
    // points and one of five.
    ParticleTrajectory t;
    for (int i = 0; i <= 8; ++i)
        t.points.push_back({double(i), {8.0f + 0.5f * float(i), 5.0f, 4.0f + 2.0f * float(i)}});

    std::vector<ParticlesDrawable::Polyline> lines;
    drawable->trajectoryPolylines(t, lines, true, true);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 4u);
    EXPECT_FLOAT_EQ(lines[0].back()[0], 9.5f);
    EXPECT_FLOAT_EQ(lines[1].front()[0], 0.0f);
    EXPECT_FLOAT_EQ(lines[1].back()[0], 2.0f);
    // The flow axis runs from 4 to 20 over a box of 10: never cut, never wrapped.
    EXPECT_FLOAT_EQ(lines[1].back()[2], 20.0f);

    // Emptied so that the count covers this call alone. With periodicity overridden to off, the
    // same path stays whole and ends at x = 12.
    lines.clear();
    drawable->trajectoryPolylines(t, lines, true, false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FLOAT_EQ(lines[0].back()[0], 12.0f);
}

TEST_F(ParticlesDrawableTest, OneAndFourWorkersHandOverTheSameSpheres)
{
    state->batches.emplace_back();
    ParticleBatch& b = state->batches.back();
    // Lays the particles on a 200 by 200 grid, so each has a position of its own and a lost or
    // doubled sphere shows in the sorted lists.
    for (int k = 0; k < 40000; ++k) {
        const float x = float(k % 200) * 0.05f;
        const float y = float(k / 200) * 0.05f;
        b.addParticle(std::uint64_t(k), moving({x, y, 0.0f}, {x, y, 2.0f}, 0.1f, k % 2 ? 8 : 35));
    }
    state->pMode = 4;
    state->time = 0.5;
    const Recorder one = pass(1);
    const Recorder four = pass(4);
    ASSERT_EQ(one.spheres.size(), 40000u);
    // 40000 is four full buffers of 8192 and a rest of 7232.
    EXPECT_EQ(one.buffers, (std::vector<std::size_t>{8192, 8192, 8192, 8192, 7232}));
    // Each of the four workers has 10000 particles, one full buffer and 1808 more. Which buffer
    // arrives first depends on the threads, hence the sort.
    std::vector<std::size_t> sizes = four.buffers;
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1808, 1808, 1808, 1808, 8192, 8192, 8192, 8192}));
    EXPECT_EQ(four.sorted(), one.sorted());
    // One worker visits in index order.
    EXPECT_EQ(one.spheres[1].p[0], 0.05f);
    // Half way from z = 0 to z = 2.
    EXPECT_EQ(one.spheres[0].p[2], 1.0f);
}

// Two particles for four workers: the two without a sphere hand over no
// buffer, not even an empty one, and the pass still ends.
TEST_F(ParticlesDrawableTest, WorkersWithoutSpheresHandOverNothing)
{
    state->batches.emplace_back();
    for (int k = 0; k < 2; ++k)
        state->batches.back().addParticle(std::uint64_t(k), moving({1, 1, 1}, {2, 2, 2}, 0.1f, 8));
    state->pMode = 4;
    state->time = 0.5;
    // Workers 0 and 1 get one particle each; 2 and 3 start beyond the end of the list.
    EXPECT_EQ(pass(4).buffers, (std::vector<std::size_t>{1, 1}));
    // Mode 0 is neither a status mode nor the selection mode, so no worker has anything to hand
    // over.
    state->pMode = 0;
    EXPECT_TRUE(pass(4).buffers.empty());
}

TEST_F(ParticlesDrawableTest, ModesPickTheCurrentBatchAndEarlierDepositsStandGrey)
{
    state->flowDirection = 2;
    for (int j = 0; j < 3; ++j)
        state->batches.emplace_back();
    // Batch 0: a deposit (ID 1) and one in flight; batch 1: a deposit listed
    // again in batch 2 (ID 2) and a deposit of multiplicity 0 (ID 3).
    state->batches[0].addParticle(1, moving({1, 1, 1}, {2, 2, 2}, 0.5f, 35));
    // Status 8 keeps this particle out of the deposited list below, so no case expects it once
    // batch 2 is current.
    state->batches[0].addParticle(7, moving({1, 1, 1}, {3, 3, 3}, 0.5f, 8));
    state->batches[1].addParticle(2, moving({4, 4, 4}, {5, 5, 5}, 0.5f, 33));
    ParticleTrajectory zero = moving({4, 4, 4}, {6, 6, 6}, 0.5f, 33);
    // In an earlier batch such a particle still gives a sphere, but of radius 0; in the current
    // batch it would be skipped.
    zero.zeroMultiplicity = true;
    state->batches[1].addParticle(3, zero);
    // Batch 2: one deposited later (first point after the display time), one
    // passing, one timed out.
    state->batches[2].addParticle(2, moving({7, 7, 7}, {8, 8, 8}, 1.0f, 40, 2.0, 3.0));
    // At time 0.5 it is half way, at {1,0,2}.
    state->batches[2].addParticle(4, moving({0, 0, 0}, {2, 0, 4}, 1.0f, 8));
    state->batches[2].addParticle(5, moving({0, 0, 0}, {0, 2, 0}, 1.0f, 12));
    // Fills the deposited lists by hand from the statuses above 31, since the pass finds earlier
    // deposits only through these indices.
    for (ParticleBatch& b : state->batches)
        for (std::size_t k = 0; k < b.particles.size(); ++k)
            if (b.particles[k].status > 31)
                b.depositedIndices.push_back(k);
    state->batchIdx = 2;
    state->time = 0.5;

    const Rgb green{0, 1, 0};
    const Rgb grey = state->depositedColor;
    // Deposits stand at their last point, {2,2,2}, and not at the place they had at the display
    // time.
    const Sphere deposit1{{2, 2, 2}, 0.5f, grey};
    const Sphere deposit2{{5, 5, 5}, 0.5f, grey};
    const Sphere zeroHidden{{6, 6, 6}, 0.0f, grey};
    // Its path starts at time 2, so at 0.5 it is held at its first point.
    const Sphere later{{7, 7, 7}, 1.0f, green};
    const Sphere passing{{1, 0, 2}, 1.0f, green};
    const Sphere timedOut{{0, 1, 0}, 1.0f, green};
    const auto sorted = [](std::vector<Sphere> s) {
        std::sort(s.begin(), s.end());
        return s;
    };
    struct Case
    {
        int mode;
        bool edition;
        std::vector<Sphere> expected;
    };
    // Mode 1 takes status 40, mode 2 takes 8 and 12, mode 3 only 12, and mode 4 all three; the
    // earlier deposits come with each of them. With an edition key, ID 2 of batch 1 is found again
    // in batch 2, so its old sphere shrinks to radius 0. Mode 6 draws nothing, deposits included.
    const Case cases[] = {
        {1, false, {later, deposit1, deposit2, zeroHidden}},
        {2, false, {passing, timedOut, deposit1, deposit2, zeroHidden}},
        {3, false, {timedOut, deposit1, deposit2, zeroHidden}},
        {4, false, {later, passing, timedOut, deposit1, deposit2, zeroHidden}},
        {4, true, {later, passing, timedOut, deposit1, {{5, 5, 5}, 0.0f, grey}, zeroHidden}},
        {6, false, {}},
    };
    for (const Case& c : cases) {
        state->pMode = c.mode;
        state->hasEditionKey = c.edition;
        EXPECT_EQ(pass(3).sorted(), sorted(c.expected)) << "mode " << c.mode << (c.edition ? " with edition key" : "");
    }
}

// A particle listed without trajectory rows (no points) or whose radius
// column gave it none is neither drawn, as a sphere of the current batch or
// as an earlier deposit, nor listed for the export.
TEST_F(ParticlesDrawableTest, ParticlesWithoutPointsOrRadiiAreNeitherDrawnNorListed)
{
    state->batches.resize(2);
    ParticleTrajectory noRadii = moving({1, 1, 1}, {2, 2, 2}, 0.5f, 35);
    noRadii.radii.clear();
    for (ParticleBatch& b : state->batches) {
        b.addParticle(1, ParticleTrajectory{});
        b.addParticle(2, noRadii);
        b.depositedIndices = {0, 1};
    }
    // The only complete particle, and so the only one expected anywhere below.
    state->batches[1].addParticle(3, moving({0, 0, 0}, {2, 2, 2}, 1.0f, 35));
    state->batchIdx = 1;
    state->time = 0.5;
    state->tMode = 4;  // every trajectory
    // Status 35 matches both modes, so a missing particle cannot be put down to the mode.
    for (const int mode : {1, 4}) {
        state->pMode = mode;
        // With three workers each of the current batch's particles falls to a different one.
        for (const int workers : {1, 3}) {
            const Recorder r = pass(workers);
            ASSERT_EQ(r.spheres.size(), 1u) << "mode " << mode << ", " << workers << " workers";
            EXPECT_EQ(r.spheres[0].p, (Position{1, 1, 1}));
        }
        std::vector<std::array<float, 3>> positions;
        std::vector<float> radii;
        std::vector<Rgb> colours;
        drawable->shownSpheres(positions, radii, colours);
        EXPECT_EQ(positions.size(), 1u) << "mode " << mode;
        std::vector<std::uint64_t> ids;
        drawable->shownParticleIds(ids, colours);
        EXPECT_EQ(ids, (std::vector<std::uint64_t>{3})) << "mode " << mode;
        // Cleared before each query so that the check sees only what that query added.
        ids.clear();
        drawable->shownTrajectoryIds(ids, colours);
        EXPECT_EQ(ids, (std::vector<std::uint64_t>{3})) << "mode " << mode;
        ids.clear();
        drawable->depositedParticleIds(0, ids, colours);
        EXPECT_TRUE(ids.empty()) << "mode " << mode;
    }
    std::vector<ParticlesDrawable::Polyline> lines;
    // A trajectory without points gives no piece at all, not an empty one.
    drawable->trajectoryPolylines(state->batches[1].particles[0], lines, true, true);
    EXPECT_TRUE(lines.empty());
}

TEST_F(ParticlesDrawableTest, CustomSelectionsDrawTheirOwnColourAndSize)
{
    state->batches.resize(2);
    state->batches[0].addParticle(1, moving({1, 1, 1}, {2, 2, 2}, 0.5f, 35));
    state->batches[1].addParticle(2, moving({3, 3, 3}, {5, 5, 5}, 1.0f, 8));
    state->batches[1].addParticle(3, moving({3, 3, 3}, {5, 5, 5}, 1.0f, 40));
    state->batchIdx = 1;
    state->time = 0.5;
    state->pMode = 5;
    state->resizeSelections(2);
    // Matches status 8 only. That picks ID 2 and leaves out ID 3 with status 40, though both are
    // at the same place.
    ParticleSelection flying;
    flying.stateEnabled = true;
    flying.states[8] = true;
    flying.colour = QColor(255, 0, 0);
    flying.radiusFactor = 2.0;
    // Sets no condition on the state, and prevBatches turns it to the batches before the current
    // one.
    ParticleSelection before;
    before.prevBatches = true;
    before.colour = QColor(0, 0, 255);
    state->setSelection(0, flying);
    state->setSelection(1, before);
    // The earlier particle is blue at its last point with its own radius of 0.5. The flying one is
    // red at the midpoint {4,4,4}, its radius of 1 doubled by the factor.
    EXPECT_EQ(pass(2).sorted(), (std::vector<Sphere>{{{2, 2, 2}, 0.5f, {0, 0, 1}}, {{4, 4, 4}, 2.0f, {1, 0, 0}}}));

    std::vector<std::uint64_t> ids;
    std::vector<Rgb> colours;
    drawable->shownParticleIds(ids, colours);
    // ID 1 is drawn by the second selection but not listed here, as it belongs to an earlier
    // batch.
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{2}));
}

TEST_F(ParticlesDrawableTest, RadiusColouringAndDiameterFilter)
{
    state->batches.resize(1);
    // Start and end coincide in all three, so the display time does not matter.
    state->batches[0].addParticle(1, moving({1, 1, 1}, {1, 1, 1}, 6.0f, 8));
    state->batches[0].addParticle(2, moving({2, 2, 2}, {2, 2, 2}, 3.0f, 8));
    state->batches[0].addParticle(3, moving({3, 3, 3}, {3, 3, 3}, 4.0f, 8));
    // The colour scale runs up to this radius: 6 of 6 is red, 3 of 6 is green.
    state->batches[0].maxRadius = 6.0;
    state->pMode = 4;
    state->color = 2;
    const std::vector<Sphere> all = pass(1).spheres;
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].c, (Rgb{1, 0, 0})) << "largest red";
    EXPECT_EQ(all[1].c, (Rgb{0, 1, 0})) << "half green";

    // 10 to 20 µm at 1 µm a voxel: diameter 12 µm shown, 8 µm hidden.
    state->diameterEnabled = true;
    // The limits are diameters in micrometres while the radii are in voxels. Radii 6, 3 and 4 give
    // 12, 6 and 8 µm, and only 12 lies in the range.
    state->diameterMin = 10.0;
    state->diameterMax = 20.0;
    const std::vector<Sphere> filtered = pass(1).spheres;
    ASSERT_EQ(filtered.size(), 1u);
    EXPECT_EQ(filtered[0].r, 6.0f);
}

TEST_F(ParticlesDrawableTest, ExportListsGiveMetresAndFullIds)
{
    // The low 32 bits of this ID are 9, the ID of the other particle, so cutting it to 32 bits
    // would make the two equal.
    const std::uint64_t big = (std::uint64_t(1) << 32) + 9;
    state->batches.resize(2);
    state->batches[0].addParticle(big, moving({1, 1, 1}, {2, 4, 6}, 0.5f, 35));
    state->batches[0].depositedIndices = {0};
    state->batches[1].addParticle(9, moving({0, 0, 0}, {2, 2, 2}, 1.0f, 8));
    state->batchIdx = 1;
    state->time = 0.5;
    state->pMode = 4;
    state->tMode = 2;

    std::vector<std::array<float, 3>> positions;
    std::vector<float> radii;
    std::vector<Rgb> colours;
    drawable->shownSpheres(positions, radii, colours);
    ASSERT_EQ(positions.size(), 2u);
    // The earlier deposit is listed first, at its last point: 6 voxels of 1e-6 m each.
    EXPECT_FLOAT_EQ(positions[0][2], 6e-6f);
    EXPECT_FLOAT_EQ(radii[0], 0.5e-6f);
    EXPECT_EQ(colours[0], state->depositedColor);
    // The current particle is at the midpoint of its path, 1 voxel from the origin.
    EXPECT_FLOAT_EQ(positions[1][0], 1e-6f);
    EXPECT_FLOAT_EQ(radii[1], 1e-6f);

    std::vector<std::uint64_t> ids;
    colours.clear();
    drawable->depositedParticleIds(0, ids, colours);
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{big}));
    ids.clear();
    drawable->shownTrajectoryIds(ids, colours);
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{9}));
    // The sphere pass still draws earlier deposits in mode 2; only this list leaves them out.
    state->pMode = 2;
    ids.clear();
    drawable->depositedParticleIds(0, ids, colours);
    EXPECT_TRUE(ids.empty()) << "modes 2, 3 and 5 list no deposits";
}

// Without a context to be had the rebuild waits for the next draw instead
// of throwing out of the slot.
TEST_F(ParticlesDrawableTest, PeriodicChangeInATrajectoryModeNeverThrows)
{
    state->batches.resize(1);
    state->batches[0].addParticle(1, moving({1, 1, 1}, {2, 2, 2}, 0.5f, 8));
    state->tMode = 4;
    // Setting the flag to false and then to true makes at least one of the calls a real change,
    // whatever the flag was before.
    EXPECT_NO_THROW(state->setPeriodic(false));
    EXPECT_NO_THROW(state->setPeriodic(true));
}

TEST_F(ParticlesDrawableTest, OverlayReadsBatchAndTimeInFixedWidths)
{
    state->batches.resize(12);
    state->batches.back().endTime = 25.0;
    state->time = 1.2345678;
    // Index 0 reads as batch 1. The time splits into 1 s, 234 ms and 567 µs, and the remaining 0.8
    // µs is cut off, not rounded up.
    EXPECT_EQ(drawable->overlayText(), QStringLiteral("Batch:  1, Time:  1s 234ms 567%mus"));
    state->batchIdx = 11;
    state->time = 0.0;
    // Both batch numbers fill two places, and milliseconds and microseconds keep their zeros, so
    // the line does not change length as time runs.
    EXPECT_EQ(drawable->overlayText(), QStringLiteral("Batch: 12, Time:  0s 000ms 000%mus"));
}

// The structure's box, for the view to fit: the particle drawable takes no
// part in fitting.
class BoxDrawable final : public GLDrawable
{
public:
    void draw() override {}
    // The same 10 voxels a side as the structure set in the test, so the particle at {5,5,5} is in
    // the middle of the fitted view.
    bool getBoundingBox(float min[3], float max[3]) override
    {
        for (int i = 0; i < 3; ++i) {
            min[i] = 0.0f;
            max[i] = 10.0f;
        }
        return true;
    }
};

// Drawing needs a context: offscreen it is skipped, under the virtual
// display it must run. A particle on the view axis is drawn in mode 4 and in
// the mode its status matches, not in the other.
TEST(ParticlesDrawingTest, ModesDrawTheSpheresTheyMatch)
{
    // The default format reaches only contexts created later, so it is set just when no widget
    // exists yet.
    if (!GLWidget::existingInstance()) {
        QSurfaceFormat format = QSurfaceFormat::defaultFormat();
        format.setVersion(2, 1);
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        QSurfaceFormat::setDefaultFormat(format);
    }
    // A black background adds nothing to the pixel counts for green or grey.
    ColorOptions::instance().colors.setScheme(QStringLiteral("USER_DEFINED"));
    ColorOptions::instance().colors.backgroundColor = {0, 0, 0};
    setStructure(10, 1e-6);
    Renderer3D& groups = Renderer3D::instance();
    // Axes, legend and boxes are switched off so that the pixels counted come from the particles
    // alone.
    for (RenderVars* other : {static_cast<RenderVars*>(&groups.axes), static_cast<RenderVars*>(&groups.materialLegend),
                              static_cast<RenderVars*>(&groups.boundingBox), static_cast<RenderVars*>(&groups.dimBox)})
        other->shown().set(false);

    ParticlesState state;
    state.enabled = true;
    state.showOverlay = false;
    state.batches.resize(1);
    state.batches[0].addParticle(1, moving({5, 5, 5}, {5, 5, 5}, 3.0f, 40));
    ParticlesDrawable drawable(state);
    BoxDrawable box;

    ResolutionSettings fixed;
    fixed.mode = ResolutionSettings::Fixed;
    fixed.fixedWidth = 64;
    fixed.fixedHeight = 48;
    const auto green = [&](int mode) {
        state.pMode = mode;
        const QImage image = GLWidget::instance()->renderImage(fixed, false);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // Counts clearly green pixels. (20, 70, 20) passes, since 70 is above 60 and above
                // 2 * 20 + 20; (30, 75, 30) does not, as 75 is below 80.
                n += qGreen(p) > 60 && qGreen(p) > 2 * qRed(p) + 20 && qGreen(p) > 2 * qBlue(p) + 20 ? 1 : 0;
            }
        return n;
    };
    int all = 0;
    // The first picture shows whether a context can be had, so only this call is guarded.
    try {
        all = green(4);
    } catch (const std::logic_error&) {
        // With the variable set, a missing context fails the test, so that a run meant to have a
        // display cannot pass by skipping.
        if (std::getenv("TESSARO_REQUIRE_GL"))
            FAIL() << "no OpenGL context under the virtual display";
        GTEST_SKIP() << "no OpenGL context on this platform";
    }
    EXPECT_GT(all, 20) << "the green sphere is drawn in mode 4";
    // Status 40 matches mode 1 and not mode 2, as in the pass without GL.
    EXPECT_GT(green(1), 20) << "deposited: drawn in mode 1";
    EXPECT_EQ(green(2), 0) << "not drawn in mode 2";

    // Trajectories: grey stippled lines from the compiled lists, only in a
    // trajectory mode that matches; a load drops the lists.
    state.batches[0].particles[0].points = {{0.0, {1, 1, 5}}, {1.0, {9, 9, 5}}};
    // Turns the spheres off, so whatever is drawn from here on is a line.
    state.pMode = 0;
    const auto grey = [&](int mode) {
        state.tMode = mode;
        const QImage image = GLWidget::instance()->renderImage(fixed, false);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // Grey means red above 60 with green and blue each less than 12 away: (100, 95,
                // 105) counts, while black fails the first test.
                n += qRed(p) > 60 && std::abs(qRed(p) - qGreen(p)) < 12 && std::abs(qRed(p) - qBlue(p)) < 12 ? 1 : 0;
            }
        return n;
    };
    // The limit is lower than for the sphere because a thin stippled line covers few of the 64 by
    // 48 pixels.
    EXPECT_GT(grey(4), 5) << "drawn in trajectory mode 4";
    // Drawing in a trajectory mode has filled the lists; the test never asks for them itself.
    EXPECT_FALSE(drawable.lineLists.empty());
    EXPECT_EQ(grey(2), 0) << "status 40 is not drawn in mode 2";
    EXPECT_EQ(grey(0), 0);
    // Only the state is told to clear, so the empty lists show that the drawable follows it.
    state.clear();
    EXPECT_TRUE(drawable.lineLists.empty());
}

}  // namespace
}  // namespace tessaro::ParticleVis
