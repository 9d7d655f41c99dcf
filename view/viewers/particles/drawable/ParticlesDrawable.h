#pragma once

#include "view/gl/ParticleSphereRenderer.h"
#include "view/view3d/GLDrawable.h"
#include "view/viewers/particles/ParticleColors.h"
#include "view/viewers/particles/ParticleSelection.h"
#include "view/viewers/particles/ParticleTrajectory.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tessaro::ParticleVis {

class ParticlesState;

// Where a particle pass hands its sphere buffers: the sphere renderer while
// drawing, a recorder in tests. positions and colours hold 3 floats a sphere.
class SphereSink
{
public:
    virtual ~SphereSink() = default;
    virtual void add(const float* positions, const float* radii, const float* colours, std::size_t count) = 0;
};

// Draws the particle display state into the 3D view: the particles of the
// current batch as coloured spheres at the display time (with the deposits
// of the earlier batches at their last positions), the trajectories as grey
// or selection-coloured stippled polylines cut at the periodic box sides,
// and a line of text with the batch and the time. The spheres of a pass are
// computed by worker threads (Worker) while the GUI thread feeds their
// buffers to the sphere renderer; the state is only read meanwhile. Also
// lists what is shown for the geometry export. GUI thread only, except
// the read-only queries the workers call.
class ParticlesDrawable : public GLDrawable
{
    Q_OBJECT

public:
    class Worker;
    using Position = ParticleTrajectory::Position;
    using Polyline = std::vector<Position>;

    explicit ParticlesDrawable(ParticlesState& state);
    ~ParticlesDrawable() override;

    void draw() override;
    void drawOverlay() override;

    // --- rules shared by drawing, workers and export ---
    static bool modeMatches(int mode, int status);
    // r in voxel units against the state's diameter range in micrometres.
    bool passesDiameterFilter(float r) const;
    // Wraps every axis but the flow axis into the structure box when periodic
    // (the override when useOverride, else the state's flag).
    Position wrapPosition(const Position& p, bool useOverride, bool periodicOverride) const;
    // The box image the position lies in, 0 on the flow axis.
    Position periodicImage(const Position& p, bool useOverride, bool periodicOverride) const;
    bool selectionMatches(int s, int b, std::uint64_t id, double r) const;
    // What a selection draws in; an invalid colour draws black.
    static Rgb selectionColour(const ParticleSelection& selection);
    // The colouring 0, 1 or 2; null for another index.
    const ParticleColors* coloring(int index) const;

    // --- a particle pass without GL: the spheres of the current batch and
    // time, computed by n workers and handed to the sink buffer by buffer.
    // A worker's failure is rethrown once every worker has ended.
    void computeSpheres(SphereSink& sink, int workers);

    // The wrapped pieces of a trajectory: a new piece wherever it leaves a box.
    void trajectoryPolylines(const ParticleTrajectory& trajectory, std::vector<Polyline>& out, bool useOverride,
                             bool periodicOverride) const;
    QString overlayText() const;

    // --- export of what is shown, at the current batch and time: positions
    // and radii in metres. IDs are the batches' 64-bit IDs.
    void shownSpheres(std::vector<std::array<float, 3>>& positions, std::vector<float>& radii,
                      std::vector<Rgb>& colours) const;
    void shownTrajectoryIds(std::vector<std::uint64_t>& ids, std::vector<Rgb>& colours) const;
    void shownParticleIds(std::vector<std::uint64_t>& ids, std::vector<Rgb>& colours) const;
    void depositedParticleIds(int batch, std::vector<std::uint64_t>& ids, std::vector<Rgb>& colours) const;

    // Per batch: first display-list name and count of its trajectory lists.
    std::vector<std::pair<unsigned int, int>> lineLists;

public slots:
    void clear();
    void makeParticleLines();
    void makeParticleLinesB(bool);

private:
    void drawTrajectories();
    void drawParticles();
    void drawPolylines(const ParticleTrajectory& trajectory, bool useOverride, bool periodicOverride);
    bool isPeriodic(bool useOverride, bool periodicOverride) const;

    ParticlesState& m_state;
    std::array<std::unique_ptr<ParticleColors>, 3> m_colorings;
    ParticleColorRad* m_radiusColoring = nullptr;
    ParticleSphereRenderer m_spheres;
};

}  // namespace tessaro::ParticleVis
