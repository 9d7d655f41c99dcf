/*
 * Drives a ParticlesState through its setters, loaders and timer slot and checks the fields left
 * behind and the signals sent. Most tests attach a log to a fresh state, make a call, then compare
 * the drained log with a literal list, so the order of emission counts as much as the signals
 * themselves. Batches come in through appendBatch, whose callback fills the batch it is handed.
 * The view state tests write one state into a SettingsMap and read it into another. One test
 * installs a fake volume field host and announces structure changes through it.
 */
#include "view/viewers/particles/ParticlesState.h"

#include "core/settings/SettingsMap.h"
#include "structure/fields/VolumeField.h"
#include "structure/fields/VolumeFieldLoad.h"

#include <QMetaMethod>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tessaro::ParticleVis {
namespace {

// Records every signal of a state as "name(args)" in emission order.
class SignalLog
{
public:
    // The lambdas capture the log and name no receiver object, so Qt calls them directly during
    // the emit and keeps the connections as long as the state lives. The log therefore has to stay
    // at its address, and the state must not emit once the log is gone.
    explicit SignalLog(ParticlesState& s)
    {
        QObject::connect(&s, &ParticlesState::signalTimeChanged, [this](double t) { add("time", t); });
        QObject::connect(&s, &ParticlesState::signalTimeRangeChanged,
                         [this](double a, double b) { add("timeRange", a, b); });
        QObject::connect(&s, &ParticlesState::signalSpeedChanged, [this](double v) { add("speed", v); });
        QObject::connect(&s, &ParticlesState::signalSpeedRangeChanged,
                         [this](double a, double b) { add("speedRange", a, b); });
        QObject::connect(&s, &ParticlesState::signalBatchIdxChanged, [this](int i) { add("batch", i); });
        QObject::connect(&s, &ParticlesState::signalVisBatchIdxChanged, [this](int i) { add("visBatch", i); });
        QObject::connect(&s, &ParticlesState::signalBatchIdxRangeChanged,
                         [this](int a, int b) { add("batchRange", a, b); });
        QObject::connect(&s, &ParticlesState::signalVisBatchIdxRangeChanged,
                         [this](int a, int b) { add("visBatchRange", a, b); });
        QObject::connect(&s, &ParticlesState::signalAnimationChanged, [this](bool v) { add("animation", v); });
        QObject::connect(&s, &ParticlesState::signalPModeChanged, [this](int v) { add("pMode", v); });
        QObject::connect(&s, &ParticlesState::signalTModeChanged, [this](int v) { add("tMode", v); });
        QObject::connect(&s, &ParticlesState::signalColorChanged, [this](int v) { add("color", v); });
        QObject::connect(&s, &ParticlesState::signalPeriodicChanged, [this](bool v) { add("periodic", v); });
        QObject::connect(&s, &ParticlesState::signalLoopChanged, [this](bool v) { add("loop", v); });
        QObject::connect(&s, &ParticlesState::signalShortTimeChanged, [this](bool v) { add("shortTime", v); });
        QObject::connect(&s, &ParticlesState::signalChanged, [this] { add("changed"); });
        QObject::connect(&s, &ParticlesState::signalFileLoaded, [this] { add("fileLoaded"); });
        QObject::connect(&s, &ParticlesState::signalDeleted, [this] { add("deleted"); });
        QObject::connect(&s, &ParticlesState::signalDiameterRangeChanged,
                         [this](double a, double b) { add("diameterRange", a, b); });
        QObject::connect(&s, &ParticlesState::signalDiameterEnabledChanged,
                         [this](bool v) { add("diameterEnabled", v); });
        QObject::connect(&s, &ParticlesState::signalEnabled, [this](bool v) { add("enabled", v); });
        QObject::connect(&s, &ParticlesState::signalValidated, [this](bool v) { add("validated", v); });
        QObject::connect(&s, &ParticlesState::signalShowOverlayChanged, [this](bool v) { add("overlay", v); });
    }

    std::vector<std::string> take()
    {
        // Swapping with an empty list drains the log, so the next call sees just what was emitted
        // in between. Several tests call this and drop the result to discard the signals of their
        // setup steps.
        std::vector<std::string> out;
        out.swap(m_entries);
        return out;
    }

private:
    template <typename... A>
    void add(const char* name, A... args)
    {
        // QString::number gives bools as 1 or 0 and doubles with six significant digits. A time of
        // 0.4 that carries a rounding error is thus still logged as "time(0.4)", which lets the
        // tests compare text.
        std::string text = std::string(name) + '(';
        // Turns false after the first argument, so that a comma is put before the later ones: 0
        // and 2 become "0,2". Without arguments the fold does nothing and the entry is "name()".
        bool first = true;
        ((text += (first ? "" : ","), text += QString::number(args).toStdString(), first = false), ...);
        m_entries.push_back(text + ')');
    }

    std::vector<std::string> m_entries;
};

using Log = std::vector<std::string>;

ParticleBatch batch(double start, double end, double shortEnd = 0.0)
{
    // The short end matters just for batches with useShortTime set; callers that leave it out get
    // 0.
    ParticleBatch b;
    b.startTime = start;
    b.endTime = end;
    b.shortEndTime = shortEnd;
    return b;
}

// Three batches spanning [0, 2], [10, 13] and [20, 21] seconds.
void loadThree(ParticlesState& s)
{
    // The listed batches merely carry the times. Each one goes through appendBatch, so the state
    // runs its full load sequence three times and ends on batch 0.
    for (const ParticleBatch& b : {batch(0, 2), batch(10, 13), batch(20, 21)})
        s.appendBatch([&](ParticleBatch& fresh) {
            fresh.startTime = b.startTime;
            fresh.endTime = b.endTime;
        });
}

TEST(ParticlesStateTest, StartsWithTheDocumentedValues)
{
    ParticlesState s;
    EXPECT_TRUE(s.batches.empty());
    EXPECT_EQ(s.time, 0.0);
    EXPECT_EQ(s.speed, 1.0);
    EXPECT_EQ(s.batchIdx, 0);
    EXPECT_EQ(s.firstBatchNumber, 1);
    EXPECT_EQ(s.pMode, 4);
    EXPECT_EQ(s.tMode, 0);
    EXPECT_EQ(s.color, 0);
    EXPECT_EQ(s.flowDirection, 2);
    EXPECT_TRUE(s.periodic);
    EXPECT_FALSE(s.animation);
    EXPECT_FALSE(s.loop);
    EXPECT_FALSE(s.shortTime);
    EXPECT_FALSE(s.diameterEnabled);
    EXPECT_EQ(s.diameterMin, 0.0);
    EXPECT_EQ(s.diameterMax, 1.0);
    EXPECT_FALSE(s.hasEditionKey);
    EXPECT_TRUE(s.selections.empty());
    EXPECT_EQ(s.structureHash, 0);
    EXPECT_FALSE(s.enabled);
    EXPECT_TRUE(s.showOverlay);
    // Without batches there is no current range, and both ends read as 0 instead of indexing an
    // empty list.
    EXPECT_EQ(s.currentStart(), 0.0);
    EXPECT_EQ(s.currentEnd(), 0.0);
    EXPECT_EQ(&ParticlesState::instance(), &ParticlesState::instance());

    // Growing the list fills it with default entries. These defaults hold for new entries only:
    // reading a settings map replaces them, even by 0 where a key is missing.
    s.resizeSelections(2);
    const ParticleSelection& fresh = s.selections[1];
    EXPECT_TRUE(fresh.enabled);
    EXPECT_FALSE(fresh.prevBatches);
    EXPECT_FALSE(fresh.id.enabled);
    EXPECT_TRUE(fresh.multiplicity.enabled);
    EXPECT_EQ(fresh.multiplicity.getMin(), 1u);
    EXPECT_TRUE(fresh.drawParticles);
    EXPECT_FALSE(fresh.drawTrajectories);
    EXPECT_TRUE(fresh.periodicTrajectories);
    // An invalid colour means that none was chosen. The difference is lost in a settings map,
    // where it is written as 0, 0, 0 and comes back as valid black.
    EXPECT_FALSE(fresh.colour.isValid());
    EXPECT_EQ(fresh.radiusFactor, 1.0);
}

TEST(ParticlesStateTest, SignalsAndSlotsHaveTheirQtSignaturesInOrder)
{
    const QMetaObject& meta = ParticlesState::staticMetaObject;
    // moc numbers the signals first and then the slots, each group in declaration order, so moving
    // a declaration in the class changes this list. A default argument would also add an entry,
    // because moc lists the shortened signature as a method of its own.
    const char* expected[] = {
        "signalTimeChanged(double)", "signalTimeRangeChanged(double,double)", "signalSpeedChanged(double)",
        "signalSpeedRangeChanged(double,double)", "signalBatchIdxChanged(int)", "signalVisBatchIdxChanged(int)",
        "signalBatchIdxRangeChanged(int,int)", "signalVisBatchIdxRangeChanged(int,int)",
        "signalAnimationChanged(bool)", "signalPModeChanged(int)", "signalTModeChanged(int)",
        "signalColorChanged(int)", "signalPeriodicChanged(bool)", "signalLoopChanged(bool)",
        "signalShortTimeChanged(bool)", "signalChanged()", "signalFileLoaded()", "signalDeleted()",
        "signalDiameterRangeChanged(double,double)", "signalDiameterEnabledChanged(bool)", "signalEnabled(bool)",
        "signalValidated(bool)", "signalShowOverlayChanged(bool)", "setTime(double)", "setSpeed(double)",
        "setSpeedRange()", "setBatchIdx(int)", "setVisBatchIdx(int)", "setAnimation(bool)", "setPMode(int)",
        "setTMode(int)", "setColor(int)", "setPeriodic(bool)", "setLoop(bool)", "setShortTime(bool)",
        "slotTimer()", "setDiameterRange(double,double)", "setDiameterEnabled(bool)", "clearOnChange()",
        "setEnabled(bool)", "setShowOverlay(bool)"};
    // Skips the methods inherited from QObject, so that index 0 of the list meets the first method
    // the state declares itself.
    int index = meta.methodOffset();
    for (const char* signature : expected) {
        // An assertion, because method() with an index past the end yields an invalid method and
        // each later comparison would fail too.
        ASSERT_LT(index, meta.methodCount());
        EXPECT_EQ(meta.method(index).methodSignature().toStdString(), signature);
        ++index;
    }
    // Catches the opposite case, a method that the class has and the list lacks.
    EXPECT_EQ(index, meta.methodCount());
}

TEST(ParticlesStateTest, LoadingEmitsRangesTimeSpeedAndValidity)
{
    ParticlesState s;
    // The visible number is the index plus this value: one batch gives the range 5 to 5, three
    // batches 5 to 7.
    s.firstBatchNumber = 5;
    SignalLog log(s);
    s.appendBatch([](ParticleBatch& b) {
        b.startTime = 0.0;
        b.endTime = 2.0;
    });
    // The batch lasts 2 seconds, which gives a speed range up to 0.4 and a speed of 0.2. The time
    // is already at the batch start 0, so neither a time signal nor changed() is sent.
    EXPECT_EQ(log.take(), (Log{"batchRange(0,0)", "visBatchRange(5,5)", "timeRange(0,2)", "speedRange(0,0.4)",
                               "speed(0.2)", "validated(1)"}));
    EXPECT_DOUBLE_EQ(s.speed, 0.2);

    s.appendBatch([](ParticleBatch& b) {
        b.startTime = 1.0;
        b.endTime = 2.0;
    });
    log.take();
    s.appendBatch([](ParticleBatch& b) {
        b.startTime = 3.0;
        b.endTime = 4.0;
    });
    const Log third = log.take();
    // Guards the two indexed reads below, as a failing EXPECT would not stop the test.
    ASSERT_GE(third.size(), 2u);
    EXPECT_EQ(third[0], "batchRange(0,2)");
    EXPECT_EQ(third[1], "visBatchRange(5,7)");
    EXPECT_EQ(s.batchIdx, 0);

    // Back to batch 0 without batch signals; the longest batch sets the
    // speed range, batch 0 the speed (unchanged, so no speed signal).
    s.batchIdx = 2;
    // Plain field writes emit nothing, so the log is still empty when the load begins. Index 2 and
    // time 3.5 are both away from where the load has to bring them.
    s.time = 3.5;
    s.appendBatch([](ParticleBatch& b) {
        b.startTime = 0.0;
        b.endTime = 0.5;
    });
    EXPECT_EQ(log.take(), (Log{"batchRange(0,3)", "visBatchRange(5,8)", "timeRange(0,2)", "time(0)", "changed()",
                               "speedRange(0,0.4)", "validated(1)"}));
    EXPECT_EQ(s.batchIdx, 0);
}

TEST(ParticlesStateTest, ReadFailureKeepsTheBatchAndEmitsNoLoadSignals)
{
    // The flag and the running animation are set before the log is attached, so their own signals
    // do not show up in it.
    ParticlesState s;
    s.shortTime = true;
    s.setAnimation(true);
    SignalLog log(s);
    EXPECT_THROW(s.appendBatch([](ParticleBatch& b) {
        b.addParticle(1, ParticleTrajectory{});
        throw std::runtime_error("cannot read");
    }),
                 std::runtime_error);
    // The exception reaches the caller and the range, speed and validity signals are left out. The
    // animation has been stopped all the same, and the particle added before the throw stays in
    // the stored batch.
    EXPECT_EQ(log.take(), (Log{"animation(0)"}));
    ASSERT_EQ(s.batches.size(), 1u);
    EXPECT_EQ(s.batches[0].particles.size(), 1u);
    EXPECT_TRUE(s.batches[0].useShortTime);
    EXPECT_FALSE(s.animation);
}

TEST(ParticlesStateTest, ClearStopsTheAnimationAndDropsBatchesButKeepsSettings)
{
    ParticlesState s;
    s.firstBatchNumber = 5;
    loadThree(s);
    // Moves the time to 20, the start of batch 2. As that is not the end of the last batch,
    // switching the animation on below does not jump back to batch 0.
    s.setBatchIdx(2);
    s.setPMode(5);
    s.resizeSelections(2);
    s.setAnimation(true);
    SignalLog log(s);
    s.clear();
    // The index falls from 2 to 0 without a batch signal; listeners learn of it through the ranges
    // and deleted(). The visible range is reported as 1 to 1 although firstBatchNumber remains 5.
    EXPECT_EQ(log.take(), (Log{"animation(0)", "batchRange(0,0)", "visBatchRange(1,1)", "deleted()",
                               "validated(0)"}));
    EXPECT_TRUE(s.batches.empty());
    EXPECT_EQ(s.batchIdx, 0);
    EXPECT_FALSE(s.animation);
    EXPECT_EQ(s.pMode, 5);
    EXPECT_EQ(s.firstBatchNumber, 5);
    EXPECT_EQ(s.selections.size(), 2u);
    // Clearing does not touch the time, which keeps the 20 from batch 2 even though no batch is
    // left.
    EXPECT_DOUBLE_EQ(s.time, 20.0);

    // Without a running animation no animation signal.
    s.clear();
    // An animation signal would come first, so looking at the front entry is enough.
    EXPECT_EQ(log.take().front(), "batchRange(0,0)");
}

TEST(ParticlesStateTest, BatchIndexIsRefusedOutOfRangeAndStoredWithoutBatches)
{
    ParticlesState s;
    s.firstBatchNumber = 3;
    SignalLog log(s);
    // A negative index is refused even without batches, and 0 is already the current index.
    // Neither call emits anything.
    s.setBatchIdx(-1);
    s.setBatchIdx(0);
    EXPECT_TRUE(log.take().empty());
    // With no batches loaded there is no upper limit to check, so the index is kept for later. The
    // visible number is 7 + 3 = 10. No time signals are sent, since there is no batch to take a
    // range from.
    s.setBatchIdx(7);
    EXPECT_EQ(log.take(), (Log{"batch(7)", "visBatch(10)", "changed()"}));
    EXPECT_EQ(s.batchIdx, 7);

    s.clear();
    s.firstBatchNumber = 1;
    loadThree(s);
    log.take();
    // Three batches allow the indices 0 to 2, so 3 is the first value refused.
    s.setBatchIdx(3);
    EXPECT_TRUE(log.take().empty());
    // Takes the visible number, here 2 - 1 = 1 as an index.
    s.setVisBatchIdx(2);
    EXPECT_EQ(s.batchIdx, 1);
}

TEST(ParticlesStateTest, BatchChangeLandsAtStartOrAtEndWhenTheOldEndWasReached)
{
    ParticlesState s;
    loadThree(s);
    SignalLog log(s);
    s.setTime(1.0);
    log.take();
    s.setBatchIdx(1);
    // Time 1 lies inside [0, 2], so the new batch opens at its start. The new range goes out
    // before the new time, and both before the batch signals, so a listener applying them in turn
    // has the limits before the value.
    EXPECT_EQ(log.take(), (Log{"timeRange(10,13)", "time(10)", "batch(1)", "visBatch(2)", "changed()"}));
    EXPECT_EQ(s.time, 10.0);

    // Puts the time exactly on the end of [10, 13]. The next batch change sees the old end as
    // reached and lands on 21, the end of [20, 21], not on 20.
    s.setTime(13.0);
    log.take();
    s.setBatchIdx(2);
    EXPECT_EQ(log.take(), (Log{"timeRange(20,21)", "time(21)", "batch(2)", "visBatch(3)", "changed()"}));
}

TEST(ParticlesStateTest, TimeIsLimitedToTheEffectiveEndOnly)
{
    ParticlesState s;
    SignalLog log(s);
    s.setTime(50.0);
    EXPECT_EQ(s.time, 50.0);  // no batches: no limit
    s.appendBatch([](ParticleBatch& b) {
        b.startTime = 1.0;
        b.endTime = 4.0;
        b.shortEndTime = 3.0;
    });
    log.take();
    s.setTime(9.0);
    EXPECT_EQ(s.time, 4.0);
    EXPECT_EQ(log.take(), (Log{"time(4)", "changed()"}));
    // There is no lower limit: -2 is kept although the batch starts at 1.
    s.setTime(-2.0);
    EXPECT_EQ(s.time, -2.0);
    log.take();
    s.setTime(-2.0);
    EXPECT_TRUE(log.take().empty());

    // The effective end drops from 4 to 3, so the range is sent again. The time is -2 and already
    // below the new end, hence no time signal.
    s.setShortTime(true);
    EXPECT_EQ(log.take(), (Log{"shortTime(1)", "timeRange(1,3)", "changed()"}));
    s.setTime(9.0);
    EXPECT_EQ(s.time, 3.0);
}

TEST(ParticlesStateTest, ShortTimeReachesEveryBatchAndLaterLoads)
{
    ParticlesState s;
    SignalLog log(s);
    s.setShortTime(true);
    // Without batches the flag is stored and announced, but there is no time range to send.
    EXPECT_EQ(log.take(), (Log{"shortTime(1)", "changed()"}));
    s.setShortTime(false);
    loadThree(s);
    s.setShortTime(true);
    for (const ParticleBatch& b : s.batches)
        EXPECT_TRUE(b.useShortTime);
    // The check runs inside the callback: the flag is already set on the new batch when the loader
    // gets it, so a loader may depend on it.
    s.appendBatch([](ParticleBatch& b) { EXPECT_TRUE(b.useShortTime); });
    EXPECT_TRUE(s.batches.back().useShortTime);
}

TEST(ParticlesStateTest, TimerTickAdvancesAndCrossesBatches)
{
    ParticlesState s;
    loadThree(s);
    // A tick adds a tenth of the speed to the time, so 4.0 moves it by 0.4. It is set after
    // loading because a load picks a speed of its own.
    s.setSpeed(4.0);
    SignalLog log(s);
    s.slotTimer();
    EXPECT_DOUBLE_EQ(s.time, 0.4);
    EXPECT_EQ(log.take(), (Log{"time(0.4)", "changed()"}));

    // Reaching the end of batch 0: the tick shows the end of batch 1 and
    // continues silently from its start.
    s.setTime(1.8);
    log.take();
    // 1.8 + 0.4 passes the end 2, so the time is first limited to 2. The batch change then finds
    // the old end reached and goes to the end of batch 1, which is why the log shows 13. The move
    // back to 10 that follows sends no signal.
    s.slotTimer();
    EXPECT_EQ(log.take(), (Log{"time(2)", "changed()", "timeRange(10,13)", "time(13)", "batch(1)", "visBatch(2)",
                               "changed()"}));
    EXPECT_EQ(s.batchIdx, 1);
    EXPECT_EQ(s.time, 10.0);
    // Shows that the silent start value is the one the next tick counts from: 10 + 0.4, not 13 +
    // 0.4.
    s.slotTimer();
    EXPECT_DOUBLE_EQ(s.time, 10.4);
}

TEST(ParticlesStateTest, AnimationStopsOrLoopsAtTheEndOfTheLastBatch)
{
    ParticlesState s;
    loadThree(s);
    // Gives a step of 1 per tick, so a single tick crosses the whole of batch 2, from 20 to 21.
    // The ticks are called by hand here, as the test does not process events.
    s.setSpeed(10.0);
    s.setBatchIdx(2);
    s.setAnimation(true);
    SignalLog log(s);
    s.slotTimer();
    EXPECT_EQ(s.time, 21.0);
    EXPECT_FALSE(s.animation);
    // The stop comes after the signals for the last time value, so listeners get to show 21 before
    // they learn that the animation is over.
    EXPECT_EQ(log.take().back(), "animation(0)");

    // Switching on at the very end starts again at batch 0.
    s.setAnimation(true);
    EXPECT_EQ(s.batchIdx, 0);
    EXPECT_TRUE(s.animation);
    EXPECT_EQ(log.take().back(), "animation(1)");

    s.setLoop(true);
    s.setBatchIdx(2);
    // 20.5 + 1 goes past 21, and with looping on the tick wraps to batch 0 instead of stopping.
    s.setTime(20.5);
    log.take();
    s.slotTimer();
    EXPECT_EQ(s.batchIdx, 0);
    EXPECT_EQ(s.time, 0.0);
    EXPECT_TRUE(s.animation);
    const Log looped = log.take();
    // Unlike the step from one batch to the next, the wrap announces its start time: time(0) and
    // changed() are the last two entries.
    EXPECT_EQ(looped.back(), "changed()");
    EXPECT_EQ(looped[looped.size() - 2], "time(0)");
}

TEST(ParticlesStateTest, RunningTimerDrivesTheTicks)
{
    ParticlesState s;
    s.appendBatch([](ParticleBatch& b) {
        b.startTime = 0.0;
        // Far enough away that the animation cannot run into the end and stop by itself during the
        // wait.
        b.endTime = 1000.0;
    });
    // Has to follow the load, which would otherwise replace the speed by one derived from the
    // batch length.
    s.setSpeed(1.0);
    s.setAnimation(true);
    // qWait processes events while it waits, which the timer needs in order to fire. How many
    // ticks fit in depends on the machine, so the check below asks for progress and not for a
    // value.
    QTest::qWait(100);
    s.setAnimation(false);
    EXPECT_GT(s.time, 0.0);
    const double stopped = s.time;
    QTest::qWait(50);
    // Exact comparison is right here: after the stop no tick may touch the time, even with events
    // still being processed.
    EXPECT_EQ(s.time, stopped);
}

TEST(ParticlesStateTest, SettersEmitOnlyOnChange)
{
    ParticlesState s;
    SignalLog log(s);
    // Each value in this block equals the default of a new state, so no setter has anything to
    // announce.
    s.setPMode(4);
    s.setTMode(0);
    s.setColor(0);
    s.setPeriodic(true);
    s.setLoop(false);
    s.setSpeed(1.0);
    s.setDiameterRange(0.0, 1.0);
    s.setDiameterEnabled(false);
    s.setEnabled(false);
    s.setShowOverlay(true);
    s.setAnimation(false);
    EXPECT_TRUE(log.take().empty());

    s.setPMode(1);
    s.setTMode(3);
    s.setColor(2);
    s.setPeriodic(false);
    s.setLoop(true);
    // A speed change sends its own signal without changed(), unlike the display settings around
    // it. The same goes for the speed range, which is 0 to 0 without batches, and for
    // fileLoaded().
    s.setSpeed(3.0);
    s.setSpeedRange();
    s.setDiameterRange(0.0, 20.0);
    s.setDiameterEnabled(true);
    s.setEnabled(true);
    s.setShowOverlay(false);
    s.fileLoaded();
    EXPECT_EQ(log.take(), (Log{"pMode(1)", "changed()", "tMode(3)", "changed()", "color(2)", "changed()",
                               "periodic(0)", "changed()", "loop(1)", "changed()", "speed(3)", "speedRange(0,0)",
                               "diameterRange(0,20)", "changed()", "diameterEnabled(1)", "changed()",
                               "enabled(1)", "changed()", "overlay(0)", "changed()", "fileLoaded()"}));

    s.resizeSelections(1);
    s.setSelection(0, ParticleSelection{});
    // Index 3 lies beyond the single entry and is ignored without an error. The three calls
    // together yield one changed().
    s.setSelection(3, ParticleSelection{});
    EXPECT_EQ(log.take(), (Log{"changed()"}));
    // A negative count is treated as 0 and empties the list; passed on as a size it would turn
    // into a huge number.
    s.resizeSelections(-1);
    EXPECT_TRUE(s.selections.empty());
}

// A core with a structure hash and a structure-changed signal.
class FakeCore : public QObject, public VolumeFieldHost
{
    Q_OBJECT

public:
    // The one answer of this host that the test varies. It is changed before the signal is
    // emitted, since the state compares it with its own structureHash on arrival.
    std::uint32_t hash = 0;

    const VG* structure() const override { return nullptr; }
    std::uint32_t structureHash() const override { return hash; }
    void createEmptyStructure(std::int64_t, std::int64_t, std::int64_t, double) override {}
    bool isPoreMaterial(int) const override { return false; }
    void setVolumeField(std::unique_ptr<VolumeField>, int) override {}
    void clearVolumeFields() override {}
    bool askYesNo(const QString&, const QString&) override { return false; }
    int numberOfThreads() const override { return 1; }

signals:
    // Both forms used in the test pass a null structure, so the hash alone tells the state whether
    // something changed. As a Q_OBJECT class in a .cpp file, it needs the include of
    // ParticlesStateTest.moc at the end.
    void VGChanged(tessaro::VG* vg = nullptr);
};

TEST(ParticlesStateTest, StructureChangeClearsAndSwitchesTheDisplayOff)
{
    FakeCore core;
    // Installed before the state is built, so that the state finds the host whenever it looks for
    // it to connect.
    setCurrentVolumeFieldHost(&core);
    ParticlesState s;
    loadThree(s);
    SignalLog log(s);

    // Equal hashes mean the same structure, and the batches survive the signal.
    emit core.VGChanged();  // same hash 0
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(s.batches.size(), 3u);

    core.hash = 4711;
    emit core.VGChanged(nullptr);
    EXPECT_EQ(s.structureHash, 4711);
    EXPECT_TRUE(s.batches.empty());
    // The display was already off, so no enabled signal follows here. In the second round below it
    // is on, and enabled(0) with changed() comes after the clearing.
    EXPECT_EQ(log.take(), (Log{"batchRange(0,0)", "visBatchRange(1,1)", "deleted()", "validated(0)"}));

    s.setEnabled(true);
    loadThree(s);
    log.take();
    core.hash = 12;
    emit core.VGChanged();
    EXPECT_FALSE(s.enabled);
    EXPECT_EQ(log.take(), (Log{"batchRange(0,0)", "visBatchRange(1,1)", "deleted()", "validated(0)", "enabled(0)",
                               "changed()"}));
    // The host is a local object, so the global pointer must be reset before it goes out of scope.
    // The checks above are EXPECTs, which lets a failing test still get here.
    setCurrentVolumeFieldHost(nullptr);
}

ParticleSelection sampleSelection()
{
    ParticleSelection s;
    s.enabled = false;
    s.prevBatches = true;
    // A range is given as enabled flag, minimum and maximum. The minimum of 2000000 is large
    // enough for the derived integer tolerance to come out above 0 when read back.
    s.id = {true, 2000000, 3000000};
    s.typeId = {true, 1, 3};
    s.radius = {true, 0.5, 2.5};
    s.zPos = {true, 10.0, 40.0};
    s.stateEnabled = true;
    // Holds three states while a selection block has eight state keys, so writing has to cope with
    // states that the map lacks.
    s.states = {{12, true}, {33, true}, {36, false}};
    s.multiplicity = {true, 2u, 7u};
    s.drawParticles = false;
    s.drawTrajectories = true;
    s.periodicTrajectories = false;
    s.colour = QColor(10, 20, 30);
    s.radiusFactor = 1.5;
    return s;
}

TEST(ParticlesStateViewStateTest, HiddenDisplayWritesAndReadsOnlyTheShownFlag)
{
    ParticlesState s;
    SettingsMap map;
    // The prefix put on here goes in front of the keys that write() adds, and pop(1) takes it off
    // again. The same wrapping is needed around read().
    map.push(QStringLiteral("RendererData"));
    s.write(map);
    map.pop(1);
    EXPECT_EQ(map.keys(true), QStringList{QStringLiteral("RendererData:ParticlesShown")});

    // Everything else stays as it was, even with a "Particles" block present.
    map.put(QStringLiteral("RendererData:Particles:ParticlesMode"), 1);
    map.put(QStringLiteral("RendererData:Particles:Colors"), 2);
    ParticlesState r;
    // Set by hand to the opposite of the stored flag, to show that the flag itself is read.
    r.enabled = true;
    map.push(QStringLiteral("RendererData"));
    r.read(map, 5);
    map.pop(1);
    EXPECT_FALSE(r.enabled);
    EXPECT_EQ(r.pMode, 4);
    EXPECT_EQ(r.color, 0);

    // The write-all flag writes and reads the block of a hidden display.
    SettingsMap all;
    s.write(all, true);
    EXPECT_TRUE(all.contains(QStringLiteral("Particles:ParticlesMode")));
    // Replaces the written colour 0 by 2; with 0 a block that was skipped would look the same as
    // one that was read.
    all.put(QStringLiteral("Particles:Colors"), 2);
    r.read(all, 5, true);
    EXPECT_EQ(r.color, 2);
}

TEST(ParticlesStateViewStateTest, WritesTheKeysInOrderAndReadsThemBack)
{
    ParticlesState s;
    loadThree(s);
    s.setEnabled(true);
    // Must come before setTime, because a batch change moves the time to 10, the start of batch 1.
    s.setBatchIdx(1);
    s.setTime(11.25);
    s.setPMode(5);
    s.setTMode(2);
    s.setColor(1);
    s.flowDirection = 0;
    s.setPeriodic(false);
    s.setShowOverlay(false);
    s.resizeSelections(2);
    s.setSelection(1, sampleSelection());

    SettingsMap map;
    s.write(map);
    // Blocks are numbered from 1, so this one belongs to the entry with index 1.
    const QString sel = QStringLiteral("Particles:Selection2:");
    // The number of selections stands ahead of the blocks and tells the reader how many to expect.
    // The remaining settings follow after the last block.
    QStringList expected{QStringLiteral("ParticlesShown"), QStringLiteral("Particles:Time"),
                         QStringLiteral("Particles:Batch"), QStringLiteral("Particles:ParticlesMode"),
                         QStringLiteral("Particles:ParticlesNumberSelections")};
    const char* selectionKeys[] = {
        "ParticlesSelectionEnabled", "ParticlesSelectionPrevBatches", "ParticlesSelectionIdEnabled",
        "ParticlesSelectionIdMin", "ParticlesSelectionIdMax", "ParticlesSelectionTypeIdEnabled",
        "ParticlesSelectionTypeIdMin", "ParticlesSelectionTypeIdMax", "ParticlesSelectionRadiusEnabled",
        "ParticlesSelectionRadiusMin", "ParticlesSelectionRadiusMax", "ParticlesSelectionStateEnabled",
        "ParticlesSelectionStateOutflow", "ParticlesSelectionStateInflow", "ParticlesSelectionStateTimeout",
        "ParticlesSelectionStateAdhesion", "ParticlesSelectionStateCollisionCount",
        "ParticlesSelectionStateSieving", "ParticlesSelectionStateFirstTouch", "ParticlesSelectionStatePleatScale",
        "ParticlesSelectionZPosEnabled", "ParticlesSelectionZPosMin", "ParticlesSelectionZPosMax",
        "ParticlesSelectionMultiplicityEnabled", "ParticlesSelectionMultiplicityMin",
        "ParticlesSelectionMultiplicityMax", "ParticlesSelectionDrawParticles",
        "ParticlesSelectionDrawTrajectories", "ParticlesSelectionPeriodicTrajectories",
        "ParticlesSelectionColorRed", "ParticlesSelectionColorGreen", "ParticlesSelectionColorBlue",
        "ParticlesSelectionRadiusFactor"};
    for (const QString& block : {QStringLiteral("Particles:Selection1:"), sel})
        for (const char* key : selectionKeys)
            expected << block + QString::fromLatin1(key);
    expected << QStringLiteral("Particles:TrajectoriesMode") << QStringLiteral("Particles:Colors")
             << QStringLiteral("Particles:FlowDirection") << QStringLiteral("Particles:IsPeriodic")
             << QStringLiteral("Particles:ShowOverlay");
    // Compares content and order, so moving a write inside the state breaks this check.
    EXPECT_EQ(map.keys(false), expected);
    EXPECT_EQ(map.getString(sel + QStringLiteral("ParticlesSelectionStateTimeout")), QStringLiteral("1"));
    EXPECT_EQ(map.getString(sel + QStringLiteral("ParticlesSelectionStateOutflow")), QStringLiteral("0"));
    EXPECT_EQ(map.getString(sel + QStringLiteral("ParticlesSelectionStatePleatScale")), QStringLiteral("0"));
    EXPECT_EQ(map.getInt(sel + QStringLiteral("ParticlesSelectionColorGreen")), 20);
    EXPECT_EQ(map.getInt(QStringLiteral("Particles:Selection1:ParticlesSelectionColorRed")), 0);  // invalid: black

    ParticlesState r;
    // The batches must be there before the read. With them index 1 passes the range check, and
    // 11.25 is within the limit of [10, 13].
    loadThree(r);
    SignalLog log(r);
    r.read(map, 5);
    EXPECT_TRUE(r.enabled);
    EXPECT_EQ(r.batchIdx, 1);
    // Holds only if the batch is applied before the time, although Time is written first: the
    // other way round, the change to batch 1 would reset the time to 10.
    EXPECT_DOUBLE_EQ(r.time, 11.25);
    EXPECT_EQ(r.pMode, 5);
    EXPECT_EQ(r.tMode, 2);
    EXPECT_EQ(r.color, 1);
    EXPECT_EQ(r.flowDirection, 0);
    EXPECT_FALSE(r.periodic);
    EXPECT_FALSE(r.showOverlay);
    // The colour goes through its setter at the end, so color(1) and changed() close the log. One
    // changed() after all values is what makes listeners redraw with the silently stored settings.
    const Log emitted = log.take();
    EXPECT_EQ(emitted.back(), "changed()");
    EXPECT_EQ(emitted[emitted.size() - 2], "color(1)");
    // pMode, tMode, flow, periodic and overlay go in without their signals.
    for (const std::string& entry : emitted)
        EXPECT_TRUE(entry.rfind("pMode", 0) != 0 && entry.rfind("enabled", 0) != 0 && entry.rfind("overlay", 0) != 0)
            << entry;

    ASSERT_EQ(r.selections.size(), 2u);
    const ParticleSelection& a = r.selections[1];
    const ParticleSelection b = sampleSelection();
    EXPECT_EQ(a.enabled, b.enabled);
    EXPECT_EQ(a.prevBatches, b.prevBatches);
    EXPECT_EQ(a.id.getMin(), 2000000);
    EXPECT_EQ(a.id.getMax(), 3000000);
    EXPECT_EQ(a.id.tolerance, 2);  // 1e-6 of the minimum, truncated
    EXPECT_TRUE(a.typeId.enabled);
    EXPECT_EQ(a.typeId.getMax(), 3);
    EXPECT_DOUBLE_EQ(a.radius.getMin(), 0.5);
    // The same millionth of the minimum as for the IDs, but kept as a fraction since the radius
    // range holds doubles.
    EXPECT_DOUBLE_EQ(a.radius.tolerance, 0.5e-6);
    EXPECT_DOUBLE_EQ(a.zPos.getMax(), 40.0);
    EXPECT_TRUE(a.stateEnabled);
    EXPECT_TRUE(a.states.at(12));
    EXPECT_TRUE(a.states.at(33));
    EXPECT_FALSE(a.states.at(36));
    // The sample does not mention state 8. Reading creates it as false, so at() finds it and does
    // not throw.
    EXPECT_FALSE(a.states.at(8));
    EXPECT_EQ(a.multiplicity.getMin(), 2u);
    EXPECT_EQ(a.multiplicity.getMax(), 7u);
    // 2 * 1e-6 truncates to 0, so small integer minima get no tolerance.
    EXPECT_EQ(a.multiplicity.tolerance, 0u);
    EXPECT_EQ(a.drawParticles, b.drawParticles);
    EXPECT_EQ(a.drawTrajectories, b.drawTrajectories);
    EXPECT_EQ(a.periodicTrajectories, b.periodicTrajectories);
    // Just red, green and blue are stored; the alpha of 255 comes from building the colour anew.
    EXPECT_EQ(a.colour, QColor(10, 20, 30, 255));
    EXPECT_DOUBLE_EQ(a.radiusFactor, 1.5);
    EXPECT_EQ(r.selections[0].colour, QColor(0, 0, 0, 255));
}

TEST(ParticlesStateViewStateTest, OlderReleasesHaveNoTypeRangeAndMissingKeysReadAsZero)
{
    SettingsMap map;
    map.put(QStringLiteral("ParticlesShown"), true);
    map.put(QStringLiteral("Particles:ParticlesMode"), 5);
    map.put(QStringLiteral("Particles:ParticlesNumberSelections"), 1);
    // These three keys are present in the map, so the difference between the two reads below comes
    // from the number passed to read() alone.
    map.put(QStringLiteral("Particles:Selection1:ParticlesSelectionTypeIdEnabled"), true);
    map.put(QStringLiteral("Particles:Selection1:ParticlesSelectionTypeIdMin"), 4);
    map.put(QStringLiteral("Particles:Selection1:ParticlesSelectionTypeIdMax"), 6);

    ParticlesState old;
    old.read(map, 4);
    ASSERT_EQ(old.selections.size(), 1u);
    const ParticleSelection& s = old.selections[0];
    // Read as 4, the type keys are skipped and the stored 4 to 6 has no effect; from the same map,
    // 5 takes them over.
    EXPECT_FALSE(s.typeId.enabled);
    EXPECT_EQ(s.typeId.getMin(), 0);
    EXPECT_EQ(s.typeId.getMax(), 1);
    // Missing keys: false or 0, also against the defaults of a new entry.
    EXPECT_FALSE(s.enabled);
    EXPECT_FALSE(s.drawParticles);
    EXPECT_FALSE(s.multiplicity.enabled);
    // A factor of 0 where a new entry has 1.0: the read assigns what the map returns for a missing
    // key and does not fall back to the defaults.
    EXPECT_EQ(s.radiusFactor, 0.0);
    EXPECT_FALSE(old.periodic);
    EXPECT_FALSE(old.showOverlay);
    EXPECT_EQ(old.flowDirection, 0);

    ParticlesState current;
    current.read(map, 5);
    EXPECT_TRUE(current.selections[0].typeId.enabled);
    EXPECT_EQ(current.selections[0].typeId.getMin(), 4);
}

TEST(ParticlesStateViewStateTest, MalformedValueThrowsAndLeavesThePrefix)
{
    SettingsMap map;
    map.put(QStringLiteral("ParticlesShown"), true);
    // No batches are loaded, so index 2 is accepted without a range check.
    map.put(QStringLiteral("Particles:Batch"), 2);
    map.put(QStringLiteral("Particles:Time"), QStringLiteral("soon"));
    // Makes the map throw on text that is not a number, such as "soon" for the time.
    map.setThrowOnError(true);
    ParticlesState s;
    EXPECT_THROW(s.read(map, 5), SettingsMap::Exception);
    EXPECT_EQ(s.batchIdx, 2);  // read before the fault
    // The prefix of the block is taken off again even though read() was left by an exception, so
    // the caller can go on using the map from its root.
    EXPECT_EQ(map.currentPrefix(), QString());
}

}  // namespace
}  // namespace tessaro::ParticleVis

#include "ParticlesStateTest.moc"
