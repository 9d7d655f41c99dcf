#pragma once

#include "view/overlays/ArrowRendererState.h"
#include "view/overlays/DimBox2DState.h"
#include "view/overlays/LogoState.h"
#include "view/overlays/MaterialColorsVar.h"
#include "view/overlays/MaterialVisibilityVar.h"
#include "view/overlays/VGRangeCheck.h"
#include "view/view2d/ArrowRenderer2D.h"
#include "view/view2d/ContourViewState.h"
#include "view/view2d/DimBox2D.h"
#include "view/view2d/EMSliceRenderer.h"
#include "view/view2d/StatusBar2D.h"
#include "view/view2d/TensorRenderer2D.h"
#include "view/vars/Vars.h"
#include "view/viewers/colormaps/ColorBar2D.h"
#include "view/viewers/colormaps/MaterialLegend2D.h"

#include <QImage>
#include <QPainter>
#include <QRect>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace tessaro {

class VG;

// Structure axis of role i for the 2D view's current slice direction.
int sliceAxis(int role);

// The view position: slice, its direction, the vertical flip and the zoom.
class Renderer2DState : public Vars
{
    Q_OBJECT

public:
    explicit Renderer2DState(Vars* parent = nullptr);

    Var<int> slice;
    Var<int> direction;
    Var<int> orientation;
    // A voxel becomes 2^ScaleShift pixels; below 0 every 2^-ScaleShift-th.
    Var<int> scaleShift;

    VarBase* clone() const override;
};

// The 2D slice view: draws the current slice of the structure in memory in
// the material colours, with a loaded result field through the contour
// view, and keeps the 2D view state every view command saves and restores.
// The groups write in this order: contour view, arrows, tensor glyphs,
// structure, colour bar, material legend, dimension box, logo, status bar,
// the program's material colours and visibility, then the view position.
class Renderer2D : public Vars
{
    Q_OBJECT

public:
    static Renderer2D& instance();
    ~Renderer2D() override;

    // The composed image, null while rendering is suspended or without the
    // structure taken at the last geometry change.
    const QImage* render();
    // The current slice image whatever the rendering flag; null without a
    // structure.
    const QImage* getImage();

    // The rendering flag: off while macros run, so the screen is not redrawn
    // after every command.
    bool isRenderingEnabled() const { return !m_suspended; }
    void setRenderingEnabled(bool enabled);

    ContourViewRenderer& contourView() { return m_contour; }
    ArrowRenderer2D& arrowRenderer() { return m_arrows; }
    TensorRenderer2D& tensorRenderer() { return m_tensors; }
    EMSliceRenderer& structureRenderer() { return m_structure; }
    ColorBar2D& colorBar() { return m_colorBar; }
    MaterialLegend2D& materialLegend() { return m_materialLegend; }
    DimBox2D& dimBox() { return m_dimBox; }
    Logo2D& logo() { return m_logo; }
    StatusBar2D& statusBar() { return m_statusBar; }
    Renderer2DState& state() { return m_state; }
    // The 3D colour bar's TextSize, which sizes the 2D bar's title and scale
    // texts and the 2D material legend; the window hands it over, since the
    // 3D view lies above this library. Without it the 2D bar's own counts.
    void followTextSize(Var<int>& textSize3D);

    int sliceWidth() const;
    int sliceHeight() const;
    // The structure's voxel count along the view's direction, the valid
    // slices 1..count; 0 while the view shows no structure.
    int getSliceCount() const;
    int imageWidth() const { return scaled(sliceWidth()); }
    int imageHeight() const { return scaled(sliceHeight()); }
    QRect imageRect() const { return m_imageRect; }
    QPoint imageOffset() const { return m_imageOffset; }
    void setKeepZoom(bool keep) { m_keepZoom = keep; }
    const VG* structure() const { return m_vg; }

    // 70 for the status strip below an image at least 100 pixels wide; 0
    // without a GUI application, where no text can be drawn.
    int statusBarHeight() const;
    // The bar is shown beside a single loaded field and its picture fits
    // along its side of the slice.
    bool colorBarFits();
    // The structure voxel of in-plane indices (h, v) in the current slice.
    std::array<int, 3> sliceToVoxel(int h, int v) const;

signals:
    void signalImageChanged();

public slots:
    void slotUpdateView();
    void updateImage();
    void slotGeometryChanged();
    void sizeChanged();

private:
    Renderer2D();
    int scaled(int voxels) const;
    const QImage* compose();
    // rows: the slice's rows, first the highest vertical index.
    void markSelection(QRgb* const* rows, int w, int h, int layer) const;
    // While rows are filled on several threads: alongside, if set, runs on
    // this thread, apart, if set, on any one thread.
    void fillSlice(QRgb* const* rows, int w, int h, int direction, int layer, bool flatShown, const QRgb* flat,
                   bool depthShown, const std::function<void()>& alongside, const std::function<void()>& apart);
    std::vector<LegendRow> legendRows() const;
    bool drawStatusStrip(QImage& image, int width, const QPoint& origin);
    struct StripLayout;
    StripLayout stripLayout(int imageWidth, int w);
    void paintStrip(QPainter& p, const StripLayout& layout, bool fixedPieces, bool line);
    // The strip with its fixed pieces from a kept picture, redrawn when they
    // change; for a strip on a picture nothing else has drawn on.
    void drawCachedStrip(QImage& image, int width, const QPoint& origin);

    ContourViewRenderer m_contour;
    ArrowRenderer2D m_arrows;
    TensorRenderer2D m_tensors;
    EMSliceRenderer m_structure;
    ColorBar2D m_colorBar;
    MaterialLegend2D m_materialLegend;
    DimBox2D m_dimBox;
    Logo2D m_logo;
    StatusBar2D m_statusBar;
    MaterialColorsVar m_materialColors;
    MaterialVisibilityVar m_materialVisibility;
    Renderer2DState m_state;
    const VG* m_vg = nullptr;
    // The core's voxel length at the last geometry change: the length the
    // structure in memory was taken with.
    double m_voxelLength = 0.0;
    Var<int>* m_textSize3D = nullptr;
    bool m_rendered = true;
    bool m_keepZoom = false;
    bool m_suspended = false;
    QRect m_imageRect = QRect(QPoint(0, 0), QPoint(-1, -1));
    QPoint m_imageOffset;
    QImage m_image;
    bool m_hasImage = false;
    std::vector<QRgb> m_sliceBuffer;
    std::vector<QRgb*> m_rows;
    // The strip's fonts and their metrics, looked up on its first drawing.
    struct StripFonts;
    std::unique_ptr<StripFonts> m_stripFonts;
    QImage m_stripCache;
    QString m_stripCacheKey;
    // The picture's strip rows hold the kept strip and the last line drawn
    // on it, at this origin.
    bool m_stripInPicture = false;
    QPoint m_stripInPictureAt;
    std::vector<int> m_columnIndex;
    // The field colours of one slice row, for rows not along x, one row a
    // thread.
    std::vector<QRgb> m_fieldRow;
    // The picture height the colour bar was last given.
    int m_barViewHeight = 0;
};

}  // namespace tessaro
