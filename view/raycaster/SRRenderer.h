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
// Failures are boolean results; invalid settings are ignored. Kernels are
// borrowed: they must outlive their use and not change during render.
class SRRenderer
{
public:
    SRRenderer();
    ~SRRenderer();
    SRRenderer(const SRRenderer&) = delete;
    SRRenderer& operator=(const SRRenderer&) = delete;

    // With packets (the default) grids are traced in 2x2 pixel blocks, other
    // kernels ray by ray. Asynchronous frames are an accepted setting:
    // render returns with the frame finished.
    void setPackets(bool on);
    void setAsynchronous(bool on);
    void setUseSceneBuffers(bool on);
    void setDrawKernels(bool on);
    void setShadows(bool on);
    bool shadows() const;
    void setThreadCount(int count);
    int threadCount() const;
    // Side of the square tiles of the last frame in pixels (0: one thread
    // drew the whole viewport). Workers take tiles from a shared counter.
    int tileEdge() const;

    void setProjectionMatrix(const float m[16]);
    void setModelViewMatrix(const float m[16]);
    const SRMatrix& projectionMatrix() const;
    const SRMatrix& modelViewMatrix() const;
    // The planes are resized to w x h (contents kept only when the size is
    // unchanged); a size below 1 gives empty planes.
    void setViewport(int x, int y, int w, int h);
    int viewportX() const;
    int viewportY() const;
    int width() const;
    int height() const;

    // The overlay kernel, or null for none.
    void setKernel(SRKernel* kernel);
    // The opaque kernels; null or a count below 1 empties the list.
    void setKernels(SRKernel* const* kernels, int count);
    SRKernel* kernel() const;
    const std::vector<SRKernel*>& kernels() const;

    // The light: its direction in eye space leans by the offset and stands
    // the further towards the viewer the larger the distance.
    void setLightDistance(float distance);
    void setLightOffset(float x, float y);
    void setSpecular(float specular);
    void setAmbient(float ambient);
    // Light direction in eye coordinates, unit length.
    SRVec3 lightDirection() const;

    unsigned char* colorBuffer();
    float* depthBuffer();

    // Traces one frame; false when there is nothing to trace into (empty
    // viewport or singular matrices).
    bool render();
    // Frames are finished when render returns; nothing to wait for.
    void wait();

private:
    std::unique_ptr<SRRndr> m_rndr;
};

}  // namespace tessaro
