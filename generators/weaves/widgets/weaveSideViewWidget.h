#pragma once

#include "generators/weaves/ThreadPointEdits.h"
#include "generators/weaves/WeaveThread.h"

#include <QDialog>
#include <QPointF>
#include <QSpinBox>
#include <QWidget>

#include <vector>

class QPainter;

namespace tessaro::Textavo {

// The live side view of the free-weave dialog: one slice of the woven cell
// looking along x (view 0: one warp over the cut wefts), along y (view 1:
// the wefts of one position over the cut warps) or from the top (view 2:
// the bands of one weft layer), with the threads' curve points and added
// points on top. It paints from copies of the owner's lists (lengths in m).
// Weft threads of all layers are numbered thread + layer * weftThreadCount.
class weaveSideViewWidget : public QWidget
{
    Q_OBJECT

public:
    using Samples = std::vector<std::vector<double>>;
    using Points = std::vector<std::vector<ThreadPoint>>;

    weaveSideViewWidget();

    void setWarpData(Samples heightSamples, Samples lateralSamples, Points points, std::vector<double> heights,
                     std::vector<double> widths, std::vector<bool> rectangular, std::vector<ThreadPointEdits> edits,
                     Samples sliceX, Samples sliceZ, std::vector<double> positions);
    void setWeftData(Samples heightSamples, Samples lateralSamples, Points points, std::vector<double> heights,
                     std::vector<double> widths, std::vector<bool> rectangular, std::vector<ThreadPointEdits> edits,
                     Samples sliceY, Samples sliceZ, std::vector<double> positions,
                     std::vector<std::vector<unsigned>> sliceLayers, std::vector<std::vector<unsigned>> sliceThreads);
    // Shown lengths along z (with the z at the lower edge), y and x.
    void setDomain(double extentZ, double originZ, double extentY, double extentX);
    void setViewDirection(int view) { viewDirection = view; }
    void setZoom(double factor);
    // The fixed size for the current extents, view and zoom.
    void updateSize();

    unsigned weftThreadCount = 1;
    unsigned weftLayerCount = 1;
    unsigned warpThreadCount = 1;
    unsigned slice = 0;
    std::vector<unsigned> weaveDiagram;
    std::vector<bool> weftActive;
    // The owner takes the point edits back from here after a mouse edit.
    std::vector<ThreadPointEdits> warpEdits;
    std::vector<ThreadPointEdits> weftEdits;

signals:
    void diagramEdited();
    void activeThreadsEdited();
    void pointPositionChanged();
    void pointDeleted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void resetDrag();
    void leftPressSide(double mx, double my);
    void middlePressSide(double mx, double my);
    void middlePressFront(double mx, double my);
    // Holds the last point under the mouse; true when one is held.
    bool grabPoint(double mx, double my);
    void moveHeldPoint(double mx, double my);
    static bool hit(double mx, double my, double px, double py);
    // The weft threads listed at the current weft position.
    std::vector<std::size_t> sliceWefts() const;
    // The threads whose points the top view shows, and whether they are warps.
    std::vector<std::size_t> topViewThreads(bool& warps) const;
    // Pixel position of a curve or added point of a thread in the current view.
    QPointF pixelOf(const ThreadPoint& q, const ThreadPointEdits& e, std::size_t k, bool warp) const;
    QPointF addedPixelOf(const ThreadPointEdits& e, std::size_t k, bool warp) const;

    void drawWarp(QPainter& p);
    void drawWeft(QPainter& p);
    void drawWeftPoints(QPainter& p);
    void drawWarpPoints(QPainter& p);
    // Scales b (horizontal) and c (vertical) of the current view, pixels per m.
    double scaleB() const;
    double scaleC() const;
    double pixelZ(double z) const;
    bool isActive(std::size_t weft) const { return weft < weftActive.size() && weftActive[weft]; }

    Samples warpHeightSamples;
    Samples weftHeightSamples;
    Samples warpLateralSamples;
    Samples weftLateralSamples;
    Points warpPoints;
    Points weftPoints;
    Samples weftSliceZ;
    Samples weftSliceY;
    Samples warpSliceZ;
    Samples warpSliceX;
    std::vector<double> weftHeights;
    std::vector<double> weftWidths;
    std::vector<bool> weftRectangular;
    std::vector<bool> warpRectangular;
    std::vector<double> warpHeights;
    std::vector<double> warpWidths;
    std::vector<double> warpPositions;
    std::vector<double> weftPositions;
    std::vector<std::vector<unsigned>> sliceWeftLayers;
    std::vector<std::vector<unsigned>> sliceWeftThreads;
    int viewDirection = 0;
    bool leftPressed = true;
    bool grabbed = false;
    bool grabbedAdded = false;
    unsigned grabbedIndex = 0;
    unsigned grabbedLayer = 0;
    unsigned grabbedThread = 0;
    double grabOffsetX = 0.0;
    double grabOffsetY = 0.0;
    double extentY = 0.0;
    double extentX = 0.0;
    double extentZ = 0.0;
    double originZ = 0.0;
    static constexpr unsigned baseSize = 1200;
    static constexpr unsigned minimumSize = 400;
    static constexpr unsigned pointRadius = 2;
    double zoomFactor = 1.0;
};

// The choice of the weft thread that gets a point added in the side view
// when several threads lie at one weft position.
class SideViewOptionsDlg : public QDialog
{
    Q_OBJECT

public:
    SideViewOptionsDlg(const std::vector<unsigned>& candidates, int initial);

    int threadNumber = 0;
    QSpinBox* spinBox = nullptr;

public slots:
    void threadNumberChanged(int value) { threadNumber = value; }
};

}  // namespace tessaro::Textavo
