#include "view/viewers/streamlines/drawable/StreamLines.h"

#include "app/core/TS.h"
#include "app/viewcommands/ResolutionSettings.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "view/state/ColorOptions.h"
#include "view/view3d/GLWidget.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/streamlines/StreamLinesState.h"

#include <QSignalSpy>
#include <QSurfaceFormat>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tessaro {
namespace {

using Point = StreamLines::Point;
using FieldFunction = std::function<float(double x, double y, double z)>;

// A cell-centred field whose value at each centre is f there.
void addField(int slot, const QString& name, int component, int direction, int nx, int ny, int nz,
              const FieldFunction& f)
{
    auto field = std::make_unique<VolumeField>(nx, ny, nz, VolumeField::CENTERED);
    field->setName(name);
    field->setComponent(component);
    field->setMainDirection(direction);
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                field->values[std::size_t(i + nx * (j + ny * k))] = f(i + 0.5, j + 0.5, k + 0.5);
    field->updateRange();
    TS::instance().setVolumeField(std::move(field), slot);
}

// The 3D view's streamline state with a structure, a velocity field
// "Velocity" (X, Y, Z) and a colour field "Colour" loaded into it.
class StreamLinesTest : public ::testing::Test
{
protected:
    void SetUp() override { drawable = std::make_unique<StreamLines>(state); }
    void TearDown() override
    {
        drawable.reset();
        state.velocity.set(QString());
        state.colorField.set(QString());
        state.periodicity.set(true);
        state.streamletScaleToVelocity.set(false);
        state.minimalVelocity.set(0.0);
        state.shown().set(false);
        TS::instance().clearVolumeFields();
    }

    void load(int nx, int ny, int nz, int direction, const FieldFunction& vx, const FieldFunction& vy,
              const FieldFunction& vz, const FieldFunction& colour = [](double, double, double) { return 0.0f; })
    {
        state.velocity.set(QString());
        state.colorField.set(QString());
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        TS::instance().setVG(std::move(vg), 1e-6);
        addField(0, QStringLiteral("VelocityX"), 1, direction, nx, ny, nz, vx);
        addField(1, QStringLiteral("VelocityY"), 2, direction, nx, ny, nz, vy);
        addField(2, QStringLiteral("VelocityZ"), 3, direction, nx, ny, nz, vz);
        addField(3, QStringLiteral("Colour"), 0, -1, nx, ny, nz, colour);
        state.velocity.set(QStringLiteral("Velocity"));
        state.colorField.set(QStringLiteral("Colour"));
        state.shown().set(true);
        ASSERT_TRUE(drawable->isActive());
    }

    static FieldFunction constant(float v)
    {
        return [v](double, double, double) { return v; };
    }

    StreamLinesState& state = Renderer3D::instance().streamline;
    std::unique_ptr<StreamLines> drawable;
};

// Uniform flow in 100 x 50 x 40 with spacing 10: 5 x 4 seeds on the inflow
// face, straight lines of quarter-voxel steps, time k/399 after scaling. A
// line from the high face keeps its point on x = 0 (only N_x fails).
TEST_F(StreamLinesTest, UniformFlowGivesStraightLinesFromTheInflowFace)
{
    const struct
    {
        int direction;
        float vx;
        std::size_t points;
        double firstX, lastX;
    } cases[] = {{0, 1.0f, 400, 0.0, 99.75}, {3, -1.0f, 401, 100.0, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        load(100, 50, 40, c.direction, constant(c.vx), constant(0.0f), constant(0.0f));
        state.spacing.set(std::vector<int>{10, 10, 10});
        drawable->computeStreamlines();
        const std::vector<StreamlinePolyline>& lines = drawable->lines();
        ASSERT_EQ(lines.size(), 20u);
        for (std::size_t n = 0; n < lines.size(); ++n) {
            const StreamlinePolyline& line = lines[n];
            ASSERT_EQ(line.size(), c.points);
            ASSERT_EQ(line.colors.size(), c.points);
            // Seeds: y outer, z inner, at the centres of 10-voxel cells.
            const double y = 5.0 + 10.0 * double(n / 4);
            const double z = 5.0 + 10.0 * double(n % 4);
            EXPECT_DOUBLE_EQ(line.points.front()[0], c.firstX);
            EXPECT_NEAR(line.points.back()[0], c.lastX, 1e-9);
            for (std::size_t k = 0; k < line.size(); ++k) {
                EXPECT_EQ(line.points[k][1], y);
                EXPECT_EQ(line.points[k][2], z);
                EXPECT_NEAR(line.times[k], double(k) / double(c.points - 1), 2e-6);
            }
        }
    }
}

// A transverse component leaves through y = N_y: with periodicity the line
// goes on from just above y = 0 as a new piece, its time running on; without
// it the line ends at the face.
TEST_F(StreamLinesTest, PeriodicContinuationSplitsAtTheTransverseFace)
{
    load(100, 20, 10, 0, constant(1.0f), constant(0.5f), constant(0.0f));
    state.spacing.set(std::vector<int>{10, 20, 10});
    const double step = 0.25 / std::sqrt(1.25);  // per unit of velocity
    // x_k = k * step while below 100.
    const std::size_t total = std::size_t(std::ceil(100.0 / step));

    state.periodicity.set(true);
    drawable->computeStreamlines();
    const std::vector<StreamlinePolyline>& lines = drawable->lines();
    ASSERT_GE(lines.size(), 2u);
    std::size_t points = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        points += lines[n].size();
        for (const Point& p : lines[n].points) {
            EXPECT_GE(p[1], 0.0);
            EXPECT_LE(p[1], 20.0);
        }
        if (n == 0)
            continue;
        const StreamlinePolyline& before = lines[n - 1];
        const StreamlinePolyline& piece = lines[n];
        const Point& last = before.points.back();
        const Point& first = piece.points.front();
        EXPECT_NEAR(first[0] - last[0], 1.0 * step, 1e-9);
        EXPECT_NEAR(first[1], last[1] + 0.5 * step - (20.0 - 0.01), 1e-9);
        EXPECT_GE(first[1], 0.0);
        EXPECT_LT(first[1], 0.5 * step);
        const float dt = before.times[1] - before.times[0];
        EXPECT_NEAR(piece.times.front() - before.lastTime(), dt, 1e-6) << "time runs on across the face";
    }
    EXPECT_EQ(points, total) << "the pieces together cross the domain once";
    EXPECT_FLOAT_EQ(lines.back().lastTime(), 1.0f);

    state.periodicity.set(false);
    drawable->computeStreamlines();
    ASSERT_EQ(drawable->lines().size(), 1u);
    const StreamlinePolyline& ended = drawable->lines().front();
    EXPECT_LT(ended.points.back()[1], 20.0);
    EXPECT_GE(ended.points.back()[1] + 0.5 * step, 20.0) << "the next step would leave through y = N_y";
}

// Rigid rotation about (32, 32) in the plane z = 0: the Euler step of fixed
// length h = 1/4 along the tangent turns each circle into a spiral with
// r_k^2 = r_0^2 + k h^2 exactly (the linear field is interpolated exactly),
// and a circling line runs to the step limit.
TEST_F(StreamLinesTest, RotationFieldGivesTheEulerSpiralOfItsCircles)
{
    load(64, 64, 8, 2, [](double, double y, double) { return float(32.0 - y); },
         [](double x, double, double) { return float(x - 32.0); }, constant(0.0f));
    state.periodicity.set(false);
    state.spacing.set(std::vector<int>{16, 16, 8});
    drawable->computeStreamlines();
    const std::vector<StreamlinePolyline>& lines = drawable->lines();
    ASSERT_EQ(lines.size(), 16u);  // seeds at 8, 24, 40, 56 on x and y
    for (const std::size_t n : {5u, 6u, 9u, 10u}) {
        SCOPED_TRACE(n);
        const StreamlinePolyline& line = lines[n];
        ASSERT_EQ(line.size(), 10000u);
        const auto r2 = [&](std::size_t k) {
            const Point& p = line.points[k];
            return (p[0] - 32.0) * (p[0] - 32.0) + (p[1] - 32.0) * (p[1] - 32.0);
        };
        EXPECT_DOUBLE_EQ(r2(0), 128.0);
        for (std::size_t k = 0; k < line.size(); k += 97) {
            EXPECT_NEAR(r2(k), 128.0 + double(k) / 16.0, 2e-3 * (1.0 + double(k) / 16.0));
            EXPECT_EQ(line.points[k][2], 0.0);
        }
    }
    // The seed on the centre has no velocity: a line of one point.
    load(64, 64, 8, 2, [](double, double y, double) { return float(32.0 - y); },
         [](double x, double, double) { return float(x - 32.0); }, constant(0.0f));
    state.spacing.set(std::vector<int>{64, 64, 8});
    drawable->computeStreamlines();
    ASSERT_EQ(drawable->lines().size(), 1u);
    EXPECT_EQ(drawable->lines().front().size(), 1u);
}

// All velocities point at (20, 10, 10): the line reaches the sink and is
// ended by the loop test once it steps back and forth there.
TEST_F(StreamLinesTest, ALineIntoASinkEndsThereByTheLoopTest)
{
    load(40, 20, 20, 0, [](double x, double, double) { return float(20.0 - x); },
         [](double, double y, double) { return float(10.0 - y); },
         [](double, double, double z) { return float(10.0 - z); });
    state.spacing.set(std::vector<int>{20, 20, 20});
    drawable->computeStreamlines();
    ASSERT_EQ(drawable->lines().size(), 1u);
    const StreamlinePolyline& line = drawable->lines().front();
    EXPECT_LE(line.size(), 20u * 4u + 26u);  // 80 steps to the sink, then the loop test
    const Point& p = line.points.back();
    EXPECT_LT(std::hypot(p[0] - 20.0, p[1] - 10.0, p[2] - 10.0), 1.0);
}

// Velocity-scaled time advances by h / |v| at the point before each step;
// a minimal speed above every speed leaves each line its seed, and times
// that all stay 0 are not scaled.
TEST_F(StreamLinesTest, ScaledTimeFollowsTheSpeedAndTheMinimalSpeedStops)
{
    load(40, 10, 10, 0, [](double x, double, double) { return float(1.0 + 0.1 * x); }, constant(0.0f),
         constant(0.0f));
    state.spacing.set(std::vector<int>{10, 10, 10});
    state.streamletScaleToVelocity.set(true);
    drawable->computeStreamlines();
    ASSERT_EQ(drawable->lines().size(), 1u);
    const StreamlinePolyline& line = drawable->lines().front();
    ASSERT_EQ(line.size(), 160u);
    const auto speed = [](double x) { return 1.0 + 0.1 * std::max(x, 0.5); };  // clamped below the first centre
    const double dt0 = line.times[1] - line.times[0];
    for (std::size_t k = 10; k + 1 < line.size(); k += 15)
        EXPECT_NEAR((line.times[k + 1] - line.times[k]) / dt0, speed(0.0) / speed(line.points[k][0]), 1e-4) << k;
    EXPECT_FLOAT_EQ(line.lastTime(), 1.0f);

    state.minimalVelocity.set(10.0);
    drawable->computeStreamlines();
    ASSERT_EQ(drawable->lines().size(), 1u);
    EXPECT_EQ(drawable->lines().front().size(), 1u);
    EXPECT_EQ(drawable->lines().front().times.front(), 0.0f);
}

// The colour of a point is the table entry of its cell's value, without
// interpolation; an empty range takes the first entry.
TEST_F(StreamLinesTest, PointsTakeTheColourTableEntryOfTheirCell)
{
    load(10, 10, 10, 0, constant(1.0f), constant(0.0f), constant(0.0f),
         [](double x, double, double) { return float(std::floor(x)); });
    const std::vector<std::array<float, 3>>& table = Renderer3D::instance().isosurface().colorSettings().colors();
    ASSERT_GE(table.size(), 2u);
    const auto packed = [&](std::size_t e) {
        return 0xFF000000u | std::uint32_t(table[e][0] * 255.0) << 16 | std::uint32_t(table[e][1] * 255.0) << 8 |
               std::uint32_t(table[e][2] * 255.0);
    };
    const std::size_t last = table.size() - 1;
    state.spacing.set(std::vector<int>{10, 10, 10});
    drawable->computeStreamlines();
    const StreamlinePolyline& line = drawable->lines().front();
    ASSERT_EQ(line.size(), 40u);
    EXPECT_EQ(line.colors[0], packed(0));
    EXPECT_EQ(line.colors[3], packed(0)) << "x = 0.75 lies in cell 0";
    EXPECT_EQ(line.colors[39], packed(last));
    EXPECT_EQ(line.colors[20], packed(std::size_t(float(last) * (5.0f / 9.0f))));
    EXPECT_EQ(drawable->colorOfValue(-3.0f), packed(0)) << "below the range";
    EXPECT_EQ(drawable->colorOfValue(12.0f), packed(0)) << "above the range";

    VolumeField& colour = *state.colorField.components().front();
    colour.min = colour.max = 4.0f;
    EXPECT_EQ(drawable->colorOfValue(4.0f), packed(0));
}

// Only the variables that shape the lines ask for tracing again; the
// animation and clipping only repaint.
TEST_F(StreamLinesTest, OnlyLineShapingChangesAskForARebuild)
{
    QSignalSpy rebuilds(drawable.get(), &StreamLines::signalStreamLinesChanged);
    state.spacing.set(std::vector<int>{7, 7, 7});
    state.periodicity.set(!state.periodicity);
    state.color.set(std::vector<int>{1, 2, 3});
    state.streamletScaleToVelocity.set(!state.streamletScaleToVelocity);
    state.minimalVelocity.set(0.5);
    EXPECT_EQ(rebuilds.count(), 5);
    state.useStreamlets.set(!state.useStreamlets);
    state.currentFrame.set(state.currentFrame + 1);
    state.streamletsPerLine.set(3);
    state.streamletLength.set(0.5);
    state.streamletFrames.set(50);
    state.clipping[0].set(true);
    EXPECT_EQ(rebuilds.count(), 5);
    state.clipping[0].set(false);
    state.streamletsPerLine.set(2);
    state.streamletLength.set(0.25);
    state.streamletFrames.set(100);
    state.currentFrame.set(0);
    state.useStreamlets.set(false);
    EXPECT_TRUE(drawable->needsRebuild());

    state.shown().set(false);
    EXPECT_FALSE(drawable->isVisible());
    state.shown().set(true);
    EXPECT_TRUE(drawable->isVisible());
}

// The illuminated-line table: 0.5 + 0.1 sx + 0.4 (xy - sx sy)^40 times 255.
TEST(StreamLinesLightingTest, TableHoldsTheIlluminatedLineIntensities)
{
    const std::vector<std::uint8_t> table = StreamLines::lightingTable();
    ASSERT_EQ(table.size(), 65536u);
    EXPECT_EQ(table[128 * 256 + 128], 255);  // x = y = 0: full specular
    EXPECT_EQ(table[128 * 256 + 0], 127);    // x = -1: no diffuse, no specular
    EXPECT_EQ(table[0 * 256 + 128], 153);    // y = -1: 0.5 + 0.1
    int lo = 255, hi = 0;
    for (const std::uint8_t v : table) {
        lo = std::min(lo, int(v));
        hi = std::max(hi, int(v));
    }
    EXPECT_EQ(lo, 127);
    EXPECT_EQ(hi, 255);
}

// --- drawing, which needs a context: offscreen it is skipped, under the
// virtual display it must run.

class BoxDrawable final : public GLDrawable
{
public:
    void draw() override {}
    bool getBoundingBox(float min[3], float max[3]) override
    {
        const float hi[3] = {100.0f, 50.0f, 40.0f};
        for (int i = 0; i < 3; ++i) {
            min[i] = 0.0f;
            max[i] = hi[i];
        }
        return true;
    }
};

// Uniform flow along +x in 100 x 50 x 40, seen along -z: the 20 lines lie on
// the 5 image rows of y = 5 .. 45 and run across the box; a clip range, the
// streamlets and hiding change what shows without tracing again.
TEST(StreamLinesDrawingTest, LinesShowOnTheirRowsClippedAndAsStreamlets)
{
    if (!GLWidget::existingInstance()) {
        QSurfaceFormat format = QSurfaceFormat::defaultFormat();
        format.setVersion(2, 1);
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        QSurfaceFormat::setDefaultFormat(format);
    }
    ColorOptions::instance().colors.setScheme(QStringLiteral("USER_DEFINED"));
    ColorOptions::instance().colors.backgroundColor = {0, 0, 0};
    Renderer3D& groups = Renderer3D::instance();
    for (RenderVars* other : {static_cast<RenderVars*>(&groups.axes), static_cast<RenderVars*>(&groups.materialLegend),
                              static_cast<RenderVars*>(&groups.boundingBox), static_cast<RenderVars*>(&groups.dimBox)})
        other->shown().set(false);
    StreamLinesState& state = groups.streamline;
    StreamLines drawable(state);
    BoxDrawable box;
    GLWidget* view = GLWidget::instance();
    view->getCamera().reset();

    auto vg = std::make_unique<VG>();
    vg->resize(100, 50, 40);
    TS::instance().setVG(std::move(vg), 1e-6);
    const auto uniform = [](float v) { return [v](double, double, double) { return v; }; };
    addField(0, QStringLiteral("VelocityX"), 1, 0, 100, 50, 40, uniform(1.0f));
    addField(1, QStringLiteral("VelocityY"), 2, 0, 100, 50, 40, uniform(0.0f));
    addField(2, QStringLiteral("VelocityZ"), 3, 0, 100, 50, 40, uniform(0.0f));
    addField(3, QStringLiteral("Colour"), 0, -1, 100, 50, 40, uniform(1.0f));
    state.velocity.set(QStringLiteral("Velocity"));
    state.colorField.set(QStringLiteral("Colour"));
    state.spacing.set(std::vector<int>{10, 10, 10});
    state.shown().set(true);

    ResolutionSettings size;
    size.mode = ResolutionSettings::Fixed;
    size.fixedWidth = 240;
    size.fixedHeight = 180;
    QImage image;
    try {
        image = view->renderImage(size, false);
    } catch (const std::logic_error&) {
        if (std::getenv("TESSARO_REQUIRE_GL"))
            FAIL() << "no OpenGL context under the virtual display";
        GTEST_SKIP() << "no OpenGL context on this platform";
    }
    ASSERT_EQ(image.width(), 240);
    EXPECT_FALSE(drawable.needsRebuild());
    ASSERT_EQ(drawable.lines().size(), 20u);

    // Where a model point lands in the image (row 0 at the top).
    GLCamera& camera = view->getCamera();
    camera.setImageSize(240, 180);
    const auto pixel = [&](double x, double y) {
        const QVector3D ndc = (camera.projectionMatrix() * view->sceneModelView()).map(QVector3D(float(x), float(y), 20));
        return QPointF((ndc.x() + 1.0) / 2.0 * 240.0, 180.0 - (ndc.y() + 1.0) / 2.0 * 180.0);
    };
    const auto lit = [](const QImage& im, int x, int y) { return (im.pixel(x, y) & 0xFFFFFF) != 0; };
    const int left = int(std::ceil(pixel(0.0, 0.0).x())) + 1;
    const int right = int(std::floor(pixel(99.75, 0.0).x())) - 1;
    ASSERT_GT(right - left, 60);

    // Every lit pixel lies within a pixel and a half of one line's row, and
    // each row is lit across the box.
    std::vector<double> rows;
    for (int n = 0; n < 5; ++n)
        rows.push_back(pixel(0.0, 5.0 + 10.0 * n).y());
    int lit_pixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (!lit(image, x, y))
                continue;
            ++lit_pixels;
            double nearest = 1e9;
            for (const double r : rows)
                nearest = std::min(nearest, std::abs(y + 0.5 - r));
            EXPECT_LE(nearest, 1.5) << "pixel " << x << ", " << y;
        }
    EXPECT_GT(lit_pixels, 5 * (right - left));
    const auto litInRow = [&](const QImage& im, double row, int from, int to) {
        int n = 0;
        for (int x = from; x <= to; ++x)
            n += lit(im, x, int(row)) || lit(im, x, int(row) - 1) || lit(im, x, int(row) + 1);
        return n;
    };
    for (const double r : rows)
        EXPECT_EQ(litInRow(image, r, left, right), right - left + 1) << "row " << r;

    // Clip range 10..20 on x: only that part of each row stays.
    state.clipping[0].set(true);
    state.clipping[0].set(10, 20);
    QImage clipped = view->renderImage(size, false);
    const int clipLeft = int(std::floor(pixel(10.0, 0.0).x())) - 1;
    const int clipRight = int(std::ceil(pixel(20.0, 0.0).x())) + 1;
    EXPECT_EQ(litInRow(clipped, rows[2], 0, clipLeft - 1), 0);
    EXPECT_EQ(litInRow(clipped, rows[2], clipRight + 1, 239), 0);
    EXPECT_GT(litInRow(clipped, rows[2], clipLeft, clipRight), (clipRight - clipLeft) / 2);
    state.clipping[0].set(false);

    // Streamlets, 2 per time unit, a quarter of each period shown, frame 10
    // of 100: times 0.1 .. 0.225 and 0.6 .. 0.725 (time = x / 99.75).
    state.useStreamlets.set(true);
    state.streamletsPerLine.set(2);
    state.streamletLength.set(0.25);
    state.streamletFrames.set(100);
    state.currentFrame.set(10);
    const QImage dashes = view->renderImage(size, false);
    ASSERT_TRUE(drawable.hasStreamletProgram()) << "the virtual display's driver runs GLSL";
    const auto at = [&](double t) { return pixel(t * 99.75, 0.0).x(); };
    for (const double r : rows) {
        EXPECT_GT(litInRow(dashes, r, int(at(0.12)), int(at(0.2))), 0);
        EXPECT_GT(litInRow(dashes, r, int(at(0.62)), int(at(0.7))), 0);
        EXPECT_EQ(litInRow(dashes, r, int(at(0.26)), int(at(0.56))), 0);
        EXPECT_EQ(litInRow(dashes, r, int(at(0.76)), int(at(0.98))), 0);
    }
    // Frame 50 is half a cycle on, one whole dash period: frame 0's dashes.
    state.currentFrame.set(50);
    const QImage half = view->renderImage(size, false);
    state.currentFrame.set(0);
    EXPECT_EQ(half, view->renderImage(size, false));
    state.useStreamlets.set(false);

    // Hidden, nothing; shown again, the same lines without tracing.
    const StreamlinePolyline* traced = drawable.lines().data();
    state.shown().set(false);
    const QImage hidden = view->renderImage(size, false);
    int litHidden = 0;
    for (int y = 0; y < hidden.height(); ++y)
        for (int x = 0; x < hidden.width(); ++x)
            litHidden += lit(hidden, x, y);
    EXPECT_EQ(litHidden, 0);
    state.shown().set(true);
    EXPECT_EQ(view->renderImage(size, false), image);
    EXPECT_EQ(drawable.lines().data(), traced);

    state.velocity.set(QString());
    state.colorField.set(QString());
    state.shown().set(false);
    TS::instance().clearVolumeFields();
}

}  // namespace
}  // namespace tessaro
