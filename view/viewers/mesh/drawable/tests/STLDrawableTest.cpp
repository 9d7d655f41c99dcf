#include "view/viewers/mesh/drawable/STLDrawable.h"

#include "app/core/TS.h"
#include "app/viewcommands/ResolutionSettings.h"
#include "structure/grid/VG.h"
#include "view/state/ColorOptions.h"
#include "view/view3d/GLWidget.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/mesh/STLState.h"
#include "view/scene/GLCamera.h"
#include "view/scene/GLLighting.h"

#include <QSignalSpy>
#include <QVector3D>
#include <QSurfaceFormat>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace tessaro {
namespace {

using V = Vec3<double>;

// Disjoint triangles, each with its own three points.
STMesh<double> triangles(const std::vector<std::array<V, 3>>& corners)
{
    STLmesh<double> soup;
    for (const auto& c : corners)
        soup.addTriangle(Triangle<double>(c[0], c[1], c[2]), -1);
    STMesh<double> mesh;
    mesh.build(soup, false, -1.0);
    return mesh;
}

// The unit tetrahedron moved along x: one closed component of four faces.
STMesh<double> tetrahedron(double dx)
{
    const V o(dx, 0, 0), x(dx + 1, 0, 0), y(dx, 1, 0), z(dx, 0, 1);
    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(o, y, x), -1);
    soup.addTriangle(Triangle<double>(o, x, z), -1);
    soup.addTriangle(Triangle<double>(o, z, y), -1);
    soup.addTriangle(Triangle<double>(x, y, z), -1);
    return STMesh<double>(soup);
}

class STLDrawableTest : public ::testing::Test
{
protected:
    STLDrawableTest() { state.shown().set(true); }

    // Colour of corner 0 of face f in the rebuilt buffer (flat colours).
    std::array<float, 4> bufferColor(std::size_t f)
    {
        drawable.rebuild();
        EXPECT_TRUE(drawable.surfaceBuffer.prepare());
        const std::vector<float>& c = drawable.surfaceBuffer.prepared().colors;
        EXPECT_GE(c.size(), 12 * (f + 1));
        return {c[12 * f], c[12 * f + 1], c[12 * f + 2], c[12 * f + 3]};
    }

    STLState state;
    STLDrawable drawable{state};
};

void expectColor(const std::array<float, 4>& got, const std::array<float, 4>& want, const char* what)
{
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(got[k], want[k], 1e-6) << what << " channel " << k;
}

TEST_F(STLDrawableTest, MeshesComeAndGoWithTheValidSignalAndTheShownFlag)
{
    EXPECT_EQ(Renderer3D::instance().stlDrawable(), &drawable);
    QSignalSpy validated(&state, &RenderVars::validated);
    STLmesh<float> soup;
    soup.addTriangle(Triangle<float>(Vec3<float>(0, 0, 0), Vec3<float>(1, 0, 0), Vec3<float>(0, 1, 0)), -1);
    const STMesh<float> floatMesh(soup);

    state.colors.set(3);
    drawable.addMesh(floatMesh, 2.0, 0, 0, 0, false, true);
    ASSERT_EQ(validated.count(), 1);
    EXPECT_TRUE(validated.takeFirst().at(0).toBool());
    ASSERT_EQ(drawable.meshList().size(), 1u);
    EXPECT_EQ(drawable.meshList().getMesh(0)->points[1].pos.x, 1.0);
    EXPECT_EQ(state.colors.value(), 0);

    drawable.addMesh(tetrahedron(0), 1.0, 0, 0, 0, false, false);
    EXPECT_EQ(drawable.meshList().size(), 2u);
    EXPECT_EQ(validated.count(), 0);
    drawable.addMesh(tetrahedron(0), 1.0, 0, 0, 0, true, true);
    EXPECT_EQ(drawable.meshList().size(), 1u);
    EXPECT_EQ(state.colors.value(), 5);
    // Clearing first withdrew the flag, adding gave it back.
    ASSERT_EQ(validated.count(), 2);
    EXPECT_FALSE(validated.at(0).at(0).toBool());
    EXPECT_TRUE(validated.at(1).at(0).toBool());
    validated.clear();

    drawable.clear();
    EXPECT_EQ(drawable.meshList().size(), 0u);
    EXPECT_FALSE(state.isShown());
    EXPECT_FALSE(state.isValid());
    ASSERT_EQ(validated.count(), 1);
    EXPECT_FALSE(validated.takeFirst().at(0).toBool());
    drawable.clear();
    EXPECT_EQ(validated.count(), 0);
}

TEST_F(STLDrawableTest, MeshListIsTakenOverWithItsUnit)
{
    MeshList<double> list;
    list.unit = QStringLiteral("mm");
    list.addMesh(std::make_unique<STMesh<double>>(tetrahedron(0)));
    list.addMesh(std::make_unique<STMesh<double>>(tetrahedron(3)));
    const STMesh<double>* second = list.getMesh(1);
    drawable.addMesh(tetrahedron(9), 1.0, 0, 0, 0, false, false);

    drawable.setMeshList(list, 0.5, 0, 0, 0, false);
    EXPECT_EQ(list.size(), 0u);
    ASSERT_EQ(drawable.meshList().size(), 2u);
    EXPECT_EQ(drawable.meshList().getMesh(1), second);
    EXPECT_EQ(drawable.meshList().unit, QStringLiteral("mm"));
    EXPECT_TRUE(state.isValid());
}

TEST_F(STLDrawableTest, RebuildPlacesPointsInVoxelsAndNumbersCornersAcrossMeshes)
{
    // Mesh units of 2 per voxel, corner of the structure at (10, 0, 4).
    drawable.addMesh(triangles({{V(10, 0, 4), V(12, 0, 4), V(10, 2, 4)}}), 2.0, 10, 0, 4, false, true);
    drawable.addMesh(triangles({{V(14, 0, 4), V(16, 0, 4), V(14, 2, 6)}}), 2.0, 10, 0, 4, false, false);
    state.colors.set(6);
    drawable.rebuild();
    ASSERT_TRUE(drawable.surfaceBuffer.prepare());
    const auto& out = drawable.surfaceBuffer.prepared();
    ASSERT_EQ(out.vertices.size(), 18u);
    // Corners go out as point3, point1, point2: the first face's (0, 1, 0),
    // (0, 0, 0), (1, 0, 0); the second mesh's points follow the first's.
    const std::vector<float> first = {0, 1, 0, 0, 0, 0, 1, 0, 0};
    const std::vector<float> second = {2, 1, 1, 2, 0, 0, 3, 0, 0};
    EXPECT_EQ(std::vector<float>(out.vertices.begin(), out.vertices.begin() + 9), first);
    EXPECT_EQ(std::vector<float>(out.vertices.begin() + 9, out.vertices.end()), second);
    // Flat normal mapping: |normal| of each face, (0, 0, 1) for the first.
    ASSERT_EQ(out.colors.size(), 24u);
    expectColor({out.colors[0], out.colors[1], out.colors[2], out.colors[3]}, {0, 0, 1, 0.2f}, "normal");
    const float s = static_cast<float>(1 / std::sqrt(2.0));
    expectColor({out.colors[12], out.colors[13], out.colors[14], out.colors[15]}, {0, s, s, 0.2f}, "tilted");
}

// The shift is taken in single precision, the division by the double scale:
// 0.9 mesh units at 0.3 per voxel lie on voxel 3 (2.99999976 when the scale
// is rounded to float first), and 1 + 1e-8 over an origin of 1 lies on 0.
TEST_F(STLDrawableTest, PointsAreShiftedInSinglePrecisionAndDividedByTheScale)
{
    drawable.addMesh(triangles({{V(0.9, 1.0 + 1e-8, 1.0), V(1.2, 1.0, 1.0), V(0.9, 1.3, 1.0)}}), 0.3, 0, 1, 0, false,
                     true);
    drawable.rebuild();
    ASSERT_TRUE(drawable.surfaceBuffer.prepare());
    const auto& out = drawable.surfaceBuffer.prepared();
    ASSERT_EQ(out.vertices.size(), 9u);
    // Corners go out as point3, point1, point2.
    EXPECT_EQ(out.vertices[3], 3.0f);
    EXPECT_EQ(out.vertices[4], 0.0f);
    EXPECT_EQ(out.vertices[5], static_cast<float>(1.0f / 0.3));
}

TEST_F(STLDrawableTest, FaceColoursFollowTheColouringMode)
{
    const double h = std::sqrt(3.0) / 2;
    drawable.addMesh(triangles({{V(0, 0, 0), V(1, 0, 0), V(0.5, h, 0)}, {V(5, 0, 0), V(6, 0, 0), V(7, 0, 0)}}), 1.0,
                     0, 0, 0, false, true);
    struct Case
    {
        int colors;
        std::array<float, 4> face0;
        std::array<float, 4> face1;
    };
    const Case cases[] = {
        {0, {0, 1, 0, 0.2f}, {0, 1, 0, 0.2f}},  // the default fixed green
        {1, {1, 0, 0, 0.2f}, {1, 0, 0, 0.2f}},  // no labels: hue 0
        {5, {1, 0, 0, 0.2f}, {1, 0, 0, 0.2f}},
        {3, {0, 1, 0, 0.2f}, {1, 0, 0, 0.2f}},  // equilateral, degenerate
    };
    for (const Case& c : cases) {
        state.colors.set(c.colors);
        expectColor(bufferColor(0), c.face0, "face 0");
        expectColor(bufferColor(1), c.face1, "face 1");
    }
    state.colors.set(0);
    state.fixedColorRGB.set(std::vector<int>{255, 0, 51});
    expectColor(bufferColor(1), {1, 0, 0.2f, 0.2f}, "fixed");
}

// A labelled mesh in volume-fraction mode takes the hue label / 65535 * 120
// (red over yellow to green); in material mode every face takes the colour
// of the mesh's material.
TEST_F(STLDrawableTest, LabelsAndMaterialGiveTheirFaceColours)
{
    STMesh<double> mesh = triangles({{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {V(2, 0, 0), V(3, 0, 0), V(2, 1, 0)},
                                     {V(4, 0, 0), V(5, 0, 0), V(4, 1, 0)}});
    mesh.hasLabels = true;
    mesh.maxLabel = 65535;
    mesh.labels = {16384, 65535, 0};
    mesh.setMaterial(2);
    drawable.addMesh(mesh, 1.0, 0, 0, 0, true, true);
    ASSERT_EQ(state.colors.value(), 5);
    const float t = static_cast<float>(16384 / 65535.0 * 120.0 / 60.0);
    expectColor(bufferColor(0), {1, t, 0, 0.2f}, "label 16384");
    expectColor(bufferColor(1), {0, 1, 0, 0.2f}, "label 65535");
    expectColor(bufferColor(2), {1, 0, 0, 0.2f}, "label 0");

    TSColors& colors = ColorOptions::instance().colors;
    const QString scheme = colors.schemeWord();
    const RGB saved = colors.userColors[2];
    colors.setScheme(QStringLiteral("USER_DEFINED"));
    colors.userColors[2] = {51, 102, 255};
    state.colors.set(7);
    const std::array<float, 4> material = bufferColor(1);
    colors.userColors[2] = saved;
    colors.setScheme(scheme);
    expectColor(material, {0.2f, 0.4f, 1, 0.2f}, "material 2");
}

// Normal mapping in the smooth view mode colours and lights every vertex by
// its own normal; in a flat mode each face takes its face normal's colour,
// and another colouring keeps face colours over the smooth vertex normals.
TEST_F(STLDrawableTest, SmoothNormalMappingColoursEachVertex)
{
    drawable.addMesh(triangles({{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}}), 1.0, 0, 0, 0, false, true);
    STMesh<double>& mesh = *drawable.meshList().meshes[0];
    ASSERT_EQ(mesh.points.size(), 3u);
    const std::array<V, 3> normals = {V(-0.6, 0, 0.8), V(0, 0.6, -0.8), V(1, 0, 0)};
    for (std::size_t p = 0; p < 3; ++p)
        mesh.points[p].normal = normals[p];
    const auto absolute = [](const V& n) {
        return std::array<float, 4>{std::fabs(float(n.x)), std::fabs(float(n.y)), std::fabs(float(n.z)), 0.2f};
    };
    const auto corner = [](const std::vector<float>& v, std::size_t i, std::size_t width) {
        std::array<float, 4> out{0, 0, 0, 0.2f};
        for (std::size_t k = 0; k < width; ++k)
            out[k] = v[width * i + k];
        return out;
    };

    state.renderMode.set(6);
    state.colors.set(6);
    drawable.rebuild();
    ASSERT_TRUE(drawable.surfaceBuffer.prepare());
    {
        // One entry per point, shared by the corners.
        const auto& out = drawable.surfaceBuffer.prepared();
        ASSERT_EQ(out.colors.size(), 12u);
        ASSERT_EQ(out.normals.size(), 9u);
        EXPECT_EQ(out.indices, (std::vector<std::uint32_t>{2, 0, 1}));
        for (std::size_t p = 0; p < 3; ++p) {
            expectColor(corner(out.colors, p, 4), absolute(normals[p]), "vertex colour");
            expectColor(corner(out.normals, p, 3), {float(normals[p].x), float(normals[p].y), float(normals[p].z), 0.2f},
                        "vertex normal");
        }
    }

    state.renderMode.set(4);
    drawable.rebuild();
    ASSERT_TRUE(drawable.surfaceBuffer.prepare());
    {
        const auto& out = drawable.surfaceBuffer.prepared();
        ASSERT_EQ(out.colors.size(), 12u);
        for (std::size_t k = 0; k < 3; ++k) {
            expectColor(corner(out.colors, k, 4), {0, 0, 1, 0.2f}, "flat colour");
            expectColor(corner(out.normals, k, 3), {0, 0, 1, 0.2f}, "flat normal");
        }
    }

    state.renderMode.set(6);
    state.colors.set(0);
    state.fixedColorRGB.set(std::vector<int>{255, 0, 51});
    drawable.rebuild();
    ASSERT_TRUE(drawable.surfaceBuffer.prepare());
    {
        // Corners in index order: points 2, 0, 1.
        const auto& out = drawable.surfaceBuffer.prepared();
        ASSERT_EQ(out.normals.size(), 9u);
        const std::size_t points[] = {2, 0, 1};
        for (std::size_t k = 0; k < 3; ++k) {
            expectColor(corner(out.colors, k, 4), {1, 0, 0.2f, 0.2f}, "fixed colour");
            const V& n = normals[points[k]];
            expectColor(corner(out.normals, k, 3), {float(n.x), float(n.y), float(n.z), 0.2f}, "smooth normal");
        }
    }
}

TEST_F(STLDrawableTest, ComponentsAreNumberedAcrossMeshesAndGetEvenHues)
{
    // Three tetrahedra in the first mesh, two in the second.
    STMesh<double> three = tetrahedron(0);
    STLmesh<double> soup = three.toSTLmesh();
    for (double dx : {3.0, 6.0})
        for (const Triangle<double>& t : tetrahedron(dx).toSTLmesh().triangles)
            soup.addTriangle(t, -1);
    drawable.addMesh(STMesh<double>(soup), 1.0, 0, 0, 0, false, true);
    STLmesh<double> pair = tetrahedron(20).toSTLmesh();
    for (const Triangle<double>& t : tetrahedron(23).toSTLmesh().triangles)
        pair.addTriangle(t, -1);
    drawable.addMesh(STMesh<double>(pair), 1.0, 0, 0, 0, false, false);
    state.colors.set(2);
    drawable.rebuild();
    // Hues 0, 48, 96, 144, 192 degrees.
    const std::array<float, 4> want[] = {
        {1, 0, 0, 0.2f}, {1, 0.8f, 0, 0.2f}, {0.4f, 1, 0, 0.2f}, {0, 1, 0.4f, 0.2f}, {0, 0.8f, 1, 0.2f}};
    for (int c = 0; c < 5; ++c) {
        const int mesh = c < 3 ? 0 : 1;
        const int face = 4 * (c < 3 ? c : c - 3);
        EXPECT_EQ(drawable.meshList().getMesh(mesh)->componentLabels[static_cast<std::size_t>(face)], c);
        expectColor(drawable.faceColor(mesh, face), want[c], "component");
    }
}

TEST_F(STLDrawableTest, ObjectHuesComeFromTheFixedShuffle)
{
    // n = 3 by hand: x = 1103527590 gives j = 0 for i = 2; the next x is odd,
    // so i = 1 keeps its place.
    EXPECT_EQ(STLDrawable::shuffledPermutation(3), (std::vector<std::uint16_t>{2, 1, 0}));
    std::vector<std::uint16_t> ten = STLDrawable::shuffledPermutation(10);
    EXPECT_EQ(ten, STLDrawable::shuffledPermutation(10));
    std::vector<std::uint16_t> sorted = ten;
    std::sort(sorted.begin(), sorted.end());
    for (std::uint16_t i = 0; i < 10; ++i)
        EXPECT_EQ(sorted[i], i);

    // Labels 0..9 on one mesh: nine objects, label k at shuffle[k] / 9 * 240.
    std::vector<std::array<V, 3>> corners;
    for (int k = 0; k < 10; ++k)
        corners.push_back({V(2 * k, 0, 0), V(2 * k + 1, 0, 0), V(2 * k, 1, 0)});
    STMesh<double> mesh = triangles(corners);
    mesh.hasLabels = true;
    mesh.maxLabel = 9;
    mesh.labels.clear();
    for (std::uint16_t k = 0; k < 10; ++k)
        mesh.labels.push_back(k);
    drawable.addMesh(mesh, 1.0, 0, 0, 0, false, true);
    state.colors.set(1);
    drawable.rebuild();
    ASSERT_EQ(drawable.colorShuffle, ten);
    for (int k = 0; k < 10; ++k) {
        const double hue = ten[static_cast<std::size_t>(k)] / 9.0 * 240.0;
        const STLDrawable::Color got = drawable.faceColor(0, k);
        // Hue back from the colour: the sector's rising or falling channel.
        const int sector = static_cast<int>(std::floor(hue / 60.0));
        const double t = hue / 60.0 - sector;
        const float channel[] = {got[1], 1 - got[0], got[2], 1 - got[1], got[0]};
        if (sector < 5)
            EXPECT_NEAR(channel[sector], t, 1e-5) << "label " << k;
        else
            EXPECT_NEAR(got[2], 0.0, 1e-5) << "label " << k;  // hue 240: blue
    }
}

TEST_F(STLDrawableTest, CurvatureRangeIsTheNinetyFifthPercentile)
{
    STMesh<double> mesh = triangles({{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {V(5, 0, 0), V(6, 0, 0), V(5, 1, 0)}});
    mesh.meanCurvature = {-2, -1, 0, 1, 2, 100};
    mesh.curvatureValid = {1, 1, 1, 1, 1, 0};  // the last is not counted
    drawable.addMesh(mesh, 1.0, 0, 0, 0, false, true);
    drawable.computeCurvatureRange();
    EXPECT_EQ(drawable.curvatureRangeNeg, 0.0f);  // only in mean-curvature mode
    state.colors.set(4);
    drawable.computeCurvatureRange();
    EXPECT_FLOAT_EQ(drawable.curvatureRangeNeg, -1.99609375f);
    EXPECT_FLOAT_EQ(drawable.curvatureRangePos, 1.99609375f);
    // Vertex colours against the range; an invalid point is white.
    const float r = 1.0f / 1.99609375f;
    expectColor(drawable.vertexColor(0, 3), {r, 1 - r, 0, 0.2f}, "positive");
    expectColor(drawable.vertexColor(0, 1), {0, 1 - r, r, 0.2f}, "negative");
    expectColor(drawable.vertexColor(0, 5), {1, 1, 1, 0.2f}, "invalid");
}

// Zero curvatures over a zero extreme (no positive values, or none at all)
// fall into bin 0 and colour green, never 0 / 0.
TEST_F(STLDrawableTest, ZeroCurvatureOverAZeroRangeTakesTheFirstBin)
{
    const struct
    {
        const char* name;
        std::vector<double> curvature;
        float neg, pos;
    } cases[] = {
        {"none positive", {-2, -1, 0, 0, 0, 0}, -1.99609375f, 0.0f},
        {"all flat", {0, 0, 0, 0, 0, 0}, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        STLDrawable own(state);
        STMesh<double> mesh = triangles({{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {V(5, 0, 0), V(6, 0, 0), V(5, 1, 0)}});
        mesh.meanCurvature = c.curvature;
        mesh.curvatureValid = {1, 1, 1, 1, 1, 1};
        own.addMesh(mesh, 1.0, 0, 0, 0, false, true);
        state.colors.set(4);
        own.computeCurvatureRange();
        EXPECT_FLOAT_EQ(own.curvatureRangeNeg, c.neg);
        EXPECT_EQ(own.curvatureRangePos, c.pos);
        for (int p : {2, 5})
            expectColor(own.vertexColor(0, p), {0, 1, 0, 0.2f}, "flat point");
    }
}

TEST_F(STLDrawableTest, MeanCurvatureModeEstimatesTheCurvatureAtTheRebuild)
{
    // A regular tetrahedron about the origin, edge 2 sqrt(2): |H| = 8 R / (3 L^2)
    // at every corner, all in the top bin, so the range is 1022/1024 of it.
    const V a(1, 1, 1), b(1, -1, -1), c(-1, 1, -1), d(-1, -1, 1);
    STLmesh<double> soup;
    for (const Triangle<double>& t : {Triangle<double>(a, b, c), Triangle<double>(a, c, d), Triangle<double>(a, d, b),
                                      Triangle<double>(b, d, c)})
        soup.addTriangle(t, -1);
    STMesh<double> mesh(soup);
    mesh.updateNormals();
    drawable.addMesh(mesh, 1.0, 0, 0, 0, false, true);
    state.colors.set(4);
    drawable.rebuild();
    const STMesh<double>& shown = *drawable.meshList().getMesh(0);
    ASSERT_EQ(shown.curvatureValid, (std::vector<std::uint8_t>{1, 1, 1, 1}));
    const double L = 2 * std::sqrt(2.0);
    const double h = std::fabs(shown.meanCurvature[0]);
    EXPECT_NEAR(h, 8 * L * std::sqrt(3.0 / 8) / (3 * L * L), 1e-6);
    const float top = shown.meanCurvature[0] > 0 ? drawable.curvatureRangePos : -drawable.curvatureRangeNeg;
    EXPECT_NEAR(top, 1022.0 / 1024.0 * h, 1e-6);
}

TEST_F(STLDrawableTest, ClipPlanesKeepTheRangeWithinATolerance)
{
    // Range 10..20 on x keeps 9.999 <= x <= 20.001.
    const std::array<double, 4> low = drawable.setClipPlane(1, 10.0f);
    const std::array<double, 4> high = drawable.setClipPlane(-1, 20.0f);
    const auto kept = [](const std::array<double, 4>& e, double x) { return e[0] * x + e[3] >= -1e-12; };
    EXPECT_EQ(low[1], 0.0);
    EXPECT_EQ(high[2], 0.0);
    for (double x : {9.999, 15.0, 20.001})
        EXPECT_TRUE(kept(low, x) && kept(high, x)) << x;
    for (double x : {9.998, 20.002})
        EXPECT_FALSE(kept(low, x) && kept(high, x)) << x;
    const std::array<double, 4> zPlane = drawable.setClipPlane(-3, 4.0f);
    EXPECT_EQ(zPlane[2], -1.0);
    EXPECT_DOUBLE_EQ(zPlane[3], 4.001);
}

TEST_F(STLDrawableTest, DrawRebuildsOnlyWithMeshesAndAfterChanges)
{
    drawable.draw();
    EXPECT_TRUE(drawable.needsRebuild);  // nothing held: no rebuild
    drawable.addMesh(tetrahedron(0), 1.0, 0, 0, 0, false, true);
    state.shown().set(true);
    state.renderMode.set(0);
    drawable.draw();
    EXPECT_FALSE(drawable.needsRebuild);
    EXPECT_TRUE(drawable.surfaceBuffer.prepare());
    state.transparency.set(2);
    EXPECT_TRUE(drawable.needsRebuild);
    state.shown().set(false);
    drawable.draw();
    EXPECT_TRUE(drawable.needsRebuild);  // hidden: not drawn, not rebuilt
    state.shown().set(true);
    drawable.draw();
    EXPECT_EQ(drawable.surfaceBuffer.transparencyMode(), 2);
}

// The voxel faces of a solid n^3 block of voxels at the origin, in voxel
// units: two triangles per outer face of each boundary voxel, turned outwards.
STMesh<double> voxelCube(int n)
{
    STLmesh<double> soup;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                    const auto corner = [&](int di, int dj) {
                        double p[3];
                        p[axis] = side * n;
                        p[u] = i + di;
                        p[v] = j + dj;
                        return V(p[0], p[1], p[2]);
                    };
                    // (u, v, axis) is right-handed: counter-clockwise in
                    // (u, v) faces +axis.
                    if (side == 1) {
                        soup.addTriangle(Triangle<double>(corner(0, 0), corner(1, 0), corner(1, 1)), -1);
                        soup.addTriangle(Triangle<double>(corner(0, 0), corner(1, 1), corner(0, 1)), -1);
                    } else {
                        soup.addTriangle(Triangle<double>(corner(0, 0), corner(1, 1), corner(1, 0)), -1);
                        soup.addTriangle(Triangle<double>(corner(0, 0), corner(0, 1), corner(1, 1)), -1);
                    }
                }
    STMesh<double> mesh(soup);
    mesh.updateNormals();
    return mesh;
}

TEST_F(STLDrawableTest, VoxelisedCubeGoesOutAsItsFacesWithTheirAxisColours)
{
    drawable.addMesh(voxelCube(20), 1.0, 0, 0, 0, false, true);
    // The surface lattice of a 20^3 cube: 21^3 - 19^3 points.
    EXPECT_EQ(drawable.meshList().getMesh(0)->points.size(), 2402u);
    state.colors.set(6);
    drawable.rebuild();
    ASSERT_TRUE(drawable.surfaceBuffer.prepare());
    const auto& out = drawable.surfaceBuffer.prepared();
    ASSERT_EQ(out.vertices.size(), 9u * 4800u) << "6 x 400 squares of two triangles";
    ASSERT_EQ(out.colors.size(), 12u * 4800u);
    double area = 0;
    int perAxis[3] = {0, 0, 0};
    for (std::size_t t = 0; t < 4800; ++t) {
        const float* p = &out.vertices[9 * t];
        const QVector3D a(p[0], p[1], p[2]), b(p[3], p[4], p[5]), c(p[6], p[7], p[8]);
        area += 0.5 * double(QVector3D::crossProduct(b - a, c - a).length());
        // Normal mapping: one channel full, the others off.
        const float* rgb = &out.colors[12 * t];
        const int axis = int(std::max_element(rgb, rgb + 3) - rgb);
        ++perAxis[axis];
        EXPECT_EQ(rgb[axis], 1.0f) << t;
        EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 1.0f) << t;
    }
    EXPECT_NEAR(area, 6 * 20 * 20, 1e-6);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(perAxis[axis], 1600) << axis;
}

// The scene of the drawing tests: a compatibility context, a black
// background under the user colours, an n^3 structure and none of the other
// groups of the 3D view.
void prepareDrawingScene(int n)
{
    if (!GLWidget::existingInstance()) {
        QSurfaceFormat format = QSurfaceFormat::defaultFormat();
        format.setVersion(2, 1);
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        QSurfaceFormat::setDefaultFormat(format);
    }
    ColorOptions::instance().colors.setScheme(QStringLiteral("USER_DEFINED"));
    ColorOptions::instance().colors.backgroundColor = {0, 0, 0};
    auto vg = std::make_unique<VG>();
    vg->resize(n, n, n);
    TS::instance().setVG(std::move(vg), 1e-6);
    Renderer3D& groups = Renderer3D::instance();
    for (RenderVars* other : {static_cast<RenderVars*>(&groups.axes), static_cast<RenderVars*>(&groups.materialLegend),
                              static_cast<RenderVars*>(&groups.boundingBox), static_cast<RenderVars*>(&groups.dimBox)})
        other->shown().set(false);
}

// Drawing needs a context: offscreen it is skipped, under the virtual
// display it must run.
TEST(STLDrawingTest, ShownFacesAreDrawnInTheirColourAndHiddenLinesWithout)
{
    prepareDrawingScene(4);

    STLState state;
    STLDrawable drawable(state);
    // A square across the middle of the structure, in mesh units of 2 per voxel.
    drawable.addMesh(triangles({{V(0, 0, 4), V(8, 0, 4), V(8, 8, 4)}, {V(0, 0, 4), V(8, 8, 4), V(0, 8, 4)}}), 2.0, 0,
                     0, 0, false, true);
    state.fixedColorRGB.set(std::vector<int>{255, 0, 0});
    state.shown().set(true);
    for (VarCondRange<int>& clip : state.clipping)
        clip.set(false);

    ResolutionSettings fixed;
    fixed.mode = ResolutionSettings::Fixed;
    fixed.fixedWidth = 64;
    fixed.fixedHeight = 48;
    const auto count = [&](bool wantRed) {
        const QImage image = GLWidget::instance()->renderImage(fixed, false);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                const bool red = qRed(p) > 60 && qRed(p) > 2 * qGreen(p) + 20;
                const bool grey = qRed(p) > 60 && std::abs(qRed(p) - qGreen(p)) < 12 && std::abs(qRed(p) - qBlue(p)) < 12;
                n += (wantRed ? red : grey) ? 1 : 0;
            }
        return n;
    };
    int faces = 0;
    try {
        faces = count(true);
    } catch (const std::logic_error&) {
        if (std::getenv("TESSARO_REQUIRE_GL"))
            FAIL() << "no OpenGL context under the virtual display";
        GTEST_SKIP() << "no OpenGL context on this platform";
    }
    EXPECT_GT(faces, 100) << "the red square is drawn";
    EXPECT_FALSE(drawable.needsRebuild);
    // Clipped to x 0..1 of 4 voxels, a strip of the square is left (wider
    // than a quarter of the picture's square where the view's perspective
    // brings it nearer).
    state.clipping[0].setLimits(0, 4);
    state.clipping[0].set(true);
    state.clipping[0].set(0, 1);
    ASSERT_EQ(state.clipping[0].hi(), 1);
    const int clipped = count(true);
    EXPECT_GT(clipped, 0);
    EXPECT_LT(clipped, faces * 3 / 4);
    state.clipping[0].set(false);
    // Hidden lines: grey edges over a background fill, no coloured surface.
    state.renderMode.set(3);
    EXPECT_EQ(count(true), 0);
    EXPECT_GT(count(false), 0);
    state.renderMode.set(4);
    state.shown().set(false);
    EXPECT_EQ(count(true), 0);
    TS::instance().deleteVG();
}


// The curvature frames: from every point the first vector at length 1 in
// black, the second and the third at twice their length in red and blue.
TEST(STLDrawingTest, CurvatureFramesAreDrawnFromEveryPoint)
{
    prepareDrawingScene(4);

    STMesh<double> mesh = triangles({{V(0, 0, 2), V(4, 0, 2), V(4, 4, 2)}});
    const std::size_t n = mesh.pointCount();
    mesh.meanCurvature.assign(n, 0.0);
    mesh.curvatureValid.assign(n, 1);
    mesh.curvatureNormal.assign(n, V(0, 0, 3));
    mesh.principalDirection1.assign(n, V(0.5, 0, 0));
    mesh.principalDirection2.assign(n, V(0, 0.5, 0));
    STLState state;
    STLDrawable drawable(state);
    drawable.addMesh(mesh, 1.0, 0, 0, 0, false, true);
    state.renderMode.set(0);
    state.shown().set(true);
    for (VarCondRange<int>& clip : state.clipping)
        clip.set(false);

    ResolutionSettings fixed;
    fixed.mode = ResolutionSettings::Fixed;
    fixed.fixedWidth = 64;
    fixed.fixedHeight = 48;
    const auto count = [&](int channel) {
        const QImage image = GLWidget::instance()->renderImage(fixed, false);
        int k = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
                k += c[channel] > 100 && c[(channel + 1) % 3] < 60 && c[(channel + 2) % 3] < 60 ? 1 : 0;
            }
        return k;
    };
    int red = 0;
    try {
        red = count(0);
    } catch (const std::logic_error&) {
        if (std::getenv("TESSARO_REQUIRE_GL"))
            FAIL() << "no OpenGL context under the virtual display";
        GTEST_SKIP() << "no OpenGL context on this platform";
    }
    EXPECT_EQ(red, 0) << "no frames without the flag";
    drawable.showCurvatureFrames = true;
    EXPECT_GT(count(0), 0) << "the second vectors in red";
    EXPECT_GT(count(2), 0) << "the third vectors in blue";
    drawable.showCurvatureFrames = false;
    TS::instance().deleteVG();
}

// The centroid points of the open faces are lit by the normal of their
// corners, as the translucent faces are: a stored normal that points the
// other way does not change how bright they show.
TEST(STLDrawingTest, BoundaryCentroidsAreLitByTheCornersNormal)
{
    prepareDrawingScene(4);
    // Looking down on the triangle from five units away.
    GLWidget::instance()->getCamera().reset();
    GLWidget::instance()->getCamera().setTranslation({0.0f, 0.0f, -5.0f});
    GLWidget::instance()->getLighting().reset();

    ResolutionSettings fixed;
    fixed.mode = ResolutionSettings::Fixed;
    fixed.fixedWidth = 160;
    fixed.fixedHeight = 120;
    // The brightest red of the picture, which only the centroid point holds.
    const auto brightestRed = [&](const V& storedNormal) {
        STMesh<double> mesh = triangles({{V(-1, -1, 0), V(1, -1, 0), V(1, 1, 0)}});
        for (ST_Face<double>& face : mesh.faces)
            face.normal = storedNormal;
        STLState state;
        STLDrawable drawable(state);
        drawable.addMesh(mesh, 1.0, 0, 0, 0, false, true);
        state.renderMode.set(0);
        state.showBoundary.set(true);
        state.shown().set(true);
        for (VarCondRange<int>& clip : state.clipping)
            clip.set(false);
        const QImage image = GLWidget::instance()->renderImage(fixed, false);
        int best = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qGreen(p) < 20 && qBlue(p) < 20)
                    best = std::max(best, qRed(p));
            }
        return best;
    };
    int along = 0;
    try {
        along = brightestRed(V(0, 0, 1));
    } catch (const std::logic_error&) {
        if (std::getenv("TESSARO_REQUIRE_GL"))
            FAIL() << "no OpenGL context under the virtual display";
        GTEST_SKIP() << "no OpenGL context on this platform";
    }
    EXPECT_GT(along, 40) << "the centroid point is drawn";
    EXPECT_NEAR(brightestRed(V(0, 0, -1)), along, 2);
    TS::instance().deleteVG();
}

// A rotation of angle (radians) about a unit axis.
Quaternion turn(double angle, double x, double y, double z)
{
    const double s = std::sin(angle / 2);
    return {std::cos(angle / 2), s * x, s * y, s * z};
}

// The voxelised cube seen obliquely, coloured by its normals: three faces
// show, each covering its perspective projection within 3 % and lit in the
// order of n.L.
TEST(STLDrawingTest, VoxelisedCubeShowsThreeFacesInTheirProjectedAreasAndLightOrder)
{
    prepareDrawingScene(20);

    STLState state;
    STLDrawable drawable(state);
    // Ten mesh units (voxels of the cube) a scene unit, centred: the scene
    // cube spans -1..1, which the camera's depth range holds.
    drawable.addMesh(voxelCube(20), 10.0, 10, 10, 10, false, true);
    state.colors.set(6);
    state.renderMode.set(4);  // flat faces
    state.shown().set(true);
    for (VarCondRange<int>& clip : state.clipping)
        clip.set(false);

    GLWidget& view = *GLWidget::instance();
    // Looking down a diagonal that is not the body diagonal, so the three
    // faces differ in area; the light from another side, so their
    // brightness order is not the area order. Pushed back to 15 units, the
    // whole cube stays in the picture.
    view.getCamera().reset();
    view.getCamera().setOrientation(
        quaternionMultiply(turn(0.5, 1, 0, 0), turn(-0.7, 0, 1, 0)));
    view.getCamera().setTranslation({0.0f, 0.0f, -5.0f});
    view.getLighting().reset();
    view.getLighting().setOrientation(turn(-0.6, 0, 1, 0));

    const int W = 640, H = 480;
    ResolutionSettings fixed;
    fixed.mode = ResolutionSettings::Fixed;
    fixed.fixedWidth = W;
    fixed.fixedHeight = H;
    QImage image;
    try {
        image = view.renderImage(fixed, false);
    } catch (const std::logic_error&) {
        if (std::getenv("TESSARO_REQUIRE_GL"))
            FAIL() << "no OpenGL context under the virtual display";
        GTEST_SKIP() << "no OpenGL context on this platform";
    }
    ASSERT_EQ(image.size(), QSize(W, H));

    // Pixels of each face by their normal's channel, and their brightness.
    long count[3] = {0, 0, 0};
    double level[3] = {0, 0, 0};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const QRgb p = image.pixel(x, y);
            const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
            for (int axis = 0; axis < 3; ++axis)
                if (c[axis] > 20 && c[(axis + 1) % 3] < 8 && c[(axis + 2) % 3] < 8) {
                    ++count[axis];
                    level[axis] += c[axis];
                }
        }

    // The known answer: each face's corners through the scene placement and
    // a pinhole of half field 10 degrees (eye at the origin looking down -z).
    const QMatrix4x4 modelView = view.sceneModelView();
    const double f = (H / 2.0) / std::tan(10.0 * std::acos(-1.0) / 180.0);
    const std::array<float, 4> light = view.getLighting().lightPosition();
    const QVector3D L(light[0], light[1], light[2]);
    double expected[3] = {0, 0, 0};
    double lit[3] = {0, 0, 0};
    int shown = 0;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            std::array<QVector3D, 4> corners;
            const int du[4] = {0, 1, 1, 0}, dv[4] = {0, 0, 1, 1};
            for (int k = 0; k < 4; ++k) {
                float p[3];
                p[axis] = 2.0f * side - 1.0f;
                p[u] = 2.0f * du[k] - 1.0f;
                p[v] = 2.0f * dv[k] - 1.0f;
                corners[std::size_t(k)] = modelView.map(QVector3D(p[0], p[1], p[2]));
            }
            QVector3D n = QVector3D::crossProduct(corners[1] - corners[0], corners[3] - corners[0]).normalized();
            if (side == 0)
                n = -n;
            if (QVector3D::dotProduct(n, -corners[0]) <= 0)
                continue;  // turned away from the eye
            ++shown;
            double twice = 0;
            for (int k = 0; k < 4; ++k) {
                const QVector3D& a = corners[std::size_t(k)];
                const QVector3D& b = corners[std::size_t((k + 1) % 4)];
                const double ax = f * a.x() / -a.z(), ay = f * a.y() / -a.z();
                const double bx = f * b.x() / -b.z(), by = f * b.y() / -b.z();
                twice += ax * by - bx * ay;
            }
            expected[axis] = std::fabs(twice) / 2;
            lit[axis] = QVector3D::dotProduct(n, L);
        }
    ASSERT_EQ(shown, 3);
    for (int axis = 0; axis < 3; ++axis) {
        ASSERT_GT(expected[axis], 2000.0) << "each face is large in the picture";
        EXPECT_NEAR(double(count[axis]), expected[axis], 0.03 * expected[axis]) << "face across axis " << axis;
    }
    // The chosen view and light order the faces differently.
    std::array<int, 3> byArea = {0, 1, 2}, byLight = {0, 1, 2}, byLevel = {0, 1, 2};
    std::sort(byArea.begin(), byArea.end(), [&](int a, int b) { return expected[a] < expected[b]; });
    std::sort(byLight.begin(), byLight.end(), [&](int a, int b) { return lit[a] < lit[b]; });
    std::sort(byLevel.begin(), byLevel.end(),
              [&](int a, int b) { return level[a] / double(count[a]) < level[b] / double(count[b]); });
    ASSERT_NE(byArea, byLight);
    for (int axis = 0; axis < 3; ++axis)
        ASSERT_GT(lit[axis], 0.02) << "every face lit, none by the ambient term alone";
    EXPECT_EQ(byLevel, byLight);
    // The fixed-function lighting of a full channel: ambient 0.2 plus
    // diffuse 0.8 n.L of the head-fixed light.
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(level[axis] / double(count[axis]), 255.0 * (0.2 + 0.8 * lit[axis]), 4.0) << axis;

    view.getCamera().reset();
    view.getLighting().reset();
    TS::instance().deleteVG();
}

}  // namespace
}  // namespace tessaro
