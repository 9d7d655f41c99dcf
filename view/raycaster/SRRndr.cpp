/*
 * Traces borrowed kernels on the CPU and blends the result into colour and depth planes that the
 * renderer owns. A frame runs from start through runFrame to renderFrame, where frameSetup derives
 * the ray basis from the current slot's matrices; one thread then draws it as a single tile, or
 * several workers take tiles from a shared counter. Within a tile, pixels go singly or as 2x2
 * packets: set up the ray, cast it, shade its end, find its shadow fraction, blend the overlay and
 * write. Workers read settings and kernels without locks, so these must be in place before the
 * frame starts. With scene buffers on, the planes are input as well as output.
 */
#include "view/raycaster/SRRndr.h"

#include "view/raycaster/SRKernel.h"
#include "view/raycaster/SRKrnl.h"
#include "view/raycaster/SRMat4.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

namespace tessaro {

namespace {

constexpr float kIdentity4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Adding 0.5 before the cut rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5,
// cut to 255.
unsigned char toColourByte(float v)
{
    // Clamped first: a float outside the byte range has no defined conversion.
    return static_cast<unsigned char>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

// State of one ray from beginRay to completeRay. surface[3] and normal[3] stay 0 until a hit sets
// them to 1, which is how shade learns that there is a surface to light.
struct SRRndr::Ray
{
    // Pixel index into the planes. Depth uses it directly, the colour planes multiply it by four.
    std::size_t p = 0;
    float dir[3] = {0.0f, 0.0f, 0.0f};
    float near = 0.0f;
    // Both the limit of the search and its result: a hit lowers it to the hit's depth, and without
    // one it keeps the scene depth or the far plane.
    float far = 0.0f;
    float lit[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float shadowed[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float surface[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float normal[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool hit = false;
};

SRRndr::SRRndr()
{
    // An initial value of 1 makes each semaphore a mutex; the 0 before it limits it to threads of
    // this process.
    sem_init(&m_tileCounter, 0, 1);
    sem_init(&m_state, 0, 1);
    // An inside-out box stands for "no bounds yet", the same form recomputeBounds starts from.
    for (int a = 0; a < 3; ++a) {
        m_sceneMin[a] = FLT_MAX;
        m_sceneMax[a] = -FLT_MAX;
    }
    setAmbient(m_ambient);
    setShadowFactor(m_shadowFactor);
    setSpecular(m_specular);
}

// Delegating first leaves a fully constructed object, so if copying the kernel list throws, the
// destructor still runs and frees what was taken.
SRRndr::SRRndr(const SRRndr& other) : SRRndr() { copySettings(other); }

SRRndr& SRRndr::operator=(const SRRndr& other)
{
    // Without this test, release would clear the very planes and kernel list that copySettings is
    // about to read.
    if (this == &other)
        return *this;
    release();
    // What a copy does not take starts from the defaults again.
    for (int s = 0; s < 2; ++s) {
        std::copy(kIdentity4, kIdentity4 + 16, m_modelView[s]);
        std::copy(kIdentity4, kIdentity4 + 16, m_projection[s]);
        std::fill(m_lightView[s], m_lightView[s] + 16, 0.0f);
        std::fill(m_lightProjection[s], m_lightProjection[s] + 16, 0.0f);
    }
    m_shadeOverlay = false;
    m_currentSlot = 0;
    m_joined = false;
    copySettings(other);
    return *this;
}

SRRndr::~SRRndr()
{
    // Must come before the semaphores go: release joins the frame thread, which still waits on and
    // posts them.
    release();
    sem_destroy(&m_tileCounter);
    sem_destroy(&m_state);
}

void SRRndr::release()
{
    // A running frame writes into the planes, so it has to end before the block is freed.
    joinFrameThread();
    ::operator delete[](m_block, std::nothrow);
    m_block = nullptr;
    for (int s = 0; s < 2; ++s) {
        m_colour[s] = m_shadowColour[s] = nullptr;
        m_depth[s] = m_shadowDepth[s] = nullptr;
        m_shadowColourFilled[s] = false;
    }
    m_capacity = 0;
    m_kernels.clear();
    m_overlay = nullptr;
}

// Takes over settings, not pixels or per-slot matrices. The target must have no frame running,
// since its planes may be replaced at the end.
void SRRndr::copySettings(const SRRndr& o)
{
    std::copy(o.m_sceneMin, o.m_sceneMin + 3, m_sceneMin);
    std::copy(o.m_sceneMax, o.m_sceneMax + 3, m_sceneMax);
    m_diagonal = o.m_diagonal;
    std::copy(o.m_base, o.m_base + 3, m_base);
    std::copy(o.m_du, o.m_du + 3, m_du);
    std::copy(o.m_dv, o.m_dv + 3, m_dv);
    std::copy(o.m_forward, o.m_forward + 3, m_forward);
    std::copy(o.m_eye, o.m_eye + 3, m_eye);
    std::copy(o.m_inverseModelView, o.m_inverseModelView + 16, m_inverseModelView);
    m_near = o.m_near;
    m_far = o.m_far;
    m_biasFactor = o.m_biasFactor;
    m_lightDistance = o.m_lightDistance;
    std::copy(o.m_lightOffset, o.m_lightOffset + 2, m_lightOffset);
    std::copy(o.m_fixedView, o.m_fixedView + 4, m_fixedView);
    std::memcpy(m_fixedWorld, o.m_fixedWorld, sizeof m_fixedWorld);
    std::memcpy(m_lightPosition, o.m_lightPosition, sizeof m_lightPosition);
    std::copy(o.m_background, o.m_background + 4, m_background);
    m_ambient = o.m_ambient;
    m_shadowFactor = o.m_shadowFactor;
    m_specular = o.m_specular;
    m_shininess = o.m_shininess;
    setAmbient(m_ambient);
    setShadowFactor(m_shadowFactor);
    setSpecular(m_specular);
    std::copy(o.m_viewport, o.m_viewport + 4, m_viewport);
    m_shadows = o.m_shadows;
    m_fixedLight = o.m_fixedLight;
    m_drawKernels = o.m_drawKernels;
    m_useSceneBuffers = o.m_useSceneBuffers;
    m_packets = o.m_packets;
    m_asynchronous = o.m_asynchronous;
    m_threadCount = o.m_threadCount;
    m_overlay = o.m_overlay;
    // Pointers alone are copied: both renderers now borrow the same kernels, which have to outlive
    // both.
    m_kernels = o.m_kernels;
    // Reads the overlay and the kernel list, so it has to follow their assignment.
    recomputeBounds();
    // Gives the copy planes of its own at their start values. If the allocation fails, capacity
    // stays 0 and a frame with kernels returns false.
    if (o.m_capacity > 0)
        reserve(o.m_capacity);
}

// Counts below 1 are ignored and the previous count stays.
void SRRndr::setThreadCount(int n)
{
    if (n >= 1)
        m_threadCount = n;
}

void SRRndr::setBackgroundColor(float r, float g, float b, float a)
{
    m_background[0] = r;
    m_background[1] = g;
    m_background[2] = b;
    m_background[3] = a;
}

// Replaces the planes even when the size is unchanged: their contents are lost and pointers handed
// out earlier by colorBuffer or depthBuffer become invalid. Never call it while a frame runs.
int SRRndr::reserve(int pixels)
{
    if (pixels <= 0)
        return -1;
    m_capacity = pixels;
    ::operator delete[](m_block, std::nothrow);
    m_block = nullptr;
    for (int s = 0; s < 2; ++s) {
        m_colour[s] = m_shadowColour[s] = nullptr;
        m_depth[s] = m_shadowDepth[s] = nullptr;
        m_shadowColourFilled[s] = false;
    }
    // 64-bit sizes: four bytes a pixel overflow 32 bits from 2^29 pixels.
    const std::size_t plane = 4 * std::size_t(pixels) - (4 * std::size_t(pixels)) % 16 + 16;
    // Each plane is padded to a multiple of 16 bytes so that all eight start aligned: 5 pixels
    // need 20 bytes and get 20 - 4 + 16 = 32. The last 16 bytes leave room for shifting the start.
    m_block = static_cast<unsigned char*>(::operator new[](8 * plane + 16, std::nothrow));
    if (!m_block) {
        m_capacity = 0;
        return -1;
    }
    // Shifts by 1 to 16 bytes: an address with remainder 8 moves by 8, one with remainder 0 by 16.
    // m_block keeps the unshifted address, which is the one delete needs.
    unsigned char* first = m_block + (16 - reinterpret_cast<std::uintptr_t>(m_block) % 16);
    const auto at = [&](int k) { return first + std::size_t(k) * plane; };
    m_colour[0] = at(0);
    m_colour[1] = at(1);
    m_depth[0] = reinterpret_cast<float*>(at(2));
    m_depth[1] = reinterpret_cast<float*>(at(3));
    m_shadowColour[0] = at(4);
    m_shadowColour[1] = at(5);
    m_shadowDepth[0] = reinterpret_cast<float*>(at(6));
    m_shadowDepth[1] = reinterpret_cast<float*>(at(7));
    // Nothing is read before it is written: a clear scene at the far plane,
    // and a shadow depth at the light's far plane casts no shadow.
    for (int s = 0; s < 2; ++s) {
        std::fill(m_colour[s], m_colour[s] + 4 * std::size_t(pixels), 0);
        std::fill(m_shadowColour[s], m_shadowColour[s] + 4 * std::size_t(pixels), 0);
        std::fill(m_depth[s], m_depth[s] + pixels, 1.0f);
        std::fill(m_shadowDepth[s], m_shadowDepth[s] + pixels, 1.0f);
    }
    return 0;
}

// Planes only grow here. A smaller viewport keeps the larger block and its contents, although the
// row length, and so the place of each pixel, follows the new width.
void SRRndr::setViewport(const int vp[4])
{
    std::copy(vp, vp + 4, m_viewport);
    // Negative sides count as 0, and the product is formed in 64 bits because 65536 x 65536 would
    // already wrap a 32-bit one.
    const std::int64_t need = std::int64_t(std::max(vp[2], 0)) * std::int64_t(std::max(vp[3], 0));
    // A count beyond int stays unreserved; the frame then refuses to draw.
    if (need > m_capacity && need <= INT32_MAX)
        reserve(int(need));
}

unsigned char* SRRndr::shadowColorBuffer()
{
    const int s = displayedSlot();
    // Without a plane there is nothing to fill, so the flag stays off. Once set it holds until
    // reserve or release resets it.
    if (m_shadowColour[s])
        m_shadowColourFilled[s] = true;
    return m_shadowColour[s];
}

// Sets the box by hand and returns its diagonal. A later setKernel, or setKernels with a non-empty
// list, replaces it with the kernels' own bounds.
float SRRndr::setSceneBounds(const float b[6])
{
    std::copy(b, b + 3, m_sceneMin);
    std::copy(b + 3, b + 6, m_sceneMax);
    const float dx = m_sceneMax[0] - m_sceneMin[0];
    const float dy = m_sceneMax[1] - m_sceneMin[1];
    const float dz = m_sceneMax[2] - m_sceneMin[2];
    m_diagonal = std::sqrt(dx * dx + dy * dy + dz * dz);
    return m_diagonal;
}

void SRRndr::sceneBounds(float out[6]) const
{
    std::copy(m_sceneMin, m_sceneMin + 3, out);
    std::copy(m_sceneMax, m_sceneMax + 3, out + 3);
}

void SRRndr::recomputeBounds()
{
    // Inside out on purpose: the first real box wins every min and max below.
    float b[6] = {FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
    if (m_overlay)
        m_overlay->bounds(b);
    for (const SRKernel* k : m_kernels) {
        if (!k)
            continue;
        float kb[6];
        k->bounds(kb);
        for (int a = 0; a < 3; ++a) {
            b[a] = std::min(b[a], kb[a]);
            b[a + 3] = std::max(b[a + 3], kb[a + 3]);
        }
    }
    std::copy(b, b + 3, m_sceneMin);
    std::copy(b + 3, b + 6, m_sceneMax);
    // With no kernel the box is still inside out. Squaring its FLT_MAX extents would overflow to
    // infinity, so the diagonal becomes 0 instead.
    if (b[0] > b[3] || b[1] > b[4] || b[2] > b[5]) {
        m_diagonal = 0.0f;
        return;
    }
    const float dx = b[3] - b[0];
    const float dy = b[4] - b[1];
    const float dz = b[5] - b[2];
    m_diagonal = std::sqrt(dx * dx + dy * dy + dz * dz);
}

void SRRndr::setKernels(SRKernel* const* kernels, unsigned count)
{
    if (!kernels || count == 0) {
        m_kernels.clear();
        return;
    }
    m_kernels.assign(kernels, kernels + count);
    recomputeBounds();
}

float SRRndr::setKernel(SRKernel* overlay)
{
    m_overlay = overlay;
    recomputeBounds();
    return m_diagonal;
}

// Recovers the frustum from a column-major perspective matrix; m[0], m[5] and the divisors below
// must not be 0. The slopes and planes are shared by both slots, while the matrix itself goes to
// the displayed one.
void SRRndr::setProjectionMatrix(const float m[16])
{
    std::copy(m, m + 16, m_projection[displayedSlot()]);
    m_left = (m[8] - 1.0f) / m[0];
    m_right = (m[8] + 1.0f) / m[0];
    m_bottom = (m[9] - 1.0f) / m[5];
    m_top = (m[9] + 1.0f) / m[5];
    // Near 1 and far 3 give m[10] = -2 and m[14] = -3, and back again -3 / -3 = 1 and -3 / -1 = 3.
    m_near = m[14] / (m[10] - 1.0f);
    m_far = m[14] / (m[10] + 1.0f);
    // Chosen so that A / d + B is 0 at near and 1 at far. For near 1 and far 3, A = -1.5 and B =
    // 1.5: d = 1 gives 0, d = 2 gives 0.75, d = 3 gives 1.
    const float a = m_far * m_near / (m_near - m_far);
    const float b = m_far / (m_far - m_near);
    m_depthA[0] = m_depthA[1] = a;
    m_depthB[0] = m_depthB[1] = b;
}

void SRRndr::setModelViewMatrix(const float m[16])
{
    const int s = displayedSlot();
    std::copy(m, m + 16, m_modelView[s]);
    updateLight(s);
}

// The client's frustum with its near and far planes replaced by those of the scene box. The slopes
// are taken at distance 1, so no factor of near appears in the first two scales.
void SRRndr::boxProjectionMatrix(float out[16]) const
{
    const float n = m_boxNear;
    const float f = m_boxFar;
    std::fill(out, out + 16, 0.0f);
    out[0] = 2.0f / (m_right - m_left);
    out[5] = 2.0f / (m_top - m_bottom);
    out[8] = (m_right + m_left) / (m_right - m_left);
    out[9] = (m_top + m_bottom) / (m_top - m_bottom);
    out[10] = -(f + n) / (f - n);
    out[11] = -1.0f;
    out[14] = -2.0f * f * n / (f - n);
}

const float* SRRndr::ones4()
{
    alignas(16) static constexpr float kOnes[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    return kOnes;
}

const float* SRRndr::unitW4()
{
    alignas(16) static constexpr float kUnitW[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    return kUnitW;
}

// Threads and frames.

extern "C" void* tileThreadMain(void* renderer)
{
    static_cast<SRRndr*>(renderer)->takeTiles();
    return nullptr;
}

extern "C" void* frameThreadMain(void* renderer)
{
    static_cast<SRRndr*>(renderer)->runFrame();
    return nullptr;
}

// Ends at once; it exists to give setAsynchronous a thread that can be joined.
extern "C" void* placeholderThreadMain(void*) { return nullptr; }

// Can be called at any time: the flag keeps a thread from being joined twice, which pthreads
// leaves undefined.
void SRRndr::joinFrameThread()
{
    if (m_haveFrameThread)
        pthread_join(m_frameThread, nullptr);
    m_haveFrameThread = false;
    m_joined = true;
}

// The mode also decides displayedSlot, so a switch changes which slot the setters and getters
// address. Switching off waits for the running frame before the mode changes.
void SRRndr::setAsynchronous(bool on)
{
    if (on == m_asynchronous)
        return;
    if (on) {
        m_joined = false;
        // Always a thread to join at the first start.
        m_haveFrameThread = pthread_create(&m_frameThread, nullptr, placeholderThreadMain, this) == 0;
    } else {
        joinFrameThread();
    }
    m_asynchronous = on;
}

void SRRndr::start()
{
    if (m_asynchronous)
        startFrameThread();
    else
        runFrame();
}

// Runs on the frame thread or the caller's. m_state guards the rendering flag, whereas m_frameOk
// is read by render after the frame has ended, so it needs no lock.
void SRRndr::runFrame()
{
    sem_wait(&m_state);
    m_rendering = true;
    sem_post(&m_state);
    m_frameOk = renderFrame();
    sem_wait(&m_state);
    m_rendering = false;
    sem_post(&m_state);
}

void SRRndr::startFrameThread()
{
    // The previous frame has to finish first: two frames would share the tile counter, the ray
    // basis and the thread handle.
    joinFrameThread();
    m_joined = false;
    m_haveFrameThread = pthread_create(&m_frameThread, nullptr, frameThreadMain, this) == 0;
    if (!m_haveFrameThread) {
        // No thread to be had: the frame is drawn here.
        runFrame();
        m_joined = true;
    }
}

bool SRRndr::render()
{
    start();
    if (m_asynchronous)
        joinFrameThread();
    return m_frameOk;
}

void SRRndr::wait()
{
    if (m_asynchronous)
        joinFrameThread();
}

// Flips the slots without waiting. A running frame reads m_currentSlot throughout, so in
// asynchronous mode call wait first; the finished slot then becomes the displayed one.
int SRRndr::swapBuffers()
{
    m_currentSlot ^= 1;
    return m_currentSlot;
}

// Fills the values the rays share, so it has to finish before a tile is traced. False leaves the
// planes untouched.
bool SRRndr::frameSetup()
{
    const int s = m_currentSlot;
    const float* mv = m_modelView[s];
    // A singular or non-finite matrix has no usable inverse, and the rays would have neither
    // origin nor direction.
    const double det = SRMat4::determinant(mv);
    if (!(det != 0.0 && std::isfinite(det)))
        return false;
    // Shadow matrix: [-1, 1] to [0, 1] after the light's projection and view.
    static constexpr float kBias[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1};
    float lightPV[16];
    SRMat4::multiply(m_lightProjection[s], m_lightView[s], lightPV);
    SRMat4::multiply(kBias, lightPV, m_shadowMatrix);
    float* inv = m_inverseModelView;
    SRMat4::invert(mv, inv);
    // The camera looks along its negative z axis, so the third column is turned round to point
    // into the scene.
    inv[8] = -inv[8];
    inv[9] = -inv[9];
    inv[10] = -inv[10];
    const float* r = inv;
    const float* u = inv + 4;
    const float* w = inv + 8;
    const float width = float(m_viewport[2]);
    const float height = float(m_viewport[3]);
    // The base is the lower left corner of the frustum at distance 1, moved half a step so that
    // rays pass through pixel centres. With unit axes, slopes -1 to 1 and a width of 4, the step
    // is 0.5 and the first centre lies at -1 + 0.25 = -0.75.
    for (int a = 0; a < 3; ++a) {
        m_du[a] = r[a] * (m_right - m_left) / width;
        m_dv[a] = u[a] * (m_top - m_bottom) / height;
        m_base[a] = r[a] * m_left + u[a] * m_bottom + w[a] + 0.5f * (m_du[a] + m_dv[a]);
        m_eye[a] = inv[12 + a];
    }
    const float wl = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    for (int a = 0; a < 3; ++a)
        m_forward[a] = w[a] / wl;
    // Same form as the camera's A and B, here for the light's near and far planes.
    m_lightA = m_lightNear * m_lightFar / (m_lightNear - m_lightFar);
    m_lightB = m_lightFar / (m_lightFar - m_lightNear);
    return true;
}

bool SRRndr::renderFrame()
{
    const int w = m_viewport[2];
    const int h = m_viewport[3];
    if (w <= 0 || h <= 0)
        return false;
    // Nothing to draw counts as success, and the planes keep what the client put there.
    if (!m_overlay && m_kernels.empty())
        return true;
    if (std::int64_t(w) * std::int64_t(h) > m_capacity || !frameSetup())
        return false;
    const int threads = m_threadCount;
    if (threads <= 1) {
        m_tileEdge = 0;
        renderTile(0, 0, w, h);
        return true;
    }
    const auto tiles = [&](int edge) {
        return std::int64_t((h + edge - 1) / edge) * std::int64_t((w + edge - 1) / edge);
    };
    // Doubles the tile side until fewer than 16 tiles per thread remain. 640 x 480 with 4 threads
    // allows fewer than 64: side 64 gives 10 x 8 = 80, side 128 gives 5 x 4 = 20 and is taken. An
    // even side also keeps the 2x2 packets from straddling tiles.
    int edge = 2;
    while (tiles(edge) >= 16 * std::int64_t(threads))
        edge *= 2;
    m_tileEdge = edge;
    // Has to be reset before the first worker starts, as workers begin taking tiles at once.
    m_nextTile = 0;
    std::vector<pthread_t> workers(static_cast<std::size_t>(threads));
    std::vector<char> started(workers.size(), 0);
    bool allStarted = true;
    for (std::size_t k = 0; k < workers.size(); ++k) {
        started[k] = pthread_create(&workers[k], nullptr, tileThreadMain, this) == 0;
        allStarted = allStarted && started[k];
    }
    // A worker that could not start leaves its share to the caller.
    if (!allStarted)
        takeTiles();
    for (std::size_t k = 0; k < workers.size(); ++k)
        if (started[k])
            pthread_join(workers[k], nullptr);
    return true;
}

// Run by several threads at the same time. Each number is handed out once, so tiles never overlap
// and pixels need no lock.
void SRRndr::takeTiles()
{
    const int w = m_viewport[2];
    const int h = m_viewport[3];
    const int edge = m_tileEdge;
    const int columns = (w + edge - 1) / edge;
    const int rows = (h + edge - 1) / edge;
    for (;;) {
        sem_wait(&m_tileCounter);
        // The counter runs past the last tile, once for each thread that finds nothing left; this
        // is why renderFrame resets it.
        const int e = m_nextTile;
        m_nextTile = e + 1;
        sem_post(&m_tileCounter);
        if (e >= columns * rows)
            return;
        // Tiles are numbered row by row: with side 128 and 5 columns, tile 7 starts at x = 256, y
        // = 128. The last column and row are cut to the viewport, so at height 480 the row from y
        // = 384 is 96 high.
        const int x = edge * (e % columns);
        const int y = edge * (e / columns);
        renderTile(x, y, x + edge >= w ? w - x : edge, y + edge >= h ? h - y : edge);
    }
}

void SRRndr::renderTile(int x, int y, int w, int h)
{
    if (!m_packets) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                tracePixel(i, j);
        return;
    }
    for (int j = y; j < y + h; j += 2)
        for (int i = x; i < x + w; i += 2) {
            // A packet needs all four pixels inside the tile. At an odd width or height the
            // leftover pixels are traced one by one.
            if (i + 1 < x + w && j + 1 < y + h) {
                tracePacket(i, j);
                continue;
            }
            for (int jj = j; jj < std::min(j + 2, y + h); ++jj)
                for (int ii = i; ii < std::min(i + 2, x + w); ++ii)
                    tracePixel(ii, jj);
        }
}

// One ray.

void SRRndr::beginRay(int i, int j, Ray& r) const
{
    const int s = m_currentSlot;
    r.p = std::size_t(j) * std::size_t(m_viewport[2]) + std::size_t(i);
    // i and j count from the viewport's corner, which the frustum's left and
    // bottom already stand for: adding the viewport's offset would shift the
    // image by that many pixels.
    for (int a = 0; a < 3; ++a)
        r.dir[a] = m_base[a] + float(i) * m_du[a] + float(j) * m_dv[a];
    // The interval is in view depth. A scene depth inside (0, 1) ends the ray at the scene's
    // surface, 1 or more leaves it the full range, and the rest end it at the near plane, so the
    // kernels get an empty interval.
    r.near = m_near;
    if (m_useSceneBuffers) {
        const float z = m_depth[s][r.p];
        if (z > 0.0f && z < 1.0f)
            r.far = m_depthA[s] / (z - m_depthB[s]);
        else
            r.far = z >= 1.0f ? m_far : m_near;
        // The scene colour is read from the plane completeRay later overwrites. A second frame
        // into the same slot therefore starts from the first one's image unless the client refills
        // it.
        const unsigned char* c = m_colour[s] + 4 * r.p;
        const unsigned char* sc = m_shadowColourFilled[s] ? m_shadowColour[s] + 4 * r.p : c;
        for (int k = 0; k < 4; ++k) {
            r.lit[k] = float(c[k]) / 255.0f;
            r.shadowed[k] = float(sc[k]) / 255.0f;
        }
    } else {
        r.far = m_far;
        std::copy(m_background, m_background + 4, r.lit);
        std::copy(m_background, m_background + 4, r.shadowed);
    }
    std::fill(r.surface, r.surface + 4, 0.0f);
    // Without a hit the normal faces the viewer, and its fourth component of 0 marks it as no
    // surface.
    for (int a = 0; a < 3; ++a)
        r.normal[a] = -m_forward[a];
    r.normal[3] = 0.0f;
    r.hit = false;
}

// Casts one ray through a kernel of either kind. With a normal it looks for the nearest surface
// and changes its outputs on a hit alone; with a null normal it accumulates colour and opacity,
// and the colour is valid whatever is returned.
bool SRRndr::castOne(const SRKernel* k, const float origin[3], const float dir[3], float tmin, float& tmax,
                     float colour[4], float normal[3]) const
{
    if (const SRKrnl* krnl = k->renderKernel()) {
        const SRFloat1 o[3] = {origin[0], origin[1], origin[2]};
        const SRFloat1 d[3] = {dir[0], dir[1], dir[2]};
        SRFloat1 t = tmax;
        SRFloat1 c[4] = {colour[0], colour[1], colour[2], colour[3]};
        SRFloat1 n[3] = {0.0f, 0.0f, 0.0f};
        if (normal)
            n[0] = normal[0], n[1] = normal[1], n[2] = normal[2];
        const bool hit = krnl->castRay(m_forward, o, d, SRFloat1(tmin), t, c, normal ? n : nullptr, this).bits() != 0;
        // An accumulated colour counts even when the ray never became a hit, while a missed
        // surface must not disturb the colour of an earlier kernel.
        if (!normal || hit) {
            for (int ch = 0; ch < 4; ++ch)
                colour[ch] = c[ch].v;
        }
        if (hit) {
            tmax = t.v;
            if (normal)
                for (int a = 0; a < 3; ++a)
                    normal[a] = n[a].v;
        }
        return hit;
    }
    // A handle that traces by itself.
    const SRVec3 o{origin[0], origin[1], origin[2]};
    const SRVec3 d{dir[0], dir[1], dir[2]};
    if (!normal) {
        float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        k->composite(o, d, tmin, tmax, acc);
        // Its sum is premultiplied; the renderer's is not.
        const float a = acc[3];
        // Divides the opacity out again, with black for an empty ray: a sum of 0.2 at opacity 0.5
        // becomes 0.4, and blending by 0.5 later restores 0.2.
        for (int ch = 0; ch < 3; ++ch)
            colour[ch] = a > 0.0f ? acc[ch] / a : 0.0f;
        colour[3] = a;
        return a > 0.99f;
    }
    float rgb[3];
    SRVec3 n;
    float t = 0.0f;
    // Written with negations so that a NaN limit or depth counts as a miss. A hit beyond tmax is
    // dropped because something nearer has been found.
    if (!(tmax > tmin) || !k->castRay(o, d, tmin, tmax, rgb, n, t) || !(t <= tmax))
        return false;
    tmax = t;
    std::copy(rgb, rgb + 3, colour);
    colour[3] = 1.0f;
    normal[0] = n.x;
    normal[1] = n.y;
    normal[2] = n.z;
    return true;
}

// Finds the nearest hit over all kernels: each hit shortens the ray, so a later kernel has to come
// closer to replace it.
void SRRndr::castKernels(Ray* rays, int lanes) const
{
    for (const SRKernel* k : m_kernels) {
        if (!k)
            continue;
        const SRKrnl* krnl = k->renderKernel();
        if (lanes == 4 && krnl) {
            // One walk for the four rays of a 2x2 block.
            SRFloat4 o[3];
            SRFloat4 d[3];
            for (int a = 0; a < 3; ++a) {
                o[a] = SRFloat4(m_eye[a]);
                d[a] = SRFloat4(rays[0].dir[a], rays[1].dir[a], rays[2].dir[a], rays[3].dir[a]);
            }
            const SRFloat4 tmin(rays[0].near, rays[1].near, rays[2].near, rays[3].near);
            SRFloat4 tmax(rays[0].far, rays[1].far, rays[2].far, rays[3].far);
            SRFloat4 c[4];
            SRFloat4 n[3];
            const int hits = signMask(krnl->castRay(m_forward, o, d, tmin, tmax, c, n, this));
            for (int l = 0; l < 4; ++l) {
                // Lanes that missed keep the surface, normal and depth of the kernels before.
                if (!((hits >> l) & 1))
                    continue;
                Ray& r = rays[l];
                r.far = tmax[l];
                r.hit = true;
                for (int ch = 0; ch < 4; ++ch)
                    r.surface[ch] = c[ch][l];
                for (int a = 0; a < 3; ++a)
                    r.normal[a] = n[a][l];
            }
            continue;
        }
        // Single rays, and packets that meet a kernel without a render kernel, are cast lane by
        // lane with the same rule.
        for (int l = 0; l < lanes; ++l) {
            Ray& r = rays[l];
            if (castOne(k, m_eye, r.dir, r.near, r.far, r.surface, r.normal))
                r.hit = true;
        }
    }
}

float SRRndr::shadeRay(Ray& r) const
{
    if (r.hit) {
        r.surface[3] = 1.0f;
        r.normal[3] = 1.0f;
    }
    float p[3];
    for (int a = 0; a < 3; ++a)
        p[a] = m_eye[a] + r.dir[a] * r.far;
    return shade(r.dir, p, r.normal, r.surface, r.lit, r.shadowed);
}

// Shading comes first because the shadow fraction needs the back-facing value it returns.
void SRRndr::finishRay(Ray& r)
{
    const float back = shadeRay(r);
    completeRay(r, shadowFactor(m_eye, r.dir, r.far, back));
}

// The packet counterpart of finishRay and completeRay. Data is turned from one struct per ray to
// one vector per component, then copied back for the steps that work ray by ray.
void SRRndr::finishPacket(Ray* rays)
{
    // Shading and the depth conversion of all four lanes at once.
    SRFloat4 dir[3];
    SRFloat4 p[3];
    SRFloat4 n[4];
    SRFloat4 c[4];
    SRFloat4 lit[4];
    SRFloat4 shadowed[4];
    for (int l = 0; l < 4; ++l)
        if (rays[l].hit) {
            rays[l].surface[3] = 1.0f;
            rays[l].normal[3] = 1.0f;
        }
    const SRFloat4 far(rays[0].far, rays[1].far, rays[2].far, rays[3].far);
    for (int a = 0; a < 3; ++a) {
        dir[a] = SRFloat4(rays[0].dir[a], rays[1].dir[a], rays[2].dir[a], rays[3].dir[a]);
        p[a] = SRFloat4(m_eye[a]) + dir[a] * far;
    }
    for (int k = 0; k < 4; ++k) {
        n[k] = SRFloat4(rays[0].normal[k], rays[1].normal[k], rays[2].normal[k], rays[3].normal[k]);
        c[k] = SRFloat4(rays[0].surface[k], rays[1].surface[k], rays[2].surface[k], rays[3].surface[k]);
        lit[k] = SRFloat4(rays[0].lit[k], rays[1].lit[k], rays[2].lit[k], rays[3].lit[k]);
        shadowed[k] = SRFloat4(rays[0].shadowed[k], rays[1].shadowed[k], rays[2].shadowed[k], rays[3].shadowed[k]);
    }
    const SRFloat4 backLanes = shade(dir, p, n, c, lit, shadowed);
    float back[4];
    float dirs[4][3];
    float t[4];
    for (int l = 0; l < 4; ++l) {
        back[l] = backLanes[l];
        for (int k = 0; k < 4; ++k) {
            rays[l].lit[k] = lit[k][l];
            rays[l].shadowed[k] = shadowed[k][l];
        }
        std::copy(rays[l].dir, rays[l].dir + 3, dirs[l]);
        t[l] = rays[l].far;
    }
    float sigma[4];
    shadowFactors4(m_eye, dirs, t, back, sigma);
    // Null when there is no overlay to draw or the overlay traces by itself; completeRay then
    // handles each lane.
    const SRKrnl* overlay = m_drawKernels && m_overlay ? m_overlay->renderKernel() : nullptr;
    if (overlay) {
        const SRFloat4 sg(sigma[0], sigma[1], sigma[2], sigma[3]);
        SRFloat4 c4[4];
        // Mixed before the overlay is blended, since shading the overlay uses lit and shadowed as
        // its outputs. A fraction of 0.25 between shadowed 0.2 and lit 0.8 gives 0.05 + 0.6 =
        // 0.65.
        for (int k = 0; k < 4; ++k)
            c4[k] = sg * shadowed[k] + (SRFloat4(1.0f) - sg) * lit[k];
        blendOverlay4(*overlay, rays, dir, lit, shadowed, c4);
        const int s = m_currentSlot;
        for (int l = 0; l < 4; ++l) {
            unsigned char* out = m_colour[s] + 4 * rays[l].p;
            for (int k = 0; k < 4; ++k)
                out[k] = toColourByte(c4[k][l]);
        }
    } else {
        for (int l = 0; l < 4; ++l)
            completeRay(rays[l], sigma[l], false);
    }
    // Window depth A / far + B through the refined reciprocal.
    const int s = m_currentSlot;
    // Uses the depth from before the overlay was cast: the overlay changes the colour but not the
    // depth plane.
    const SRFloat4 depth = SRFloat4(m_depthA[s]) * reciprocal(far) + SRFloat4(m_depthB[s]);
    for (int l = 0; l < 4; ++l)
        m_depth[s][rays[l].p] = depth[l];
}

void SRRndr::blendOverlay4(const SRKrnl& overlay, const Ray* rays, const SRFloat4 dir[3], SRFloat4 lit[4],
                           SRFloat4 shadowed[4], SRFloat4 c[4]) const
{
    const SRFloat4 zero(0.0f);
    const SRFloat4 one(1.0f);
    SRFloat4 eye[3];
    for (int a = 0; a < 3; ++a)
        eye[a] = SRFloat4(m_eye[a]);
    const SRFloat4 near(rays[0].near, rays[1].near, rays[2].near, rays[3].near);
    SRFloat4 far(rays[0].far, rays[1].far, rays[2].far, rays[3].far);
    SRFloat4 o[4] = {zero, zero, zero, zero};
    if (m_shadeOverlay) {
        SRFloat4 n[4];
        for (int a = 0; a < 3; ++a)
            n[a] = SRFloat4(-m_forward[a]);
        SRFloat4 cast[4] = {zero, zero, zero, zero};
        SRFloat4 castNormal[3] = {n[0], n[1], n[2]};
        const SRFloat4 hit = overlay.castRay(m_forward, eye, dir, near, far, cast, castNormal, this);
        // With no hit in any lane the overlay colour is still zero, and the blend leaves c as it
        // was.
        if (!SRLanes<SRFloat4>::any(hit)) {
            blendLanes(o, c);
            return;
        }
        // Lanes that hit are shaded at the overlay's own depth; the others
        // keep an empty overlay colour.
        SRFloat4 q[3];
        for (int a = 0; a < 3; ++a) {
            n[a] = select(hit, castNormal[a], n[a]);
            q[a] = eye[a] + dir[a] * far;
        }
        // Gives 1 in lanes that hit and 0 in the others, so shade leaves the latter without a
        // surface.
        n[3] = hit & one;
        for (int k = 0; k < 4; ++k)
            o[k] = hit & cast[k];
        const SRFloat4 beta = shade(dir, q, n, o, lit, shadowed);
        for (int k = 0; k < 4; ++k)
            o[k] = select(hit, beta * shadowed[k] + (one - beta) * lit[k], o[k]);
    } else if (overlay.isRenderable()) {
        // Unshaded overlays are accumulated along the ray, hence no normals.
        overlay.castRay(m_forward, eye, dir, near, far, o, nullptr, this);
    } else {
        return;
    }
    blendLanes(o, c);
}

void SRRndr::blendLanes(const SRFloat4 o[4], SRFloat4 c[4])
{
    const SRFloat4 keep = SRFloat4(1.0f) - o[3];
    for (int k = 0; k < 3; ++k)
        c[k] = keep * c[k] + o[3] * o[k];
    c[3] = keep * c[3] + o[3];
}

void SRRndr::completeRay(Ray& r, float sigma, bool writeDepth)
{
    const int s = m_currentSlot;
    float c[4];
    for (int k = 0; k < 4; ++k)
        c[k] = sigma * r.shadowed[k] + (1.0f - sigma) * r.lit[k];
    if (m_drawKernels && m_overlay) {
        float o[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        bool blend = false;
        if (m_shadeOverlay) {
            float n[4] = {-m_forward[0], -m_forward[1], -m_forward[2], 1.0f};
            // A copy, because castOne shortens its limit and r.far is still needed for the depth
            // written below.
            float far = r.far;
            blend = true;
            if (castOne(m_overlay, m_eye, r.dir, r.near, far, o, n)) {
                float q[3];
                for (int a = 0; a < 3; ++a)
                    q[a] = m_eye[a] + r.dir[a] * far;
                const float beta = shade(r.dir, q, n, o, r.lit, r.shadowed);
                for (int k = 0; k < 4; ++k)
                    o[k] = beta * r.shadowed[k] + (1.0f - beta) * r.lit[k];
            }
        } else if (!m_overlay->renderKernel() || m_overlay->renderKernel()->isRenderable()) {
            float far = r.far;
            castOne(m_overlay, m_eye, r.dir, r.near, far, o, nullptr);
            blend = true;
        }
        if (blend) {
            for (int k = 0; k < 3; ++k)
                c[k] = (1.0f - o[3]) * c[k] + o[3] * o[k];
            c[3] = (1.0f - o[3]) * c[3] + o[3];
        }
    }
    unsigned char* out = m_colour[s] + 4 * r.p;
    for (int k = 0; k < 4; ++k)
        out[k] = toColourByte(c[k]);
    // A ray that hit nothing writes back the depth it started from, up to rounding, or 1 when it
    // ended at the far plane.
    if (writeDepth)
        m_depth[s][r.p] = m_depthA[s] / r.far + m_depthB[s];
}

// With kernels switched off the ray still goes through shading and the shadow test, so the scene
// from the buffers can receive shadows.
void SRRndr::tracePixel(int i, int j)
{
    Ray r;
    beginRay(i, j, r);
    if (m_drawKernels)
        castKernels(&r, 1);
    finishRay(r);
}

void SRRndr::tracePacket(int i, int j)
{
    // Lanes (i, j), (i+1, j), (i, j+1), (i+1, j+1).
    Ray r[4];
    beginRay(i, j, r[0]);
    beginRay(i + 1, j, r[1]);
    beginRay(i, j + 1, r[2]);
    beginRay(i + 1, j + 1, r[3]);
    if (m_useSceneBuffers) {
        // The scene depths' view distances A / (z - B) through the refined
        // reciprocal, where beginRay divided.
        const int s = m_currentSlot;
        const SRFloat4 z(m_depth[s][r[0].p], m_depth[s][r[1].p], m_depth[s][r[2].p], m_depth[s][r[3].p]);
        // Lanes at or beyond 0 or 1 keep the limit beginRay chose, as the conversion holds only
        // between the two planes.
        const int inside = signMask((z > SRFloat4(0.0f)) & (z < SRFloat4(1.0f)));
        const SRFloat4 far = SRFloat4(m_depthA[s]) * reciprocal(z - SRFloat4(m_depthB[s]));
        for (int l = 0; l < 4; ++l)
            if ((inside >> l) & 1)
                r[l].far = far[l];
    }
    if (m_drawKernels)
        castKernels(r, 4);
    finishPacket(r);
}

}  // namespace tessaro
