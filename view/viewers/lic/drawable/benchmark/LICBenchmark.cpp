// The line integral convolution view of an N x N slice (default 1024;
// Resolution 1, Length 25, Type 4) of a swirling flow, in a GL 2.1 context
// of its own (run under xvfb-run):
//  1. a "Position" step: the state's position moves by one, the drawable
//     recomputes the convolution, filter and colours, and the new texture is
//     drawn (glFinish included); on T threads (default 8) against one
//     (goals: at most 0.3 s on 8 threads, at least 5x one thread);
//  2. a repaint with nothing changed against drawing the same N x N texture
//     as a plain textured quad, alternately (goal: at most 1.2x).
// Best of R repeats (default 5). The figures depend on the machine's load,
// printed before and after.
// Usage: lic_benchmark [N] [T] [R]

#include "app/core/TS.h"
#include "core/startup/NumberOfThreads.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "view/gl/GLFunctions.h"
#include "view/gl/GLPixelAlignment.h"
#include "view/vars/TVFColorSettings.h"
#include "view/viewers/lic/drawable/LIC.h"

#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tessaro;
using Clock = std::chrono::steady_clock;

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string line;
    std::getline(in, line);
    return line;
}

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The processor time of the fastest run, for a machine whose cores are
// shared: less disturbed by other work than the wall-clock time.
double lastProcessorTime = 0.0;

double best(int repeats, const std::function<void()>& run)
{
    double fastest = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const double cpu = processSeconds();
        const auto start = Clock::now();
        run();
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        if (wall < fastest) {
            fastest = wall;
            lastProcessorTime = processSeconds() - cpu;
        }
    }
    return fastest;
}

// An n x n x 3 structure with a scalar "S" and a rotation "V" about the
// slice centre.
void loadFields(int n)
{
    constexpr int nz = 3;
    auto vg = std::make_unique<VG>();
    vg->resize(n, n, nz);
    TS::instance().setVG(std::move(vg), 1e-6);
    const float centre = 0.5f * float(n);
    const std::function<float(int, int)> value[] = {
        [](int x, int) { return float(x); },
        [centre](int, int y) { return centre - (float(y) + 0.5f); },
        [centre](int x, int) { return (float(x) + 0.5f) - centre; },
        [](int, int) { return 0.0f; },
    };
    const char* names[] = {"S", "VX", "VY", "VZ"};
    for (int slot = 0; slot < 4; ++slot) {
        auto field = std::make_unique<VolumeField>(n, n, nz, VolumeField::CENTERED);
        field->setName(QString::fromLatin1(names[slot]));
        field->setComponent(slot);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    field->values[(std::size_t(z) * n + y) * n + x] = value[slot](x, y);
        field->updateRange();
        TS::instance().setVolumeField(std::move(field), slot);
    }
}

// The view's set-up for an n x n slice at z: the slice fills the frame.
void project(QOpenGLFunctions_2_1* gl, int n)
{
    gl->glViewport(0, 0, n, n);
    gl->glMatrixMode(GL_PROJECTION);
    gl->glLoadIdentity();
    gl->glOrtho(0.0, n, 0.0, n, -10.0, 10.0);
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glLoadIdentity();
    gl->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

// The same texture drawn as a plain quad with replace texturing.
void plainQuad(QOpenGLFunctions_2_1* gl, GLuint texture, int n)
{
    gl->glEnable(GL_TEXTURE_2D);
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    gl->glBegin(GL_QUADS);
    gl->glTexCoord2f(0, 0);
    gl->glVertex3f(0, 0, 1.5f);
    gl->glTexCoord2f(1, 0);
    gl->glVertex3f(float(n), 0, 1.5f);
    gl->glTexCoord2f(1, 1);
    gl->glVertex3f(float(n), float(n), 1.5f);
    gl->glTexCoord2f(0, 1);
    gl->glVertex3f(0, float(n), 1.5f);
    gl->glEnd();
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glDisable(GL_TEXTURE_2D);
}

int run(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 1024;
    const int threads = argc > 2 ? std::atoi(argv[2]) : 8;
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 5;
    if (n < 16 || threads < 1 || repeats < 1) {
        std::fprintf(stderr, "usage: lic_benchmark [N >= 16] [T >= 1] [R >= 1]\n");
        return 1;
    }
    std::printf("load before: %s\n", loadAverage().c_str());

    QSurfaceFormat format;
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    QOpenGLContext context;
    context.setFormat(format);
    QOffscreenSurface surface;
    surface.setFormat(format);
    surface.create();
    if (!context.create() || !context.makeCurrent(&surface) || !glFunctions()) {
        std::fprintf(stderr, "lic_benchmark: no OpenGL 2.1 context (run under xvfb-run -a)\n");
        return 1;
    }
    QOpenGLFunctions_2_1* gl = glFunctions();
    QOpenGLFramebufferObject frame(n, n, QOpenGLFramebufferObject::Depth);
    frame.bind();
    project(gl, n);
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(gl->glGetString(GL_RENDERER)));

    loadFields(n);
    TVFColorSettings colors(QStringLiteral("Tessaro:BenchmarkColors"));
    colors.setColors({{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}});
    LIC lic(&colors);
    emit TS::instance().GeometryChanged();
    LICState& s = lic.state;
    s.direction.set(2);
    s.position.set(0);
    s.resolution.set(1);
    s.length.set(25);
    s.type.set(4);
    s.colorize.set(true);
    s.colorField.set(QStringLiteral("S"));
    s.velocity.set(QStringLiteral("V"));
    s.shown().set(true);
    if (lic.colorImage().size() != std::size_t(n) * n * 4) {
        std::fprintf(stderr, "lic_benchmark: the drawable made no %d x %d image\n", n, n);
        return 1;
    }
    const auto frameOf = [&](const std::function<void()>& draw) {
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw();
        gl->glFinish();
    };

    // 1. The position step, shown: positions 0, 1, 2 alternate over the three
    // layers.
    int position = 0;
    const auto step = [&] {
        position = (position + 1) % 3;
        s.position.set(position);
        frameOf([&] { lic.draw(); });
    };
    setNumberOfThreads(threads);
    step();  // warm-up: texture made
    const double many = best(repeats, step);
    const double manyProcessor = lastProcessorTime;
    setNumberOfThreads(1);
    const double one = best(std::max(1, repeats / 2), step);
    const double oneProcessor = lastProcessorTime;
    setNumberOfThreads(threads);
    std::printf("position step %dx%d (Length 25, Type 4): %d threads %.3f s, 1 thread %.3f s, speed-up %.2fx "
                "(goals: <= 0.3 s, >= 5x)\n",
                n, n, threads, many, one, one / many);
    std::printf("  processor time of those runs: %d threads %.3f s, 1 thread %.3f s\n", threads, manyProcessor,
                oneProcessor);

    // 2. Repaints against the plain quad of the same texture, alternately.
    GLuint plain = 0;
    gl->glGenTextures(1, &plain);
    gl->glBindTexture(GL_TEXTURE_2D, plain);
    {
        const GLPixelAlignment unpack(gl, GL_UNPACK_ALIGNMENT, 1);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, n, n, 0, GL_RGBA, GL_UNSIGNED_BYTE, lic.colorImage().data());
    }
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    constexpr int framesPerSample = 20;
    double licBest = 1e300;
    double quadBest = 1e300;
    for (int r = 0; r < std::max(repeats, 5); ++r) {
        licBest = std::min(licBest, best(1, [&] {
                               for (int f = 0; f < framesPerSample; ++f)
                                   frameOf([&] { lic.draw(); });
                           }));
        quadBest = std::min(quadBest, best(1, [&] {
                                for (int f = 0; f < framesPerSample; ++f)
                                    frameOf([&] { plainQuad(gl, plain, n); });
                            }));
    }
    gl->glDeleteTextures(1, &plain);
    std::printf("repaint %dx%d: LIC %.3f ms, plain textured quad %.3f ms a frame, ratio %.2fx (goal: <= 1.2x)\n", n,
                n, 1e3 * licBest / framesPerSample, 1e3 * quadBest / framesPerSample, licBest / quadBest);
    std::printf("load after: %s\n", loadAverage().c_str());
    frame.release();
    s.shown().set(false);
    TS::instance().clearVolumeFields();
    TS::instance().deleteVG();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        QApplication app(argc, argv);
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lic_benchmark: %s\n", e.what());
        return 1;
    }
}
