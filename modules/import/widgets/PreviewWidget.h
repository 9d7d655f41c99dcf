#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

class QPainter;

namespace tessaro {

class VG8;
class VG16;

// One axis-aligned slice of a grey-value image: grey values through a grey
// window, optionally blended with the material colours of a threshold split,
// overlay lines, a crop rectangle and a legend. The widget keeps its own copy
// of the slice and never reads the image store; its users hand it images,
// positions and options through the setters.
//
// Axis 'X' shows (columns y, rows z), 'Y' (x, z), 'Z' (x, y); X and Y are
// drawn with row 0 at the bottom, Z rotated by 90 degrees. Display pixels map
// to voxels by nearest neighbour in integer arithmetic. The windowed grey
// bytes and the overlay colours are cached per display pixel and rebuilt on
// the next paint after a setter invalidated them; a paint only blends them.
class PreviewWidget : public QWidget
{
    Q_OBJECT

public:
    using MaterialColors = std::array<std::array<std::uint8_t, 3>, 16>;

    // Fixed size width + 20 by height + 20 until the first image arrives.
    PreviewWidget(int width, int height, char axis, QWidget* parent = nullptr);

    // Copies the plane `slice` along the widget's axis, restricted in the
    // plane to [offset, offset + size) of each axis (8-bit image when given,
    // else the 16-bit one). Sizes are also the legend's extents.
    void setImage(const VG8* image8, const VG16* image16, bool redraw, int slice, int offsetX, int offsetY,
                  int offsetZ, int sizeX, int sizeY, int sizeZ);
    void setZoom(float factor);
    void setGrayWindow(std::uint16_t low, std::uint16_t high, bool repaint);
    // Threshold k splits the grey values closed above: the first k with
    // value <= threshold k picks materialIds[k], else the last ID.
    void setThresholds(const std::vector<std::uint32_t>& thresholds, const std::vector<std::int32_t>& materialIds,
                       bool repaint);
    // Takes effect with the next overlay computation: set it before the thresholds.
    void setMaterialColors(const MaterialColors& colors);
    void setOverlayOpacity(int opacity);
    void setOutlineMode(bool on);
    void setCursorPosition(int x, int y, int z);
    // 0 none, 1 centred lines at the two angles, 2 cross-hair at the cursor.
    void setAxesMode(int mode);
    // Degrees; no repaint.
    void setAxesAngles(double angle1, double angle2);
    // First-axis low, high, second-axis low, high; 1-based.
    void setCropRectangle(int low1, int high1, int low2, int high2);
    void setShowAxes(bool on);
    void setShowCropRectangle(bool on);
    void setShowCoordinates(bool on);

    char axis() const { return m_axis; }
    int sliceWidth() const { return m_w; }
    int sliceHeight() const { return m_h; }
    int sliceIndex() const { return m_slice; }
    int axesMode() const { return m_axesMode; }
    bool showsCoordinates() const { return m_showCoordinates; }
    // Slice value at in-plane column c and row r (row 0 the lowest).
    std::uint16_t sliceValue(int column, int row) const;
    // The blended slice image as it is drawn at (10, 10) in the painter's
    // coordinates (for the Z view before the rotation); rebuilds the caches
    // that are invalid.
    QImage displayImage();
    // The readout the pointer shows at a widget position; empty outside the slice.
    QString readoutAt(QPoint position) const;

signals:
    void sliceChanged(int delta);
    void changeSlice1(int coordinate);
    void changeSlice2(int coordinate);
    void zoomIn();
    void zoomOut();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void applySize();
    // Display columns and rows in the painter's coordinates.
    int displayCols() const;
    int displayRows() const;
    std::uint16_t nearestValue(int k, int r, int cols, int rows) const;
    void buildGrayCache(int cols, int rows);
    void buildOverlayCache(int cols, int rows);
    void drawAxes(QPainter& painter, int cols, int rows);
    void drawCropRectangle(QPainter& painter, int cols, int rows);
    void drawLegend(QPainter& painter);

    char m_axis;
    QColor m_background;
    MaterialColors m_colors{};
    std::uint16_t m_low = 0;
    std::uint16_t m_high = 65535;
    std::vector<std::uint32_t> m_thresholds;
    std::vector<std::int32_t> m_ids;
    int m_opacity = 0;
    bool m_outline = false;
    std::vector<std::uint16_t> m_data{0};
    int m_w = 0;
    int m_h = 0;
    int m_slice = 0;
    float m_zoom = 1.0f;
    double m_angle1 = 0.0;
    double m_angle2;
    int m_cursor[3] = {0, 0, 0};
    int m_extent[3] = {0, 0, 0};
    int m_axesMode = 2;
    bool m_showAxes = true;
    bool m_showCrop = true;
    bool m_showCoordinates = true;
    int m_crop[4] = {1, 1, 1, 1};

    // Per display pixel: the windowed grey byte, and the material colour as
    // 0xffRRGGBB (bytes blue, green, red, 255 in memory).
    std::vector<std::uint8_t> m_grayCache;
    std::vector<std::uint32_t> m_overlayCache;
    bool m_grayValid = false;
    bool m_overlayValid = false;
    int m_cacheCols = 0;
    int m_cacheRows = 0;
};

}  // namespace tessaro
