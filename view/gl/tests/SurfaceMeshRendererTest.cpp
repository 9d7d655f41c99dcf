/*
 * Tests how SurfaceMeshRenderer turns vertices, indices and colours into arrays for drawing, and
 * how it draws them. Most cases need no GL context: they fill the setters, call prepare() and look
 * at prepared(). Face colours force a separate vertex for each triangle corner, while without them
 * the shared vertices are kept. The last test renders into a small offscreen framebuffer and reads
 * a pixel back, and is skipped where no context can be made.
 */
#include "view/gl/SurfaceMeshRenderer.h"

#include "view/gl/GLFunctions.h"

#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include <gtest/gtest.h>


namespace tessaro {
namespace {

// Two triangles sharing an edge of a unit square.
const float squareVertices[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
// Vertices 0 and 2 are used by both triangles, so expansion to corners turns four vertices into
// six.
const std::uint32_t squareIndices[] = {0, 1, 2, 0, 2, 3};

TEST(SurfaceMeshRendererTest, FaceColoursExpandToOneEntryPerCorner)
{
    SurfaceMeshRenderer renderer;
    renderer.setVertices(squareVertices, 12);
    renderer.setIndices(squareIndices, 6);
    // One RGBA colour per triangle: opaque red, then half-transparent blue.
    const float faceColors[] = {1, 0, 0, 1, 0, 0, 1, 0.5f};
    renderer.setFaceColors(faceColors, 8);
    ASSERT_TRUE(renderer.prepare());
    const SurfaceMeshRenderer::Prepared& out = renderer.prepared();
    ASSERT_EQ(out.vertices.size(), 18u);  // 3 t vertices
    EXPECT_EQ(out.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(out.colors.size(), 24u);
    // corner / 3 is the triangle: corners 0 to 2 take the first colour and 3 to 5 the second.
    for (int corner = 0; corner < 6; ++corner)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(out.colors[4 * corner + c], faceColors[4 * (corner / 3) + c]) << corner;
    // Corner 4 is vertex 2 of the square.
    EXPECT_EQ(out.vertices[12], 1.0f);
    // Corner 4 starts at float 3 * 4 = 12, so 12 and 13 are its x and y.
    EXPECT_EQ(out.vertices[13], 1.0f);
    // The centre of the second triangle.
    EXPECT_FLOAT_EQ(out.centres[3], 1.0f / 3.0f);
    // The corners are (0, 0), (1, 1) and (0, 1), so the mean is x = 1/3 and y = 2/3.
    EXPECT_FLOAT_EQ(out.centres[4], 2.0f / 3.0f);
}

TEST(SurfaceMeshRendererTest, WithoutFaceDataTheSharedVerticesAreDrawnAsGiven)
{
    SurfaceMeshRenderer renderer;
    renderer.setVertices(squareVertices, 12);
    renderer.setIndices(squareIndices, 6);
    // Only the first vertex gets a colour and the rest are zero; the test looks at the array
    // sizes.
    const float vertexColors[16] = {1, 1, 1, 1};
    renderer.setVertexColors(vertexColors, 16);
    ASSERT_TRUE(renderer.prepare());
    EXPECT_EQ(renderer.prepared().vertices.size(), 12u);
    EXPECT_EQ(renderer.prepared().colors.size(), 16u);
    EXPECT_EQ(renderer.prepared().indices, (std::vector<std::uint32_t>(squareIndices, squareIndices + 6)));
}

TEST(SurfaceMeshRendererTest, BadIndicesAndShortArraysAreDropped)
{
    SurfaceMeshRenderer renderer;
    renderer.setVertices(squareVertices, 12);
    // Index 9 is outside the four vertices, so the whole middle triangle has to go.
    const std::uint32_t indices[] = {0, 1, 2, 0, 2, 9, 0, 2, 3};
    renderer.setIndices(indices, 9);
    const float shortFaceColors[] = {1, 0, 0, 1};  // one face of three
    renderer.setFaceColors(shortFaceColors, 4);
    ASSERT_TRUE(renderer.prepare());
    EXPECT_EQ(renderer.prepared().indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    // Four floats are too few for three faces, or for the two that remain. The colours are ignored
    // and the indices above stay shared instead of being expanded.
    EXPECT_TRUE(renderer.prepared().colors.empty());

    const std::uint32_t onlyBad[] = {7, 8, 9};
    renderer.setIndices(onlyBad, 3);
    // With no legal triangle left there is nothing to draw, which prepare() reports as false.
    EXPECT_FALSE(renderer.prepare());
    renderer.clear();
    EXPECT_FALSE(renderer.prepare());
}

TEST(SurfaceMeshRendererTest, LongIndexArraysAreSplitIntoCallsOfThirtyMillion)
{
    using Chunks = std::vector<std::pair<std::size_t, std::size_t>>;
    // The pairs are start and count. 30000000 is a multiple of 3, so no triangle is cut in two at
    // a boundary.
    EXPECT_EQ(SurfaceMeshRenderer::drawChunks(70000000),
              (Chunks{{0, 30000000}, {30000000, 30000000}, {60000000, 10000000}}));
    // An exact multiple must not add an empty call at the end.
    EXPECT_EQ(SurfaceMeshRenderer::drawChunks(30000000), (Chunks{{0, 30000000}}));
    EXPECT_EQ(SurfaceMeshRenderer::drawChunks(0), Chunks{});
}

// A transparent draw leaves the caller's back-face culling in force: a
// triangle turned away from the eye stays undrawn, one facing it is blended.
TEST(SurfaceMeshRendererTest, TransparentDrawKeepsTheCullingAndRestoresTheDepthTest)
{
    // QOffscreenSurface and QOpenGLContext need a running QGuiApplication.
    ASSERT_NE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), nullptr);
    QSurfaceFormat format;
    // The matrix stacks and lighting switches used below exist in the compatibility profile but
    // not in core.
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    QOpenGLContext context;
    context.setFormat(format);
    QOffscreenSurface surface;
    surface.setFormat(format);
    surface.create();
    if (!context.create() || !context.makeCurrent(&surface))
        GTEST_SKIP() << "no OpenGL context on this platform";
    QOpenGLFunctions_2_1* gl = glFunctions();
    ASSERT_NE(gl, nullptr);
    // Made without a depth attachment, so the depth test rejects nothing here and just its switch
    // is checked.
    QOpenGLFramebufferObject target(16, 16);
    ASSERT_TRUE(target.bind());
    gl->glViewport(0, 0, 16, 16);
    gl->glMatrixMode(GL_PROJECTION);
    gl->glLoadIdentity();
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glLoadIdentity();
    gl->glDisable(GL_LIGHTING);
    gl->glEnable(GL_CULL_FACE);
    gl->glCullFace(GL_BACK);
    gl->glEnable(GL_DEPTH_TEST);

    const float vertices[] = {-0.9f, -0.9f, 0, 0.9f, -0.9f, 0, 0, 0.9f, 0};
    const float colours[] = {1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1};
    const std::uint32_t facing[] = {0, 1, 2};
    // Swapping two corners reverses the winding to clockwise, which GL takes as a back face by
    // default.
    const std::uint32_t turnedAway[] = {0, 2, 1};
    for (const bool away : {true, false}) {
        SurfaceMeshRenderer mesh;
        mesh.setTransparencyMode(1);
        mesh.setVertices(vertices, 9);
        // The colour has alpha 1, so the blended pixel is full red, 255.
        mesh.setVertexColors(colours, 12);
        mesh.setIndices(away ? turnedAway : facing, 3);
        gl->glClearColor(0, 0, 0, 1);
        // Cleared in each pass, so red at the centre can come only from the draw that follows.
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        mesh.draw();
        gl->glFinish();
        const QImage image = target.toImage();
        // Pixel (8, 8) lies near the middle of the 16 x 16 target, well inside the triangle.
        EXPECT_EQ(qRed(image.pixel(8, 8)), away ? 0 : 255) << (away ? "turned away" : "facing");
        EXPECT_TRUE(gl->glIsEnabled(GL_CULL_FACE));
        EXPECT_TRUE(gl->glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(gl->glIsEnabled(GL_BLEND));
    }
    target.release();
    context.doneCurrent();
}

}  // namespace
}  // namespace tessaro
