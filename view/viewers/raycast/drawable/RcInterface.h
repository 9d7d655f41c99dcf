#pragma once

#include "view/view3d/GLDrawable.h"

#include <QPointer>

#include <memory>

namespace tessaro {

class GLWidget;
class RcScalarKernel;
class RcVGKernel;
class RcVGMultiSmoothKernel;
class SRRenderer;

// The drawable of the 3D view that ray casts volumes on the processor: the
// structure as labelled voxels, as smooth surfaces, and result fields. It
// reads back what the scene drew, lets the ray caster trace the shown
// kernels into that picture and writes it back. One per process; the view
// draws it after its list, so it lies over every opaque drawable.
//
// The kernels are the live 3D view state's groups ("Raycast",
// "MultiColorSmooth", "Isosurface"), so they are saved with the view state.
class RcInterface : public GLDrawable
{
    Q_OBJECT

public:
    // Created on first use and taken out of the view's drawable list.
    static RcInterface* instance();
    ~RcInterface() override;

    void draw() override;

    // Stored and passed to the ray caster; creates the instance.
    static void setShadows(bool on);
    static void setLodEnabled(bool on);

    SRRenderer& renderer() { return *m_renderer; }
    RcVGKernel& vgKernel;
    RcVGMultiSmoothKernel& smoothKernel;
    RcScalarKernel& scalarKernel;

    bool shadows = false;
    bool sceneValid = false;
    bool busy = false;
    bool depthOverlay = false;
    bool lodEnabled = true;
    int lodFactor = 1;
    int lodStart = 8;
    std::unique_ptr<float[]> lightVolume;

    // Hands the shown kernels to the ray caster when the scene is not valid.
    void updateVolume();
    // The frame, with the view's context current.
    void renderFrame();

    // The resolution rules around one traced frame: before it, whether the
    // view moved; after it, the time the frame took.
    void lodBeforeFrame(bool moved);
    void lodAfterFrame(int milliseconds);

    // Global lighting: how often each voxel is seen from directions around
    // the structure (built once per scene), then applied to the frame.
    void updateLighting();
    void applyLighting();
    // The image effects the shown kernels switch on, in their order.
    void applyEffects(int w, int h);

signals:
    void signalRaycasterChanged();

public slots:
    void slotChanged();
    void slotImage();

private:
    RcInterface();
    void readColorBuffer(int x, int y, int w, int h, bool zoomed);
    void readDepthBuffer(int x, int y, int w, int h, bool zoomed);
    void drawDepthBuffer(int x, int y, int w, int h, int f);
    void drawColorBuffer(int x, int y, int w, int h, int f);
    void drawDepthOverlay(int w, int h, int f);
    // Starts, keeps or stops the repaint timer of a coarse picture on view.
    void followRefineTimer(GLWidget* view, bool moved);
    void stopRefineTimer();

    std::unique_ptr<SRRenderer> m_renderer;
    // A timer id is only valid on the object that started it: the view is
    // kept with it, so that a later view never kills a stranger's timer.
    QPointer<GLWidget> m_refineView;
    int m_refineTimer = 0;
    float m_lastProjection[16] = {};
    float m_lastModelView[16] = {};
};

// The scalar, voxel-grid and smooth kernels of the instance (created first).
RcScalarKernel& rcInterfaceVars();
RcVGKernel& rcInterfaceVGVars();
RcVGMultiSmoothKernel& rcInterfaceSmoothVars();

}  // namespace tessaro
