#pragma once

#include "view/overlays/DimBox3DState.h"
#include "view/view3d/GLDrawable.h"

#include <QImage>

#include <array>

namespace tessaro {

using Corner3 = std::array<float, 3>;

// The rectangle of the 3D scale bar on the domain face "Axes" chooses
// ([0, nx] x [0, ny] x [0, nz]), a fraction f of the face edge long, turned
// by "Orientation", in the corner "Align" names and lifted 1/1600 of the box
// off the face. Values of "Axes" or "Orientation" outside their tables count
// as 0.
std::array<Corner3, 4> placeDimBox3D(const DimBox3DState& state, int nx, int ny, int nz, double f);

// The bar's rotation row for an "Orientation" value: corner order of the
// placed rectangle.
const std::array<int, 4>& dimBox3DRotation(int orientation);

// The scale bar as a texture on a face of the 3D domain. The texture is
// rebuilt at the next draw after a change of the settings, the voxel length
// or the geometry. The state belongs to the 3D renderer group.
class DimBox3D : public GLDrawable
{
    Q_OBJECT

public:
    explicit DimBox3D(DimBox3DState& state);
    ~DimBox3D() override;

    // Throws std::logic_error without a valid current context.
    void draw() override;

    bool isImagePending() const { return m_pending; }
    const std::array<Corner3, 4>& corners() const { return m_corners; }
    // The 256 x 128 bar picture of the last rebuild (null before).
    const QImage& image() const { return m_image; }

    // Places the rectangle and paints the picture for voxel length s; the
    // rectangle length is rounded so the label is a round length. False when
    // s or the placed edge is 0 (no texture).
    bool prepare(double s, int nx, int ny, int nz);

public slots:
    void updateImage();

private:
    void rebuildTexture();

    DimBox3DState& m_state;
    std::array<Corner3, 4> m_corners{};
    QImage m_image;
    unsigned int m_texture = 0;
    bool m_pending = false;
};

}  // namespace tessaro
