#pragma once

#include "view/raycaster/SRMath.h"

#include <cstdint>
#include <vector>

namespace tessaro {

class SRKrnl;

// A data object handed to the ray caster. Voxel data is borrowed, never
// copied: the owner keeps it alive while the kernel is set. The colour table
// is copied (RGBA floats); its alpha is the opacity of a path of length
// opacityDistance.
class SRKernel
{
public:
    enum Kind
    {
        BitField = 1,
        ScalarsField = 2,
        RectilinearGrid = 5
    };

    explicit SRKernel(int kind) : m_kind(kind) {}
    virtual ~SRKernel() = default;

    int kind() const { return m_kind; }
    // A count below 1 leaves the one set before.
    void setThreadCount(int count)
    {
        if (count < 1)
            return;
        m_threadCount = count;
        settingsChanged(Threads);
    }
    int threadCount() const { return m_threadCount; }
    // Null or a count below 1 drops the table (the uniform colour is used).
    void setColorTable(const float* rgba, int count);
    const std::vector<float>& colorTable() const { return m_colorTable; }
    int colorCount() const { return int(m_colorTable.size() / 4); }
    void setColor(float r, float g, float b, float a);
    const float* uniformColor() const { return m_uniform; }
    // Values that are not positive are ignored.
    void setOpacityDistance(float distance);
    float opacityDistance() const { return m_opacityDistance; }
    // Lower x, y, z, then upper x, y, z, in the kernel's coordinates; the
    // box in force is its intersection with the bounds.
    void setClipBox(float x0, float y0, float z0, float x1, float y1, float z1);
    void setClipBox(const float box[6]) { setClipBox(box[0], box[1], box[2], box[3], box[4], box[5]); }
    const SRVec3& clippedMin() const { return m_clipMin; }
    const SRVec3& clippedMax() const { return m_clipMax; }
    const SRVec3& boundsMin() const { return m_boundsMin; }
    const SRVec3& boundsMax() const { return m_boundsMax; }

    // The render kernel the handle owns, or null for a handle that still
    // traces by its own castRay and composite.
    virtual const SRKrnl* renderKernel() const { return nullptr; }
    // Lower x, y, z, then upper x, y, z.
    virtual void bounds(float out[6]) const;

    // Composited (overlay) rather than opaque when traced alone.
    virtual bool isTransparent() const { return false; }
    // The first surface along origin + t * direction in [tmin, tmax]: its
    // parameter, colour (RGB) and normal. False when the ray misses.
    virtual bool castRay(const SRVec3& origin, const SRVec3& direction, float tmin, float tmax, float rgb[3],
                         SRVec3& normal, float& t) const = 0;
    // Front-to-back compositing over [tmin, tmax] into premultiplied rgba.
    virtual void composite(const SRVec3& origin, const SRVec3& direction, float tmin, float tmax,
                           float rgba[4]) const;

    // Opacity of a segment of length l for a table alpha.
    float segmentOpacity(float alpha, float length) const;

protected:
    // The settings of another handle, its colour table copied; the handles
    // that can be copied point their kernel at their own table afterwards.
    SRKernel(const SRKernel&) = default;
    SRKernel& operator=(const SRKernel&) = default;

    enum Setting
    {
        ColorTable,
        UniformColor,
        OpacityDistance,
        ClipBox,
        Threads
    };
    // Lets a handle pass a changed setting on to the kernel it owns.
    virtual void settingsChanged(Setting) {}
    void setBounds(const SRVec3& lo, const SRVec3& hi);
    // The clip box within the bounds along the ray; false when it misses.
    bool clipRay(const SRVec3& origin, const SRVec3& direction, float& tmin, float& tmax) const;
    // Entry i of the table (or the uniform colour).
    const float* entry(int i) const;

private:
    int m_kind;
    int m_threadCount = 1;
    std::vector<float> m_colorTable;
    float m_uniform[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_opacityDistance = 1.0f;
    SRVec3 m_boundsMin;
    SRVec3 m_boundsMax;
    SRVec3 m_clipMin;
    SRVec3 m_clipMax;
    bool m_hasClip = false;
    float m_clip[6] = {};
};

// The same setting for every handle of an array; null handles are skipped.
void setClipBox(SRKernel* const* kernels, int count, const float box[6]);
void setColor(SRKernel* const* kernels, int count, float r, float g, float b, float a);
void setColorTable(SRKernel* const* kernels, int count, const float* rgba, int entries);
void setThreadCount(SRKernel* const* kernels, int count, int threads);

}  // namespace tessaro
