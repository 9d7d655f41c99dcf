#pragma once

#include "view/raycaster/SRFloat.h"

#include <cstdint>
#include <pthread.h>
#include <semaphore.h>
#include <vector>

namespace tessaro {

class SRKernel;
class SRKrnl;

// The frame engine behind SRRenderer. Rays start at the eye; the ray of
// pixel (i, j) runs along base + i du + j dv, whose component along the view
// direction is 1, so a ray parameter is a view depth and compares directly
// with near, far and converted window depths.
//
// Per-slot values (matrices, light camera, planes) exist twice. The frame
// engine uses the current slot; setters and getters address the displayed
// slot, which is the other one in asynchronous mode, so the client can
// prepare the next frame while one is traced.
//
// Planes: one 16-byte aligned block of eight planes of 4 bytes per pixel,
// pixel (i, j) at i + j * width, row 0 at the bottom. Colour and depth
// start as 0 and 1; shadow depth starts as 1 (nothing casts a shadow) and
// the shadow colour counts as the scene colour until the client asks for
// the plane to fill it.
//
// Render threads only read settings and kernels and write disjoint tiles;
// no setting may change while a frame runs.
class SRRndr
{
public:
    SRRndr();
    SRRndr(const SRRndr& other);
    SRRndr& operator=(const SRRndr& other);
    ~SRRndr();

    void setThreadCount(int n);
    int threadCount() const { return m_threadCount; }
    void setAsynchronous(bool on);
    void setPackets(bool on) { m_packets = on; }
    void setUseSceneBuffers(bool on) { m_useSceneBuffers = on; }
    void setDrawKernels(bool on) { m_drawKernels = on; }
    void setShadows(bool on) { m_shadows = on; }
    bool shadows() const { return m_shadows; }
    void setShadeOverlay(bool on) { m_shadeOverlay = on; }
    void setBackgroundColor(float r, float g, float b, float a);

    void setAmbient(float a);
    // Returns the shadowed diffuse weight (1 - a) s.
    float setShadowFactor(float s);
    void setSpecular(float k);
    // Kept only within [0, 128].
    void setShininess(float e);
    float shininess() const { return m_shininess; }
    // Fixed light direction in view coordinates; null or zero clears it.
    void setLightDirection(const float* d);
    void setLightOffset(float x, float y);
    void setLightDistance(float f);

    void setProjectionMatrix(const float m[16]);
    void setModelViewMatrix(const float m[16]);
    void setViewport(const int vp[4]);
    // 0, or -1 for a count below 1 or a failed allocation (planes then null).
    int reserve(int pixels);
    int capacity() const { return m_capacity; }
    float setSceneBounds(const float b[6]);
    void sceneBounds(float out[6]) const;

    // Borrowed kernels; null entries are skipped.
    void setKernels(SRKernel* const* kernels, unsigned count);
    float setKernel(SRKernel* overlay);
    SRKernel* overlayKernel() const { return m_overlay; }

    // start begins a frame (asynchronous: on a thread of its own); render
    // always returns with it finished. False when the frame could not be
    // traced: an empty viewport, too few planes or a singular model-view.
    // Then nothing is written.
    void start();
    bool render();
    void wait();
    int swapBuffers();

    int displayedSlot() const { return m_currentSlot ^ int(m_asynchronous); }
    unsigned char* colorBuffer() { return m_colour[displayedSlot()]; }
    float* depthBuffer() { return m_depth[displayedSlot()]; }
    // Asking for the plane means the client fills it.
    unsigned char* shadowColorBuffer();
    float* shadowDepthBuffer() { return m_shadowDepth[displayedSlot()]; }
    const float* modelViewMatrix() const { return m_modelView[displayedSlot()]; }
    const float* projectionMatrix() const { return m_projection[displayedSlot()]; }
    const float* lightViewMatrix() const { return m_lightView[displayedSlot()]; }
    const float* lightProjectionMatrix() const { return m_lightProjection[displayedSlot()]; }
    const float* lightPosition() const { return m_lightPosition[displayedSlot()]; }
    const float* litAmbient() const { return m_litAmbient; }
    const float* litDiffuse() const { return m_litDiffuse; }
    const float* litSpecular() const { return m_litSpecular; }
    const float* shadowAmbient() const { return m_shadowAmbient; }
    const float* shadowDiffuse() const { return m_shadowDiffuse; }
    const float* shadowSpecular() const { return m_shadowSpecular; }
    const float* specular4() const { return m_specular4; }
    static const float* ones4();
    static const float* unitW4();
    void boxProjectionMatrix(float out[16]) const;
    const int* viewport() const { return m_viewport; }
    // Side of the tiles of the last frame; 0 when one thread drew it all.
    int tileEdge() const { return m_tileEdge; }
    float sceneBoxNear() const { return m_boxNear; }
    float sceneBoxFar() const { return m_boxFar; }

    // Lights point p of a surface with normal n (n[3] == 0: no surface) and
    // colour c along ray direction dir into lit and shadowed colours;
    // returns 1 where the surface faces away from the light with shadows on.
    float shade(const float dir[3], const float p[3], const float n[4], const float c[4], float lit[4],
                float shadowed[4]) const;
    // The same for packets, lane by lane under n[3] != 0: the light and half
    // vectors normalised with the reciprocal square-root estimate (12 bits,
    // no refinement), the weights from the precomputed shading vectors.
    SRFloat4 shade(const SRFloat4 dir[3], const SRFloat4 p[3], const SRFloat4 n[4], const SRFloat4 c[4],
                   SRFloat4 lit[4], SRFloat4 shadowed[4]) const;
    SRFloat8 shade(const SRFloat8 dir[3], const SRFloat8 p[3], const SRFloat8 n[4], const SRFloat8 c[4],
                   SRFloat8 lit[4], SRFloat8 shadowed[4]) const;
    // The shadow fraction of the point at view depth t along the ray.
    float shadowFactor(const float origin[3], const float dir[3], float t, float backFacing) const;
    // The share of the shadow plane alone; castRays says whether shadow
    // rays through the kernels decide the rest, towards the point p.
    float shadowPlaneFraction(const float origin[3], const float dir[3], float t, float backFacing, float p[4],
                              bool& castRays) const;
    // Nearest and farthest view depth of the visible part of the box;
    // unchanged when no part of it is visible.
    static void sceneDepthRange(const float bounds[6], const float view[16], const float projection[16],
                                float& near, float& far);

    // The frame on the calling thread, then its tiles; runFrame also keeps
    // the rendering flag and the frame's result.
    bool renderFrame();
    void runFrame();
    void renderTile(int x, int y, int w, int h);
    void tracePixel(int i, int j);
    void tracePacket(int i, int j);
    // Worker body: tiles from the shared counter until none is left.
    void takeTiles();

private:
    struct Ray;
    void release();
    void copySettings(const SRRndr& other);
    void recomputeBounds();
    void updateLight(int slot);
    void lightProjection(float g, float h, float n, float f, float out[16]) const;
    bool frameSetup();
    void beginRay(int i, int j, Ray& r) const;
    void castKernels(Ray* rays, int lanes) const;
    // Lights the ray's end and returns its back-facing value.
    float shadeRay(Ray& r) const;
    void finishRay(Ray& r);
    void finishPacket(Ray* rays);
    // The overlay of a 2x2 packet as one 4-ray cast, shaded in lanes when
    // shade overlay is on, blended over c.
    void blendOverlay4(const SRKrnl& overlay, const Ray* rays, const SRFloat4 dir[3], SRFloat4 lit[4],
                       SRFloat4 shadowed[4], SRFloat4 c[4]) const;
    static void blendLanes(const SRFloat4 o[4], SRFloat4 c[4]);
    template <typename F>
    F shadeLanes(const F dir[3], const F p[3], const F n[4], const F c[4], F lit[4], F shadowed[4]) const;
    // Blends the overlay and writes the pixel; the depth too unless a packet
    // writes it.
    void completeRay(Ray& r, float sigma, bool writeDepth = true);
    // The shadow ray from the light to p and its interval's end.
    void shadowRay(const float p[4], float d[3], float& tmax) const;
    // Four shadow fractions at once, the kernel tests as one packet.
    void shadowFactors4(const float origin[3], const float dirs[4][3], const float t[4], const float backFacing[4],
                       float sigma[4]) const;
    bool castOne(const SRKernel* k, const float origin[3], const float dir[3], float tmin, float& tmax,
                 float colour[4], float normal[3]) const;
    void startFrameThread();
    void joinFrameThread();

    // Synchronisation.
    sem_t m_tileCounter;
    sem_t m_state;
    pthread_t m_frameThread{};
    bool m_haveFrameThread = false;
    // Threads.
    int m_threadCount = 1;
    int m_nextTile = 0;
    int m_tileEdge = 0;
    bool m_rendering = false;
    bool m_joined = false;
    bool m_frameOk = false;
    // Kernels, borrowed.
    SRKernel* m_overlay = nullptr;
    std::vector<SRKernel*> m_kernels;
    // Planes.
    unsigned char* m_block = nullptr;
    unsigned char* m_colour[2] = {nullptr, nullptr};
    unsigned char* m_shadowColour[2] = {nullptr, nullptr};
    float* m_depth[2] = {nullptr, nullptr};
    float* m_shadowDepth[2] = {nullptr, nullptr};
    bool m_shadowColourFilled[2] = {false, false};
    int m_capacity = 0;
    // Switches.
    bool m_shadows = false;
    bool m_fixedLight = false;
    bool m_drawKernels = true;
    bool m_useSceneBuffers = true;
    bool m_packets = false;
    bool m_shadeOverlay = false;
    int m_currentSlot = 0;
    bool m_asynchronous = false;
    // Light camera.
    float m_lightProjection[2][16] = {};
    float m_lightView[2][16] = {};
    float m_lightNear = 0.0f;
    float m_lightFar = 0.0f;
    float m_shadowMatrix[16] = {};
    float m_lightA = 0.0f;
    float m_lightB = 0.0f;
    float m_biasFactor = 0.002f;
    float m_background[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_lightPosition[2][4] = {{0.0f, -1.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f, 1.0f}};
    float m_fixedWorld[2][4] = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    float m_lightDistance = 0.0f;
    float m_lightOffset[2] = {0.0f, 0.0f};
    float m_fixedView[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Lighting.
    float m_ambient = 0.2f;
    float m_shadowFactor = 0.2f;
    alignas(16) float m_litAmbient[4] = {};
    alignas(16) float m_litDiffuse[4] = {};
    alignas(16) float m_shadowAmbient[4] = {};
    alignas(16) float m_shadowDiffuse[4] = {};
    alignas(16) float m_shadowSpecular[4] = {};
    alignas(16) float m_litSpecular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_shininess = 32.0f;
    float m_specular = 0.5f;
    alignas(16) float m_specular4[4] = {};
    int m_viewport[4] = {0, 0, 0, 0};
    // Frustum slopes at view distance 1.
    float m_left = -1.0f;
    float m_right = 1.0f;
    float m_bottom = -1.0f;
    float m_top = 1.0f;
    float m_near = 0.0f;
    float m_far = 0.0f;
    float m_boxNear = 0.0f;
    float m_boxFar = 0.0f;
    // Window depth z and view distance d: d = A / (z - B), z = A / d + B.
    float m_depthA[2] = {0.0f, 0.0f};
    float m_depthB[2] = {0.0f, 0.0f};
    float m_sceneMin[3];
    float m_sceneMax[3];
    float m_diagonal = 0.0f;
    // Ray generation of the frame.
    float m_base[3] = {0.0f, 0.0f, 0.0f};
    float m_du[3] = {0.0f, 0.0f, 0.0f};
    float m_dv[3] = {0.0f, 0.0f, 0.0f};
    float m_forward[3] = {0.0f, 0.0f, -1.0f};
    float m_eye[3] = {0.0f, 0.0f, 0.0f};
    float m_inverseModelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float m_modelView[2][16] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                                {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    float m_projection[2][16] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                                 {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
};

extern "C" void* tileThreadMain(void* renderer);
extern "C" void* frameThreadMain(void* renderer);
extern "C" void* placeholderThreadMain(void* renderer);

}  // namespace tessaro
