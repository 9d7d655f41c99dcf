#pragma once

#include <memory>

namespace tessaro {

class ArrowRenderer;
class Axes;
class ColorBar3D;
class DimBox3D;
class DrawableBoundingBox;
class MaterialLegend3D;
class ViewState3D;

// The overlay drawables of the 3D view, made on the live groups of the 3D
// renderer group (which keeps owning the states). The window run makes one
// after its main window and drops it before the window goes, so no drawable
// outlives the view's context.
class OverlayDrawables3D
{
public:
    explicit OverlayDrawables3D(ViewState3D& groups);
    ~OverlayDrawables3D();
    OverlayDrawables3D(const OverlayDrawables3D&) = delete;
    OverlayDrawables3D& operator=(const OverlayDrawables3D&) = delete;

    ArrowRenderer& arrows() { return *m_arrows; }
    Axes& axes() { return *m_axes; }
    DrawableBoundingBox& boundingBox() { return *m_boundingBox; }
    DimBox3D& dimBox() { return *m_dimBox; }
    ColorBar3D& colorBar() { return *m_colorBar; }
    MaterialLegend3D& materialLegend() { return *m_legend; }

    // The drawables on the groups of the one 3D renderer group.
    static std::unique_ptr<OverlayDrawables3D> createForRenderer3D();

private:
    std::unique_ptr<DrawableBoundingBox> m_boundingBox;
    std::unique_ptr<ArrowRenderer> m_arrows;
    std::unique_ptr<DimBox3D> m_dimBox;
    std::unique_ptr<Axes> m_axes;
    std::unique_ptr<ColorBar3D> m_colorBar;
    std::unique_ptr<MaterialLegend3D> m_legend;
};

}  // namespace tessaro
