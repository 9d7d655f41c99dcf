/*
 * Holds the one shared state of the particle view: loaded batches, display time, modes, selections
 * and playback. Loading goes through appendBatch(), which returns to the first batch and sends out
 * new ranges. During playback the timer calls slotTimer(), which advances the time and moves on to
 * the next batch at the end of the current one. Setters that find their value unchanged return
 * without a signal, so a slot that hands the same value back does not start a loop. Currently
 * shown start and end times are computed from the batch index at each call.
 */
#include "view/viewers/particles/ParticlesState.h"

#include "core/settings/SettingsMap.h"
#include "structure/fields/VolumeFieldLoad.h"

#include <QTimer>

#include <algorithm>

namespace tessaro::ParticleVis {

namespace {

constexpr int TimerIntervalMs = 10;

// Pops a pushed prefix also when a malformed value throws mid-way.
class PrefixScope
{
public:
    // Push and pop must balance, so the name has to be a single level: the destructor pops exactly
    // one.
    PrefixScope(SettingsMap& map, const QString& name) : m_map(map) { m_map.push(name); }
    ~PrefixScope() { m_map.pop(1); }
    PrefixScope(const PrefixScope&) = delete;
    PrefixScope& operator=(const PrefixScope&) = delete;

private:
    SettingsMap& m_map;
};

QString selectionBlock(int number) { return QStringLiteral("Selection%1").arg(number, 0, 10); }

}  // namespace

// Created at the first call and never deleted, so no timer or QObject is torn down during static
// destruction, after the application object has gone.
ParticlesState& ParticlesState::instance()
{
    static ParticlesState* state = new ParticlesState;
    return *state;
}

ParticlesState::ParticlesState()
    : m_timer(new QTimer(this))
{
    // The host is looked up once, while the state is being created. If there is none, or it is not
    // a QObject, the cast gives null and no connection is made.
    connect(m_timer, &QTimer::timeout, this, &ParticlesState::slotTimer);
    // By signature: the core sits above this library.
    if (auto* core = dynamic_cast<QObject*>(currentVolumeFieldHost()))
        connect(core, SIGNAL(VGChanged()), this, SLOT(clearOnChange()), Qt::UniqueConnection);
}

ParticlesState::~ParticlesState() = default;

// Covers modes 1 to 4; mode 5 goes through selectionMatches() and gives false here. Status 33
// matches modes 1 and 4, status 12 matches modes 2, 3 and 4.
bool ParticlesState::modeMatches(int mode, int status)
{
    switch (mode) {
    case 1:
        return status > 31;
    case 2:
        return status < 32;
    case 3:
        return status == 12;
    case 4:
        return true;
    default:
        return false;
    }
}

// at() throws std::out_of_range for a bad selection or batch index, including a negative one,
// which the cast turns into a huge number.
bool ParticlesState::selectionMatches(int s, int b, std::uint64_t id, double r) const
{
    const ParticleSelection& selection = selections.at(std::size_t(s));
    const ParticleTrajectory& particle = batches.at(std::size_t(b)).particle(id);
    return selection.matches(particle, id, r);
}

// Null when nothing is loaded, as the index is then outside the empty list. Don't keep the pointer
// across appendBatch() or clear(), which change the container.
const ParticleBatch* ParticlesState::currentBatch() const
{
    if (batchIdx < 0 || std::size_t(batchIdx) >= batches.size())
        return nullptr;
    return &batches[std::size_t(batchIdx)];
}

double ParticlesState::currentStart() const
{
    const ParticleBatch* batch = currentBatch();
    return batch ? batch->startTime : 0.0;
}

double ParticlesState::currentEnd() const
{
    const ParticleBatch* batch = currentBatch();
    return batch ? batch->effectiveEnd() : 0.0;
}

void ParticlesState::stopAnimation()
{
    if (!animation)
        return;
    // The flag and the timer change before the signal, so slots already see the stopped state.
    animation = false;
    m_timer->stop();
    emit signalAnimationChanged(false);
}

// Drops the batches and resets the index; time, speed, modes and selections keep their values.
void ParticlesState::clear()
{
    stopAnimation();
    batches.clear();
    batchIdx = 0;
    emit signalBatchIdxRangeChanged(0, 0);
    emit signalVisBatchIdxRangeChanged(1, 1);
    emit signalDeleted();
    emit signalValidated(false);
}

void ParticlesState::appendBatch(const std::function<void(ParticleBatch&)>& read)
{
    stopAnimation();
    batches.emplace_back();
    batches.back().useShortTime = shortTime;
    read(batches.back());

    const int n = int(batches.size());
    // Set directly, so the later setBatchIdx(0) acts only if a slot of the range signals has moved
    // the index meanwhile.
    batchIdx = 0;
    emit signalBatchIdxRangeChanged(0, n - 1);
    emit signalVisBatchIdxRangeChanged(firstBatchNumber, firstBatchNumber + n - 1);
    emit signalTimeRangeChanged(batches.front().startTime, batches.front().effectiveEnd());
    setBatchIdx(0);
    // The display goes back to the start of the first batch, also when further batches are added
    // behind it.
    setTime(currentStart());
    setSpeedRange();
    // One batch plays in 100 ticks.
    const double newSpeed = (currentEnd() - currentStart()) / 10.0;
    if (newSpeed != speed) {
        speed = newSpeed;
        emit signalSpeedChanged(speed);
    }
    emit signalValidated(true);
}

void ParticlesState::addFile(const QString& path)
{
    // Capturing the path by reference is fine because appendBatch() runs the function before it
    // returns.
    appendBatch([&path](ParticleBatch& batch) { batch.readFile(path); });
}

void ParticlesState::fileLoaded() { emit signalFileLoaded(); }

// An index outside the list is ignored, so resizeSelections() has to come first. There is no
// comparison with the old selection: each accepted call emits.
void ParticlesState::setSelection(int i, const ParticleSelection& selection)
{
    if (i < 0 || std::size_t(i) >= selections.size())
        return;
    selections[std::size_t(i)] = selection;
    emit signalChanged();
}

// A negative count empties the list. No signal is emitted.
void ParticlesState::resizeSelections(int n) { selections.resize(std::size_t(std::max(n, 0))); }

void ParticlesState::write(SettingsMap& map, bool writeAllKeys) const
{
    map.put(QStringLiteral("ParticlesShown"), enabled);
    // A hidden view normally saves just the key above; writeAllKeys forces the whole block.
    if (!enabled && !writeAllKeys)
        return;
    PrefixScope block(map, QStringLiteral("Particles"));
    map.put(QStringLiteral("Time"), time);
    map.put(QStringLiteral("Batch"), batchIdx);
    map.put(QStringLiteral("ParticlesMode"), pMode);
    // Selections are saved in mode 5 only; in another mode they are left out of the view state.
    if (pMode == 5) {
        map.put(QStringLiteral("ParticlesNumberSelections"), int(selections.size()));
        for (std::size_t i = 0; i < selections.size(); ++i) {
            // The scope ends with each pass, so the blocks become neighbours inside "Particles".
            // Numbers start at 1: selections[0] goes to "Selection1".
            PrefixScope selection(map, selectionBlock(int(i) + 1));
            selections[i].write(map);
        }
    }
    map.put(QStringLiteral("TrajectoriesMode"), tMode);
    map.put(QStringLiteral("Colors"), color);
    map.put(QStringLiteral("FlowDirection"), flowDirection);
    map.put(QStringLiteral("IsPeriodic"), periodic);
    map.put(QStringLiteral("ShowOverlay"), showOverlay);
}

void ParticlesState::read(SettingsMap& map, int version, bool writeAllKeys)
{
    enabled = map.getBool(QStringLiteral("ParticlesShown"), false);
    if (!enabled && !writeAllKeys)
        return;
    PrefixScope block(map, QStringLiteral("Particles"));
    // The batch must come before the time: setBatchIdx() replaces the time with an end of the new
    // batch, and setTime() clamps to the end of the batch that is current. An index beyond the
    // loaded batches is ignored.
    setBatchIdx(map.getInt(QStringLiteral("Batch"), 0));
    setTime(map.getDouble(QStringLiteral("Time"), 0.0));
    pMode = map.getInt(QStringLiteral("ParticlesMode"), 0);
    if (pMode == 5) {
        const int n = std::max(map.getInt(QStringLiteral("ParticlesNumberSelections"), 0), 0);
        resizeSelections(n);
        for (int i = 1; i <= n; ++i) {
            ParticleSelection selection;
            {
                // The inner block pops the prefix before setSelection() emits its signal.
                PrefixScope scope(map, selectionBlock(i));
                selection.read(map, version);
            }
            setSelection(i - 1, selection);
        }
    }
    // Stored directly, so signalTModeChanged is not emitted here, whereas the colour goes through
    // its setter.
    tMode = map.getInt(QStringLiteral("TrajectoriesMode"), 0);
    setColor(map.getInt(QStringLiteral("Colors"), 0));
    flowDirection = map.getInt(QStringLiteral("FlowDirection"), 0);
    periodic = map.getBool(QStringLiteral("IsPeriodic"), false);
    showOverlay = map.getBool(QStringLiteral("ShowOverlay"), false);
}

void ParticlesState::setTime(double t)
{
    // Only the upper end is clamped, and only with batches loaded. Clamping before the comparison
    // means that repeated calls beyond the end emit nothing.
    if (!batches.empty())
        t = std::min(t, currentEnd());
    if (t == time)
        return;
    time = t;
    emit signalTimeChanged(t);
    emit signalChanged();
}

void ParticlesState::setSpeed(double s)
{
    if (s == speed)
        return;
    speed = s;
    emit signalSpeedChanged(s);
}

// The upper limit is twice the speed that plays the longest batch in 100 ticks: for 5 s it is 1.0,
// or 0.1 s per tick and 50 ticks. Without batches the range is 0 to 0.
void ParticlesState::setSpeedRange()
{
    double longest = 0.0;
    for (const ParticleBatch& batch : batches)
        longest = std::max(longest, batch.effectiveEnd() - batch.startTime);
    emit signalSpeedRangeChanged(0.0, 0.2 * longest);
}

void ParticlesState::setBatchIdx(int i)
{
    // Without batches any non-negative index is stored, so a view state can be read before its
    // data are loaded.
    if (i < 0 || i == batchIdx || (!batches.empty() && std::size_t(i) >= batches.size()))
        return;
    // Must be taken before the index changes, as currentEnd() follows batchIdx.
    const double oldEnd = currentEnd();
    batchIdx = i;
    if (const ParticleBatch* batch = currentBatch()) {
        // A batch played to its end hands over at the end of the next one.
        time = time >= oldEnd ? batch->effectiveEnd() : batch->startTime;
        emit signalTimeRangeChanged(batch->startTime, batch->effectiveEnd());
        emit signalTimeChanged(time);
    }
    emit signalBatchIdxChanged(i);
    emit signalVisBatchIdxChanged(i + firstBatchNumber);
    emit signalChanged();
}

void ParticlesState::setVisBatchIdx(int n) { setBatchIdx(n - firstBatchNumber); }

void ParticlesState::setAnimation(bool on)
{
    if (on == animation)
        return;
    if (on && !batches.empty() && std::size_t(batchIdx) + 1 == batches.size() && time >= currentEnd())
        setBatchIdx(0);
    animation = on;
    if (on)
        m_timer->start(TimerIntervalMs);
    else
        m_timer->stop();
    emit signalAnimationChanged(on);
}

void ParticlesState::setPMode(int m)
{
    if (m == pMode)
        return;
    pMode = m;
    emit signalPModeChanged(m);
    emit signalChanged();
}

void ParticlesState::setTMode(int m)
{
    if (m == tMode)
        return;
    tMode = m;
    emit signalTModeChanged(m);
    emit signalChanged();
}

void ParticlesState::setColor(int c)
{
    if (c == color)
        return;
    color = c;
    emit signalColorChanged(c);
    emit signalChanged();
}

void ParticlesState::setPeriodic(bool p)
{
    if (p == periodic)
        return;
    periodic = p;
    emit signalPeriodicChanged(p);
    emit signalChanged();
}

// Consulted by slotTimer() only when the last batch has reached its end.
void ParticlesState::setLoop(bool l)
{
    if (l == loop)
        return;
    loop = l;
    emit signalLoopChanged(l);
    emit signalChanged();
}

void ParticlesState::setShortTime(bool s)
{
    if (s == shortTime)
        return;
    shortTime = s;
    // Existing batches get the flag here, later ones get it in appendBatch() before they are read.
    for (ParticleBatch& batch : batches)
        batch.useShortTime = s;
    emit signalShortTimeChanged(s);
    if (!batches.empty())
        emit signalTimeRangeChanged(currentStart(), currentEnd());
    emit signalChanged();
}

void ParticlesState::slotTimer()
{
    // A batch from 2 s to 7 s gets speed 0.5 on loading, hence 0.05 s per tick and 100 ticks. The
    // clamp in setTime() makes the last step land exactly on the end, which the next test relies
    // on.
    setTime(time + 0.1 * speed);
    if (time < currentEnd())
        return;
    if (!batches.empty() && std::size_t(batchIdx) + 1 < batches.size()) {
        setBatchIdx(batchIdx + 1);
        // Silently: the next tick emits the time from the new start.
        time = currentStart();
    } else if (loop) {
        // With a single batch the index is already 0 and this call returns at once; the setTime()
        // below then does the rewinding.
        setBatchIdx(0);
        setTime(currentStart());
    } else {
        stopAnimation();
    }
}

void ParticlesState::setDiameterRange(double lo, double hi)
{
    // The two bounds change together under one signal; their order is not checked.
    if (lo == diameterMin && hi == diameterMax)
        return;
    diameterMin = lo;
    diameterMax = hi;
    emit signalDiameterRangeChanged(lo, hi);
    emit signalChanged();
}

void ParticlesState::setDiameterEnabled(bool e)
{
    if (e == diameterEnabled)
        return;
    diameterEnabled = e;
    emit signalDiameterEnabledChanged(e);
    emit signalChanged();
}

// Loaded batches belong to one structure. An unchanged hash keeps them; a different one drops them
// and hides the particles. Without a host the hash counts as 0.
void ParticlesState::clearOnChange()
{
    const VolumeFieldHost* core = currentVolumeFieldHost();
    const int hash = core ? int(core->structureHash()) : 0;
    if (hash == structureHash)
        return;
    // Stored before clear() emits, so a slot that leads back here finds equal hashes and returns.
    structureHash = hash;
    clear();
    if (enabled) {
        enabled = false;
        emit signalEnabled(false);
        emit signalChanged();
    }
}

void ParticlesState::setEnabled(bool e)
{
    if (e == enabled)
        return;
    enabled = e;
    emit signalEnabled(e);
    emit signalChanged();
}

void ParticlesState::setShowOverlay(bool o)
{
    if (o == showOverlay)
        return;
    showOverlay = o;
    emit signalShowOverlayChanged(o);
    emit signalChanged();
}

}  // namespace tessaro::ParticleVis
