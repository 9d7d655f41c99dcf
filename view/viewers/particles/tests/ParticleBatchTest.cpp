/*
 * Tests the particle data without any widget: batches with their ranges and ID lookup,
 * trajectories with their values over time, and the rules that decide which particles are
 * selected. Selection is tested from the inside out: fixed modes by status, a single range with
 * tolerance, a whole set of criteria, and finally the state's entry point, which finds the
 * particle by ID and applies a stored selection. Many inputs sit right on a limit, so a changed
 * comparison or a narrower integer type shows up.
 */
#include "view/viewers/particles/ParticleBatch.h"
#include "view/viewers/particles/ParticleSelection.h"
#include "view/viewers/particles/ParticlesState.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace tessaro::ParticleVis {
namespace {

ParticleTrajectory withType(int type)
{
    ParticleTrajectory t;
    t.type = type;
    return t;
}

TEST(ParticleBatchTest, AddParticleKeepsRangesAndLooksUpById)
{
    ParticleBatch batch;
    // An empty batch has its minima at the type's maximum and its maxima at the lowest value, so
    // the first real value replaces both.
    EXPECT_EQ(batch.startTime, std::numeric_limits<double>::max());
    EXPECT_EQ(batch.endTime, std::numeric_limits<double>::lowest());
    EXPECT_EQ(batch.minMultiplicity, std::numeric_limits<unsigned int>::max());
    EXPECT_EQ(batch.maxMultiplicity, 0u);

    batch.addParticle(7, withType(2));
    batch.addParticle(3, withType(5));
    batch.addParticle(9, withType(1));
    EXPECT_EQ(batch.minId, 3u);
    EXPECT_EQ(batch.maxId, 9u);
    EXPECT_EQ(batch.minType, 1);
    EXPECT_EQ(batch.maxType, 5);
    EXPECT_EQ(batch.ids, (std::vector<std::uint64_t>{7, 3, 9}));
    // Compares addresses: the lookup returns the stored element itself, not a copy. ID 3 was added
    // second and so sits at index 1.
    EXPECT_EQ(&batch.particle(3), &batch.particles[1]);
    EXPECT_TRUE(batch.containsId(9));
    EXPECT_FALSE(batch.containsId(4));
    try {
        batch.particle(4);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid map<K, T> key");
    }
}

// A negative type shows that the maximum really comes from the first particle: a maximum starting
// at 0 would stay there instead of becoming -4.
TEST(ParticleBatchTest, FirstParticleSetsTheRangesAndRepeatedIdFindsTheNewer)
{
    ParticleBatch batch;
    batch.addParticle(100, withType(-4));
    EXPECT_EQ(batch.minId, 100u);
    EXPECT_EQ(batch.maxId, 100u);
    EXPECT_EQ(batch.minType, -4);
    EXPECT_EQ(batch.maxType, -4);

    batch.addParticle(100, withType(3));
    // Both trajectories stay in the list, while the lookup leads to the later one and the ID set
    // holds 100 once.
    EXPECT_EQ(batch.particles.size(), 2u);
    EXPECT_EQ(batch.particle(100).type, 3);
    EXPECT_EQ(batch.idSet.size(), 1u);
}

TEST(ParticleBatchTest, EffectiveEndFollowsTheShortTimeFlag)
{
    ParticleBatch batch;
    batch.endTime = 10.0;
    batch.shortEndTime = 8.0;
    EXPECT_EQ(batch.effectiveEnd(), 10.0);
    batch.useShortTime = true;
    EXPECT_EQ(batch.effectiveEnd(), 8.0);
}

TEST(ParticleTrajectoryTest, TimeQueriesInterpolateAndHoldAtTheEnds)
{
    ParticleTrajectory t;
    t.radii = {{0.0, 2.0f}, {10.0, 4.0f}};
    // Halfway from 0 to 10, so 2 + (4 - 2) * 0.5 = 3. Times outside the history hold the nearest
    // end value.
    EXPECT_FLOAT_EQ(t.radiusAt(5.0), 3.0f);
    EXPECT_FLOAT_EQ(t.radiusAt(-1.0), 2.0f);
    EXPECT_FLOAT_EQ(t.radiusAt(20.0), 4.0f);

    t.points = {{0.0, {0.0f, 0.0f, 0.0f}}, {2.0, {2.0f, 4.0f, 6.0f}}};
    // 0.5 is a quarter of the way from 0 to 2, which gives a quarter of (2, 4, 6).
    EXPECT_EQ(t.positionAt(0.5), (ParticleTrajectory::Position{0.5f, 1.0f, 1.5f}));
    EXPECT_EQ(t.positionAt(2.0), (ParticleTrajectory::Position{2.0f, 4.0f, 6.0f}));
    // The last time comes from the points; the radii run on to 10.0 and do not count.
    EXPECT_DOUBLE_EQ(t.lastTime(), 2.0);
}

TEST(ParticleTrajectoryTest, UnorderedOrEmptyHistoryGivesLastOrZero)
{
    ParticleTrajectory t;
    EXPECT_EQ(t.radiusAt(1.0), 0.0f);
    EXPECT_EQ(t.positionAt(1.0), (ParticleTrajectory::Position{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(t.lastTime(), 0.0);

    // Out of time order the first interval holding t wins; a time in no
    // interval (NaN) gives the last value.
    t.radii = {{0.0, 1.0f}, {5.0, 2.0f}, {3.0, 7.0f}, {6.0, 9.0f}};
    // 4.0 lies in 0 to 5, giving 1 + 4/5 = 1.8. The later interval from 3 to 6 holds it too but is
    // not reached. 5.5 fits just that later one: 7 + 2 * 2.5/3, about 8.67.
    EXPECT_FLOAT_EQ(t.radiusAt(4.0), 1.8f);
    EXPECT_NEAR(t.radiusAt(5.5), 7.0f + 2.0f * 2.5f / 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(t.radiusAt(std::numeric_limits<double>::quiet_NaN()), 9.0f);
}

TEST(ParticleModeTest, ModesSelectByStatus)
{
    struct Case
    {
        int status;
        bool selected[7];  // modes 0..6
    };
    // The rows pin the limits: mode 1 takes status 32 and up, mode 2 those below 32, mode 3 takes
    // 12 alone and mode 4 takes each one. Modes 0, 5 and 6 match nothing; custom mode 5 is decided
    // by the selections instead of the status.
    const Case cases[] = {
        {8, {false, false, true, false, true, false, false}},
        {12, {false, false, true, true, true, false, false}},
        {31, {false, false, true, false, true, false, false}},
        {32, {false, true, false, false, true, false, false}},
        {36, {false, true, false, false, true, false, false}},
    };
    for (const Case& c : cases)
        for (int mode = 0; mode <= 6; ++mode)
            EXPECT_EQ(ParticlesState::modeMatches(mode, c.status), c.selected[mode])
                << "mode " << mode << " status " << c.status;
}

TEST(SelectionRangeTest, ToleranceWidensBothSidesAndOffPassesAll)
{
    // The tolerance of 0.5 widens 2 to 4 into 1.5 to 4.5, and both new limits still pass.
    const SelectionRange<double> r(true, 2.0, 4.0, 0.5);
    EXPECT_FALSE(r.passes(1.4));
    EXPECT_TRUE(r.passes(1.5));
    EXPECT_TRUE(r.passes(4.5));
    EXPECT_FALSE(r.passes(4.6));
    EXPECT_TRUE(SelectionRange<double>(false, 2.0, 4.0).passes(-100.0));

    // No wrap-around at the type's limits.
    const SelectionRange<unsigned int> m(true, 3u, std::numeric_limits<unsigned int>::max(), 5u);
    EXPECT_TRUE(m.passes(std::numeric_limits<unsigned int>::max()));
    EXPECT_FALSE(SelectionRange<unsigned int>(true, 1u, 2u, 0u).passes(0u));
    // For a signed type the maximum plus 1 would be undefined behaviour. The lower side still
    // widens normally, from -3 to -4.
    const SelectionRange<int> i(true, -3, std::numeric_limits<int>::max(), 1);
    EXPECT_TRUE(i.passes(std::numeric_limits<int>::max()));
    EXPECT_TRUE(i.passes(-4));
    EXPECT_FALSE(i.passes(-5));
}

TEST(ParticleSelectionTest, EveryCriterionRejectsOnItsOwn)
{
    ParticleTrajectory p;
    p.type = 2;
    p.status = 32;
    p.points = {{0.0, {1.0f, 1.0f, 5.0f}}, {1.0, {1.0f, 1.0f, 20.0f}}};
    p.multiplicities = {{0.0, 1u}, {1.0, 4u}};

    const ParticleSelection all;
    // The default selection accepts this particle, so each rejection below must come from the one
    // criterion changed.
    ASSERT_TRUE(all.matches(p, 17, 2.0));

    struct Case
    {
        const char* what;
        void (*change)(ParticleSelection&);
    };
    // Each value misses narrowly or by a chosen trap. ID 17 is one below 18. Type 2 fails although
    // a tolerance of 10 would let it in. Radius 2.0 exceeds 1.9 + 0.05. The first z of 5 would
    // fit, but the last one, 20, does not; likewise the last multiplicity, 4, is below 5. A status
    // is rejected both when its entry is false and when it has no entry.
    const Case cases[] = {
        {"disabled", [](ParticleSelection& s) { s.enabled = false; }},
        {"id", [](ParticleSelection& s) { s.id = {true, 18, 30}; }},
        {"type", [](ParticleSelection& s) { s.typeId = {true, 3, 5, 10}; }},  // no tolerance for types
        {"radius", [](ParticleSelection& s) { s.radius = {true, 0.0, 1.9, 0.05}; }},
        {"z of last point", [](ParticleSelection& s) { s.zPos = {true, 0.0, 10.0}; }},
        {"last multiplicity", [](ParticleSelection& s) { s.multiplicity = {true, 5u, 9u}; }},
        {"status off", [](ParticleSelection& s) { s.stateEnabled = true; s.states[32] = false; }},
        {"status missing", [](ParticleSelection& s) { s.stateEnabled = true; s.states[12] = true; }},
    };
    for (const Case& c : cases) {
        ParticleSelection s;
        c.change(s);
        EXPECT_FALSE(s.matches(p, 17, 2.0)) << c.what;
    }

    ParticleSelection s;
    // Now the tolerances just suffice: 18 - 1 reaches ID 17, and 1.9 + 0.1 reaches radius 2.0.
    s.id = {true, 18, 30, 1};
    s.radius = {true, 0.0, 1.9, 0.1};
    s.zPos = {true, 15.0, 25.0};
    s.stateEnabled = true;
    s.states[32] = true;
    EXPECT_TRUE(s.matches(p, 17, 2.0));
    EXPECT_EQ(s.states.size(), 1u);  // the lookup inserts nothing

    // Without multiplicity entries the multiplicity range is not consulted.
    p.multiplicities.clear();
    ParticleSelection m;
    m.multiplicity = {true, 5u, 9u};
    EXPECT_TRUE(m.matches(p, 17, 2.0));
}

TEST(ParticleSelectionTest, CustomModeGoesThroughTheSelectionsOfTheState)
{
    ParticlesState state;
    state.batches.emplace_back();
    ParticleTrajectory deposited;
    deposited.status = 33;
    ParticleTrajectory flying;
    flying.status = 8;
    state.batches[0].addParticle(5, deposited);
    state.batches[0].addParticle(6, flying);

    state.resizeSelections(1);
    ParticleSelection s;
    s.stateEnabled = true;
    s.states[33] = true;
    state.setSelection(0, s);
    EXPECT_TRUE(state.selectionMatches(0, 0, 5, 1.0));
    EXPECT_FALSE(state.selectionMatches(0, 0, 6, 1.0));
    // An ID that the batch does not hold is an error, not a mere mismatch: the exception of the
    // lookup passes through to the caller.
    EXPECT_THROW(state.selectionMatches(0, 0, 7, 1.0), std::out_of_range);
}

// The low 32 bits of a large ID name another particle, or none.
TEST(ParticleBatchTest, SelectionTestKeepsTheFull64BitId)
{
    ParticlesState state;
    state.batches.emplace_back();
    // The low 32 bits of this ID are 5, the ID of the second particle. A shortened ID would find
    // that one, with status 8, and give the wrong answer.
    const std::uint64_t big = (std::uint64_t(1) << 32) + 5;
    ParticleTrajectory deposited;
    deposited.status = 33;
    state.batches[0].addParticle(big, deposited);
    ParticleTrajectory flying;
    flying.status = 8;
    state.batches[0].addParticle(5, flying);

    state.resizeSelections(1);
    ParticleSelection s;
    s.stateEnabled = true;
    s.states[33] = true;
    state.setSelection(0, s);
    EXPECT_TRUE(state.selectionMatches(0, 0, big, 1.0));
    EXPECT_FALSE(state.selectionMatches(0, 0, 5, 1.0));

    s.stateEnabled = false;
    // The range itself is of type int, but the ID must not be cut down to it: as 5 the large ID
    // would fall within 0 to 10 and pass.
    s.id = SelectionRange<int>(true, 0, 10);
    state.setSelection(0, s);
    EXPECT_FALSE(state.selectionMatches(0, 0, big, 1.0)) << "outside the ID range";
    EXPECT_TRUE(state.selectionMatches(0, 0, 5, 1.0));
}

}  // namespace
}  // namespace tessaro::ParticleVis
