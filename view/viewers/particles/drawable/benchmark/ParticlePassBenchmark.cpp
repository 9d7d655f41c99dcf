// A particle pass of N spheres (default 10^6) in a GL 2.1 context of its own
// (run under xvfb-run): the drawable's pass with W workers (default 8)
// against handing the same spheres to ParticleSphereRenderer in one batch
// (goal: at most 1.5x) and against the pass with one worker (goal: at least
// 4x faster). The spheres' computation alone (the pass into a sink that only
// counts) is printed beside it, as the GL part of a pass is serial. Each
// frame ends with glFinish. Best of R repeats (default 5); the figures depend
// on the machine's load, printed before and after.
// Usage: particle_pass_benchmark [N] [W] [R]

#include "app/core/TS.h"
#include "core/startup/NumberOfThreads.h"
#include "structure/grid/VG.h"
#include "view/gl/GLFunctions.h"
#include "view/gl/ParticleSphereRenderer.h"
#include "view/viewers/particles/ParticlesState.h"
#include "view/viewers/particles/drawable/ParticlesDrawable.h"

#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace tessaro;
using namespace tessaro::ParticleVis;
using Clock = std::chrono::steady_clock;

constexpr int kBox = 100;       // voxels per side
constexpr int kPicture = 512;   // pixels per side

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string line;
    std::getline(in, line);
    return line;
}

double best(int repeats, const std::function<void()>& run)
{
    double fastest = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        run();
        fastest = std::min(fastest, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return fastest;
}

// Keeps every buffer of a pass, for the one-batch reference.
class Collector final : public SphereSink
{
public:
    void add(const float* positions, const float* radii, const float* colours, std::size_t count) override
    {
        p.insert(p.end(), positions, positions + 3 * count);
        r.insert(r.end(), radii, radii + count);
        c.insert(c.end(), colours, colours + 3 * count);
    }
    std::vector<float> p, r, c;
};

class Counter final : public SphereSink
{
public:
    void add(const float*, const float*, const float*, std::size_t count) override { spheres += count; }
    std::size_t spheres = 0;
};

// n particles moving along z through the box, spread over it by a fixed
// sequence, half of them deposited; shown at half time in mode 4 (all).
void fill(ParticlesState& state, int n)
{
    state.batches.emplace_back();
    ParticleBatch& b = state.batches.back();
    std::uint32_t seed = 1;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    for (int k = 0; k < n; ++k) {
        ParticleTrajectory t;
        const float x = kBox * next();
        const float y = kBox * next();
        const float z = kBox * next();
        t.points = {{0.0, {x, y, 0.0f}}, {1.0, {x, y, z}}};
        t.radii = {{0.0, 0.2f + 0.3f * next()}};
        t.status = k % 2 ? 8 : 35;
        b.addParticle(std::uint64_t(k), t);
    }
    state.enabled = true;
    state.pMode = 4;
    state.tMode = 0;
    state.time = 0.5;
}

void project(QOpenGLFunctions_2_1* gl)
{
    gl->glViewport(0, 0, kPicture, kPicture);
    gl->glMatrixMode(GL_PROJECTION);
    gl->glLoadIdentity();
    gl->glOrtho(0.0, kBox, 0.0, kBox, -2.0 * kBox, 2.0 * kBox);
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glLoadIdentity();
    gl->glEnable(GL_DEPTH_TEST);
    gl->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

int run(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int workers = argc > 2 ? std::atoi(argv[2]) : 8;
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 5;
    if (n < 1 || workers < 1 || repeats < 1) {
        std::fprintf(stderr, "usage: particle_pass_benchmark [N >= 1] [W >= 1] [R >= 1]\n");
        return 1;
    }
    std::printf("load before: %s\n", loadAverage().c_str());

    QSurfaceFormat format;
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    QOpenGLContext context;
    context.setFormat(format);
    QOffscreenSurface surface;
    surface.setFormat(format);
    surface.create();
    if (!context.create() || !context.makeCurrent(&surface) || !glFunctions()) {
        std::fprintf(stderr, "particle_pass_benchmark: no OpenGL 2.1 context (run under xvfb-run -a)\n");
        return 1;
    }
    QOpenGLFunctions_2_1* gl = glFunctions();
    QOpenGLFramebufferObject frame(kPicture, kPicture, QOpenGLFramebufferObject::Depth);
    frame.bind();
    project(gl);
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(gl->glGetString(GL_RENDERER)));

    auto vg = std::make_unique<VG>();
    vg->resize(kBox, kBox, kBox);
    TS::instance().setVG(std::move(vg), 1e-6);
    ParticlesState state;
    fill(state, n);
    ParticlesDrawable drawable(state);

    const auto frameOf = [&](const std::function<void()>& draw) {
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw();
        gl->glFinish();
    };

    Collector all;
    drawable.computeSpheres(all, 1);
    const std::size_t spheres = all.r.size();
    ParticleSphereRenderer reference;
    const auto oneBatch = [&] {
        frameOf([&] {
            reference.begin();
            reference.draw(all.p.data(), all.r.data(), all.c.data(), spheres);
            reference.end();
        });
    };
    const auto pass = [&](int count) {
        setNumberOfThreads(count);
        frameOf([&] { drawable.draw(); });
    };
    const auto computeOnly = [&](int count) {
        Counter counter;
        drawable.computeSpheres(counter, count);
        if (counter.spheres != spheres)
            throw std::runtime_error("a pass handed over another number of spheres");
    };
    // Warm-up: GL objects made, pages touched.
    oneBatch();
    pass(workers);

    double batchTime = 1e300, manyTime = 1e300;
    for (int r = 0; r < repeats; ++r) {
        batchTime = std::min(batchTime, best(1, oneBatch));
        manyTime = std::min(manyTime, best(1, [&] { pass(workers); }));
    }
    const double oneTime = best(std::max(1, repeats / 2), [&] { pass(1); });
    const double computeMany = best(repeats, [&] { computeOnly(workers); });
    const double computeOne = best(std::max(1, repeats / 2), [&] { computeOnly(1); });
    std::printf("renderer mode %d, %zu spheres, %dx%d picture\n", reference.mode(), spheres, kPicture, kPicture);
    std::printf("one batch to the renderer: %.3f s\n", batchTime);
    std::printf("pass with %d workers: %.3f s (%.2fx of one batch, goal <= 1.5x)\n", workers, manyTime,
                manyTime / batchTime);
    std::printf("pass with 1 worker: %.3f s (%d workers %.2fx faster, goal >= 4x)\n", oneTime, workers,
                oneTime / manyTime);
    std::printf("computation alone: %d workers %.3f s, 1 worker %.3f s, %.2fx\n", workers, computeMany, computeOne,
                computeOne / computeMany);
    for (int count = 2; count < workers; count *= 2)
        std::printf("computation alone, %d workers: %.3f s\n", count, best(repeats, [&] { computeOnly(count); }));
    std::printf("load after: %s\n", loadAverage().c_str());
    frame.release();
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
        std::fprintf(stderr, "particle_pass_benchmark: %s\n", e.what());
        return 1;
    }
}
