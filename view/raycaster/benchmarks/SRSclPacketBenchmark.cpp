// Single rays against 4- and 8-ray packets through the scalar-volume
// kernel: smoothed fibres (1 % inside) or a smoothed dense bed of spheres
// (30 % inside) as 16-bit node values at 1024 x 768, traced as an
// iso-surface, composited through a transfer function and as maximum
// intensity, on one thread and on many, first through the kernel alone and
// then through whole frames of the renderer, with the load each ran under.
// The iso-surface and the compositing are set against a plain fixed-step
// march of the same image on the same threads (trilinear samples half a
// cell apart, no tree), the baseline the kernel's walk has to beat.
// Never part of the test suite.
//
// Usage: tessaro_raycaster_scalar_packet_benchmark [edge=256] [threads=hardware] [repeats=3] [dense|sparse]
//        [iso|compositing|maximum]
// A mode word runs only that mode's kernel calls and no renderer frames.
// With TESSARO_BENCH_FRAMES=<folder> every kernel-call frame is written there
// as <mode>-<lanes>-<threads>.raw (depth, then RGBA floats), to compare the
// bytes of two builds. With TESSARO_BENCH_PEER=<path of vtk_compositing.py>
// the compositing mode also runs that outside peer on the same volume (a
// temporary file of the 16-bit values), table and camera on the same thread
// counts, and prints its seconds per frame beside the kernel's;
// TESSARO_BENCH_VOLUME=<file> keeps that file (written in any mode).
// TESSARO_BENCH_LANES=<digits> runs only the kernel calls of those lane
// counts (1, 4, 8; "18" for single rays and eight), and the plain march
// only with single rays.
// TESSARO_BENCH_OPACITY_DISTANCE=<length> sets the opacity reference length
// (a tenth of the volume's diagonal unless set) for the kernel and the peer
// alike: a short one makes rays saturate and stop early.

#include "view/raycaster/SRRenderer.h"
#include "view/raycaster/SRScalarsField.h"
#include "view/raycaster/SRScl.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <time.h>
#include <unistd.h>

namespace tessaro {
namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct Vec
{
    float x, y, z;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(float s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec unit(Vec a) { return (1.0f / std::sqrt(dot(a, a))) * a; }

// Straight fibres in random directions as node values: 65535 on the axis
// falling linearly to 0 at distance 3, so the isovalue 32768 gives fibres
// of radius 1.5, until about the target fraction lies inside them.
std::vector<std::uint16_t> fibreField(int n, double fraction, double& solidOut)
{
    const std::size_t count = std::size_t(n) * n * n;
    std::vector<std::uint16_t> values(count, 0);
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::size_t solid = 0;
    while (double(solid) < fraction * double(count)) {
        const Vec p{u(rng) * n, u(rng) * n, u(rng) * n};
        const Vec d = unit({u(rng) - 0.5f, u(rng) - 0.5f, u(rng) - 0.5f});
        const float half = 0.3f * float(n);
        for (float s = -half; s <= half; s += 0.5f) {
            const Vec c = p + s * d;
            for (int dz = -3; dz <= 3; ++dz)
                for (int dy = -3; dy <= 3; ++dy)
                    for (int dx = -3; dx <= 3; ++dx) {
                        const int x = int(std::floor(c.x)) + dx;
                        const int y = int(std::floor(c.y)) + dy;
                        const int z = int(std::floor(c.z)) + dz;
                        if (x < 0 || y < 0 || z < 0 || x >= n || y >= n || z >= n)
                            continue;
                        const Vec r = Vec{float(x), float(y), float(z)} - c;
                        const float along = dot(r, d);
                        const float dist = std::sqrt(std::max(0.0f, dot(r, r) - along * along));
                        if (dist >= 3.0f)
                            continue;
                        const auto v = std::uint16_t(std::lround(65535.0 * (1.0 - dist / 3.0)));
                        std::uint16_t& cell = values[(std::size_t(z) * n + y) * n + x];
                        solid += cell < 32768 && v >= 32768;
                        cell = std::max(cell, v);
                    }
        }
    }
    solidOut = double(solid) / double(count);
    return values;
}

// Spheres of radius 8 at random places, free to overlap, as node values
// rising linearly from 0 at distance 9.5 to 65535 at 6.5, so the isovalue
// 32768 gives radius 8, until about the target fraction lies inside them.
std::vector<std::uint16_t> sphereBedField(int n, double fraction, double& solidOut)
{
    const std::size_t count = std::size_t(n) * n * n;
    std::vector<std::uint16_t> values(count, 0);
    std::mt19937 rng(54321);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    constexpr float kRadius = 8.0f;
    constexpr int kReach = 10;
    std::size_t solid = 0;
    while (double(solid) < fraction * double(count)) {
        const Vec c{u(rng) * n, u(rng) * n, u(rng) * n};
        for (int z = int(c.z) - kReach; z <= int(c.z) + kReach; ++z)
            for (int y = int(c.y) - kReach; y <= int(c.y) + kReach; ++y)
                for (int x = int(c.x) - kReach; x <= int(c.x) + kReach; ++x) {
                    if (x < 0 || y < 0 || z < 0 || x >= n || y >= n || z >= n)
                        continue;
                    const Vec r = Vec{float(x), float(y), float(z)} - c;
                    const float w = std::clamp(0.5f + (kRadius - std::sqrt(dot(r, r))) / 3.0f, 0.0f, 1.0f);
                    if (w <= 0.0f)
                        continue;
                    const auto v = std::uint16_t(std::lround(65535.0 * w));
                    std::uint16_t& cell = values[(std::size_t(z) * n + y) * n + x];
                    solid += cell < 32768 && v >= 32768;
                    cell = std::max(cell, v);
                }
    }
    solidOut = double(solid) / double(count);
    return values;
}

// The 1-, 5- and 15-minute load averages, as uptime shows them.
std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return in ? a + " " + b + " " + c : std::string("unknown");
}

struct Camera
{
    Vec eye, right, up, forward;
    float step;  // pixel size at view distance 1

    Vec ray(int i, int j) const
    {
        return forward + ((float(i) - kWidth / 2 + 0.5f) * step) * right + ((float(j) - kHeight / 2 + 0.5f) * step) * up;
    }
};

Camera camera(int n)
{
    const Vec centre{n / 2.0f, n / 2.0f, n / 2.0f};
    Camera c;
    c.eye = centre + (1.6f * n) * unit({0.45f, 0.55f, -0.7f});
    c.forward = unit(centre - c.eye);
    c.right = unit(cross(c.forward, {0, 1, 0}));
    c.up = cross(c.right, c.forward);
    c.step = 2.0f * 0.42f / kHeight;  // a half-angle of about 23 degrees
    return c;
}

// Rows of 2x2 blocks handed out to the threads from a shared counter.
void onThreads(int threads, const std::function<void(int)>& blockRow)
{
    std::atomic<int> next{0};
    const auto work = [&]() {
        for (int r; (r = next.fetch_add(1)) < kHeight / 2;)
            blockRow(r);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
}

struct Result
{
    double seconds = 1e30;
    // The process's CPU time over all threads: on shared cores wall time
    // also counts the other jobs' turns.
    double cpuSeconds = 1e30;
    long long hits = 0;
    double depthSum = 0.0;
};

void writeFrame(const char* mode, int lanes, int threads, const std::vector<float>& depth,
                const std::vector<float>& rgba)
{
    const char* folder = std::getenv("TESSARO_BENCH_FRAMES");
    if (!folder || !*folder)
        return;
    const std::string name = std::string(folder) + "/" + mode + "-" + std::to_string(lanes) + "-" +
                             std::to_string(threads) + ".raw";
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(depth.data()), std::streamsize(depth.size() * sizeof(float)));
    out.write(reinterpret_cast<const char*>(rgba.data()), std::streamsize(rgba.size() * sizeof(float)));
    if (!out)
        std::fprintf(stderr, "could not write %s\n", name.c_str());
}

double cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The shortest wall time of the repeats with its result, and the shortest
// CPU time.
Result best(int repeats, const std::function<Result()>& run)
{
    Result b;
    for (int r = 0; r < repeats; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = cpuNow();
        Result x = run();
        x.cpuSeconds = cpuNow() - c0;
        x.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cpu = std::min(b.cpuSeconds, x.cpuSeconds);
        if (x.seconds < b.seconds)
            b = x;
        b.cpuSeconds = cpu;
    }
    return b;
}


enum class Mode
{
    Iso,
    Composite,
    Maximum
};

const char* modeName(Mode m)
{
    return m == Mode::Iso ? "iso-surface" : m == Mode::Composite ? "compositing" : "maximum intensity";
}

// One frame of kernel calls: single rays, 2x2 packets of four, or 4x2
// packets of eight. Per pixel the depth of a hit (or -1) and the colour.
Result kernelFrame(const SRScl& k, const Camera& cam, int threads, int lanes, Mode mode, std::vector<float>& depth,
                   std::vector<float>& rgba)
{
    const float fwd[3] = {cam.forward.x, cam.forward.y, cam.forward.z};
    const float eye[3] = {cam.eye.x, cam.eye.y, cam.eye.z};
    constexpr float kFar = 1e30f;
    const bool iso = mode == Mode::Iso;
    const auto store = [&](int i, int j, bool hit, float t, const float c[4]) {
        const std::size_t p = std::size_t(j) * kWidth + i;
        depth[p] = hit ? t : -1.0f;
        std::copy(c, c + 4, &rgba[4 * p]);
    };
    onThreads(threads, [&](int row) {
        const int j0 = 2 * row;
        if (lanes == 1) {
            for (int j = j0; j < j0 + 2; ++j)
                for (int i = 0; i < kWidth; ++i) {
                    const Vec d = cam.ray(i, j);
                    const float dir[3] = {d.x, d.y, d.z};
                    float far = kFar;
                    float colour[4] = {0, 0, 0, 0};
                    float normal[3];
                    const bool hit = k.castRay(fwd, eye, dir, 0.0f, far, colour, iso ? normal : nullptr) != 0;
                    store(i, j, hit, far, colour);
                }
            return;
        }
        const int width = lanes / 2;
        for (int i = 0; i < kWidth; i += width) {
            alignas(16) float o[3][8];
            alignas(16) float d[3][8];
            alignas(16) float tNear[8] = {};
            alignas(16) float tFar[8];
            alignas(16) float colour[4][8] = {};
            alignas(16) float normal[3][8];
            std::uint32_t result[8];
            float o4[3][4], d4[3][4], c4[4][4] = {}, n4[3][4];
            for (int l = 0; l < lanes; ++l) {
                const Vec v = cam.ray(i + l % width, j0 + l / width);
                const float dl[3] = {v.x, v.y, v.z};
                for (int a = 0; a < 3; ++a) {
                    o[a][l] = eye[a];
                    d[a][l] = dl[a];
                    if (l < 4) {
                        o4[a][l] = eye[a];
                        d4[a][l] = dl[a];
                    }
                }
                tFar[l] = kFar;
            }
            if (lanes == 4) {
                k.castRay4(fwd, o4, d4, tNear, tFar, c4, iso ? n4 : nullptr, result);
                for (int ch = 0; ch < 4; ++ch)
                    for (int l = 0; l < 4; ++l)
                        colour[ch][l] = c4[ch][l];
            } else {
                k.castRay8(fwd, o, d, tNear, tFar, colour, iso ? normal : nullptr, result);
            }
            for (int l = 0; l < lanes; ++l) {
                const float c[4] = {colour[0][l], colour[1][l], colour[2][l], colour[3][l]};
                store(i + l % width, j0 + l / width, result[l] != 0, tFar[l], c);
            }
        }
    });
    Result r;
    for (float t : depth)
        if (t >= 0.0f) {
            ++r.hits;
            r.depthSum += t;
        }
    return r;
}

// The trilinear value at p in the grid of n^3 node values (nodes at the
// integer points), p inside [0, n - 1]^3.
float trilinear(const std::uint16_t* v, int n, const float p[3])
{
    int c[3];
    float f[3];
    for (int a = 0; a < 3; ++a) {
        c[a] = std::min(int(p[a]), n - 2);
        f[a] = p[a] - float(c[a]);
    }
    const std::size_t sx = 1, sy = std::size_t(n), sz = std::size_t(n) * n;
    const std::uint16_t* q = v + c[2] * sz + c[1] * sy + c[0] * sx;
    const float x00 = q[0] + f[0] * (float(q[sx]) - q[0]);
    const float x10 = q[sy] + f[0] * (float(q[sy + sx]) - q[sy]);
    const float x01 = q[sz] + f[0] * (float(q[sz + sx]) - q[sz]);
    const float x11 = q[sz + sy] + f[0] * (float(q[sz + sy + sx]) - q[sz + sy]);
    const float y0 = x00 + f[1] * (x10 - x00);
    const float y1 = x01 + f[1] * (x11 - x01);
    return y0 + f[2] * (y1 - y0);
}

// One frame of the plain march: from the box entry in steps of half a cell,
// the iso-surface at the first sample at or above the isovalue, or the
// composite of every step's colour-table entry (alpha corrected for the
// step length) until the opacity passes 0.99.
Result marchFrame(const SRScl& k, const std::vector<std::uint16_t>& values, int n, const Camera& cam, int threads,
                  Mode mode, std::vector<float>& depth, std::vector<float>& rgba)
{
    const float eye[3] = {cam.eye.x, cam.eye.y, cam.eye.z};
    const float top = float(n - 1);
    const float h = 0.5f;
    onThreads(threads, [&](int row) {
        for (int j = 2 * row; j < 2 * row + 2; ++j)
            for (int i = 0; i < kWidth; ++i) {
                const Vec dv = cam.ray(i, j);
                const float d[3] = {dv.x, dv.y, dv.z};
                float t0 = 0.0f;
                float t1 = 1e30f;
                for (int a = 0; a < 3; ++a) {
                    float lo = (0.0f - eye[a]) / d[a];
                    float hi = (top - eye[a]) / d[a];
                    if (lo > hi)
                        std::swap(lo, hi);
                    t0 = std::max(t0, lo);
                    t1 = std::min(t1, hi);
                }
                const std::size_t px = std::size_t(j) * kWidth + i;
                float colour[4] = {0, 0, 0, 0};
                float hit = -1.0f;
                const float dt = h / std::sqrt(dv.x * dv.x + dv.y * dv.y + dv.z * dv.z);
                const float exponent = h * k.invOpacityDistance;
                for (float t = t0; t <= t1; t += dt) {
                    float p[3];
                    for (int a = 0; a < 3; ++a)
                        p[a] = std::clamp(eye[a] + t * d[a], 0.0f, top);
                    const float v = trilinear(values.data(), n, p);
                    if (mode == Mode::Iso) {
                        if (v >= 32768.0f) {
                            hit = t;
                            break;
                        }
                        continue;
                    }
                    float c[4];
                    k.classify(v / 65535.0f, c);
                    if (c[3] <= 0.0f)
                        continue;
                    const float a = 1.0f - std::pow(1.0f - std::min(c[3], 1.0f), exponent);
                    const float w = (1.0f - colour[3]) * a;
                    for (int ch = 0; ch < 3; ++ch)
                        colour[ch] += w * c[ch];
                    colour[3] += w;
                    if (colour[3] > 0.99f) {
                        hit = t;
                        break;
                    }
                }
                depth[px] = hit;
                std::copy(colour, colour + 4, &rgba[4 * px]);
            }
    });
    Result r;
    for (float t : depth)
        if (t >= 0.0f) {
            ++r.hits;
            r.depthSum += t;
        }
    return r;
}

// A look-at model-view and a perspective of the same camera (column major).
void matrices(const Camera& c, float n, float f, float mv[16], float proj[16])
{
    const Vec back = -1.0f * c.forward;
    const Vec rows[3] = {c.right, c.up, back};
    std::fill(mv, mv + 16, 0.0f);
    for (int r = 0; r < 3; ++r) {
        mv[r] = rows[r].x;
        mv[4 + r] = rows[r].y;
        mv[8 + r] = rows[r].z;
        mv[12 + r] = -dot(rows[r], c.eye);
    }
    mv[15] = 1.0f;
    const float sy = c.step * kHeight / 2;
    const float sx = c.step * kWidth / 2;
    std::fill(proj, proj + 16, 0.0f);
    proj[0] = 1.0f / sx;
    proj[5] = 1.0f / sy;
    proj[10] = -(f + n) / (f - n);
    proj[11] = -1.0f;
    proj[14] = -2.0f * f * n / (f - n);
}

// Runs the outside peer on the volume file for n threads and prints its
// line (it prints its own load average).
void runPeer(const char* script, const std::string& volume, int edge, int n, int repeats, float opacityDistance)
{
    const std::string unit =
        opacityDistance > 0.0f ? "VTK_OPACITY_UNIT_DISTANCE=" + std::to_string(opacityDistance) + " " : "";
    const std::string command = unit + "/usr/bin/python3 '" + std::string(script) + "' '" + volume + "' " +
                                std::to_string(edge) + " " + std::to_string(n) + " " + std::to_string(repeats) +
                                " 0.5 2>/dev/null";
    std::fflush(stdout);
    if (std::system(command.c_str()) != 0)
        std::printf("%-30s %8d   the peer did not run (%s)\n", "VTK peer", n, command.c_str());
}

}  // namespace
}  // namespace tessaro

int main(int argc, char** argv)
{
    using namespace tessaro;
    const int edge = argc > 1 ? std::atoi(argv[1]) : 256;
    const int threads = argc > 2 ? std::atoi(argv[2]) : int(std::max(1u, std::thread::hardware_concurrency()));
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 3;
    const bool dense = argc > 4 && std::string(argv[4]) == "dense";
    if (argc > 4 && !dense && std::string(argv[4]) != "sparse") {
        std::fprintf(stderr, "unknown word %s: dense or sparse\n", argv[4]);
        return 2;
    }
    const std::string only = argc > 5 ? argv[5] : "";
    if (!only.empty() && only != "iso" && only != "compositing" && only != "maximum") {
        std::fprintf(stderr, "unknown word %s: iso, compositing or maximum\n", argv[5]);
        return 2;
    }

    double solid = 0.0;
    const auto t0 = std::chrono::steady_clock::now();
    const std::vector<std::uint16_t> values = dense ? sphereBedField(edge, 0.30, solid) : fibreField(edge, 0.01, solid);
    const double makeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Transparent below a quarter, then rising opacity and a hue ramp.
    std::vector<float> table;
    for (int i = 0; i < 256; ++i) {
        const float f = float(i) / 255.0f;
        for (float c : {f, 0.5f, 1.0f - f, f < 0.25f ? 0.0f : 0.6f * (f - 0.25f)})
            table.push_back(c);
    }
    std::printf("field %d^3 of 16-bit node values, %s, %.2f %% inside the isovalue (made in %.1f s)\n", edge,
                dense ? "bed of spheres" : "fibres", 100.0 * solid, makeSeconds);

    SRScalarsField field(edge, edge, edge);
    field.setThreadCount(threads);
    const auto t1 = std::chrono::steady_clock::now();
    if (!field.setData(16, values.data())) {
        std::fprintf(stderr, "the field was refused\n");
        return 1;
    }
    field.setColorTable(table.data(), 256);
    field.setIsovalue(32768.0f);
    const char* distanceWord = std::getenv("TESSARO_BENCH_OPACITY_DISTANCE");
    const float opacityDistance = distanceWord && *distanceWord ? std::strtof(distanceWord, nullptr) : 0.0f;
    if (opacityDistance > 0.0f)
        field.setOpacityDistance(opacityDistance);
    const double setupSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    // The kernel calls go to the field's own kernel; only the modes change.
    SRScl& k = const_cast<SRScl&>(field.kernel());
    std::printf("field set up (trees and tables) in %.3f s on %d threads; opacity reference length %.4g\n",
                setupSeconds, threads, k.opacityDistance);
    std::printf("image %d x %d, best of %d\n", kWidth, kHeight, repeats);

    const char* peer = std::getenv("TESSARO_BENCH_PEER");
    std::string volumeFile;
    const char* keptVolume = std::getenv("TESSARO_BENCH_VOLUME");
    const bool keepVolume = keptVolume && *keptVolume;
    if (keepVolume || (peer && *peer && (only.empty() || only == "compositing"))) {
        volumeFile = keepVolume ? std::string(keptVolume)
                                : "/tmp/tessaro-bench-volume-" + std::to_string(getpid()) + ".raw";
        std::ofstream out(volumeFile, std::ios::binary);
        out.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * 2));
        if (!out) {
            std::fprintf(stderr, "could not write %s\n", volumeFile.c_str());
            volumeFile.clear();
        }
    }

    const char* lanesWord = std::getenv("TESSARO_BENCH_LANES");
    const std::string lanesWanted = lanesWord && *lanesWord ? lanesWord : "148";
    const auto wanted = [&](int lanes) { return lanesWanted.find(char('0' + lanes)) != std::string::npos; };
    const Camera cam = camera(edge);
    const std::size_t pixels = std::size_t(kWidth) * kHeight;
    std::vector<float> depth[3] = {std::vector<float>(pixels), std::vector<float>(pixels), std::vector<float>(pixels)};
    std::vector<float> rgba[3] = {std::vector<float>(4 * pixels), std::vector<float>(4 * pixels),
                                  std::vector<float>(4 * pixels)};
    const double rays = double(pixels);
    for (const Mode mode : {Mode::Iso, Mode::Composite, Mode::Maximum}) {
        if (!only.empty() && only != (mode == Mode::Iso ? "iso" : mode == Mode::Composite ? "compositing" : "maximum"))
            continue;
        k.maxIntensity = mode == Mode::Maximum;
        std::printf("\n%-30s %8s %10s %10s %9s   %s\n", (std::string("kernel calls, ") + modeName(mode)).c_str(),
                    "threads", "seconds", "Mrays/s", "speed-up", "load (1, 5, 15 min)");
        for (int n : {1, threads}) {
            const std::string load = loadAverage();
            const Result s = wanted(1) ? best(repeats, [&] { return kernelFrame(k, cam, n, 1, mode, depth[0], rgba[0]); })
                                       : Result();
            const char* word = mode == Mode::Iso ? "iso" : mode == Mode::Composite ? "compositing" : "maximum";
            if (wanted(1)) {
                std::printf("%-30s %8d %10.4f %10.2f %9s   %s; CPU %.4f s\n", "single rays (castRay)", n, s.seconds,
                            rays / s.seconds / 1e6, "", load.c_str(), s.cpuSeconds);
                writeFrame(word, 1, n, depth[0], rgba[0]);
            } else {
                std::printf("%-30s %8d   load %s\n", "(no single rays)", n, load.c_str());
            }
            double marchSeconds = 0.0;
            double marchCpu = 0.0;
            if (mode != Mode::Maximum && wanted(1)) {
                const Result m = best(repeats, [&] { return marchFrame(k, values, edge, cam, n, mode, depth[1], rgba[1]); });
                std::printf("%-30s %8d %10.4f %10.2f %9s   single rays %.2fx faster; hits %lld / %lld; CPU %.4f s\n",
                            "plain march, half-cell steps", n, m.seconds, rays / m.seconds / 1e6, "",
                            m.seconds / s.seconds, m.hits, s.hits, m.cpuSeconds);
                marchSeconds = m.seconds;
                marchCpu = m.cpuSeconds;
            }
            // Eight rays never take the maximum intensity.
            for (int lanes : {4, 8}) {
                if ((lanes == 8 && mode == Mode::Maximum) || !wanted(lanes))
                    continue;
                const int slot = lanes == 4 ? 1 : 2;
                const Result p = best(repeats, [&] { return kernelFrame(k, cam, n, lanes, mode, depth[slot], rgba[slot]); });
                writeFrame(word, lanes, n, depth[slot], rgba[slot]);
                const char* label = lanes == 4 ? "4-ray packets (castRay4)" : "8-ray packets (castRay8)";
                if (!wanted(1)) {
                    // No single-ray frame to set the packets against.
                    std::printf("%-30s %8d %10.4f %10.2f %9s   CPU %.4f s\n", label, n, p.seconds, rays / p.seconds / 1e6,
                                "", p.cpuSeconds);
                    continue;
                }
                std::size_t depthDiffers = 0;
                double colourDiff = 0.0;
                for (std::size_t v = 0; v < pixels; ++v) {
                    depthDiffers += (depth[0][v] >= 0.0f) != (depth[slot][v] >= 0.0f) ||
                                    std::abs(depth[0][v] - depth[slot][v]) > 1e-6f * std::abs(depth[0][v]);
                    for (int ch = 0; ch < 4; ++ch)
                        colourDiff = std::max(colourDiff, double(std::abs(rgba[0][4 * v + ch] - rgba[slot][4 * v + ch])));
                }
                std::printf("%-30s %8d %10.4f %10.2f %8.2fx   hits %lld / %lld, depths differing %zu, colour within %.2g; "
                            "CPU %.4f s\n",
                            label, n, p.seconds,
                            rays / p.seconds / 1e6, s.seconds / p.seconds, s.hits, p.hits, depthDiffers, colourDiff,
                            p.cpuSeconds);
                if (marchSeconds > 0.0)
                    std::printf("%-30s %8s %10s %10s %8.2fx   over the plain march (CPU time %.2fx)\n", "", "", "", "",
                                marchSeconds / p.seconds, marchCpu / p.cpuSeconds);
            }
            if (mode == Mode::Composite && !volumeFile.empty() && peer && *peer)
                runPeer(peer, volumeFile, edge, n, repeats, opacityDistance);
            if (n == threads)
                break;
        }
    }
    if (!volumeFile.empty() && !keepVolume)
        std::remove(volumeFile.c_str());
    k.maxIntensity = 0;
    if (!only.empty())
        return 0;

    SRRenderer renderer;
    float mv[16];
    float proj[16];
    matrices(cam, 1.0f, 4.0f * edge, mv, proj);
    renderer.setProjectionMatrix(proj);
    SRKernel* list[] = {&field};
    renderer.setKernels(list, 1);
    renderer.setModelViewMatrix(mv);
    renderer.setViewport(std::array<int, 4>{0, 0, kWidth, kHeight}.data());
    renderer.setUseSceneBuffers(false);
    std::printf("\n%-30s %8s %10s %10s %9s   %s\n", "renderer frames, iso-surface", "threads", "seconds", "Mrays/s",
                "speed-up", "load (1, 5, 15 min)");
    for (int n : {1, threads}) {
        renderer.setThreadCount(n);
        double seconds[2];
        const std::string load = loadAverage();
        std::vector<unsigned char> pictures[2];
        for (int packets = 0; packets < 2; ++packets) {
            renderer.setPackets(packets != 0);
            seconds[packets] = best(repeats, [&] {
                                   if (!renderer.render())
                                       std::fprintf(stderr, "the frame was not drawn\n");
                                   return Result();
                               }).seconds;
            pictures[packets].assign(renderer.colorBuffer(), renderer.colorBuffer() + 4 * pixels);
        }
        int worst = 0;
        for (std::size_t v = 0; v < 4 * pixels; ++v)
            worst = std::max(worst, std::abs(int(pictures[0][v]) - int(pictures[1][v])));
        std::printf("%-30s %8d %10.4f %10.2f %9s   %s\n", "single rays", n, seconds[0], rays / seconds[0] / 1e6, "",
                    load.c_str());
        std::printf("%-30s %8d %10.4f %10.2f %8.2fx   pictures within %d/255\n", "2x2 packets", n, seconds[1],
                    rays / seconds[1] / 1e6, seconds[0] / seconds[1], worst);
        if (n == threads)
            break;
    }
    return 0;
}
