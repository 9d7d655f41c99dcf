/*
 * Turns the current batch and display time of the model into a picture: spheres computed by worker
 * threads, trajectories as stippled lines, and a text overlay. draw() is the entry for a paint
 * pass; it builds missing display lists, then draws trajectories and particles. lineLists is the
 * state shared between calls: makeParticleLines() fills it, drawTrajectories() replays it and
 * clear() frees it, all of which need a current GL context. The shown... and deposited... methods
 * apply the mode, selection and diameter rules without GL and return plain data. Positions and
 * radii are in voxel units until shownSpheres() converts them.
 */
#include "view/viewers/particles/drawable/ParticlesDrawable.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/startup/NumberOfThreads.h"
#include "structure/grid/VG.h"
#include "structure/voxelizer/StructureHost.h"
#include "view/gl/GLFunctions.h"
#include "view/view3d/GLWidget.h"
#include "view/viewers/particles/ParticlesState.h"
#include "view/viewers/particles/drawable/ParticlesDrawableWorker.h"

#include <QColor>
#include <QOpenGLContext>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <exception>

namespace tessaro::ParticleVis {

namespace {

// The renderer as the sink of a pass.
class RendererSink final : public SphereSink
{
public:
    explicit RendererSink(ParticleSphereRenderer& renderer) : m_renderer(renderer) {}
    void add(const float* positions, const float* radii, const float* colours, std::size_t count) override
    {
        // Runs on the thread that calls computeSpheres(), so the GL calls stay there while the
        // workers only compute.
        m_renderer.draw(positions, radii, colours, count);
    }

private:
    ParticleSphereRenderer& m_renderer;
};

// Decimal digits of the whole part of v; 1 for v below 1.
int digitsOf(double v)
{
    // Written as a negation so that NaN also ends here, before the logarithm.
    if (!(v > 0.0))
        return 1;
    // 9 gives 1.95 and so 1 digit, 10 gives 2, 250 gives 3.4 and so 3; 0.05 gives -0.3, which the
    // maximum lifts to 1.
    return std::max(1, int(std::trunc(std::log10(v) + 1.0)));
}

// Callers read the first or last entry or a value at some time, which needs at least one point and
// one radius.
bool hasHistory(const ParticleTrajectory& p) { return !p.points.empty() && !p.radii.empty(); }

}  // namespace

ParticlesDrawable::ParticlesDrawable(ParticlesState& state) : m_state(state)
{
    // The sphere renderer makes its GL objects on its first pass, when the
    // view has a context.
    m_colorings[0] = std::make_unique<ParticleColorInflDepos>();
    // The array index is the model's colour mode, so the order of these entries must match it.
    m_colorings[1] = std::make_unique<ParticleColorMaterial>();
    auto radius = std::make_unique<ParticleColorRad>();
    // A plain pointer to the entry owned by m_colorings, kept because computeSpheres() sets the
    // scale of this colouring.
    m_radiusColoring = radius.get();
    m_colorings[2] = std::move(radius);
    // Wrapped positions are compiled into the display lists, so a change of the periodic flag
    // makes them outdated.
    connect(&m_state, &ParticlesState::signalPeriodicChanged, this, &ParticlesDrawable::makeParticleLinesB);
    connect(&m_state, &ParticlesState::signalDeleted, this, &ParticlesDrawable::clear);
}

ParticlesDrawable::~ParticlesDrawable()
{
    // A destructor must not let an exception out, and making the context current may fail during
    // shutdown.
    try {
        if (!lineLists.empty()) {
            if (GLWidget* view = GLWidget::existingInstance())
                view->makeCurrent();
            clear();
        }
    } catch (...) {
        // No context left at exit: the driver frees the lists with it.
    }
}

Rgb ParticlesDrawable::selectionColour(const ParticleSelection& s)
{
    // A selection without a valid colour is drawn black.
    if (!s.colour.isValid())
        return {0.0f, 0.0f, 0.0f};
    return {float(s.colour.redF()), float(s.colour.greenF()), float(s.colour.blueF())};
}

bool ParticlesDrawable::modeMatches(int mode, int status) { return ParticlesState::modeMatches(mode, status); }

bool ParticlesDrawable::passesDiameterFilter(float r) const
{
    if (!m_state.diameterEnabled)
        return true;
    // The radius in voxels becomes a diameter in metres, while the limits are micrometres. Radius
    // 2 at a voxel length of 1e-6 gives 4e-6, which passes limits of 1 and 5; both limits are
    // inclusive.
    const double d = 2.0 * double(r) * StructureHost::current().getVoxelLength();  // m
    return d >= m_state.diameterMin * 1e-6 && d <= m_state.diameterMax * 1e-6;
}

bool ParticlesDrawable::isPeriodic(bool useOverride, bool periodicOverride) const
{
    // Selections carry a periodic flag of their own for their trajectories; everything else
    // follows the model.
    return useOverride ? periodicOverride : m_state.periodic;
}

ParticlesDrawable::Position ParticlesDrawable::wrapPosition(const Position& p, bool useOverride,
                                                            bool periodicOverride) const
{
    const VG* vg = StructureHost::current().getVG();
    // Without a structure there is no extent to wrap at, so the position is returned as it is.
    if (!isPeriodic(useOverride, periodicOverride) || !vg)
        return p;
    const float n[3] = {float(vg->nx()), float(vg->ny()), float(vg->nz())};
    Position out = p;
    for (int i = 0; i < 3; ++i) {
        // The flow direction stays unwrapped. An extent of 0 must be skipped too, because the loop
        // below would never end for a negative coordinate.
        if (i == m_state.flowDirection || !(n[i] > 0.0f))
            continue;
        float v = p[std::size_t(i)];
        // Negative values are lifted first because fmod keeps the sign. With an extent of 100, -30
        // becomes 70 and 230 becomes 30.
        while (v < 0.0f)
            v += n[i];
        out[std::size_t(i)] = float(std::fmod(double(v), double(n[i])));
    }
    return out;
}

ParticlesDrawable::Position ParticlesDrawable::periodicImage(const Position& p, bool useOverride,
                                                             bool periodicOverride) const
{
    const VG* vg = StructureHost::current().getVG();
    // Everything lies in image 0 when nothing is wrapped, so polylines are never split then.
    if (!isPeriodic(useOverride, periodicOverride) || !vg)
        return {0.0f, 0.0f, 0.0f};
    const float n[3] = {float(vg->nx()), float(vg->ny()), float(vg->nz())};
    Position image{0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        if (i == m_state.flowDirection || !(n[i] > 0.0f))
            continue;
        const float v = p[std::size_t(i)];
        // Truncation alone would put -30 and 30 into the same image. With an extent of 100, the
        // shift turns -30 into -1.3 and so image -1, while 30 gives 0 and 130 gives 1.
        image[std::size_t(i)] = std::trunc((v < 0.0f ? v - n[i] : v) / n[i]);
    }
    return image;
}

bool ParticlesDrawable::selectionMatches(int s, int b, std::uint64_t id, double r) const
{
    return m_state.selectionMatches(s, b, id, r);
}

const ParticleColors* ParticlesDrawable::coloring(int index) const
{
    // Callers must expect a null pointer for an unknown colour mode; the listing methods use black
    // then.
    if (index < 0 || index > 2)
        return nullptr;
    return m_colorings[std::size_t(index)].get();
}

void ParticlesDrawable::computeSpheres(SphereSink& sink, int workers)
{
    if (m_state.batches.empty() || m_state.batchIdx < 0 || std::size_t(m_state.batchIdx) >= m_state.batches.size())
        return;
    if (m_state.color == 2) {
        double largest = 0.0;
        // The maximum is taken over all batches, not just the current one, so a radius keeps its
        // colour when the batch changes.
        for (const ParticleBatch& b : m_state.batches)
            largest = std::max(largest, b.maxRadius);
        m_radiusColoring->scale = float(1.0 / largest);
    }
    // The model emits no signals until this method returns, also when it leaves by an exception.
    const QSignalBlocker blocked(&m_state);
    const int n = std::max(1, workers);
    std::vector<std::unique_ptr<Worker>> pass;
    for (int w = 0; w < n; ++w) {
        // Each worker gets its own index w and the total n, along with the same batch and time.
        pass.push_back(std::make_unique<Worker>(m_state.batchIdx, m_state.time, w, n, m_state, *this));
        pass.back()->start(QThread::InheritPriority);
    }
    // Workers hand over results in portions: whichever is ready is emptied into the sink on this
    // thread, until all report done. The order of the spheres therefore depends on thread timing.
    for (bool running = true; running;) {
        running = false;
        for (const auto& worker : pass) {
            if (worker->isReady())
                worker->consume(sink);
            running = running || !worker->isDone();
        }
        // Gives up the time slice instead of spinning while the workers compute.
        if (running)
            QThread::yieldCurrentThread();
    }
    std::exception_ptr failure;
    for (const auto& worker : pass) {
        // Every thread is joined, even after a failure was found, because a QThread must not be
        // destroyed while it runs. Only the first failure in worker order is kept.
        worker->wait();
        if (!failure)
            failure = worker->failure();
    }
    // The workers are gone before the exception leaves this method.
    pass.clear();
    if (failure)
        std::rethrow_exception(failure);
}

void ParticlesDrawable::draw()
{
    if (m_state.batches.empty() || !m_state.enabled)
        return;
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return;
    gl->glPushMatrix();
    // Lists are built on demand here, so clearing lineLists is enough to have them rebuilt at the
    // next draw in a trajectory mode.
    if (m_state.tMode != 0 && lineLists.empty())
        makeParticleLines();
    // Particle mode 5 gets here even with trajectory mode 0, because each selection decides by
    // itself whether its trajectories are drawn.
    if (m_state.tMode != 0 || m_state.pMode == 5)
        drawTrajectories();
    if (m_state.pMode != 0)
        drawParticles();
    gl->glPopMatrix();
}

void ParticlesDrawable::drawParticles()
{
    RendererSink sink(m_spheres);
    m_spheres.begin();
    try {
        computeSpheres(sink, getNumberOfThreads());
    } catch (const std::exception& e) {
        // A paint call must not throw; the pass shows what it had.
        logMessage("Particle drawing failed: %s\n", e.what());
    }
    // Reached after a failure as well, so every begin() gets its end().
    m_spheres.end();
}

void ParticlesDrawable::trajectoryPolylines(const ParticleTrajectory& trajectory, std::vector<Polyline>& out,
                                            bool useOverride, bool periodicOverride) const
{
    Position previous{0.0f, 0.0f, 0.0f};
    Polyline current;
    for (const TimedValue<Position>& point : trajectory.points) {
        const Position image = periodicImage(point.value, useOverride, periodicOverride);
        // The first point may already lie outside image 0; there is no line to close then.
        if (image != previous && !current.empty()) {
            out.push_back(std::move(current));
            // A moved-from vector has unspecified content, so it is emptied before reuse.
            current.clear();
        }
        current.push_back(wrapPosition(point.value, useOverride, periodicOverride));
        previous = image;
    }
    if (!current.empty())
        out.push_back(std::move(current));
}

void ParticlesDrawable::drawPolylines(const ParticleTrajectory& trajectory, bool useOverride, bool periodicOverride)
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return;
    std::vector<Polyline> lines;
    trajectoryPolylines(trajectory, lines, useOverride, periodicOverride);
    for (const Polyline& line : lines) {
        // Between glNewList and glEndList these calls are recorded, otherwise they draw at once;
        // both uses occur. A line of a single point shows nothing.
        gl->glBegin(GL_LINE_STRIP);
        for (const Position& p : line)
            gl->glVertex3f(p[0], p[1], p[2]);
        gl->glEnd();
    }
}

void ParticlesDrawable::clear()
{
    if (QOpenGLFunctions_2_1* gl = glFunctions()) {
        // Entries with count 0 stand for batches without lists and own nothing to delete.
        for (const auto& [first, count] : lineLists)
            if (count > 0)
                gl->glDeleteLists(first, count);
    }
    // Done even without GL functions, so that no stale list number is called later.
    lineLists.clear();
}

void ParticlesDrawable::makeParticleLines()
{
    // Inside a paint pass the picture's context is current already; only a
    // slot call needs the view's.
    if (!QOpenGLContext::currentContext())
        if (GLWidget* view = GLWidget::existingInstance())
            view->makeCurrent();
    // The old lists must be freed before their numbers are overwritten below.
    clear();
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return;
    // Entry i belongs to batch i, also when that batch gets no lists.
    lineLists.resize(m_state.batches.size());
    for (std::size_t i = 0; i < m_state.batches.size(); ++i) {
        const ParticleBatch& batch = m_state.batches[i];
        const int n = int(batch.particles.size());
        // The n numbers are consecutive, so particle k has list first + k. A result of 0 means
        // that none could be created.
        const GLuint first = n > 0 ? gl->glGenLists(n) : 0;
        lineLists[i] = {first, first ? n : 0};
        if (!first)
            continue;
        for (int k = 0; k < n; ++k) {
            const ParticleTrajectory& p = batch.particles[std::size_t(k)];
            // Its list stays empty, which keeps the numbering by particle index intact; calling an
            // empty list draws nothing.
            if (p.zeroMultiplicity)
                continue;
            gl->glNewList(first + GLuint(k), GL_COMPILE);
            gl->glColor3f(0.5f, 0.5f, 0.5f);
            // The stipple state is part of the recorded list, so each replay switches it on and,
            // at its end, off again.
            gl->glEnable(GL_LINE_STIPPLE);
            gl->glLineStipple(4, 0x5555);
            // The periodic flag is read now, at compile time, not when the list is called.
            drawPolylines(p, false, false);
            gl->glDisable(GL_LINE_STIPPLE);
            gl->glEndList();
        }
    }
}

// The argument is not needed, since wrapping takes the flag from the model. Exceptions are caught
// here so that none passes through Qt's signal delivery.
void ParticlesDrawable::makeParticleLinesB(bool)
{
    if (m_state.tMode == 0)
        return;
    try {
        makeParticleLines();
    } catch (const std::exception& e) {
        // No context to be had: the next draw builds the lists.
        lineLists.clear();
        logMessage("Trajectory lines not rebuilt: %s\n", e.what());
    }
}

void ParticlesDrawable::drawTrajectories()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    const int b = m_state.batchIdx;
    if (!gl || b < 0 || std::size_t(b) >= m_state.batches.size())
        return;
    const ParticleBatch& batch = m_state.batches[std::size_t(b)];
    // The lines have plain colours and no normals, so lighting would falsify them; it is switched
    // on again at the end.
    gl->glDisable(GL_LIGHTING);
    gl->glEnable(GL_LINE_STIPPLE);
    gl->glLineStipple(4, 0x5555);
    for (std::size_t k = 0; k < batch.particles.size(); ++k) {
        const ParticleTrajectory& p = batch.particles[k];
        if (!hasHistory(p))
            continue;
        // Mode and selection tests use the radius at time 0, so the set of lines does not change
        // while the animation runs.
        const float r = p.radiusAt(0.0);
        if (m_state.pMode == 5) {
            for (std::size_t s = 0; s < m_state.selections.size(); ++s) {
                const ParticleSelection& sel = m_state.selections[s];
                // Selections meant for previous batches do not apply to the current one.
                if (sel.prevBatches || !sel.drawTrajectories || !selectionMatches(int(s), b, batch.ids[k], r))
                    continue;
                const Rgb c = selectionColour(sel);
                gl->glColor3f(c[0], c[1], c[2]);
                // Drawn directly rather than from the lists, because those hold the model's
                // periodic setting and a fixed grey. A particle matched by several selections is
                // drawn once for each, the last one on top if depth allows.
                drawPolylines(p, true, sel.periodicTrajectories);
            }
        } else if (modeMatches(m_state.tMode, p.status) && passesDiameterFilter(r)) {
            // Lists made before the last batch was added have no range for it.
            if (std::size_t(b) < lineLists.size() && int(k) < lineLists[std::size_t(b)].second)
                gl->glCallList(lineLists[std::size_t(b)].first + GLuint(k));
        }
    }
    gl->glDisable(GL_LINE_STIPPLE);
    gl->glEnable(GL_LIGHTING);
}

QString ParticlesDrawable::overlayText() const
{
    const double t = m_state.time;
    // The highest visible number sets the field width, so the text keeps its length when the batch
    // changes.
    const int last = m_state.firstBatchNumber + int(m_state.batches.size()) - 1;
    const int batchWidth = digitsOf(double(last));
    // The width follows the end of the last batch; without batches there is no last element to
    // ask.
    const int secondsWidth = m_state.batches.empty() ? 1 : digitsOf(m_state.batches.back().effectiveEnd());
    // C++ remainders keep the dividend's sign, as the text wants.
    const long long ms = static_cast<long long>(std::trunc(t * 1000.0)) % 1000;
    // Each remainder drops the larger units: a time of 1.0625 gives 1 second, 1062 % 1000 = 62
    // milliseconds and 1062500 % 1000 = 500 microseconds.
    const long long us = static_cast<long long>(std::trunc(t * 1000.0 * 1000.0)) % 1000;
    return QStringLiteral("Batch: %1, Time: %2s %3ms %4%mus")
        .arg(m_state.batchIdx + m_state.firstBatchNumber, batchWidth, 10, QLatin1Char(' '))
        .arg(static_cast<long long>(std::trunc(t)), secondsWidth, 10, QLatin1Char(' '))
        .arg(ms, 3, 10, QLatin1Char('0'))
        .arg(us, 3, 10, QLatin1Char('0'));
}

void ParticlesDrawable::drawOverlay()
{
    if (m_state.batches.empty() || !m_state.enabled || !m_state.showOverlay)
        return;
    QOpenGLFunctions_2_1* gl = glFunctions();
    GLWidget* view = GLWidget::existingInstance();
    if (!gl || !view)
        return;
    // Text drawing may change GL state, so all attributes are saved and restored around it.
    gl->glPushAttrib(GL_ALL_ATTRIB_BITS);
    view->getCamera().drawText(overlayText(), 0.5f, 0.95f, 0.99f, 0.99f, true, QColor(Qt::black));
    gl->glPopAttrib();
}

// Lists the current batch's visible particles at the display time. Entry i of ids and entry i of
// colours belong together, and both vectors are appended to, not cleared.
void ParticlesDrawable::shownParticleIds(std::vector<std::uint64_t>& ids, std::vector<Rgb>& colours) const
{
    const int b = m_state.batchIdx;
    if (b < 0 || std::size_t(b) >= m_state.batches.size())
        return;
    const ParticleBatch& batch = m_state.batches[std::size_t(b)];
    const double t = m_state.time;
    const ParticleColors* flight = coloring(m_state.color);
    for (std::size_t k = 0; k < batch.particles.size(); ++k) {
        const ParticleTrajectory& p = batch.particles[k];
        if (!hasHistory(p))
            continue;
        const float r = p.radiusAt(t);
        if (m_state.pMode == 5) {
            for (std::size_t s = 0; s < m_state.selections.size(); ++s) {
                const ParticleSelection& sel = m_state.selections[s];
                if (sel.prevBatches || !sel.drawParticles || !selectionMatches(int(s), b, batch.ids[k], r))
                    continue;
                // There is no break after a match, so a particle appears once for each selection
                // it meets.
                ids.push_back(batch.ids[k]);
                colours.push_back(selectionColour(sel));
            }
        } else if (modeMatches(m_state.pMode, p.status) && passesDiameterFilter(r)) {
            // Colourings receive the position as shown, already wrapped.
            const Position pos = wrapPosition(p.positionAt(t), false, false);
            ids.push_back(batch.ids[k]);
            colours.push_back(flight ? flight->flightColor(p, pos, r, t) : Rgb{0.0f, 0.0f, 0.0f});
        }
    }
}

void ParticlesDrawable::depositedParticleIds(int j, std::vector<std::uint64_t>& ids, std::vector<Rgb>& colours) const
{
    // Only these two particle modes include the deposits of a batch.
    if (m_state.pMode != 1 && m_state.pMode != 4)
        return;
    if (j < 0 || std::size_t(j) >= m_state.batches.size())
        return;
    const ParticleBatch& batch = m_state.batches[std::size_t(j)];
    // Stays null when the current index is out of range; the duplicate test below is skipped then.
    const ParticleBatch* current = std::size_t(m_state.batchIdx) < m_state.batches.size() && m_state.batchIdx >= 0
                                       ? &m_state.batches[std::size_t(m_state.batchIdx)]
                                       : nullptr;
    const ParticleColors* colouring = coloring(m_state.color);
    for (std::size_t k = 0; k < batch.particles.size(); ++k) {
        const ParticleTrajectory& p = batch.particles[k];
        // Only a status of 32 or more counts as deposited here; 31 is still left out.
        if (p.status <= 31 || !hasHistory(p))
            continue;
        // A deposited particle is taken at the end of its history, whatever the display time is.
        const float r = p.radii.back().value;
        if (!passesDiameterFilter(r))
            continue;
        // With the edition key, a particle that the current batch holds too is left to that batch,
        // otherwise it would be listed twice.
        if (m_state.hasEditionKey && current && current->containsId(batch.ids[k]))
            continue;
        const Position pos = wrapPosition(p.points.back().value, false, false);
        ids.push_back(batch.ids[k]);
        colours.push_back(colouring ? colouring->depositedColor(p, pos, r) : Rgb{0.0f, 0.0f, 0.0f});
    }
}

// Produces the spheres in metres: first the deposits of all batches before the current one, then
// the current batch at the display time. The three vectors grow in step, one entry per sphere.
void ParticlesDrawable::shownSpheres(std::vector<std::array<float, 3>>& positions, std::vector<float>& radii,
                                     std::vector<Rgb>& colours) const
{
    const double h = StructureHost::current().getVoxelLength();
    const int b = m_state.batchIdx;
    if (b < 0 || std::size_t(b) >= m_state.batches.size())
        return;
    // The product is formed in double and narrowed to float afterwards.
    const auto metres = [h](const Position& p) {
        return std::array<float, 3>{float(p[0] * h), float(p[1] * h), float(p[2] * h)};
    };
    for (int j = 0; j < b; ++j) {
        std::vector<std::uint64_t> ids;
        std::vector<Rgb> listed;
        depositedParticleIds(j, ids, listed);
        const ParticleBatch& batch = m_state.batches[std::size_t(j)];
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // The listing returns IDs, not indices, so the particle is looked up again to get its
            // geometry.
            const ParticleTrajectory& p = batch.particle(ids[i]);
            positions.push_back(metres(wrapPosition(p.points.back().value, false, false)));
            radii.push_back(float(p.radii.back().value * h));
            colours.push_back(listed[i]);
        }
    }
    std::vector<std::uint64_t> ids;
    std::vector<Rgb> listed;
    shownParticleIds(ids, listed);
    const ParticleBatch& batch = m_state.batches[std::size_t(b)];
    const double t = m_state.time;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const ParticleTrajectory& p = batch.particle(ids[i]);
        // Uses the same time and wrapping as shownParticleIds(), so the colour listed there fits
        // this position.
        positions.push_back(metres(wrapPosition(p.positionAt(t), false, false)));
        radii.push_back(float(p.radiusAt(t) * h));
        colours.push_back(listed[i]);
    }
}

// The counterpart of shownParticleIds() for trajectories: it tests the trajectory mode and each
// selection's trajectory flag. In particle mode 5 the selections alone decide and the trajectory
// mode is not consulted.
void ParticlesDrawable::shownTrajectoryIds(std::vector<std::uint64_t>& ids, std::vector<Rgb>& colours) const
{
    const int b = m_state.batchIdx;
    if (b < 0 || std::size_t(b) >= m_state.batches.size())
        return;
    const ParticleBatch& batch = m_state.batches[std::size_t(b)];
    const double t = m_state.time;
    const ParticleColors* flight = coloring(m_state.color);
    for (std::size_t k = 0; k < batch.particles.size(); ++k) {
        const ParticleTrajectory& p = batch.particles[k];
        if (!hasHistory(p))
            continue;
        const float r = p.radiusAt(t);
        if (m_state.pMode == 5) {
            for (std::size_t s = 0; s < m_state.selections.size(); ++s) {
                const ParticleSelection& sel = m_state.selections[s];
                if (sel.prevBatches || !sel.drawTrajectories || !selectionMatches(int(s), b, batch.ids[k], r))
                    continue;
                ids.push_back(batch.ids[k]);
                colours.push_back(selectionColour(sel));
            }
        } else if (modeMatches(m_state.tMode, p.status) && passesDiameterFilter(r)) {
            const Position pos = wrapPosition(p.positionAt(t), false, false);
            ids.push_back(batch.ids[k]);
            // A trajectory gets the colour its particle has at the display time, or black for an
            // unknown colour mode.
            colours.push_back(flight ? flight->flightColor(p, pos, r, t) : Rgb{0.0f, 0.0f, 0.0f});
        }
    }
}

}  // namespace tessaro::ParticleVis
