#pragma once

#include "structure/objects/Polygon.h"
#include "view/scene/GLCamera.h"
#include "view/scene/GLLighting.h"

#include <QImage>
#include <QMatrix4x4>
#include <QOpenGLWidget>
#include <QRect>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

class QOffscreenSurface;
class QOpenGLContext;

namespace tessaro {

class BaseTAD;
class GLDrawable;
class ResolutionSettings;

// The one 3D view of the application. It owns the camera and the light,
// draws the registered drawables in list order and then their overlays,
// turns mouse drags into camera or light motion, picks voxels and analytic
// objects and highlights the selection, renders images of any size in tiles
// and exports the scene as scene-description text.
//
// On screen it paints only while its rendering switch is on and it is not
// suspended (the 2D view replaces it). Before it was first shown it has no
// context of its own: image export then renders through an off-screen
// context that shares the view's GL objects. Quad-buffered stereo is kept as
// a setting but drawn mono. Matrices are computed on the CPU, so picking,
// tiling and export follow the same numbers as the drawing.
class GLWidget : public QOpenGLWidget
{
    Q_OBJECT

public:
    enum MouseMode { Navigate = 0, Rotate = 1, Pan = 2, Zoom = 3, Light = 4, SelectVoxel = 5, SelectObject = 6 };

    // Created on first use, with the main window as parent when there is one.
    static GLWidget* instance();
    // The view when it exists, without creating it.
    static GLWidget* existingInstance();
    ~GLWidget() override;

    bool isRenderingEnabled() const { return m_renderingEnabled; }
    void setRenderingEnabled(bool enabled);
    bool isSuspended() const { return m_suspended; }
    void setSuspended(bool suspended);

    void addDrawable(GLDrawable* drawable);
    void removeDrawable(GLDrawable* drawable);
    const std::vector<GLDrawable*>& drawables() const { return m_drawables; }
    // Drawn after the listed drawables (the ray-cast volume); not owned.
    void setVolumeDrawable(GLDrawable* drawable) { m_volume = drawable; }
    GLDrawable* volumeDrawable() const { return m_volume; }

    // Makes the view's context, or else the shared off-screen one, current.
    // Throws std::logic_error when no context can be had.
    void makeCurrent();
    // Drops the off-screen context (before the application goes); the next
    // makeCurrent makes a new one.
    void releaseOwnContext();

    GLCamera& getCamera() { return m_camera; }
    GLLighting& getLighting() { return m_light; }
    // The camera or light while a drag is in progress, else null; renderers
    // lower their quality while it is set.
    GLMovable* activeMovable() const { return m_activeMovable; }

    // The pixels the view covers, first to last inclusive.
    QRect viewport() const;
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    // Overrides the recorded size (overlays size themselves after it); the
    // camera's picture follows.
    void setSize(int w, int h);
    // Resizes the view to the size an image is to be rendered at.
    void setRenderSize(int w, int h);

    int mouseMode() const { return m_mouseMode; }
    void setMouseMode(int mode)
    {
        m_mouseMode = mode;
        update();
    }
    // 0 none, 1 dynamic, 2 static; drawn mono whatever the mode.
    int stereoMode() const { return m_stereoMode; }
    void setStereoMode(int mode) { m_stereoMode = mode; }
    double eyeSeparation() const { return m_eyeSeparation; }
    void setEyeSeparation(double separation) { m_eyeSeparation = separation; }
    double focus() const { return m_focus; }
    void setFocus(double focus) { m_focus = focus; }
    int currentEye() const { return m_currentEye; }
    // Every frame is drawn again with red and blue exchanged (drivers that
    // report the wrong pixel order).
    bool swapRedBlue() const { return m_swapRedBlue; }
    void setSwapRedBlue(bool swap);
    // Model-view of the last frame without translation and with unit axis
    // columns; read by the axes overlay.
    const std::array<float, 16>& viewRotation() const { return m_viewRotation; }

    // The scale and shift that fit the union of the drawables' boxes (with
    // the origin) into a cube of side 2; identity when no drawable has a box.
    QMatrix4x4 fitMatrix() const;
    // Multiplies the current GL model-view by fitMatrix.
    void fitToView();
    // Camera (mono) and fit: scene coordinates to eye coordinates.
    QMatrix4x4 sceneModelView() const;

    // The scene in an image of the size the settings give for the view's
    // size; alpha gives a transparent background. Throws std::logic_error
    // when no OpenGL context can be had.
    QImage renderImage(const ResolutionSettings& settings, bool alpha);
    // Tiles no larger than this are rendered (a null size: one frame buffer
    // for the whole image when the driver has one).
    void setMaxTileSize(const QSize& size) { m_maxTile = size; }
    // Tile rectangles of a W x H image in tiles of tw x th, column by column,
    // top row first, in image pixels from the top left; the last row and
    // column may reach past the image.
    static std::vector<QRect> imageTiles(int W, int H, int tw, int th);

    // The scene as scene-description text: camera, then the visible
    // drawables in one "union" with the scene matrix; false when the file
    // cannot be written.
    bool exportPov(const QString& path);
    // The visible drawables as a scene-description include file ("union {"
    // block); false when the file cannot be opened.
    bool writeSceneInclude(const QString& path);

    bool isOffscreen() const { return m_offscreen; }

    // Picking, in widget pixels from the top left. The ray runs from the
    // near to the far plane in voxel units of the structure.
    QVector3D pickRay(const QPointF& pos, double nearPoint[3], double farPoint[3]) const;
    void pickVoxel(QMouseEvent* event);
    void pickObject(QMouseEvent* event);
    void pickVoxelAt(const QPointF& pos, Qt::KeyboardModifiers modifiers);
    void pickObjectAt(const QPointF& pos, Qt::KeyboardModifiers modifiers);
    void updateSelectionMeshes();
    void drawSelection();
    void buildSelectionMesh(int index, BaseTAD* object);
    // Triangulated surfaces of the selected objects, relative to the
    // structure origin.
    const std::map<int, PolygonList>& selectionMeshes() const { return m_selectionMeshes; }

public slots:
    void slotUpdate();
    void slotFiberColorsChanged();
    void removeSelection();

protected:
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    explicit GLWidget(QWidget* parent);
    void followLiveState();
    void setUpContextState();
    void logCapabilities();
    void paintFrame();
    void drawScene();
    void storeViewRotation(const QMatrix4x4& modelView);
    void swapRedAndBlue();
    void appendSelectionMesh(int index, const BaseTAD* object);
    // The ray's voxels, first to last, until visit returns true.
    template <typename Visit>
    void walkRay(const QPointF& pos, Visit visit) const;
    // The shared walk over the visible drawables of every scene export.
    void writeDrawablesPov(FILE* file);
    QPointF windowFraction(const QPointF& pos) const;

    std::vector<GLDrawable*> m_drawables;
    GLDrawable* m_volume = nullptr;
    GLCamera m_camera;
    GLLighting m_light;
    GLMovable* m_activeMovable = nullptr;
    Qt::MouseButton m_dragButton = Qt::NoButton;
    std::unique_ptr<QOpenGLContext> m_ownContext;
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::map<int, PolygonList> m_selectionMeshes;
    std::array<float, 16> m_viewRotation{};
    QMatrix4x4 m_frameModelView;
    QSize m_maxTile;
    int m_width = 0;
    int m_height = 0;
    int m_mouseMode = Navigate;
    int m_stereoMode = 0;
    int m_currentEye = 1;
    double m_eyeSeparation = 0.5;
    double m_focus = 0.0;
    bool m_renderingEnabled = true;
    bool m_suspended = false;
    // The size the toolkit last made the framebuffer for.
    QSize m_framebufferSize;
    bool m_offscreen = false;
    bool m_transparentBackground = false;
    bool m_swapRedBlue = false;
    bool m_stereoLogged = false;
    bool m_capabilitiesLogged = false;
    bool m_copyingMovable = false;
};

}  // namespace tessaro
