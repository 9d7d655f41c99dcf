#pragma once

#include "view/raycaster/SRKernel.h"

#include <memory>
#include <vector>

namespace tessaro {

class SRRndr;

// The ray caster's front object. It traces the kernels of its list (opaque,
// nearest surface wins) and then its single overlay kernel (composited) into
// its colour plane (RGBA bytes) and depth plane (window depth in [0, 1]),
// pixel (i, j) at i + j * width, row 0 at the bottom. With scene buffers in
// use every ray starts from the colour and depth already in the planes, so
// the picture of other drawables is kept where it lies in front.
//
// The camera is a perspective one, as OpenGL gives it (the near and far
// planes come from the projection). Surfaces are lit by one point light at
// a sideways offset from the eye, or by a fixed direction; shadows come
// from a shadow depth plane and from shadow rays through the kernels.
//
// In asynchronous mode a frame runs on a thread of its own while the
// setters and getters address the other of two slots; swapBuffers flips
// them. Kernels are borrowed: they must outlive their use and not change
// while a frame runs. All work goes to an implementation object, SRRndr.
class SRRenderer
{
public:
    SRRenderer();
    ~SRRenderer();
    SRRenderer(const SRRenderer&) = delete;
    SRRenderer& operator=(const SRRenderer&) = delete;

    // 2x2 packets of rays share the kernels' walks (off by default).
    void setPackets(bool on);
    void setAsynchronous(bool on);
    void setUseSceneBuffers(bool on);
    void setDrawKernels(bool on);
    void setShadows(bool on);
    bool shadows() const;
    void setShadeOverlay(bool on);
    // Used instead of the scene's colour when scene buffers are off.
    void setBackgroundColor(float r, float g, float b, float a);
    // Values below 1 are ignored.
    void setThreadCount(int count);
    int threadCount() const;
    // Side of the square tiles of the last frame in pixels (0: one thread
    // drew the whole viewport). Workers take tiles from a shared counter.
    int tileEdge() const;

    void setProjectionMatrix(const float m[16]);
    // After the projection: it places the light from the scene's depth.
    void setModelViewMatrix(const float m[16]);
    // These point into the displayed slot: they follow swapBuffers and the
    // next setter, so copy what has to outlive either.
    const float* projectionMatrix() const;
    const float* modelViewMatrix() const;
    const float* lightViewMatrix() const;
    const float* lightProjectionMatrix() const;
    const float* lightPosition() const;
    // x, y, width, height. The planes grow to width x height pixels when
    // they are smaller; their contents are then cleared (colour 0, depth 1).
    void setViewport(const int viewport[4]);
    int reserve(int pixels);
    int viewportX() const;
    int viewportY() const;
    int width() const;
    int height() const;
    float setSceneBounds(const float bounds[6]);
    void sceneBounds(float out[6]) const;
    void boxProjectionMatrix(float out[16]) const;

    // The overlay kernel, or null for none; returns the scene diagonal.
    float setKernel(SRKernel* kernel);
    // The opaque kernels; null or a count of 0 empties the list and leaves
    // the scene bounds as they were.
    void setKernels(SRKernel* const* kernels, unsigned count);
    SRKernel* kernel() const;
    const std::vector<SRKernel*>& kernels() const;
    // Each kernel of the list and the overlay in turn.
    void setClipBox(const float box[6]);
    void setKernelColor(float r, float g, float b, float a);
    void setColorTable(const float* rgba, int count);

    void setLightDistance(float distance);
    void setLightOffset(float x, float y);
    // Unit direction in view coordinates; null or zero returns to the
    // point light.
    void setLightDirection(const float* direction);
    void setSpecular(float specular);
    void setAmbient(float ambient);
    float setShadowFactor(float factor);
    // Kept only within [0, 128].
    void setShininess(float shininess);
    float shininess() const;
    const float* litAmbient() const;
    const float* litDiffuse() const;
    const float* litSpecular() const;
    const float* shadowAmbient() const;
    const float* shadowDiffuse() const;
    const float* specular4() const;
    static const float* ones4();
    static const float* unitW4();

    unsigned char* colorBuffer();
    float* depthBuffer();
    unsigned char* shadowColorBuffer();
    float* shadowDepthBuffer();

    // Traces one frame and returns with it finished; false when nothing
    // could be traced (empty viewport, planes not allocated, singular
    // model-view), and then nothing is written.
    bool render();
    void start();
    void wait();
    int swapBuffers();

    SRRndr& implementation() { return *m_rndr; }

private:
    std::vector<SRKernel*> m_list;
    SRKernel* m_overlay = nullptr;
    std::unique_ptr<SRRndr> m_rndr;
};

}  // namespace tessaro
