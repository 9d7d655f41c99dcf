/*
 * Turns the voxel grid into coloured boundary quads, draws them through OpenGL display lists and
 * exports them as POV-Ray meshes, binary STL or Gambit neutral text. makeQuads fills the quad
 * table m_quads for every one of these uses, and each user frees it again when done. A changed
 * grid only sets m_dirty; the next visible draw rebuilds the lists, one per pair of face direction
 * and material. The exports make their own quads and need no GL context.
 */
#include "view/view3d/VGDrawable.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/results/Release.h"
#include "modules/skeletons/PovRayMeshWriter.h"
#include "modules/skeletons/Quadifier.h"
#include "structure/grid/VG.h"
#include "view/gl/GLFunctions.h"
#include "view/state/ColorOptions.h"
#include "view/view3d/GLWidget.h"
#include "view/view3d/VGDrawableState.h"

#include <QDataStream>
#include <QOpenGLContext>
#include <QDateTime>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace tessaro {

namespace {

// Read while the lists are built, so a change has no effect on lists that already exist.
bool s_useVertexArray = true;
bool s_axisScaling = false;
std::array<float, 3> s_axisFactors{0.0f, 0.0f, 0.0f};

// Indexed by quad direction: the drawing and the STL export both rely on this order of +x, -x, +y,
// -y, +z, -z.
constexpr float unitNormal[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

// The table is flat, with the materials of one direction side by side: direction 2, material 5 is
// entry 2 * QuadMaterials + 5.
const std::vector<Quad>& list(const QuadTable& table, int direction, int material)
{
    return table[static_cast<std::size_t>(direction) * QuadMaterials + material];
}

}  // namespace

void VGDrawable::setUseVertexArray(bool use)
{
    s_useVertexArray = use;
}

bool VGDrawable::useVertexArray()
{
    return s_useVertexArray;
}

void VGDrawable::setAxisScaling(bool on, const std::array<float, 3>& factors)
{
    s_axisScaling = on;
    s_axisFactors = factors;
}

// Each factor is divided by the voxel length: a factor of 2 at length 0.5 scales that axis by 4.
// An axis whose factor is zero or negative keeps 1, and a voxel length that is zero, negative or
// not finite leaves all three at 1.
std::array<double, 3> VGDrawable::axisScale()
{
    std::array<double, 3> scale{1.0, 1.0, 1.0};
    const double h = TS::instance().getVoxelLength();
    if (!s_axisScaling || !(h > 0.0) || !std::isfinite(h))
        return scale;
    for (std::size_t a = 0; a < 3; ++a)
        if (s_axisFactors[a] > 0.0f)
            scale[a] = double(s_axisFactors[a]) / h;
    return scale;
}

// A quad takes four vertices, so a driver limit of 4096 gives 1024 quads. Limits below 4 would
// divide to 0; the lower bound of 1 keeps the chunk loop in buildPerNormalDisplayLists advancing.
int VGDrawable::quadsPerChunk(int maxElementsVertices)
{
    if (maxElementsVertices == 0) {
        logMessage("%s: Warning-: GL_MAX_ELEMENTS_VERTICES == 0 -> assuming small default value, expect degraded "
                   "performance!\n",
                   "VGDrawable::buildPerNormalDisplayLists()");
        return 256;
    }
    return std::max(maxElementsVertices / 4, 1);
}

VGDrawable::VGDrawable(VGDrawableState& state) : m_state(state)
{
    m_vg = TS::instance().getVG();
    connect(&TS::instance(), &TS::VGChanged, this, &VGDrawable::slotVGChanged);
    connect(&m_state, qOverload<>(&VarBase::changed), this, &VGDrawable::slotUpdate);
    connect(&ColorOptions::instance().visibility, &TSVisibility::changed, this, &VGDrawable::slotUpdate);
    connect(&ColorOptions::instance().colors, &TSColors::changed, this, &VGDrawable::slotUpdate);
    connect(&m_state.shown(), qOverload<bool>(&VarBase::changed), this, &GLDrawable::setVisible);
    setVisible(m_state.isShown());
}

VGDrawable::~VGDrawable()
{
    try {
        deleteLists();
    } catch (...) {
        // No context left at exit: the driver frees the lists with it.
    }
}

// Must run before m_listBase is overwritten, or the old lists could no longer be found. The base
// is zeroed even when no context was there to delete them, and draw takes 0 as nothing to call.
void VGDrawable::deleteLists()
{
    if (m_listBase == 0)
        return;
    // Inside a draw the view's context is current (maybe an off-screen one
    // bound to a frame buffer): switching contexts there would send the rest
    // of the frame elsewhere.
    GLWidget* view = GLWidget::existingInstance();
    if (view && !QOpenGLContext::currentContext())
        view->makeCurrent();
    // The count of 96 matches the numbering base + n * 16 + m, six directions of sixteen
    // materials; it has to change together with glGenLists and the calls in draw.
    if (QOpenGLContext::currentContext())
        if (QOpenGLFunctions_2_1* gl = glFunctions(); gl && gl->glIsList(m_listBase))
            gl->glDeleteLists(m_listBase, 96);
    m_listBase = 0;
}

// No GL work happens here, since the signal may arrive without a current context. While no grid is
// loaded the flag stays set and draw shows nothing.
void VGDrawable::slotVGChanged()
{
    m_vg = TS::instance().getVG();
    m_dirty = true;
}

// The box is in voxel units from the origin: a grid of 100 x 80 x 60 voxels gives a maximum of
// (100, 80, 60). Without a grid the result is false and both arrays stay untouched.
bool VGDrawable::getBoundingBox(float min[3], float max[3])
{
    const VG* vg = TS::instance().getVG();
    if (!vg)
        return false;
    min[0] = min[1] = min[2] = 0.0f;
    max[0] = static_cast<float>(vg->nx());
    max[1] = static_cast<float>(vg->ny());
    max[2] = static_cast<float>(vg->nz());
    return true;
}

// Empties the table first, so without a grid the callers find zero quads. The wire frame setting
// acts here and therefore shapes the exports as well as the picture.
void VGDrawable::makeQuads()
{
    clearQuads(m_quads);
    const VG* vg = TS::instance().getVG();
    if (!vg)
        return;
    const bool wasVisible = isVisible();
    // draw returns at once for a hidden drawable, so a repaint that came in during the work could
    // not start a second rebuild on the half-filled table.
    hide();
    // Wire frame shows the voxel grid: one quad per voxel face.
    Quadifier(*vg, !m_state.wireFrame.value()).quadify(m_quads);
    logDebug("VGDrawable::makeQuads(): %d quads generated\n", static_cast<int>(countQuads(m_quads)));
    if (wasVisible)
        show();
}

// Normals are transformed by the inverse of the model-view scale. When a 200 x 100 x 50 grid sets
// the fit, g is 100 and the scene is scaled by 0.01, which lengthens normals a hundredfold;
// dividing by g brings them back to length 1.
void VGDrawable::setNormal(int direction) const
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl || !m_vg)
        return;
    // The view scales the structure into its unit scene by this.
    const float g = std::max({m_vg->nx(), m_vg->ny(), m_vg->nz()}) * 0.5f;
    gl->glNormal3f(unitNormal[direction][0] / g, unitNormal[direction][1] / g, unitNormal[direction][2] / g);
}

// Needs a current context. The quads can be freed at the end because compiling the lists has
// copied their vertices.
void VGDrawable::rebuild()
{
    makeQuads();
    const std::uint64_t count = countQuads(m_quads);
    // 24 bytes are four corners of three 16-bit coordinates, so 1048576 quads are reported as 24
    // MiB.
    logDebug("%d quads generated (%.2f MiB)\n", static_cast<int>(count), count * 24.0 / (1 << 20));
    deleteLists();
    m_listBase = buildPerNormalDisplayLists();
    freeQuads();
}

// Returns the first of 96 consecutive list names, or 0 without GL functions, which draw takes as
// nothing to show.
unsigned VGDrawable::buildPerNormalDisplayLists()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return 0;
    ProgressData& progress = ProgressData::instance();
    progress.push(QStringLiteral("Constructing OpenGL representation"),
                  static_cast<std::int64_t>(countQuads(m_quads)));
    GLint maxVertices = 0;
    gl->glGetIntegerv(GL_MAX_ELEMENTS_VERTICES, &maxVertices);
    const GLint chunk = quadsPerChunk(maxVertices);
    // The vertex array reads signed 16-bit corners: larger extents go as
    // immediate vertices.
    const bool fitsShort = m_vg && std::max({m_vg->nx(), m_vg->ny(), m_vg->nz()}) <= 32767;
    const bool vertexArray = s_useVertexArray && fitsShort;
    const GLuint base = gl->glGenLists(96);
    gl->glEnableClientState(GL_VERTEX_ARRAY);
    const TSColors& colors = ColorOptions::instance().colors;
    std::int64_t done = 0;
    for (int n = 0; n < QuadDirections; ++n)
        for (int m = 0; m < QuadMaterials; ++m) {
            // A list is made even for a pair without quads, so draw can call any number in the
            // range without asking.
            gl->glNewList(base + n * 16 + m, GL_COMPILE);
            setNormal(n);
            const std::vector<Quad>& quads = list(m_quads, n, m);
            if (!quads.empty()) {
                gl->glColor3f(colors.getMaterialColor(m, 0) / 255.0f, colors.getMaterialColor(m, 1) / 255.0f,
                              colors.getMaterialColor(m, 2) / 255.0f);
                if (vertexArray) {
                    // This call takes effect at once and is not stored in the list; glDrawArrays
                    // then reads the vertices while compiling. Stride 0 requires a Quad to be
                    // nothing but four tightly packed corners of three shorts.
                    gl->glVertexPointer(3, GL_SHORT, 0, quads.data());
                    // With a chunk of 1024, 2500 quads go out as 1024, 1024 and 452, starting at
                    // vertices 0, 4096 and 8192.
                    for (std::size_t first = 0; first < quads.size(); first += static_cast<std::size_t>(chunk)) {
                        const auto count = std::min<std::size_t>(static_cast<std::size_t>(chunk), quads.size() - first);
                        gl->glDrawArrays(GL_QUADS, static_cast<GLint>(first * 4), static_cast<GLsizei>(count * 4));
                        done += static_cast<std::int64_t>(count);
                        progress.setValue(done);
                    }
                } else {
                    gl->glBegin(GL_QUADS);
                    for (const Quad& q : quads)
                        for (const QuadCorner& c : q.c)
                            gl->glVertex3i(c.x, c.y, c.z);
                    gl->glEnd();
                    done += static_cast<std::int64_t>(quads.size());
                    progress.setValue(done);
                }
            }
            gl->glEndList();
        }
    gl->glDisableClientState(GL_VERTEX_ARRAY);
    progress.finish();
    progress.pop();
    return base;
}

// Rebuilding waits until here because a context is current during a draw. Hidden drawables return
// before that, so a grid change costs nothing until the voxels are shown again.
void VGDrawable::draw()
{
    if (!isVisible())
        return;
    if (m_dirty && TS::instance().getVG()) {
        m_vg = TS::instance().getVG();
        rebuild();
        m_dirty = false;
    }
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (m_dirty || m_listBase == 0 || !gl)
        return;
    // Keeps the axis scaling below from reaching the drawables that come after.
    gl->glPushMatrix();
    const bool backFaces = m_state.backFaces.value();
    // Two-sided lighting flips the normal for back faces. They are visible only with culling off,
    // and are then drawn as thick lines while the front faces stay filled unless wire frame is on.
    gl->glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, backFaces ? GL_TRUE : GL_FALSE);
    if (backFaces)
        gl->glDisable(GL_CULL_FACE);
    else
        gl->glEnable(GL_CULL_FACE);
    gl->glCullFace(GL_BACK);
    gl->glShadeModel(GL_FLAT);
    if (backFaces) {
        gl->glEnable(GL_POLYGON_OFFSET_LINE);
        gl->glPolygonMode(GL_BACK, GL_LINE);
        gl->glLineWidth(2.5f);
    }
    gl->glEnable(GL_POLYGON_OFFSET_FILL);
    // A negative offset moves the faces slightly towards the viewer in depth. The same value
    // serves filled and line polygons, each under its own enable.
    gl->glPolygonOffset(0.0f, -2.0f);
    if (m_state.wireFrame.value())
        gl->glPolygonMode(GL_FRONT, GL_LINE);
    if (s_axisScaling) {
        const std::array<double, 3> scale = axisScale();
        gl->glScaled(scale[0], scale[1], scale[2]);
    }
    // Visibility is asked for in every frame, so switching a material on or off needs no new
    // lists.
    const TSVisibility& visibility = ColorOptions::instance().visibility;
    for (int n = 0; n < QuadDirections; ++n) {
        setNormal(n);
        for (int m = 0; m < QuadMaterials; ++m)
            if (visibility.isVisible(m))
                gl->glCallList(m_listBase + n * 16 + m);
    }
    gl->glPopMatrix();
    // Sets fixed values instead of those found on entry; later drawables can count on culled back
    // faces, filled polygons, width 1 and smooth shading.
    gl->glEnable(GL_CULL_FACE);
    gl->glCullFace(GL_BACK);
    gl->glDisable(GL_POLYGON_OFFSET_FILL);
    gl->glDisable(GL_POLYGON_OFFSET_LINE);
    gl->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl->glLineWidth(1.0f);
    gl->glShadeModel(GL_SMOOTH);
}

// Makes the quads afresh, since rebuild keeps none. The file belongs to the caller and stays open;
// the flush puts the buffered text into it before the caller writes on.
bool VGDrawable::writePov(FILE* file)
{
    makeQuads();
    QTextStream stream(file);
    const TSColors& colors = ColorOptions::instance().colors;
    writePovRayMeshes(m_quads, stream, [&colors](int m) {
        return std::array<int, 3>{colors.getMaterialColor(m, 0), colors.getMaterialColor(m, 1),
                                  colors.getMaterialColor(m, 2)};
    });
    stream.flush();
    freeQuads();
    return true;
}

// Binary STL: an 80-byte header, the triangle count, then 50 bytes per triangle. Ten quads make 20
// triangles and a file of 84 + 20 * 50 = 1084 bytes.
bool VGDrawable::writeStl(const QString& fileName, double lengthFactor)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    makeQuads();
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    // QDataStream would otherwise write each float as a 64-bit double and break the 50-byte
    // records.
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    QByteArray header("Tessaro STL-Output");
    header.resize(80, '\0');
    out.writeRawData(header.constData(), 80);
    out << static_cast<quint32>(2 * countQuads(m_quads));
    // The shift by half a voxel puts voxel centres on whole multiples of lengthFactor: corners 3
    // and 4 become 2.5 and 3.5 times the factor, centred on 3.
    const auto corner = [&](const QuadCorner& c) {
        out << static_cast<float>((c.x - 0.5) * lengthFactor) << static_cast<float>((c.y - 0.5) * lengthFactor)
            << static_cast<float>((c.z - 0.5) * lengthFactor);
    };
    // Both triangles share the diagonal from corner 0 to corner 2 and keep the quad's winding, so
    // they face the same way.
    for (int n = 0; n < QuadDirections; ++n)
        for (int m = 0; m < QuadMaterials; ++m)
            for (const Quad& q : list(m_quads, n, m))
                for (const std::array<int, 3> tri : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{2, 3, 0}}) {
                    out << unitNormal[n][0] << unitNormal[n][1] << unitNormal[n][2];
                    for (int k : tri)
                        corner(q.c[static_cast<std::size_t>(k)]);
                    out << static_cast<quint16>(0);
                }
    freeQuads();
    // Only commit replaces the target; after a stream error it is skipped and an existing file
    // keeps its content.
    return out.status() == QDataStream::Ok && file.commit();
}

// Collects nodes, elements and groups before any text is made, because the control section near
// the top already states their counts.
bool VGDrawable::writeGambitNeutral(const QString& fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    makeQuads();
    // Corners numbered from 1 in order of first appearance.
    std::map<std::tuple<int, int, int>, int> number;
    std::vector<QuadCorner> nodes;
    std::vector<std::array<int, 4>> elements;
    std::vector<std::pair<int, std::vector<int>>> groups;  // material, element numbers
    for (int n = 0; n < QuadDirections; ++n)
        for (int m = 0; m < QuadMaterials; ++m)
            for (const Quad& q : list(m_quads, n, m)) {
                std::array<int, 4> element{};
                for (int k = 0; k < 4; ++k) {
                    const QuadCorner& c = q.c[static_cast<std::size_t>(k)];
                    auto found = number.find({c.x, c.y, c.z});
                    // Neighbouring quads share nodes: corners A B C D followed by B E F C become
                    // elements 1 2 3 4 and 2 5 6 3, with six nodes in all.
                    if (found == number.end()) {
                        nodes.push_back(c);
                        found = number.emplace(std::make_tuple(int(c.x), int(c.y), int(c.z)),
                                               static_cast<int>(nodes.size()))
                                    .first;
                    }
                    element[static_cast<std::size_t>(k)] = found->second;
                }
                elements.push_back(element);
                // A group starts with the first quad of its material, so materials without quads
                // get none.
                auto group = std::find_if(groups.begin(), groups.end(), [m](const auto& g) { return g.first == m; });
                if (group == groups.end())
                    group = groups.insert(groups.end(), {m, {}});
                group->second.push_back(static_cast<int>(elements.size()));
            }
    freeQuads();
    // Orders the groups by material. Element numbers are left alone; they follow direction first,
    // so the numbers within a group may have gaps.
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    QByteArray text;
    // Text without arguments is appended as it stands; formatted text is cut at 255 characters.
    const auto line = [&text](const char* format, auto... args) {
        if constexpr (sizeof...(args) == 0) {
            text += format;
        } else {
            char buffer[256];
            std::snprintf(buffer, sizeof buffer, format, args...);
            text += buffer;
        }
    };
    const QByteArray release = QByteArray::fromStdString(releaseName(PresentRelease));
    line("%20s %s\n", "CONTROL INFO", "1.2.1");
    line("** GAMBIT NEUTRAL FILE\n");
    line("%-80s\n", "GAMBIT mesh exported from Tessaro");
    line("PROGRAM:%20s     VERSION:%5.2s\n", "Tessaro", release.constData());
    text += QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy  hh:mm:ss")).toLatin1() + '\n';
    line("     NUMNP     NELEM     NGRPS    NBSETS     NDFCD     NDFVL\n");
    line(" %9d %9d %9d %9d %9d %9d\n", static_cast<int>(nodes.size()), static_cast<int>(elements.size()),
         static_cast<int>(groups.size()), 0, 3, 3);
    line("ENDOFSECTION\n");
    line("%20s %s\n", "NODAL COORDINATES", "1.2.1");
    // Coordinates are plain voxel corners, without the half-voxel shift and length factor of
    // writeStl.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        line("%10d%20.11e%20.11e%20.11e\n", static_cast<int>(i + 1), double(nodes[i].x), double(nodes[i].y),
             double(nodes[i].z));
    line("ENDOFSECTION\n");
    line("%20s %s\n", "ELEMENTS/CELLS", "1.2.1");
    // Type 2: quadrilateral, four nodes.
    for (std::size_t i = 0; i < elements.size(); ++i)
        line("%8d %2d %2d %8d%8d%8d%8d\n", static_cast<int>(i + 1), 2, 4, elements[i][0], elements[i][1],
             elements[i][2], elements[i][3]);
    line("ENDOFSECTION\n");
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto& members = groups[g].second;
        line("%20s %s\n", "ELEMENT GROUP", "1.2.1");
        line("GROUP: %10d ELEMENTS: %10d MATERIAL: %10d NFLAGS: %10d\n", static_cast<int>(g + 1),
             static_cast<int>(members.size()), 2, 1);
        // The group's name carries the material index, as in Material5; the MATERIAL field above
        // is the same for all groups.
        line("%32s\n", QByteArray("Material" + QByteArray::number(groups[g].first)).constData());
        line("%8d\n", 0);
        // Ten numbers per row, and the last row is closed too: 23 members give rows of 10, 10 and
        // 3, while 20 members leave no blank row.
        for (std::size_t i = 0; i < members.size(); ++i)
            line(i % 10 == 9 || i + 1 == members.size() ? "%8d\n" : "%8d", members[i]);
        line("ENDOFSECTION\n");
    }
    return file.write(text) == text.size() && file.commit();
}

}  // namespace tessaro
