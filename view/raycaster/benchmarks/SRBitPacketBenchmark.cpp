// Single rays against 4-ray packets through the bit-volume kernel: a sparse
// fibre volume (1 % solid) or a dense bed of spheres (30 % solid) of 4- or
// 8-bit labels traced to the first hit at 1024 x 768, on one thread and on
// many, first through the kernel alone and then through whole frames of the
// renderer. Before that, the occupancy tree's build on one
// thread and on many, with the load it ran under. The kernel's rays are set
// against a plain voxel walk of the same image on the same threads (one
// voxel step at a time, no tree), the baseline the tree has to beat.
// Never part of the test suite.
//
// Usage: tessaro_raycaster_packet_benchmark [edge=512] [threads=hardware] [repeats=3] [words...]
// with the words "dense" (the bed of spheres instead of the fibres), "8bit"
// (8-bit labels instead of 4-bit) and "tree" (stop after the tree build, for
// profiling it).

#include "view/raycaster/SRBit.h"
#include "view/raycaster/SRBitField.h"
#include "view/raycaster/SRRenderer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tessaro {
namespace {

// Measures one synthetic label volume in stages that share their input. main makes the labels,
// packs them into 32-bit words, and hands those same words to the repeated tree builds, to the
// field whose kernel is traced, and to the plain voxel walk. One Camera supplies the rays of the
// kernel and walk frames and the matrices of the renderer. Each of those frame functions fills a
// depth buffer with the ray parameter of the hit, or -1 for a miss, and main compares the buffers
// pixel by pixel; renderer frames are reduced to checksums instead. Block rows of the image are
// shared among threads by onThreads, and best keeps the fastest repeat.
constexpr int kWidth = 1024;
// Both sides have to be even. onThreads hands out kHeight / 2 block rows, so an odd height would
// leave the last row unwritten, and the packet loop steps by 2, so with an odd width its last
// block would write into the start of the next row.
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
// The vector must not be zero: its length is a divisor, and the result would be NaN.
Vec unit(Vec a) { return (1.0f / std::sqrt(dot(a, a))) * a; }

// Straight fibres of radius 1.5 in random directions, labels 1 to 15,
// until the solid fraction reaches the target.
std::vector<std::uint8_t> fibreVolume(int n, double fraction, double& solidOut)
{
    // Widening n first keeps the product out of int: 2048^3 is 8,589,934,592, beyond 32 bits.
    const std::size_t count = std::size_t(n) * n * n;
    std::vector<std::uint8_t> labels(count, 0);
    // The fixed seed makes repeated runs of one build trace the same volume, which the printed
    // checksums need if they are to be compared between runs.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::size_t solid = 0;
    // The target is tested between whole fibres, so the final fraction may overshoot by up to one
    // fibre's voxels.
    while (double(solid) < fraction * double(count)) {
        // Braced initialisers are evaluated left to right, so the three draws go to x, y and z in
        // a fixed order; as function arguments their order would be unspecified.
        const Vec p{u(rng) * n, u(rng) * n, u(rng) * n};
        const Vec d = unit({u(rng) - 0.5f, u(rng) - 0.5f, u(rng) - 0.5f});
        // Label 0 means empty, so the remainder 0 to 14 is moved up by one; the largest, 15, still
        // fits 4 bits.
        const std::uint8_t label = std::uint8_t(1 + rng() % 15);
        const float half = 0.3f * float(n);
        // The axis is sampled every half voxel, less than the radius, so the stamped blocks
        // overlap without gaps. At n = 512 a fibre runs 153.6 voxels to each side of p.
        for (float s = -half; s <= half; s += 0.5f) {
            const Vec c = p + s * d;
            // Two cells to each side of the sample's cell take in every voxel centre within 1.5 of
            // the sample.
            for (int dz = -2; dz <= 2; ++dz)
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const int x = int(std::floor(c.x)) + dx;
                        const int y = int(std::floor(c.y)) + dy;
                        const int z = int(std::floor(c.z)) + dz;
                        if (x < 0 || y < 0 || z < 0 || x >= n || y >= n || z >= n)
                            continue;
                        const Vec q{x + 0.5f, y + 0.5f, z + 0.5f};
                        const Vec r = q - c;
                        const float along = dot(r, d);
                        // As d has unit length, |r|^2 minus the squared projection is the squared
                        // distance from the axis, set against 1.5^2 = 2.25. For d = (1, 0, 0), r =
                        // (1, 1, 0) gives 2 - 1 = 1 and is filled, while r = (0, 1.5, 0.5) gives
                        // 2.5 and is left.
                        if (dot(r, r) - along * along > 2.25f)
                            continue;
                        std::uint8_t& v = labels[(std::size_t(z) * n + y) * n + x];
                        // Counted before the label is written, so a voxel that a later sample or
                        // fibre overwrites counts once.
                        solid += v == 0;
                        v = label;
                    }
        }
    }
    solidOut = double(solid) / double(count);
    return labels;
}

// A bed of spheres of radius 8, placed at random and free to overlap, labels
// 1 to 15, until the solid fraction reaches the target: most rays stop within
// a few spheres' depth.
std::vector<std::uint8_t> sphereBed(int n, double fraction, double& solidOut)
{
    const std::size_t count = std::size_t(n) * n * n;
    std::vector<std::uint8_t> labels(count, 0);
    std::mt19937 rng(54321);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    constexpr int kRadius = 8;
    std::size_t solid = 0;
    // At n = 512 and a fraction of 0.30 the loop runs until about 40.3 million voxels are solid. A
    // whole sphere fills roughly 2,145 voxels, less where it overlaps others or crosses the
    // volume's side.
    while (double(solid) < fraction * double(count)) {
        const Vec c{u(rng) * n, u(rng) * n, u(rng) * n};
        const std::uint8_t label = std::uint8_t(1 + rng() % 15);
        // The centre is not negative, so the cast to int rounds down, and 8 cells to each side
        // cover every voxel centre within the radius.
        for (int z = int(c.z) - kRadius; z <= int(c.z) + kRadius; ++z)
            for (int y = int(c.y) - kRadius; y <= int(c.y) + kRadius; ++y)
                for (int x = int(c.x) - kRadius; x <= int(c.x) + kRadius; ++x) {
                    if (x < 0 || y < 0 || z < 0 || x >= n || y >= n || z >= n)
                        continue;
                    const Vec r = Vec{x + 0.5f, y + 0.5f, z + 0.5f} - c;
                    if (dot(r, r) > float(kRadius * kRadius))
                        continue;
                    std::uint8_t& v = labels[(std::size_t(z) * n + y) * n + x];
                    // Overlapped voxels take the newer label but are not counted again, so the
                    // fraction is that of the union of the spheres.
                    solid += v == 0;
                    v = label;
                }
    }
    solidOut = double(solid) / double(count);
    return labels;
}

// Labels packed least significant first, bits (4 or 8) per voxel.
std::vector<std::uint32_t> packLabels(const std::vector<std::uint8_t>& labels, int bits)
{
    const std::size_t perWord = std::size_t(32 / bits);
    // Rounded up to whole words: five 8-bit labels need (5 + 3) / 4 = 2. Words start at zero
    // because labels are OR-ed in, and unused high bits of the last word stay zero. A label wider
    // than its bits would spill into the next voxel's.
    std::vector<std::uint32_t> words((labels.size() + perWord - 1) / perWord, 0u);
    for (std::size_t v = 0; v < labels.size(); ++v)
        words[v / perWord] |= std::uint32_t(labels[v]) << (bits * (v % perWord));
    return words;
}

// FNV-1a of the bytes: a frame's checksum, to tell whether two builds draw
// the same frame bit for bit.
std::uint64_t checksum(const void* data, std::size_t bytes, std::uint64_t h = 14695981039346656037ull)
{
    // Passing one buffer's result as h for the next chains them into a single checksum that
    // depends on their order; zero bytes return h unchanged. Bytes are read as unsigned so that
    // none is sign-extended into the upper bits of h.
    const auto* b = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i)
        h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

// The 1-, 5- and 15-minute load averages, as uptime shows them.
std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    // A file that can't be opened or holds fewer than three fields leaves the stream failed, which
    // gives "unknown".
    return in ? a + " " + b + " " + c : std::string("unknown");
}

// Best of the repeats of setVolume (the tree build) on the given threads;
// the tree's words are kept for comparison.
double treeBuild(int edge, const std::vector<std::uint32_t>& words, int bits, int threads, int repeats,
                 std::vector<std::uint32_t>& tree)
{
    const int dims[3] = {edge, edge, edge};
    double bestSeconds = 1e30;
    // At least one build runs even for repeats of 0, so tree is filled for the caller's
    // comparison.
    for (int r = 0; r < std::max(1, repeats); ++r) {
        // Each repeat builds into a new object, made before the clock starts, so no build reuses
        // the state of the last one and construction is not timed.
        SRBit k;
        k.threadCount = threads;
        const auto t0 = std::chrono::steady_clock::now();
        if (!k.setVolume(dims, words.data(), bits)) {
            std::fprintf(stderr, "the volume was refused\n");
            std::exit(1);
        }
        // The clock is read before the tree is copied out, which keeps the copies below out of the
        // result.
        bestSeconds = std::min(bestSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        // Both sizes are rounded up to whole words. For 512^3 voxels of 4 bits the values take
        // 16,777,216 words and the mixed bits, one per voxel, 4,194,304.
        const std::uint64_t valueWords = (k.voxelCount * std::uint64_t(bits) + 31) / 32;
        const std::uint64_t mixedWords = (k.voxelCount + 31) / 32;
        tree.assign(k.nodeValues, k.nodeValues + valueWords);
        // Appended behind the values, so one vector comparison in main covers both arrays.
        tree.insert(tree.end(), k.nodeMixed, k.nodeMixed + mixedWords);
    }
    return bestSeconds;
}

// A pinhole camera whose right, up and forward are orthogonal unit vectors.
struct Camera
{
    Vec eye, right, up, forward;
    float step;  // pixel size at view distance 1

    // Aims at the pixel's centre: i = 0 lies (0 - 512 + 0.5) = -511.5 steps along right, and row 0
    // is the lowest along up. The direction is not normalised. Its part along forward is 1, so a
    // ray parameter t is the depth along forward, not the distance travelled.
    Vec ray(int i, int j) const
    {
        return forward + ((float(i) - kWidth / 2 + 0.5f) * step) * right + ((float(j) - kHeight / 2 + 0.5f) * step) * up;
    }
};

Camera camera(int n)
{
    const Vec centre{n / 2.0f, n / 2.0f, n / 2.0f};
    Camera c;
    // At 1.6 n from the centre the eye is outside the cube, whose corners are about 0.87 n away.
    c.eye = centre + (1.6f * n) * unit({0.45f, 0.55f, -0.7f});
    c.forward = unit(centre - c.eye);
    // The view direction must not be parallel to the y axis, or this cross product would vanish.
    // up needs no scaling, being the product of two orthogonal unit vectors.
    c.right = unit(cross(c.forward, {0, 1, 0}));
    c.up = cross(c.right, c.forward);
    // Taken from the height alone and used on both axes, so pixels are square: 0.84 / 768 is about
    // 0.00109.
    c.step = 2.0f * 0.42f / kHeight;  // a half-angle of about 23 degrees
    return c;
}

// Rows of 2x2 blocks handed out to the threads from a shared counter.
void onThreads(int threads, const std::function<void(int)>& blockRow)
{
    // fetch_add gives each row index to one thread. blockRow runs concurrently, so it may write
    // only to its own two image rows; the depth buffers need no lock because of this.
    std::atomic<int> next{0};
    const auto work = [&]() {
        for (int r; (r = next.fetch_add(1)) < kHeight / 2;)
            blockRow(r);
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works too; a count of 1 or less creates no threads.
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    // The workers hold references to next and blockRow, so they must end before this function
    // returns. Joining also makes their depth writes visible to the caller's sums.
    for (std::thread& t : pool)
        t.join();
}

struct Result
{
    // Larger than a real run's time, so the first repeat replaces it in best.
    double seconds = 1e30;
    long long hits = 0;
    double depthSum = 0.0;
};

// Keeps the whole Result of the fastest run and overwrites whatever seconds the run set itself.
// With repeats of 0 or less nothing runs and the defaults come back.
Result best(int repeats, const std::function<Result()>& run)
{
    Result b;
    for (int r = 0; r < repeats; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        Result x = run();
        x.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (x.seconds < b.seconds)
            b = x;
    }
    return b;
}

Result kernelFrame(const SRBit& k, const Camera& cam, int threads, bool packets, std::vector<float>& depth)
{
    const float fwd[3] = {cam.forward.x, cam.forward.y, cam.forward.z};
    const float eye[3] = {cam.eye.x, cam.eye.y, cam.eye.z};
    constexpr float kFar = 1e30f;
    onThreads(threads, [&](int row) {
        // The packets flag sits in the loop condition, so in packet mode this loop ends at once
        // and control goes on to the blocks below.
        for (int j = 2 * row; j < 2 * row + 2 && !packets; ++j)
            for (int i = 0; i < kWidth; ++i) {
                const Vec d = cam.ray(i, j);
                const float dir[3] = {d.x, d.y, d.z};
                // Passed in as the ray's far limit and read back as the hit's depth, so it has to
                // be reset for each ray.
                float far = kFar;
                float colour[4];
                float normal[3];
                const bool hit = k.castRay(nullptr, fwd, eye, dir, 0.0f, far, colour, normal) != 0;
                depth[std::size_t(j) * kWidth + i] = hit ? far : -1.0f;
            }
        if (!packets)
            return;
        const int j = 2 * row;
        for (int i = 0; i < kWidth; i += 2) {
            // Lanes lie side by side: o[a][l] is axis a of lane l, the transpose of the single
            // ray's arrays.
            alignas(16) float o[3][4];
            alignas(16) float d[3][4];
            alignas(16) float tNear[4] = {0, 0, 0, 0};
            alignas(16) float tFar[4] = {kFar, kFar, kFar, kFar};
            alignas(16) float colour[4][4];
            alignas(16) float normal[3][4];
            std::uint32_t result[4];
            for (int l = 0; l < 4; ++l) {
                // Bit 0 of the lane selects the column and bit 1 the row, so lane 3 is pixel (i +
                // 1, j + 1). The write-back after the cast has to use the same mapping.
                const Vec v = cam.ray(i + (l & 1), j + (l >> 1));
                const float dl[3] = {v.x, v.y, v.z};
                for (int a = 0; a < 3; ++a) {
                    o[a][l] = eye[a];
                    d[a][l] = dl[a];
                }
            }
            k.castRay4(nullptr, fwd, o, d, tNear, tFar, colour, normal, result);
            for (int l = 0; l < 4; ++l)
                depth[std::size_t(j + (l >> 1)) * kWidth + i + (l & 1)] = result[l] ? tFar[l] : -1.0f;
        }
    });
    // Summed on the calling thread in pixel order once the image is complete, so the
    // floating-point sum does not depend on how rows were shared out.
    Result r;
    for (float t : depth)
        if (t >= 0.0f) {
            ++r.hits;
            r.depthSum += t;
        }
    return r;
}

// The first solid voxel along the ray by a plain walk from voxel to voxel
// (Amanatides and Woo) over the whole grid, reading each label from the
// packed words: the parameter of its entry, or -1 for a miss.
float plainWalk(const std::uint32_t* words, int bits, int n, const Vec& eye, const Vec& d)
{
    const float o[3] = {eye.x, eye.y, eye.z};
    const float v[3] = {d.x, d.y, d.z};
    // Starting at 0 ignores whatever lies behind the eye; an eye inside the grid begins in its own
    // voxel.
    float t0 = 0.0f;
    float t1 = 1e30f;
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to this pair of planes either misses the grid or is not limited by them;
        // dividing by zero could give NaN here.
        if (v[a] == 0.0f) {
            if (o[a] <= 0.0f || o[a] >= float(n))
                return -1.0f;
            continue;
        }
        float lo = (0.0f - o[a]) / v[a];
        float hi = (float(n) - o[a]) / v[a];
        if (lo > hi)
            std::swap(lo, hi);
        t0 = std::max(t0, lo);
        t1 = std::min(t1, hi);
    }
    // The ray passes beside the grid, merely touches it, or has it wholly behind the eye.
    if (t0 >= t1)
        return -1.0f;
    int cell[3];
    int step[3];
    float next[3];
    float delta[3];
    for (int a = 0; a < 3; ++a) {
        const float p = o[a] + t0 * v[a];
        // The clamp is needed on the high faces: a ray entering at x = 512 of a 512 grid floors to
        // cell 512, one past the last. Rounding can also put p slightly outside.
        cell[a] = std::clamp(int(std::floor(p)), 0, n - 1);
        step[a] = v[a] > 0.0f ? 1 : -1;
        delta[a] = v[a] != 0.0f ? std::abs(1.0f / v[a]) : 1e30f;
        // The next plane ahead is the cell's upper side when moving up and its lower side when
        // moving down: from cell 3 that is 4 or 3. A zero component gets 1e30 instead, so its axis
        // is not chosen while another has a nearer plane.
        const float plane = float(cell[a] + (v[a] > 0.0f ? 1 : 0));
        next[a] = v[a] != 0.0f ? (plane - o[a]) / v[a] : 1e30f;
    }
    float t = t0;
    // The shift is log2 of the labels per word, 3 for 4-bit and 2 for 8-bit. perWord is one less
    // than that number, 7 or 3, and masks out the place within the word.
    const int shift = bits == 8 ? 2 : 3;
    const std::uint32_t perWord = (1u << shift) - 1u;
    const std::uint32_t mask = (1u << bits) - 1u;
    for (;;) {
        // x runs fastest, as in the volume generators. In a 512 grid, cell (5, 2, 1) is entry
        // 263,173; with 4-bit labels that is word 32,896, bits 20 to 23.
        const std::uint64_t e = (std::uint64_t(cell[2]) * n + cell[1]) * n + cell[0];
        if ((words[e >> shift] >> (std::uint32_t(bits) * (e & perWord))) & mask)
            return t;
        // Takes the axis whose plane comes first. The comparisons are strict, so equal parameters
        // go to the later axis, and the other plane is crossed on the next step with no gain in t.
        const int a = next[0] < next[1] ? (next[0] < next[2] ? 0 : 2) : (next[1] < next[2] ? 1 : 2);
        t = next[a];
        cell[a] += step[a];
        // Each axis moves in one direction, so a ray that has left the grid can't return. This
        // bound also ends the loop.
        if (cell[a] < 0 || cell[a] >= n)
            return -1.0f;
        next[a] += delta[a];
    }
}

Result plainFrame(const std::vector<std::uint32_t>& words, int bits, int n, const Camera& cam, int threads,
                  std::vector<float>& depth)
{
    onThreads(threads, [&](int row) {
        for (int j = 2 * row; j < 2 * row + 2; ++j)
            for (int i = 0; i < kWidth; ++i)
                depth[std::size_t(j) * kWidth + i] = plainWalk(words.data(), bits, n, cam.eye, cam.ray(i, j));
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
    // Eye space looks down its negative z axis, so the third row is the reversed view direction.
    // The translation -R * eye then puts the eye at the origin.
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
    // Half the image's extent at distance 1, here 0.42 high and 0.56 wide, so the projection
    // covers the same field as Camera::ray.
    const float sy = c.step * kHeight / 2;
    const float sx = c.step * kWidth / 2;
    std::fill(proj, proj + 16, 0.0f);
    proj[0] = 1.0f / sx;
    proj[5] = 1.0f / sy;
    // After the divide by w = -z, depth n maps to -1 and depth f to 1.
    proj[10] = -(f + n) / (f - n);
    proj[11] = -1.0f;
    proj[14] = -2.0f * f * n / (f - n);
}

}  // namespace
}  // namespace tessaro

// Returns 2 for an unknown word and 1 when the volume is refused or, in a tree-only run, when the
// two trees differ. Differing pixels are printed but don't change the exit code.
int main(int argc, char** argv)
{
    using namespace tessaro;
    const int edge = argc > 1 ? std::atoi(argv[1]) : 512;
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
    const int threads = argc > 2 ? std::atoi(argv[2]) : int(std::max(1u, std::thread::hardware_concurrency()));
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 3;
    bool dense = false;
    bool treeOnly = false;
    int bits = 4;
    // Words are read from the fourth argument on, so edge, threads and repeats must be given
    // before them.
    for (int a = 4; a < argc; ++a) {
        const std::string word = argv[a];
        if (word == "dense")
            dense = true;
        else if (word == "8bit")
            bits = 8;
        else if (word == "tree")
            treeOnly = true;
        else {
            std::fprintf(stderr, "unknown word %s: dense, 8bit or tree\n", word.c_str());
            return 2;
        }
    }

    double solid = 0.0;
    const auto t0 = std::chrono::steady_clock::now();
    const std::vector<std::uint32_t> words =
        packLabels(dense ? sphereBed(edge, 0.30, solid) : fibreVolume(edge, 0.01, solid), bits);
    const double makeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::vector<float> table;
    // One RGBA colour for each label 0 to 15, 64 floats in all; label 4 gets (0.25, 0.5, 0.75, 1).
    for (int i = 0; i < 16; ++i)
        for (float c : {float(i) / 16.0f, 0.5f, 1.0f - float(i) / 16.0f, 1.0f})
            table.push_back(c);

    std::printf("volume %d^3 of %d-bit labels, %s, %.2f %% solid (made in %.1f s)\n", edge, bits,
                dense ? "bed of spheres" : "fibres", 100.0 * solid, makeSeconds);
    std::printf("\n%-28s %8s %10s %9s   %s\n", "occupancy tree build", "threads", "seconds", "speed-up",
                "load (1, 5, 15 min)");
    std::vector<std::uint32_t> oneTree;
    std::vector<std::uint32_t> manyTree;
    // Read before the builds, so the row shows the load they started under and not the load they
    // caused.
    const std::string loadBefore = loadAverage();
    const double oneSeconds = treeBuild(edge, words, bits, 1, repeats, oneTree);
    std::printf("%-28s %8d %10.4f %9s   %s\n", "setVolume", 1, oneSeconds, "", loadBefore.c_str());
    const std::string loadMany = loadAverage();
    const double manySeconds = treeBuild(edge, words, bits, threads, repeats, manyTree);
    std::printf("%-28s %8d %10.4f %8.2fx   %s\n", "setVolume", threads, manySeconds, oneSeconds / manySeconds,
                loadMany.c_str());
    std::printf("    trees on 1 and %d threads %s; voxels and tree %.1f MiB\n", threads,
                oneTree == manyTree ? "identical" : "DIFFER",
                double(words.size() + oneTree.size()) * 4.0 / (1024.0 * 1024.0));
    if (treeOnly)
        return oneTree == manyTree ? 0 : 1;

    SRBitField field;
    field.setThreadCount(threads);
    const auto t1 = std::chrono::steady_clock::now();
    if (!field.setData(edge, edge, edge, words.data(), bits)) {
        std::fprintf(stderr, "the volume was refused\n");
        return 1;
    }
    const double treeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    field.setIndexedColors(true);
    field.setColorTable(table.data(), 16);
    // The direct kernel calls and the renderer frames below go through this same field, so both
    // trace one tree.
    const SRBit& k = field.kernel();
    std::printf("\nfield set up in %.3f s on %d threads\n", treeSeconds, threads);
    std::printf("image %d x %d, first hit with colour and normal, best of %d\n", kWidth, kHeight, repeats);

    const Camera cam = camera(edge);
    std::vector<float> single(std::size_t(kWidth) * kHeight);
    std::vector<float> packed(single.size());
    const double rays = double(kWidth) * kHeight;
    std::vector<float> walked(single.size());
    std::printf("\n%-28s %8s %10s %10s %9s\n", "kernel calls", "threads", "seconds", "Mrays/s", "speed-up");
    for (int n : {1, threads}) {
        const Result w = best(repeats, [&] { return plainFrame(words, bits, edge, cam, n, walked); });
        const Result s = best(repeats, [&] { return kernelFrame(k, cam, n, false, single); });
        const Result p = best(repeats, [&] { return kernelFrame(k, cam, n, true, packed); });
        std::printf("%-28s %8d %10.4f %10.2f %9s   %s\n", "plain voxel walk", n, w.seconds, rays / w.seconds / 1e6, "",
                    loadAverage().c_str());
        std::printf("%-28s %8d %10.4f %10.2f %8.2fx over the walk\n", "single rays (castRay)", n, s.seconds,
                    rays / s.seconds / 1e6, w.seconds / s.seconds);
        std::printf("%-28s %8d %10.4f %10.2f %8.2fx over the walk\n", "4-ray packets (castRay4)", n, p.seconds,
                    rays / p.seconds / 1e6, w.seconds / p.seconds);
        std::size_t away = 0;
        // A pixel counts when one side hits and the other misses, or when depths differ by more
        // than a thousandth of the walked depth, 0.7 at depth 700. The slack allows for the
        // rounding that the walk's repeated additions gather; two misses are both -1 and agree.
        for (std::size_t v = 0; v < single.size(); ++v)
            away += (walked[v] < 0.0f) != (single[v] < 0.0f)
                    || std::abs(walked[v] - single[v]) > 1e-3f * std::max(1.0f, walked[v]);
        std::printf("    walk hits %lld, pixels where the walk and the kernel differ: %zu\n", w.hits, away);
        std::printf("    4-ray packets over single rays: %.2fx\n", s.seconds / p.seconds);
        std::size_t differ = 0;
        // Exact comparison, unlike the one against the walk: a packet's lane is expected to give
        // the same depth as its ray cast alone.
        for (std::size_t v = 0; v < single.size(); ++v)
            differ += single[v] != packed[v];
        std::printf("    hits %lld / %lld, pixels whose depth differs: %zu\n", s.hits, p.hits, differ);
        std::printf("    depth checksums: single rays %016llx, packets %016llx\n",
                    (unsigned long long)checksum(single.data(), single.size() * sizeof(float)),
                    (unsigned long long)checksum(packed.data(), packed.size() * sizeof(float)));
        // With one thread both entries of the list are 1, and the second pass would repeat the
        // first.
        if (n == threads)
            break;
    }

    SRRenderer renderer;
    float mv[16];
    float proj[16];
    // The far plane at 4 edges clears the cube, whose farthest corner is under 2.5 edges from the
    // eye.
    matrices(cam, 1.0f, 4.0f * edge, mv, proj);
    renderer.setProjectionMatrix(proj);
    SRKernel* list[] = {&field};
    renderer.setKernels(list, 1);
    renderer.setModelViewMatrix(mv);
    // The temporary array lives until the end of this statement, so its pointer is good for the
    // call alone.
    renderer.setViewport(std::array<int, 4>{0, 0, kWidth, kHeight}.data());
    renderer.setUseSceneBuffers(false);
    for (const bool shadows : {false, true}) {
        renderer.setShadows(shadows);
        std::printf("\n%-28s %8s %10s %10s %9s\n", shadows ? "frames, kernel shadow rays" : "renderer frames", "threads",
                    "seconds", "Mrays/s", "speed-up");
        for (int n : {1, threads}) {
            renderer.setThreadCount(n);
            double seconds[2];
            std::uint64_t frame[2];
            for (int packets = 0; packets < 2; ++packets) {
                renderer.setPackets(packets != 0);
                // Only the time matters here, so the run returns an empty Result and best fills in
                // the seconds.
                seconds[packets] = best(repeats, [&] {
                                       if (!renderer.render())
                                           std::fprintf(stderr, "the frame was not drawn\n");
                                       return Result();
                                   }).seconds;
                const std::size_t pixels = std::size_t(kWidth) * kHeight;
                // The colour checksum, over 4 bytes a pixel, is the starting value for the
                // depth's, so one number covers both buffers of the last repeat's frame.
                frame[packets] = checksum(renderer.depthBuffer(), pixels * sizeof(float),
                                          checksum(renderer.colorBuffer(), pixels * 4));
            }
            std::printf("%-28s %8d %10.4f %10.2f %9s\n", "single rays", n, seconds[0], rays / seconds[0] / 1e6, "");
            std::printf("%-28s %8d %10.4f %10.2f %8.2fx\n", "2x2 packets", n, seconds[1], rays / seconds[1] / 1e6,
                        seconds[0] / seconds[1]);
            std::printf("    frame checksums (colour and depth): single rays %016llx, packets %016llx\n",
                        (unsigned long long)frame[0], (unsigned long long)frame[1]);
            if (n == threads)
                break;
        }
    }
    return 0;
}
