/*
 * Turns what the 3D view currently holds into plain vectors for the scene and CAD exports, and
 * puts meshes from the commands into the view. It keeps no state of its own: each call looks up
 * the view, the renderer or the particle state afresh, so results follow the display at that
 * moment. Where a drawable is looked up and missing, the call does nothing or gives an empty
 * result. The particle queries clear their output vectors before looking for a drawable, so old
 * contents never survive an early return.
 */
#include "app/main/View3DSceneHost.h"

#include "view/state/ColorOptions.h"
#include "view/view3d/GLWidget.h"
#include "structure/mesh/STMesh.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/mesh/drawable/STLDrawable.h"
#include "view/viewers/particles/ParticlesState.h"
#include "view/viewers/particles/drawable/ParticlesDrawable.h"
#include "view/viewers/streamlines/drawable/StreamLines.h"

#include <array>

namespace tessaro {

namespace {

// The view's particle drawable; none without a 3D view.
const ParticleVis::ParticlesDrawable* particlesDrawable()
{
    const GLWidget* view = GLWidget::existingInstance();
    if (!view)
        return nullptr;
    // The first match in the view's list wins; qobject_cast gives null for drawables of other
    // types, so those are passed over.
    for (GLDrawable* drawable : view->drawables())
        if (const auto* particles = qobject_cast<const ParticleVis::ParticlesDrawable*>(drawable))
            return particles;
    return nullptr;
}

// The drawable while it draws the particles at all: visible and switched on
// in the particle page. Hidden, it shows nothing to export.
const ParticleVis::ParticlesDrawable* showingParticlesDrawable()
{
    const ParticleVis::ParticlesDrawable* drawable = particlesDrawable();
    // The null test has to stay first, as isVisible() is called on the same pointer.
    if (!drawable || !drawable->isVisible() || !ParticleVis::ParticlesState::instance().enabled)
        return nullptr;
    return drawable;
}

// Serves colours as well as positions, because the particle colours are passed through it too.
Vec3<float> toVec3(const std::array<float, 3>& v)
{
    return Vec3<float>(v[0], v[1], v[2]);
}

}  // namespace

bool View3DSceneHost::writeSceneInclude(const QString& path)
{
    return GLWidget::instance()->writeSceneInclude(path);
}

// The result is a reference into the drawable's mesh list, so changes made by the caller reach the
// displayed meshes. It must not be kept beyond the life of that list.
SceneExportHost::Triangulation& View3DSceneHost::triangulation()
{
    // Without a 3D view there is no triangulation: an empty list stands in.
    static Triangulation none;
    STLDrawable* drawable = Renderer3D::instance().stlDrawable();
    return drawable ? drawable->meshList().meshes : none;
}

// Takes over the mesh, which is freed when the call ends, even if there was no drawable to show
// it. Unlike previewMeshes(), it adds to the drawable's meshes through addMesh() and switches off
// all clipping ranges.
void View3DSceneHost::showMesh(std::unique_ptr<STMesh<float>> mesh, bool labelColours)
{
    // Colour choice 5 draws facet labels, 1 the plain object colouring.
    Renderer3D& renderer = Renderer3D::instance();
    STLDrawable* drawable = renderer.stlDrawable();
    if (!drawable || !mesh)
        return;
    // Labelled meshes are in voxel units already: scale 1, origin 0.
    drawable->addMesh(*mesh, 1.0, 0.0, 0.0, 0.0, labelColours, true);
    drawable->showCurvatureFrames = false;
    drawable->curvatureRangeFixed = false;
    STLState& display = renderer.stl;
    display.colors.set(labelColours ? 5 : 1);
    for (VarCondRange<int>& clip : display.clipping)
        clip.set(false);
    display.shown().set(true);
}

// Hands over a whole list through setMeshList() at the given scale with origin 0. The clipping
// ranges stay as the user set them.
void View3DSceneHost::previewMeshes(MeshList<double> meshes, double scale)
{
    // Colour choice 7 takes each part's material from the list's table.
    Renderer3D& renderer = Renderer3D::instance();
    STLDrawable* drawable = renderer.stlDrawable();
    if (!drawable)
        return;
    drawable->setMeshList(meshes, scale, 0.0, 0.0, 0.0, false);
    drawable->showCurvatureFrames = false;
    drawable->curvatureRangeFixed = false;
    STLState& display = renderer.stl;
    display.colors.set(7);
    display.shown().set(true);
}

int View3DSceneHost::materialColor(int material, int channel) const
{
    return Renderer3D::instance().materialColors().getMaterialColor(material, channel);
}

// Looks at the loaded batches alone, so it can be true while the drawable is hidden and
// shownSpheres() returns nothing.
bool View3DSceneHost::hasParticles() const
{
    return !ParticleVis::ParticlesState::instance().batches.empty();
}

void View3DSceneHost::shownSpheres(std::vector<Vec3<float>>& positions, std::vector<float>& radii,
                                   std::vector<Vec3<float>>& colours) const
{
    positions.clear();
    radii.clear();
    colours.clear();
    const ParticleVis::ParticlesDrawable* drawable = showingParticlesDrawable();
    if (!drawable)
        return;
    // Centres and colours arrive as arrays and are converted below in the same order; the radii
    // need no conversion and go straight into the caller's vector.
    std::vector<std::array<float, 3>> centres;
    std::vector<ParticleVis::Rgb> listed;
    drawable->shownSpheres(centres, radii, listed);
    positions.reserve(centres.size());
    for (const auto& c : centres)
        positions.push_back(toVec3(c));
    colours.reserve(listed.size());
    for (const auto& c : listed)
        colours.push_back(toVec3(c));
}

void View3DSceneHost::shownTrajectoryIds(std::vector<std::uint64_t>& ids, std::vector<Vec3<float>>& colours) const
{
    ids.clear();
    colours.clear();
    const ParticleVis::ParticlesDrawable* drawable = showingParticlesDrawable();
    if (!drawable)
        return;
    std::vector<ParticleVis::Rgb> listed;
    drawable->shownTrajectoryIds(ids, listed);
    colours.reserve(listed.size());
    for (const auto& c : listed)
        colours.push_back(toVec3(c));
}

// Works from the drawable whether or not it is showing, unlike the two queries above. False means
// no drawable, no valid current batch or an unknown id, and both outputs are then empty.
bool View3DSceneHost::trajectoryPolylines(std::uint64_t id, std::vector<std::vector<Vec3<float>>>& polylines,
                                          std::vector<float>& radii) const
{
    polylines.clear();
    radii.clear();
    const ParticleVis::ParticlesDrawable* drawable = particlesDrawable();
    const ParticleVis::ParticlesState& state = ParticleVis::ParticlesState::instance();
    const int b = state.batchIdx;
    // With two batches, indexes 0 and 1 pass, while -1 and 2 end here.
    if (!drawable || b < 0 || std::size_t(b) >= state.batches.size())
        return false;
    const ParticleVis::ParticleBatch& batch = state.batches[std::size_t(b)];
    const auto it = batch.indexById.find(id);
    if (it == batch.indexById.end())
        return false;
    // The index is used unchecked, so indexById must be kept in step with the batch's particles.
    const ParticleVis::ParticleTrajectory& trajectory = batch.particles[it->second];
    std::vector<ParticleVis::ParticlesDrawable::Polyline> pieces;
    drawable->trajectoryPolylines(trajectory, pieces, false, false);
    polylines.reserve(pieces.size());
    for (const auto& piece : pieces) {
        std::vector<Vec3<float>>& line = polylines.emplace_back();
        line.reserve(piece.size());
        for (const auto& p : piece)
            line.push_back(toVec3(p));
    }
    // The radii belong to the trajectory as a whole, not to its pieces: three pieces still give
    // one list, with one value per entry of trajectory.radii.
    radii.reserve(trajectory.radii.size());
    for (const auto& r : trajectory.radii)
        radii.push_back(r.value);
    return true;
}

bool View3DSceneHost::hasStreamlines() const
{
    const StreamLines* drawable = Renderer3D::instance().streamLines();
    return drawable && drawable->isActive();
}

// Copies the lines even when the drawable is not active; hasStreamlines() is the call that tests
// that. Order is kept, and a line without points stays as an empty entry.
std::vector<std::vector<Vec3<double>>> View3DSceneHost::streamlines() const
{
    std::vector<std::vector<Vec3<double>>> lines;
    const StreamLines* drawable = Renderer3D::instance().streamLines();
    if (!drawable)
        return lines;
    lines.reserve(drawable->lines().size());
    for (const StreamlinePolyline& traced : drawable->lines()) {
        std::vector<Vec3<double>>& line = lines.emplace_back();
        line.reserve(traced.size());
        for (const auto& p : traced.points)
            line.emplace_back(p[0], p[1], p[2]);
    }
    return lines;
}

}  // namespace tessaro
