#pragma once

#include <QOpenGLWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

class Texture;
class VG8;
class VG16;

// The small orientation view of the image-processing dialog: the image's
// bounding box, its three current slices as textured rectangles with
// coloured outlines, and an axis triad. The camera is fixed and the widget
// takes no input. The owner writes the extents and slice indices, then calls
// updateSlices, which resamples each slice to 256 x 256 texels (nearest
// voxel), whatever the image size.
class ImageProcessing3dWidget : public QOpenGLWidget
{
    Q_OBJECT

public:
    static constexpr int kTexels = 256;

    explicit ImageProcessing3dWidget(QWidget* parent = nullptr);
    ~ImageProcessing3dWidget() override;

    // Resamples the three slices (16-bit values over 8-bit ones when both
    // are given), uploads them when the textures exist and repaints. Grey
    // levels are (v - low) / (high - low) * 255, limited to 0..255.
    void updateSlices(const VG8* image8, const VG16* image16, int low, int high);

    // RGBA texels of slice 0 (x), 1 (y) or 2 (z), row after row; empty
    // before the first update or paint.
    const std::vector<std::uint8_t>& buffer(int slice) const { return m_buffers.at(static_cast<std::size_t>(slice)); }

    // 0-based slice indices and the image's extents, written by the owner.
    int sliceX = 0, sliceY = 0, sliceZ = 0;
    int nx = 1, ny = 1, nz = 1;

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    void allocateBuffers();
    void drawScene();
    void drawTriad();

    std::array<std::unique_ptr<Texture>, 3> m_textures;
    std::array<std::vector<std::uint8_t>, 3> m_buffers;
};

}  // namespace tessaro
