#pragma once

#include "view/view2d/EMSliceRendererState.h"

#include <QRgb>

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro {

class VG;

// The structure layer of the 2D view as a depth-shaded picture: each pixel
// shows the first visible material met behind the slice along its normal,
// weighted Decay^(-d/Depth) for a material d voxels deep.
//
// Every line of voxels along the normal is encoded once per structure and
// direction as runs of equal material (byte pairs, at most 255 voxels each),
// with a cursor per line at the current slice. Moving to another slice then
// costs one cursor step per line and voxel of distance, and a pixel walks
// only the runs up to its first visible material. The encoding runs its rows
// on the configured number of threads; the result does not depend on it.
class EMSliceRenderer : public EMSliceRendererState
{
    Q_OBJECT

public:
    explicit EMSliceRenderer(Vars* parent = nullptr);

    // Fills the slice image of the 0-based slice (row-major, width the
    // horizontal extent, first row the largest vertical index). A slice out
    // of the structure is clamped. Does nothing while the encoding is being
    // built, so a repaint from the progress display cannot re-enter.
    void fillEMImage(QRgb* pixels, int direction, int slice);
    // Moves to the slice as fillEMImage does; with Depth 0 a slice is one
    // colour per material: then true and table holds the colours of the 16
    // IDs. False with depth shading, while building or without a structure.
    bool flatColours(int direction, int slice, QRgb* table);

    // The material ID at in-plane (h, v) of a layer, indices clamped to the
    // structure; 0 without one.
    int materialAt(int direction, int h, int v, int layer) const;

    bool isBuilt() const { return m_built; }
    int currentSlice() const { return m_slice; }
    const std::vector<float>& weights() const { return m_weights; }

    // One run of equal material along a line; a count of 0 ends the line.
    struct Run
    {
        std::uint8_t count;
        std::uint8_t material;
    };
    // The run holding the current slice and the slice's place in it.
    struct Cursor
    {
        std::int64_t pair;
        int position;
    };
    const std::vector<Run>& runs() const { return m_runs; }
    const std::vector<Cursor>& cursors() const { return m_lines; }

public slots:
    void setDepth(int n);
    void geometryChanged();

private:
    const VG* moveTo(int& direction, int& slice);
    void buildRays(const VG& vg);
    void moveToSlice(int delta);
    void refreshColours();
    QRgb colourOf(int material) const;
    QRgb blend(int material, float weight) const;

    bool m_built = false;
    bool m_building = false;
    std::vector<Run> m_runs;
    std::vector<Cursor> m_lines;
    std::vector<float> m_weights;
    int m_slice = 0;
    int m_direction = 0;
    // The structure the encoding was built from, to notice a swap that came
    // without a geometry signal.
    const VG* m_vg = nullptr;
    std::array<int, 3> m_extents{};
    std::array<std::array<int, 3>, 17> m_colours{};
    std::array<bool, 16> m_visible{};
};

}  // namespace tessaro
