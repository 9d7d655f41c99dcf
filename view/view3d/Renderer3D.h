#pragma once

#include "view/view3d/ViewState3D.h"

namespace tessaro {

class ColorBar3D;
class DimBox3D;
class STLDrawable;
class StreamLines;

// The live state of the 3D view, created on first use: the view-state tree
// with the application's colour options and particle display.
class Renderer3D : public ViewState3D
{
    Q_OBJECT

public:
    static Renderer3D& instance();
    ~Renderer3D() override;

    RcScalarKernelState& isosurface() { return ViewState3D::isosurface; }
    // The surface-mesh drawable on the "STL" group; none without a 3D view.
    STLDrawable* stlDrawable() const { return m_stlDrawable; }
    // The drawable announces itself when made and withdraws when it goes.
    void setStlDrawable(STLDrawable* drawable) { m_stlDrawable = drawable; }
    // The streamline drawable on the "Streamline" group, announced likewise.
    StreamLines* streamLines() const { return m_streamLines; }
    void setStreamLines(StreamLines* drawable) { m_streamLines = drawable; }
    // The 3D scale bar on the "DimBox" group, announced likewise.
    DimBox3D* dimBox3D() const { return m_dimBox3D; }
    void setDimBox3D(DimBox3D* drawable) { m_dimBox3D = drawable; }
    // The colour bar on the "ColorBar" group, announced likewise.
    ColorBar3D* colorBar3D() const { return m_colorBar3D; }
    void setColorBar3D(ColorBar3D* drawable) { m_colorBar3D = drawable; }

    // The process-wide flag, as the last map read left it: groups then write
    // every member.
    bool writeAllKeys() const { return writeAllViewKeys; }
    void clearWriteAllKeys() { writeAllViewKeys = false; }

private:
    Renderer3D();

    STLDrawable* m_stlDrawable = nullptr;
    StreamLines* m_streamLines = nullptr;
    DimBox3D* m_dimBox3D = nullptr;
    ColorBar3D* m_colorBar3D = nullptr;
};

}  // namespace tessaro
