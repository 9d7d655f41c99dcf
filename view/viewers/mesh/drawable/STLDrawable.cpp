/*
 * Draws triangle meshes in the 3D view, coloured and overlaid as the display state asks. Adding,
 * clearing or a signalled change raises a rebuild flag; the next draw() of a shown view derives
 * labels, quality or curvature, turns them into colours and fills the surface buffer. draw() then
 * sets the clip planes and calls drawContents(), which paints the buffer and sends the overlays
 * vertex by vertex. Both pass their positions through shown(), so surface and overlays coincide.
 */
#include "view/viewers/mesh/drawable/STLDrawable.h"

#include "core/TSUtilityLib/Logger.h"
#include "structure/mesh/MeshVector.h"
#include "view/gl/GLFunctions.h"
#include "view/state/ColorOptions.h"
#include "view/view3d/GLWidget.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/mesh/STLState.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace tessaro {

namespace {

using namespace meshvec;

// The state's colors setting holds these numbers and is read from settings maps, so renumbering
// them would change what a stored map means.
enum Coloring
{
    FixedColor = 0,
    ObjectID = 1,
    ConnectedComponents = 2,
    TriangleQuality = 3,
    MeanCurvature = 4,
    LocalSolidVolumeFraction = 5,
    NormalMapping = 6,
    MaterialID = 7
};

constexpr float alpha = 0.2f;

// Full saturation and value; h in degrees.
STLDrawable::Color hueColor(double h)
{
    // Splits the hue into a 60 degree sector k and the fraction t within it: h = 90 gives k = 1, t
    // = 0.5 and the colour {0.5, 1, 0}. Hues 0 to 120 run from red to green, 0 to 240 from red to
    // blue.
    const int k = static_cast<int>(std::floor(h / 60.0));
    const auto t = static_cast<float>(h / 60.0 - k);
    switch (k) {
    case 0:
        return {1.0f, t, 0.0f, alpha};
    case 1:
        return {1.0f - t, 1.0f, 0.0f, alpha};
    case 2:
        return {0.0f, 1.0f, t, alpha};
    case 3:
        return {0.0f, 1.0f - t, 1.0f, alpha};
    case 4:
        return {t, 0.0f, 1.0f, alpha};
    default:
        return {1.0f, 0.0f, 1.0f - t, alpha};
    }
}

// A link that is missing or outside its list: the element is left out.
template <typename T>
const Vec3<T>* pointAt(const STMesh<T>& mesh, std::int64_t i)
{
    // Tested before the cast, since -1 would turn into a huge unsigned index.
    if (i < 0)
        return nullptr;
    const ST_Point<T>* p = mesh.point(static_cast<std::uint64_t>(i));
    return p ? &p->pos : nullptr;
}

// Flag and value sit in separate lists that may be empty or short; a point outside either counts
// as having no curvature.
bool hasCurvature(const STMesh<double>& mesh, std::size_t p)
{
    return p < mesh.curvatureValid.size() && mesh.curvatureValid[p] != 0 && p < mesh.meanCurvature.size();
}

// No left face, or no face on the other side.
bool isOpen(const STMesh<double>& mesh, std::int64_t e, bool& noFace, bool& noTwinFace)
{
    // The two flags are written only when the edge exists, so callers start them at false. A
    // missing edge does not count as open.
    const ST_Edge<double>* edge = e < 0 ? nullptr : mesh.edge(static_cast<std::uint64_t>(e));
    if (!edge)
        return false;
    noFace = edge->face == -1;
    noTwinFace = edge->twinFace() == -1;
    return noFace || noTwinFace;
}

}  // namespace

// The state is a QObject held by reference and has to outlive this object. The renderer singleton
// gets a pointer to the drawable, which the destructor takes back.
STLDrawable::STLDrawable(STLState& state_)
    : state(state_)
{
    connect(&state, qOverload<>(&VarBase::changed), this, &STLDrawable::varChanged);
    // The Material ID colouring follows the material colours even before a
    // control page exists.
    connect(&ColorOptions::instance().colors, &TSColors::changed, this, &STLDrawable::varChanged,
            Qt::UniqueConnection);
    Renderer3D::instance().setStlDrawable(this);
}

STLDrawable::~STLDrawable()
{
    Renderer3D& renderer = Renderer3D::instance();
    // Another drawable may have registered itself since; its entry must stay.
    if (renderer.stlDrawable() == this)
        renderer.setStlDrawable(nullptr);
}

// Keeps a double precision copy. Clearing has to come before afterAdding(), because clear() marks
// the state invalid and afterAdding() marks it valid again.
void STLDrawable::addMesh(const STMesh<float>& mesh, double scale_, double originX, double originY, double originZ,
                          bool labelledByVolumeFraction, bool clearFirst)
{
    if (clearFirst)
        clear();
    // The conversion leaves the point normals zero: the smooth shading needs them.
    std::unique_ptr<STMesh<double>> converted = STMesh<double>::convertFromFloat(mesh);
    converted->computePointNormals();
    meshes.addMesh(std::move(converted));
    afterAdding(scale_, originX, originY, originZ, labelledByVolumeFraction);
}

// Unlike the float overload this one computes no point normals, so smooth shading and the vertex
// normal overlay use those the copy holds.
void STLDrawable::addMesh(const STMesh<double>& mesh, double scale_, double originX, double originY,
                          double originZ, bool labelledByVolumeFraction, bool clearFirst)
{
    if (clearFirst)
        clear();
    // A mesh copy starts without curvature; the shown one keeps what it was
    // given, so that a mesh handed over with its curvature is coloured by it.
    auto shown = std::make_unique<STMesh<double>>(mesh);
    shown->meanCurvature = mesh.meanCurvature;
    shown->curvatureValid = mesh.curvatureValid;
    shown->curvatureNormal = mesh.curvatureNormal;
    shown->gaussCurvature = mesh.gaussCurvature;
    shown->principalCurvature1 = mesh.principalCurvature1;
    shown->principalCurvature2 = mesh.principalCurvature2;
    shown->principalDirection1 = mesh.principalDirection1;
    shown->principalDirection2 = mesh.principalDirection2;
    shown->pointArea = mesh.pointArea;
    meshes.addMesh(std::move(shown));
    afterAdding(scale_, originX, originY, originZ, labelledByVolumeFraction);
}

// Takes the meshes over instead of copying them and leaves the caller's list empty. Whatever was
// held before is dropped.
void STLDrawable::setMeshList(MeshList<double>& list, double scale_, double originX, double originY,
                              double originZ, bool labelledByVolumeFraction)
{
    clear();
    meshes.meshes = std::move(list.meshes);
    list.meshes.clear();
    meshes.unit = list.unit;
    meshes.colors = list.colors;
    afterAdding(scale_, originX, originY, originZ, labelledByVolumeFraction);
}

void STLDrawable::afterAdding(double scale_, double originX, double originY, double originZ,
                              bool labelledByVolumeFraction)
{
    // Scale and origin belong to the drawable, not to a mesh: adding a second mesh with other
    // values also moves the ones added before it.
    scale = scale_;
    origin = {static_cast<float>(originX), static_cast<float>(originY), static_cast<float>(originZ)};
    // The buffer's GL objects belong to the view's context; without any
    // context (no display) the rebuild still runs, only the drawing is void.
    if (GLWidget* view = GLWidget::existingInstance()) {
        try {
            view->makeCurrent();
        } catch (const std::exception&) {
        }
    }
    needsRebuild = true;
    // Each load resets the colouring, to volume fraction or to the fixed colour, whatever was
    // chosen before.
    state.colors.set(labelledByVolumeFraction ? LocalSolidVolumeFraction : FixedColor);
    if (!state.isValid())
        state.setValid(true);
}

void STLDrawable::clear()
{
    meshes.clear();
    needsRebuild = true;
    if (state.isValid())
        state.setValid(false);
    state.shown().set(false);
}

// Only marks the data as stale. The work waits for the next draw(), so a run of changes costs one
// rebuild.
void STLDrawable::varChanged()
{
    needsRebuild = true;
}

// Fisher-Yates shuffle driven by a linear congruential generator with a fixed start, so the same n
// gives the same order at each rebuild. For n = 3 the first number is 1103527590, which leaves 0
// modulo 3 and swaps entries 2 and 0; the second is odd and swaps entry 1 with itself, giving {2,
// 1, 0}. The 16-bit entries are distinct up to n = 65536.
std::vector<std::uint16_t> STLDrawable::shuffledPermutation(std::size_t n)
{
    std::vector<std::uint16_t> entries(n);
    for (std::size_t i = 0; i < n; ++i)
        entries[i] = static_cast<std::uint16_t>(i);
    std::uint64_t x = 1;
    for (std::size_t i = n; i-- > 1;) {
        x = x * 1103515245ull + 12345ull;
        std::swap(entries[i], entries[static_cast<std::size_t>(x % (i + 1))]);
    }
    return entries;
}

// Four modes choose a hue, which starts at 0, so a face without the needed labels, component or
// quality comes out red. Mean curvature has no branch here, as rebuild() sends vertex colours for
// it.
STLDrawable::Color STLDrawable::faceColor(int m, std::int64_t f) const
{
    const STMesh<double>& mesh = *meshes.getMesh(m);
    const ST_Face<double>* face = f < 0 ? nullptr : mesh.face(static_cast<std::uint64_t>(f));
    const int coloring = state.colors.value();
    const auto label = [&]() -> int {
        const auto i = static_cast<std::size_t>(f);
        return i < mesh.labels.size() ? mesh.labels[i] : 0;
    };
    double h = 0.0;
    if (coloring == LocalSolidVolumeFraction && mesh.hasLabels) {
        // Label 0 gives red, 32768 about 60 degrees or yellow, 65535 green at 120.
        h = label() / 65535.0 * 120.0;
    } else if (coloring == ObjectID && mesh.hasLabels) {
        // The narrowing matches rebuild(), which sizes the shuffle as the highest label plus one.
        // With a highest label of 4, the five entries give hues 0, 60, 120, 180 and 240. A
        // negative label becomes a huge index, fails the size test and stays red.
        const auto objects = static_cast<std::uint16_t>(meshes.getMaxLabel());
        const auto l = static_cast<std::size_t>(label());
        if (objects != 0 && l < colorShuffle.size())
            h = static_cast<double>(colorShuffle[l]) / objects * 240.0;
    } else if (coloring == ConnectedComponents && face) {
        // The total spans all meshes because rebuild() numbers components through all of them. The
        // highest number is total - 1, so hues stay below 240: of four components, number 3 gets
        // 180.
        std::size_t total = 0;
        for (const auto& part : meshes.meshes)
            total += part->faceGroups.size();
        const auto i = static_cast<std::size_t>(f);
        if (total > 0 && i < mesh.componentLabels.size())
            h = static_cast<double>(mesh.componentLabels[i]) / static_cast<double>(total) * 240.0;
    } else if (coloring == TriangleQuality && face) {
        const auto i = static_cast<std::size_t>(f);
        if (i < mesh.faceQuality.size())
            h = static_cast<double>(static_cast<float>(mesh.faceQuality[i])) * 120.0;
    }
    Color c = hueColor(h);
    if (coloring == FixedColor) {
        // Only red, green and blue are replaced, so alpha stays. A list shorter than three leaves
        // the remaining channels as hue 0 set them.
        const std::vector<int>& rgb = state.fixedColorRGB.value();
        for (std::size_t k = 0; k < 3 && k < rgb.size(); ++k)
            c[k] = static_cast<float>(rgb[k]) / 255.0f;
    } else if (coloring == MaterialID) {
        const TSColors& colors = ColorOptions::instance().colors;
        for (int k = 0; k < 3; ++k)
            c[static_cast<std::size_t>(k)] = static_cast<float>(colors.getMaterialColor(mesh.material, k)) / 255.0f;
    } else if (coloring == NormalMapping && face) {
        // Absolute values give opposite normals the same colour: (0, 0, 1) and (0, 0, -1) are both
        // blue.
        c = {std::fabs(static_cast<float>(face->normal.x)), std::fabs(static_cast<float>(face->normal.y)),
             std::fabs(static_cast<float>(face->normal.z)), alpha};
    }
    return c;
}

// Serves normal mapping and mean curvature. White stands for a missing point, another mode or a
// point without valid curvature. computeCurvatureRange() must have run before.
STLDrawable::Color STLDrawable::vertexColor(int m, std::int64_t p) const
{
    const STMesh<double>& mesh = *meshes.getMesh(m);
    const ST_Point<double>* point = p < 0 ? nullptr : mesh.point(static_cast<std::uint64_t>(p));
    if (!point)
        return {1.0f, 1.0f, 1.0f, alpha};
    const int coloring = state.colors.value();
    if (coloring == NormalMapping)
        return {std::fabs(static_cast<float>(point->normal.x)), std::fabs(static_cast<float>(point->normal.y)),
                std::fabs(static_cast<float>(point->normal.z)), alpha};
    const auto i = static_cast<std::size_t>(p);
    if (coloring != MeanCurvature || !hasCurvature(mesh, i))
        return {1.0f, 1.0f, 1.0f, alpha};
    const auto v = static_cast<float>(mesh.meanCurvature[i]);
    // A zero value over a zero range counts as no curvature.
    if (v > 0.0f) {
        const float r = v / curvatureRangePos;
        return {r, 1.0f - r, 0.0f, alpha};
    }
    // Value and range are both negative here, so b is positive: -1 in a range down to -2 gives {0,
    // 0.5, 0.5}. Zero lands here too and is pure green.
    const float b = curvatureRangeNeg != 0.0f ? v / curvatureRangeNeg : 0.0f;
    return {0.0f, 1.0f - b, b, alpha};
}

// Finds the colour scale separately for negative and positive curvature: first the extremes, then
// a histogram of 1024 bins per sign, then the value near which 95 percent of the points are
// reached. A few extreme points thus cannot flatten the scale for the rest. Outside mean curvature
// both ends are zero.
void STLDrawable::computeCurvatureRange()
{
    curvatureRangeNeg = 0.0f;
    curvatureRangePos = 0.0f;
    if (state.colors.value() != MeanCurvature)
        return;
    for (const auto& mesh : meshes.meshes)
        for (std::size_t p = 0; p < mesh->pointCount(); ++p) {
            if (!hasCurvature(*mesh, p))
                continue;
            const auto v = static_cast<float>(mesh->meanCurvature[p]);
            if (v < 0.0f)
                curvatureRangeNeg = std::min(curvatureRangeNeg, v);
            else
                curvatureRangePos = std::max(curvatureRangePos, v);
        }
    std::vector<std::uint64_t> negative(1024, 0), positive(1024, 0);
    std::uint64_t nNeg = 0, nPos = 0;
    for (const auto& mesh : meshes.meshes)
        for (std::size_t p = 0; p < mesh->pointCount(); ++p) {
            if (!hasCurvature(*mesh, p))
                continue;
            const auto v = static_cast<float>(mesh->meanCurvature[p]);
            const float extreme = v < 0.0f ? curvatureRangeNeg : curvatureRangePos;
            // A zero over a zero extreme falls into the first bin.
            int bin = extreme != 0.0f ? static_cast<int>(std::fabs(v / extreme * 1024.0f)) : 0;
            // The extreme itself gives 1024, one past the last bin, and is put into bin 1023.
            if (bin > 1022)
                bin = 1023;
            if (v < 0.0f) {
                ++negative[static_cast<std::size_t>(bin)];
                ++nNeg;
            } else {
                ++positive[static_cast<std::size_t>(bin)];
                ++nPos;
            }
        }
    float e = 0.0f, d = 0.0f;
    std::uint64_t sNeg = 0, sPos = 0;
    // The sums only grow, so the last bin whose running sum is still under 95 percent sets the
    // limit, at its edge nearer zero. Take a maximum of 1024 and 100 positive points, 90 in bin 0,
    // 6 in bin 512 and 4 in bin 1023: the sum is 90 up to bin 511 and 96 from bin 512 on, so the
    // limit becomes 511.
    for (int k = 0; k < 1024; ++k) {
        sNeg += negative[static_cast<std::size_t>(k)];
        sPos += positive[static_cast<std::size_t>(k)];
        if (0.95 * static_cast<double>(nNeg) > static_cast<double>(sNeg))
            e = static_cast<float>(k) * (curvatureRangeNeg * (1.0f / 1024.0f));
        if (0.95 * static_cast<double>(nPos) > static_cast<double>(sPos))
            d = static_cast<float>(k) * (curvatureRangePos * (1.0f / 1024.0f));
    }
    logDebug("min neg curvature %f, max pos curvature %f\n", curvatureRangeNeg, curvatureRangePos);
    // Replaced only now, as the bins above are measured against the true extremes.
    curvatureRangeNeg = e;
    curvatureRangePos = d;
    logDebug("using 95 percent percentile: min curvature %f, max curvatures %f\n", curvatureRangeNeg,
             curvatureRangePos);
}

// The order matters: per-mesh data first, then the curvature range, since vertexColor() divides by
// it, then the arrays for the buffer. Component labels, face quality and curvature are written
// into the held meshes on the way.
void STLDrawable::rebuild()
{
    surfaceBuffer.setTransparencyMode(state.transparency.value());
    const int coloring = state.colors.value();
    if (coloring == ObjectID)
        colorShuffle = shuffledPermutation(static_cast<std::size_t>(static_cast<std::uint16_t>(meshes.getMaxLabel())) + 1);
    if (coloring == ConnectedComponents) {
        int found = 0;
        for (auto& mesh : meshes.meshes)
            found += static_cast<int>(mesh->labelComponents());
        logDebug("found %d components\n", found);
        std::size_t total = 0;
        for (auto& mesh : meshes.meshes) {
            mesh->groupFacesByComponent();
            logDebug("%d components after collection\n", static_cast<int>(mesh->faceGroups.size()));
            // Numbered through all meshes, so each component has a hue of its own.
            for (std::size_t j = 0; j < mesh->faceGroups.size(); ++j)
                for (std::int32_t f : mesh->faceGroups[j])
                    mesh->componentLabels[static_cast<std::size_t>(f)] = static_cast<std::int32_t>(total + j);
            // Advanced after the numbering: if the first mesh has components 0 to 2, the second
            // starts at 3.
            total += mesh->faceGroups.size();
        }
        colorShuffle = shuffledPermutation(total);
    }
    for (auto& mesh : meshes.meshes) {
        if (coloring == TriangleQuality) {
            // Fresh values: the meshes may have been smoothed since.
            mesh->faceQuality.clear();
            mesh->computeFaceQuality();
        }
        if (coloring == MeanCurvature) {
            mesh->computePointCurvature();
            std::size_t invalid = 0;
            for (std::size_t p = 0; p < mesh->pointCount(); ++p)
                invalid += hasCurvature(*mesh, p) ? 0 : 1;
            logDebug("curvature invalid for %d of %d points\n", static_cast<int>(invalid),
                     static_cast<int>(mesh->pointCount()));
        }
    }
    computeCurvatureRange();

    std::vector<float> positions, vertexNormals, vertexColors, faceNormals, faceColors;
    std::vector<std::uint32_t> indices;
    // All meshes share one vertex array, so a corner index, local to its mesh, is moved up by the
    // points before it: behind a mesh of 100 points, corner 5 becomes 105. Every point is stored,
    // used by a face or not, to keep this sum right.
    std::uint32_t pointOffset = 0;
    for (std::size_t m = 0; m < meshes.size(); ++m) {
        const STMesh<double>& mesh = *meshes.meshes[m];
        for (std::size_t p = 0; p < mesh.pointCount(); ++p) {
            const ST_Point<double>& point = mesh.points[p];
            const std::array<float, 3> at = shown(point.pos);
            positions.insert(positions.end(), at.begin(), at.end());
            vertexNormals.insert(vertexNormals.end(), {static_cast<float>(point.normal.x),
                                                       static_cast<float>(point.normal.y),
                                                       static_cast<float>(point.normal.z)});
            const Color c = vertexColor(static_cast<int>(m), static_cast<std::int64_t>(p));
            vertexColors.insert(vertexColors.end(), c.begin(), c.end());
        }
        for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
            const ST_Face<double>& face = mesh.faces[f];
            // A cyclic turn of corners 1, 2, 3, which keeps the winding.
            const std::int64_t corners[3] = {face.point3(), face.point1(), face.point2()};
            // A face with a missing corner is skipped before anything is appended, so the buffer
            // gets one normal and one colour for each three indices.
            if (corners[0] < 0 || corners[1] < 0 || corners[2] < 0)
                continue;
            for (std::int64_t c : corners)
                indices.push_back(static_cast<std::uint32_t>(c) + pointOffset);
            faceNormals.insert(faceNormals.end(), {static_cast<float>(face.normal.x),
                                                   static_cast<float>(face.normal.y),
                                                   static_cast<float>(face.normal.z)});
            const Color c = faceColor(static_cast<int>(m), static_cast<std::int64_t>(f));
            faceColors.insert(faceColors.end(), c.begin(), c.end());
        }
        pointOffset += static_cast<std::uint32_t>(mesh.pointCount());
    }

    const int mode = state.renderMode.value();
    surfaceBuffer.clear();
    surfaceBuffer.setVertices(positions.data(), positions.size());
    surfaceBuffer.setIndices(indices.data(), indices.size());
    if (mode == 6)
        surfaceBuffer.setVertexNormals(vertexNormals.data(), vertexNormals.size());
    else
        surfaceBuffer.setFaceNormals(faceNormals.data(), faceNormals.size());
    // Mean curvature is a value per point and needs vertex colours in each mode. Normal mapping
    // follows the normals in use, per point in Smooth and per face otherwise.
    if (coloring == MeanCurvature || (mode == 6 && coloring == NormalMapping))
        surfaceBuffer.setVertexColors(vertexColors.data(), vertexColors.size());
    else
        surfaceBuffer.setFaceColors(faceColors.data(), faceColors.size());
}

// Maps a mesh position to display coordinates: x = 12 with origin 10 and scale 0.5 gives 4. The
// scale must not be zero.
std::array<float, 3> STLDrawable::shown(const Vec3<double>& p) const
{
    // Shifted in single precision, divided by the scale as given.
    const auto at = [&](double x, float o) { return static_cast<float>((static_cast<float>(x) - o) / scale); };
    return {at(p.x, origin[0]), at(p.y, origin[1]), at(p.z, origin[2])};
}

// The sign of axis picks the side that is kept, its size, 1 to 3, the coordinate. OpenGL keeps
// points where the equation is not negative: axis 1 with value 5 keeps x >= 4.999, axis -1 with
// value 9 keeps x <= 9.001. The margin of 0.001 spares geometry lying on the limit. The value is
// in display coordinates.
std::array<double, 4> STLDrawable::setClipPlane(int axis, float value)
{
    const double c = axis > 0 ? 1.0 : -1.0;
    const int a = std::abs(axis);
    const std::array<double, 4> equation = {a == 1 ? c : 0.0, a == 2 ? c : 0.0, a == 3 ? c : 0.0,
                                            0.001 - c * static_cast<double>(value)};
    if (QOpenGLFunctions_2_1* gl = glFunctions()) {
        // Axes 1 to 3 take planes 0 to 2 and axes -1 to -3 planes 3 to 5, so both limits of an
        // axis can be active together.
        const GLenum plane = GL_CLIP_PLANE0 + static_cast<GLenum>(axis > 0 ? axis - 1 : 2 - axis);
        gl->glClipPlane(plane, equation.data());
        gl->glEnable(plane);
    }
    return equation;
}

// A hidden or empty view returns before the rebuild and keeps the flag, so the work is done when
// it is next shown. The rebuild stands before the context test, so it runs without a display too.
void STLDrawable::draw()
{
    if (meshes.size() == 0 || !state.isShown())
        return;
    if (needsRebuild) {
        rebuild();
        needsRebuild = false;
    }
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return;
    for (int axis = 0; axis < 3; ++axis)
        if (state.clipping[axis].isUsed())
            setClipPlane(axis + 1, static_cast<float>(state.clipping[axis].lo()));
    for (int axis = 0; axis < 3; ++axis)
        if (state.clipping[axis].isUsed())
            setClipPlane(-(axis + 1), static_cast<float>(state.clipping[axis].hi()));
    // OpenGL then brings normals back to unit length after the view transform, which the lighting
    // needs.
    gl->glEnable(GL_NORMALIZE);
    drawContents();
    gl->glDisable(GL_NORMALIZE);
    for (GLenum plane = GL_CLIP_PLANE0; plane <= GL_CLIP_PLANE5; ++plane)
        gl->glDisable(plane);
}

// Needs a context, which draw() has checked. Blocks that switch lighting off do so to get plain
// colours and then switch it on, so lighting is expected to be on at entry.
void STLDrawable::drawContents()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    const int mode = state.renderMode.value();
    const auto vertex = [&](const Vec3<double>& p) {
        const std::array<float, 3> at = shown(p);
        gl->glVertex3f(at[0], at[1], at[2]);
    };
    // Averages the corners in display coordinates. On false, with a corner missing, out is left as
    // it was and must not be used.
    const auto centroid = [&](const STMesh<double>& mesh, const ST_Face<double>& face, std::array<float, 3>& out) {
        const Vec3<double>* a = pointAt(mesh, face.point1());
        const Vec3<double>* b = pointAt(mesh, face.point2());
        const Vec3<double>* c = pointAt(mesh, face.point3());
        if (!a || !b || !c)
            return false;
        const std::array<float, 3> pa = shown(*a), pb = shown(*b), pc = shown(*c);
        for (int k = 0; k < 3; ++k)
            out[static_cast<std::size_t>(k)] = (pa[static_cast<std::size_t>(k)] + pb[static_cast<std::size_t>(k)] +
                                                pc[static_cast<std::size_t>(k)]) / 3.0f;
        return true;
    };
    // (b - a) x (c - a) normalised, zero for a degenerate face.
    const auto cornerNormal = [](const Vec3<double>& a, const Vec3<double>& b, const Vec3<double>& c) {
        const Vec3<double> n = cross(b - a, c - a);
        const double len = length(n);
        return len > 0.0 ? n * (1.0 / len) : Vec3<double>{0.0, 0.0, 0.0};
    };
    // Sends bare corners without normals or colours, so the caller's colour and polygon mode
    // apply. The corner test precedes the first vertex, since an incomplete triple would shift all
    // triangles after it.
    const auto triangles = [&]() {
        gl->glBegin(GL_TRIANGLES);
        for (const auto& mesh : meshes.meshes)
            for (const ST_Face<double>& face : mesh->faces) {
                const Vec3<double>* a = pointAt(*mesh, face.point1());
                const Vec3<double>* b = pointAt(*mesh, face.point2());
                const Vec3<double>* c = pointAt(*mesh, face.point3());
                if (!a || !b || !c)
                    continue;
                vertex(*a);
                vertex(*b);
                vertex(*c);
            }
        gl->glEnd();
    };

    if (showCurvatureFrames) {
        // The estimate's three vectors per point: the normal at length 1,
        // the two principal directions at twice theirs.
        gl->glDisable(GL_LIGHTING);
        // The member pointer selects the vector list; an empty list draws nothing. Vectors are
        // added after shown(), so their lengths are in display units and do not follow the scale.
        // A zero vector is not normalised, to avoid dividing by zero.
        const auto frame = [&](const std::vector<Vec3<double>> STMesh<double>::*vectors, bool unit, float r,
                               float b) {
            gl->glColor3f(r, 0.0f, b);
            gl->glBegin(GL_LINES);
            for (const auto& mesh : meshes.meshes) {
                const std::vector<Vec3<double>>& v = (*mesh).*vectors;
                for (std::size_t p = 0; p < mesh->pointCount() && p < v.size(); ++p) {
                    const double len = length(v[p]);
                    const Vec3<double> d = !unit ? v[p] * 2.0 : len > 0.0 ? v[p] * (1.0 / len) : v[p];
                    const std::array<float, 3> at = shown(mesh->points[p].pos);
                    gl->glVertex3f(at[0], at[1], at[2]);
                    gl->glVertex3f(at[0] + static_cast<float>(d.x), at[1] + static_cast<float>(d.y),
                                   at[2] + static_cast<float>(d.z));
                }
            }
            gl->glEnd();
        };
        frame(&STMesh<double>::curvatureNormal, true, 0.0f, 0.0f);
        frame(&STMesh<double>::principalDirection1, false, 1.0f, 0.0f);
        frame(&STMesh<double>::principalDirection2, false, 0.0f, 1.0f);
        gl->glEnable(GL_LIGHTING);
    }
    if (mode == 1 || state.showVertices.value()) {
        gl->glPushAttrib(GL_ALL_ATTRIB_BITS);
        gl->glDisable(GL_LIGHTING);
        gl->glPointSize(3.0f);
        gl->glColor3f(0.0f, 1.0f, 0.0f);
        gl->glBegin(GL_POINTS);
        for (const auto& mesh : meshes.meshes)
            for (const ST_Point<double>& p : mesh->points)
                vertex(p.pos);
        gl->glEnd();
        gl->glEnable(GL_LIGHTING);
        gl->glPopAttrib();
    }
    if (state.showMidpoints.value()) {
        gl->glDisable(GL_LIGHTING);
        gl->glColor3f(1.0f, 0.0f, 0.0f);
        gl->glPointSize(5.0f);
        gl->glBegin(GL_POINTS);
        std::array<float, 3> at{};
        for (const auto& mesh : meshes.meshes)
            for (const ST_Face<double>& face : mesh->faces)
                if (centroid(*mesh, face, at))
                    gl->glVertex3f(at[0], at[1], at[2]);
        gl->glEnd();
        gl->glEnable(GL_LIGHTING);
    }
    if (mode == 2 || mode == 3 || mode == 5) {
        gl->glPushAttrib(GL_ALL_ATTRIB_BITS);
        gl->glDisable(GL_CULL_FACE);
        gl->glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        gl->glPolygonOffset(3.0f, 3.0f);
        gl->glColor3f(0.618f, 0.618f, 0.618f);
        gl->glDisable(GL_LIGHTING);
        triangles();
        if (mode == 3) {
            // Background-coloured fill in front of the hidden lines.
            gl->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            gl->glEnable(GL_POLYGON_OFFSET_FILL);
            // The offset pushes the fill away from the viewer. With depth testing on, it then
            // loses against the lines of its own triangles but covers the lines lying behind.
            gl->glPolygonOffset(2.0f, 2.0f);
            const TSColors& colors = ColorOptions::instance().colors;
            gl->glColor3f(colors.getBackgroundRed() / 255.0f, colors.getBackgroundGreen() / 255.0f,
                          colors.getBackgroundBlue() / 255.0f);
            triangles();
            gl->glDisable(GL_POLYGON_OFFSET_FILL);
        }
        gl->glEnable(GL_LIGHTING);
        gl->glPopAttrib();
    }
    gl->glColor3f(0.618f, 0.0f, 0.0f);
    if (mode == 4 || mode == 5 || mode == 6) {
        const bool culling = gl->glIsEnabled(GL_CULL_FACE);
        gl->glDisable(GL_CULL_FACE);
        gl->glEnable(GL_POLYGON_OFFSET_FILL);
        // Set back in depth, so the wire lines of mode 5 stay visible on the surface.
        gl->glPolygonOffset(2.0f, 2.0f);
        surfaceBuffer.draw();
        if (culling)
            gl->glEnable(GL_CULL_FACE);
    }
    if (state.showBoundary.value()) {
        gl->glDisable(GL_CULL_FACE);
        gl->glEnable(GL_POLYGON_OFFSET_FILL);
        // Less than the surface's 2, 2, so the translucent faces come out in front of it instead
        // of competing for the same depth.
        gl->glPolygonOffset(1.0f, 1.0f);
        gl->glEnable(GL_BLEND);
        gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl->glBegin(GL_TRIANGLES);
        for (const auto& mesh : meshes.meshes)
            for (const ST_Face<double>& face : mesh->faces) {
                bool anyNoFace = false, anyNoTwin = false, open = false;
                for (std::int64_t e : {face.edge1, face.edge2, face.edge3}) {
                    bool noFace = false, noTwin = false;
                    // isOpen() has to stand left of the ||: the other way round it would be
                    // skipped after the first open edge, and the flags of later edges would be
                    // lost.
                    open = isOpen(*mesh, e, noFace, noTwin) || open;
                    anyNoFace = anyNoFace || noFace;
                    anyNoTwin = anyNoTwin || noTwin;
                }
                const Vec3<double>* a = pointAt(*mesh, face.point1());
                const Vec3<double>* b = pointAt(*mesh, face.point2());
                const Vec3<double>* c = pointAt(*mesh, face.point3());
                if (!open || !a || !b || !c)
                    continue;
                const Vec3<double> unit = cornerNormal(*a, *b, *c);
                gl->glNormal3f(static_cast<float>(unit.x), static_cast<float>(unit.y), static_cast<float>(unit.z));
                // Red marks an edge with no face of its own, green one with no face on the twin
                // side, and yellow a triangle with both.
                gl->glColor4f(anyNoFace ? 1.0f : 0.0f, anyNoTwin ? 1.0f : 0.0f, 0.0f, 0.5f);
                vertex(*a);
                vertex(*b);
                vertex(*c);
            }
        gl->glEnd();
        gl->glDisable(GL_BLEND);
        gl->glDisable(GL_POLYGON_OFFSET_FILL);
        gl->glEnable(GL_CULL_FACE);
        gl->glColor3f(0.0f, 1.0f, 0.0f);
        gl->glBegin(GL_LINES);
        for (const auto& mesh : meshes.meshes)
            for (const ST_Face<double>& face : mesh->faces)
                for (std::int64_t e : {face.edge1, face.edge2, face.edge3}) {
                    bool noFace = false, noTwin = false;
                    const ST_Edge<double>* edge = e < 0 ? nullptr : mesh->edge(static_cast<std::uint64_t>(e));
                    if (!edge || !isOpen(*mesh, e, noFace, noTwin))
                        continue;
                    const Vec3<double>* s = pointAt(*mesh, edge->start);
                    const Vec3<double>* t = pointAt(*mesh, edge->endPoint());
                    if (s && t) {
                        vertex(*s);
                        vertex(*t);
                    }
                }
        gl->glEnd();
        gl->glColor3f(0.0f, 0.0f, 1.0f);
        gl->glBegin(GL_LINES);
        // The green pass above found open edges through the faces; this blue one walks the whole
        // edge list, so it includes open edges that no face refers to.
        for (const auto& mesh : meshes.meshes)
            for (std::size_t e = 0; e < mesh->edgeCount(); ++e) {
                bool noFace = false, noTwin = false;
                if (!isOpen(*mesh, static_cast<std::int64_t>(e), noFace, noTwin))
                    continue;
                const Vec3<double>* s = pointAt(*mesh, mesh->edges[e].start);
                const Vec3<double>* t = pointAt(*mesh, mesh->edges[e].endPoint());
                if (s && t) {
                    vertex(*s);
                    vertex(*t);
                }
            }
        gl->glEnd();
        gl->glColor3f(1.0f, 0.0f, 0.0f);
        gl->glPointSize(3.0f);
        gl->glBegin(GL_POINTS);
        std::array<float, 3> at{};
        for (const auto& mesh : meshes.meshes)
            for (const ST_Face<double>& face : mesh->faces) {
                bool open = false;
                for (std::int64_t e : {face.edge1, face.edge2, face.edge3}) {
                    bool noFace = false, noTwin = false;
                    open = isOpen(*mesh, e, noFace, noTwin) || open;
                }
                const Vec3<double>* a = pointAt(*mesh, face.point1());
                const Vec3<double>* b = pointAt(*mesh, face.point2());
                const Vec3<double>* c = pointAt(*mesh, face.point3());
                if (open && a && b && c && centroid(*mesh, face, at)) {
                    // Lit like the translucent face under it, not by the stored normal.
                    const Vec3<double> unit = cornerNormal(*a, *b, *c);
                    gl->glNormal3f(static_cast<float>(unit.x), static_cast<float>(unit.y), static_cast<float>(unit.z));
                    gl->glVertex3f(at[0], at[1], at[2]);
                }
            }
        gl->glEnd();
    }
    if (state.showFaceNormals.value()) {
        gl->glDisable(GL_LIGHTING);
        gl->glColor3f(0.0f, 0.0f, 0.0f);
        gl->glBegin(GL_LINES);
        std::array<float, 3> at{};
        for (const auto& mesh : meshes.meshes)
            for (const ST_Face<double>& face : mesh->faces) {
                if (!centroid(*mesh, face, at))
                    continue;
                // The stored normal is drawn at length 1 in display units; a zero normal leaves a
                // line of no length.
                const double len = length(face.normal);
                const Vec3<double> n = len > 0.0 ? face.normal * (1.0 / len) : Vec3<double>{0.0, 0.0, 0.0};
                gl->glVertex3f(at[0], at[1], at[2]);
                gl->glVertex3f(at[0] + static_cast<float>(n.x), at[1] + static_cast<float>(n.y),
                               at[2] + static_cast<float>(n.z));
            }
        gl->glEnd();
        gl->glEnable(GL_LIGHTING);
    }
    if (state.showVertexNormals.value()) {
        gl->glDisable(GL_LIGHTING);
        gl->glColor3f(0.0f, 1.0f, 0.0f);
        gl->glBegin(GL_LINES);
        for (const auto& mesh : meshes.meshes)
            for (const ST_Point<double>& p : mesh->points) {
                const std::array<float, 3> at = shown(p.pos);
                gl->glVertex3f(at[0], at[1], at[2]);
                // Added as stored, without normalising, so the line's length shows the length of
                // the point normal.
                gl->glVertex3f(at[0] + static_cast<float>(p.normal.x), at[1] + static_cast<float>(p.normal.y),
                               at[2] + static_cast<float>(p.normal.z));
            }
        gl->glEnd();
        gl->glEnable(GL_LIGHTING);
    }
}

}  // namespace tessaro
