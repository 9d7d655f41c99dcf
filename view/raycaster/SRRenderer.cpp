#include "view/raycaster/SRRenderer.h"

#include "view/raycaster/SRRectilinearGrid.h"

#include <algorithm>
#include <cmath>
#include <pthread.h>
#include <semaphore.h>

namespace tessaro {

class SRRndr;
extern "C" void* tileThreadMain(void* renderer);

// The implementation object; it carries the front object's operations.
class SRRndr
{
public:
    bool packets = true;
    bool asynchronous = false;
    bool useSceneBuffers = true;
    bool drawKernels = true;
    bool shadows = false;
    int threadCount = 1;
    SRMatrix projection{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    SRMatrix modelView{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int viewport[4] = {0, 0, 0, 0};
    std::vector<unsigned char> color;
    std::vector<float> depth;
    SRKernel* overlay = nullptr;
    std::vector<SRKernel*> list;
    float lightDistance = 1e6f;
    float lightOffset[2] = {0.0f, 0.0f};
    float specular = 0.6f;
    float ambient = 0.3f;

    void setViewport(int x, int y, int w, int h)
    {
        const int ow = viewport[2];
        const int oh = viewport[3];
        viewport[0] = x;
        viewport[1] = y;
        viewport[2] = std::max(0, w);
        viewport[3] = std::max(0, h);
        if (ow != viewport[2] || oh != viewport[3]) {
            const std::size_t n = std::size_t(viewport[2]) * std::size_t(viewport[3]);
            color.assign(4 * n, 0);
            depth.assign(n, 1.0f);
        }
    }

    SRVec3 lightDirection() const
    {
        // The distance grows as the light comes round to the viewer's side.
        const float z = 1.0f - 2.0f * std::atan(std::max(lightDistance, 0.0f)) / 3.14159265f;
        return normalized({lightOffset[0], lightOffset[1], std::max(z, 1e-3f)});
    }

    bool render();

private:
    struct Frame
    {
        SRMatrix inverse;
        SRMatrix projectionModelView;
        SRVec3 lightObject;
        // The camera's view direction in object space.
        float forward[3] = {0.0f, 0.0f, -1.0f};
    };
    // One pixel's ray and what it has met so far.
    struct PixelRay
    {
        std::size_t p = 0;
        float nx = 0.0f;
        float ny = 0.0f;
        SRVec3 nearPoint;
        SRVec3 dir;
        bool valid = false;
        float limit = 1.0f;
        float sceneDepth = 1.0f;
        float best = 1.0f;
        bool hit = false;
        float rgb[3] = {0.0f, 0.0f, 0.0f};
        SRVec3 normal;
    };
    PixelRay pixelRay(const Frame& f, int i, int j) const;
    bool castOne(const Frame& f, const SRKernel* k, PixelRay& r) const;
    void castPacket(const Frame& f, PixelRay r[4]) const;
    void shade(const Frame& f, const PixelRay& r) const;
    void traceRow(const Frame& f, int j, int x0, int x1) const;
    // Pixels [x, x + w) x [y, y + h) of the frame.
    void renderTile(const Frame& f, int x, int y, int w, int h) const;
    // The smallest power of two from 2 up for which the viewport has fewer
    // than sixteen tiles per worker.
    static int tileEdgeFor(int width, int height, int threads);

public:
    // Read by the worker entry and the front object.
    void tileLoop(const Frame& f);
    const Frame* frame = nullptr;
    int tileEdge = 0;

private:
    // Guards nextTile: the workers take tiles in row order, bottom first.
    sem_t tileCounter;
    int nextTile = 0;
    bool occluded(const SRVec3& p, const SRVec3& l) const;
};

namespace {

SRVec3 unproject(const SRMatrix& inverse, float x, float y, float z)
{
    const std::array<float, 4> p = transform(inverse, x, y, z, 1.0f);
    const float w = p[3] != 0.0f ? 1.0f / p[3] : 1.0f;
    return {p[0] * w, p[1] * w, p[2] * w};
}

unsigned char toByte(float v)
{
    return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

bool SRRndr::occluded(const SRVec3& p, const SRVec3& l) const
{
    float rgb[3];
    SRVec3 n;
    float t = 0.0f;
    for (SRKernel* k : list)
        if (k->castRay(p, l, 1e-3f, 1e30f, rgb, n, t))
            return true;
    return false;
}

SRRndr::PixelRay SRRndr::pixelRay(const Frame& f, int i, int j) const
{
    const int w = viewport[2];
    const int h = viewport[3];
    PixelRay r;
    r.p = std::size_t(j) * std::size_t(w) + std::size_t(i);
    r.nx = 2.0f * (float(i) + 0.5f) / float(w) - 1.0f;
    r.ny = 2.0f * (float(j) + 0.5f) / float(h) - 1.0f;
    r.nearPoint = unproject(f.inverse, r.nx, r.ny, -1.0f);
    const SRVec3 farPoint = unproject(f.inverse, r.nx, r.ny, 1.0f);
    r.dir = farPoint - r.nearPoint;
    const float dd = dot(r.dir, r.dir);
    r.valid = dd > 0.0f;
    if (!r.valid)
        return r;
    // The scene's depth limits the rays: what lies behind is hidden.
    r.limit = 1.0f;
    r.sceneDepth = useSceneBuffers ? depth[r.p] : 1.0f;
    if (r.sceneDepth < 1.0f)
        r.limit = dot(unproject(f.inverse, r.nx, r.ny, 2.0f * r.sceneDepth - 1.0f) - r.nearPoint, r.dir) / dd;
    r.best = r.limit;
    return r;
}

bool SRRndr::castOne(const Frame& f, const SRKernel* k, PixelRay& r) const
{
    float c[3];
    SRVec3 n;
    float t = 0.0f;
    if (const auto* grid = dynamic_cast<const SRRectilinearGrid*>(k)) {
        // Grids are traced by their kernel, with the camera's direction.
        const SRFloat1 o[3] = {r.nearPoint.x, r.nearPoint.y, r.nearPoint.z};
        const SRFloat1 d[3] = {r.dir.x, r.dir.y, r.dir.z};
        SRFloat1 tmax = r.best;
        SRFloat1 colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        SRFloat1 normal[3] = {0.0f, 0.0f, 0.0f};
        if (!grid->kernel().castRay(f.forward, o, d, SRFloat1(0.0f), tmax, colour, normal).bits())
            return false;
        t = tmax.v;
        for (int ch = 0; ch < 3; ++ch)
            c[ch] = colour[ch].v;
        n = {normal[0].v, normal[1].v, normal[2].v};
    } else if (!k->castRay(r.nearPoint, r.dir, 0.0f, r.best, c, n, t) || t > r.best) {
        return false;
    }
    r.best = t;
    r.hit = true;
    std::copy(c, c + 3, r.rgb);
    r.normal = n;
    return true;
}

void SRRndr::castPacket(const Frame& f, PixelRay r[4]) const
{
    for (SRKernel* k : list) {
        const auto* grid = dynamic_cast<const SRRectilinearGrid*>(k);
        if (!grid) {
            for (int lane = 0; lane < 4; ++lane)
                if (r[lane].valid)
                    castOne(f, k, r[lane]);
            continue;
        }
        SRFloat4 o[3];
        SRFloat4 d[3];
        o[0] = SRFloat4(r[0].nearPoint.x, r[1].nearPoint.x, r[2].nearPoint.x, r[3].nearPoint.x);
        o[1] = SRFloat4(r[0].nearPoint.y, r[1].nearPoint.y, r[2].nearPoint.y, r[3].nearPoint.y);
        o[2] = SRFloat4(r[0].nearPoint.z, r[1].nearPoint.z, r[2].nearPoint.z, r[3].nearPoint.z);
        d[0] = SRFloat4(r[0].dir.x, r[1].dir.x, r[2].dir.x, r[3].dir.x);
        d[1] = SRFloat4(r[0].dir.y, r[1].dir.y, r[2].dir.y, r[3].dir.y);
        d[2] = SRFloat4(r[0].dir.z, r[1].dir.z, r[2].dir.z, r[3].dir.z);
        // An invalid lane gets an empty interval.
        SRFloat4 tmax(r[0].valid ? r[0].best : -1.0f, r[1].valid ? r[1].best : -1.0f,
                      r[2].valid ? r[2].best : -1.0f, r[3].valid ? r[3].best : -1.0f);
        SRFloat4 colour[4];
        SRFloat4 normal[3];
        const int hits = signMask(grid->kernel().castRay(f.forward, o, d, SRFloat4(0.0f), tmax, colour, normal));
        for (int lane = 0; lane < 4; ++lane) {
            if (!((hits >> lane) & 1))
                continue;
            r[lane].best = tmax[lane];
            r[lane].hit = true;
            for (int ch = 0; ch < 3; ++ch)
                r[lane].rgb[ch] = colour[ch][lane];
            r[lane].normal = {normal[0][lane], normal[1][lane], normal[2][lane]};
        }
    }
}

void SRRndr::shade(const Frame& f, const PixelRay& r) const
{
    const SRVec3 light = lightDirection();
    const std::size_t p = r.p;
    float out[3] = {0.0f, 0.0f, 0.0f};
    if (useSceneBuffers)
        for (int c = 0; c < 3; ++c)
            out[c] = float(color[4 * p + std::size_t(c)]) / 255.0f;
    float outDepth = r.sceneDepth;
    if (r.hit) {
        const SRVec3 normal = r.normal;
        const std::array<float, 4> ne = transform(modelView, normal.x, normal.y, normal.z, 0.0f);
        SRVec3 n = normalized({ne[0], ne[1], ne[2]});
        float lit = 1.0f;
        const SRVec3 at = r.nearPoint + r.dir * r.best;
        if (shadows && occluded(at + normal * 1e-3f, f.lightObject))
            lit = 0.0f;
        const float diffuse = std::max(0.0f, dot(n, light)) * lit;
        const SRVec3 rr = n * (2.0f * dot(n, light)) - light;
        const float highlight = dot(n, light) > 0.0f ? specular * std::pow(std::max(0.0f, rr.z), 16.0f) * lit : 0.0f;
        for (int c = 0; c < 3; ++c)
            out[c] = r.rgb[c] * (ambient + (1.0f - ambient) * diffuse) + highlight;
        const std::array<float, 4> clip = transform(f.projectionModelView, at.x, at.y, at.z, 1.0f);
        outDepth = clip[3] != 0.0f ? std::clamp(0.5f * clip[2] / clip[3] + 0.5f, 0.0f, 1.0f) : 0.0f;
    }
    if (overlay) {
        float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        overlay->composite(r.nearPoint, r.dir, 0.0f, r.best, acc);
        for (int c = 0; c < 3; ++c)
            out[c] = acc[c] + (1.0f - acc[3]) * out[c];
    }
    for (int c = 0; c < 3; ++c)
        const_cast<SRRndr*>(this)->color[4 * p + std::size_t(c)] = toByte(out[c]);
    if (r.hit || !useSceneBuffers)
        const_cast<SRRndr*>(this)->color[4 * p + 3] = 255;
    const_cast<SRRndr*>(this)->depth[p] = outDepth;
}

void SRRndr::traceRow(const Frame& f, int j, int x0, int x1) const
{
    for (int i = x0; i < x1; ++i) {
        PixelRay r = pixelRay(f, i, j);
        if (!r.valid)
            continue;
        for (SRKernel* k : list)
            castOne(f, k, r);
        shade(f, r);
    }
}

void SRRndr::renderTile(const Frame& f, int x, int y, int w, int h) const
{
    int j = y;
    if (packets) {
        // 2x2 blocks, lanes (x, y), (x+1, y), (x, y+1), (x+1, y+1); an odd
        // last row or column is traced ray by ray.
        for (; j + 1 < y + h; j += 2) {
            int i = x;
            for (; i + 1 < x + w; i += 2) {
                PixelRay r[4] = {pixelRay(f, i, j), pixelRay(f, i + 1, j), pixelRay(f, i, j + 1),
                                 pixelRay(f, i + 1, j + 1)};
                castPacket(f, r);
                for (const PixelRay& ray : r)
                    if (ray.valid)
                        shade(f, ray);
            }
            if (i < x + w) {
                traceRow(f, j, i, x + w);
                traceRow(f, j + 1, i, x + w);
            }
        }
    }
    for (; j < y + h; ++j)
        traceRow(f, j, x, x + w);
}


int SRRndr::tileEdgeFor(int width, int height, int threads)
{
    const auto tiles = [&](int edge) {
        return std::int64_t((height + edge - 1) / edge) * std::int64_t((width + edge - 1) / edge);
    };
    int edge = 2;
    while (tiles(edge) >= 16 * std::int64_t(threads))
        edge *= 2;
    return edge;
}

void SRRndr::tileLoop(const Frame& f)
{
    const int w = viewport[2];
    const int h = viewport[3];
    const int columns = (w + tileEdge - 1) / tileEdge;
    const int rows = (h + tileEdge - 1) / tileEdge;
    for (;;) {
        sem_wait(&tileCounter);
        const int e = nextTile++;
        sem_post(&tileCounter);
        if (e >= columns * rows)
            return;
        const int x = tileEdge * (e % columns);
        const int y = tileEdge * (e / columns);
        renderTile(f, x, y, x + tileEdge >= w ? w - x : tileEdge, y + tileEdge >= h ? h - y : tileEdge);
    }
}

extern "C" void* tileThreadMain(void* renderer)
{
    auto* r = static_cast<SRRndr*>(renderer);
    r->tileLoop(*r->frame);
    return nullptr;
}

bool SRRndr::render()
{
    const int w = viewport[2];
    const int h = viewport[3];
    if (w < 1 || h < 1)
        return false;
    Frame f;
    f.projectionModelView = multiply(projection, modelView);
    if (!invert(f.projectionModelView, f.inverse))
        return false;
    SRMatrix mvInverse;
    if (!invert(modelView, mvInverse))
        return false;
    const SRVec3 l = lightDirection();
    const std::array<float, 4> lo = transform(mvInverse, l.x, l.y, l.z, 0.0f);
    f.lightObject = normalized({lo[0], lo[1], lo[2]});
    const std::array<float, 4> fo = transform(mvInverse, 0.0f, 0.0f, -1.0f, 0.0f);
    const SRVec3 forward = normalized({fo[0], fo[1], fo[2]});
    f.forward[0] = forward.x;
    f.forward[1] = forward.y;
    f.forward[2] = forward.z;
    if (!useSceneBuffers) {
        std::fill(color.begin(), color.end(), 0);
        std::fill(depth.begin(), depth.end(), 1.0f);
    }
    if (!drawKernels || (list.empty() && !overlay))
        return true;
    if (threadCount <= 1) {
        tileEdge = 0;
        renderTile(f, 0, 0, w, h);
        return true;
    }
    tileEdge = tileEdgeFor(w, h, threadCount);
    nextTile = 0;
    frame = &f;
    sem_init(&tileCounter, 0, 1);
    std::vector<pthread_t> workers(static_cast<std::size_t>(threadCount));
    std::vector<bool> started(workers.size(), false);
    for (std::size_t k = 0; k < workers.size(); ++k)
        started[k] = pthread_create(&workers[k], nullptr, tileThreadMain, this) == 0;
    // Should no worker start, the tiles are still all drawn, here.
    if (std::none_of(started.begin(), started.end(), [](bool b) { return b; }))
        tileLoop(f);
    for (std::size_t k = 0; k < workers.size(); ++k)
        if (started[k])
            pthread_join(workers[k], nullptr);
    sem_destroy(&tileCounter);
    frame = nullptr;
    return true;
}

SRRenderer::SRRenderer() : m_rndr(std::make_unique<SRRndr>()) {}
SRRenderer::~SRRenderer() = default;

void SRRenderer::setPackets(bool on) { m_rndr->packets = on; }
void SRRenderer::setAsynchronous(bool on) { m_rndr->asynchronous = on; }
void SRRenderer::setUseSceneBuffers(bool on) { m_rndr->useSceneBuffers = on; }
void SRRenderer::setDrawKernels(bool on) { m_rndr->drawKernels = on; }
void SRRenderer::setShadows(bool on) { m_rndr->shadows = on; }
bool SRRenderer::shadows() const { return m_rndr->shadows; }
void SRRenderer::setThreadCount(int count)
{
    if (count >= 1)
        m_rndr->threadCount = count;
}
int SRRenderer::threadCount() const { return m_rndr->threadCount; }
int SRRenderer::tileEdge() const { return m_rndr->tileEdge; }

void SRRenderer::setProjectionMatrix(const float m[16]) { std::copy(m, m + 16, m_rndr->projection.begin()); }
void SRRenderer::setModelViewMatrix(const float m[16]) { std::copy(m, m + 16, m_rndr->modelView.begin()); }
void SRRenderer::setViewport(int x, int y, int w, int h) { m_rndr->setViewport(x, y, w, h); }
const SRMatrix& SRRenderer::projectionMatrix() const { return m_rndr->projection; }
const SRMatrix& SRRenderer::modelViewMatrix() const { return m_rndr->modelView; }
int SRRenderer::viewportX() const { return m_rndr->viewport[0]; }
int SRRenderer::viewportY() const { return m_rndr->viewport[1]; }
int SRRenderer::width() const { return m_rndr->viewport[2]; }
int SRRenderer::height() const { return m_rndr->viewport[3]; }

void SRRenderer::setKernel(SRKernel* kernel) { m_rndr->overlay = kernel; }
void SRRenderer::setKernels(SRKernel* const* kernels, int count)
{
    m_rndr->list.clear();
    if (kernels && count > 0)
        m_rndr->list.assign(kernels, kernels + count);
}
SRKernel* SRRenderer::kernel() const { return m_rndr->overlay; }
const std::vector<SRKernel*>& SRRenderer::kernels() const { return m_rndr->list; }

void SRRenderer::setLightDistance(float distance) { m_rndr->lightDistance = distance; }
void SRRenderer::setLightOffset(float x, float y)
{
    m_rndr->lightOffset[0] = x;
    m_rndr->lightOffset[1] = y;
}
void SRRenderer::setSpecular(float specular) { m_rndr->specular = specular; }
void SRRenderer::setAmbient(float ambient) { m_rndr->ambient = ambient; }
SRVec3 SRRenderer::lightDirection() const { return m_rndr->lightDirection(); }

unsigned char* SRRenderer::colorBuffer() { return m_rndr->color.empty() ? nullptr : m_rndr->color.data(); }
float* SRRenderer::depthBuffer() { return m_rndr->depth.empty() ? nullptr : m_rndr->depth.data(); }

bool SRRenderer::render() { return m_rndr->render(); }
void SRRenderer::wait() {}

}  // namespace tessaro
