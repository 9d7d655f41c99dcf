#pragma once

#include "view/overlays/ArrowRendererState.h"
#include "view/view3d/GLDrawable.h"

#include <array>
#include <vector>

namespace tessaro {

class VG;

// One line segment of the 3D arrows with its colour (red, green, blue 0..1).
struct ArrowSegment
{
    std::array<float, 3> from;
    std::array<float, 3> to;
    std::array<float, 3> colour;
};

// The arrows of a vector field in the 3D view: one arrow per block of
// "Spacing" voxels, along the mean direction over the block's visible
// voxels, compiled once into a display list and rebuilt after a change.
// The state belongs to the 3D renderer group.
class ArrowRenderer : public GLDrawable
{
    Q_OBJECT

public:
    explicit ArrowRenderer(ArrowRendererState& state);
    ~ArrowRenderer() override;

    ArrowRendererState& state() { return m_state; }
    int dimensions() const { return 3; }
    bool isRebuildPending() const { return m_pending; }

    void draw() override;

    // The shaft and two head segments of every arrow; false (and nothing)
    // without a structure or a usable direction field.
    static bool buildSegments(ArrowRendererState& state, const VG& vg, std::vector<ArrowSegment>& segments);

signals:
    void signalArrowRendererChanged();

public slots:
    void build();
    void clear();

private:
    bool compile();

    ArrowRendererState& m_state;
    unsigned int m_list = 0;
    bool m_pending = true;
};

}  // namespace tessaro
