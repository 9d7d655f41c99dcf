#pragma once

#include "view/scene/GLMovable.h"

#include <QColor>
#include <QMatrix4x4>
#include <QString>

#include <cstdio>

class QPaintDevice;
class QPainter;

namespace tessaro {

// The movable camera ("Camera") with a 20 degree vertical field of view.
// The picture may be drawn in tiles: the image size is the whole picture,
// the viewport one tile at a tile position counted from the picture's lower
// left corner, and every tile gets exactly its share of the frustum. Text
// overlays are sized in fractions of the whole picture, so they keep their
// place when the picture is tiled or enlarged.
class GLCamera : public GLMovable
{
    Q_OBJECT

public:
    static constexpr float farClippingDistance = 25.0f;

    GLCamera();

    // Program-wide, set by the view options; 0.01 at start.
    static float nearClippingDistance();
    static void setNearClippingDistance(float distance);

    // eyeMode < 1 is mono (eye on the axis); 1 converges on the translated
    // scene origin, other modes on the focus depth.
    QMatrix4x4 projectionMatrix() const;
    QMatrix4x4 modelViewMatrix(int eyeMode, double eyeSeparation, double focus) const;
    QMatrix4x4 overlayMatrix() const;

    // Viewport, projection and model-view on the current context.
    void apply(int eyeMode, double eyeSeparation, double focus);
    // The projection only; leaves the matrix mode at model-view.
    void applyProjection();
    // (0, 0)-(1, 1) spans the whole picture; model-view identity.
    void applyOverlay();

    void setImageSize(int w, int h);
    void setTile(int x, int y, int w, int h);
    void setPaintDevice(QPaintDevice* device) { m_device = device; }
    QPaintDevice* paintDevice() const { return m_device; }
    int imageWidth() const { return m_imageWidth; }
    int imageHeight() const { return m_imageHeight; }
    int viewportWidth() const { return m_viewportWidth; }
    int viewportHeight() const { return m_viewportHeight; }
    int tileX() const { return m_tileX; }
    int tileY() const { return m_tileY; }
    // Off-screen pictures leave out the screen-only halo around texts.
    void setOffscreen(bool offscreen) { m_offscreen = offscreen; }
    bool isOffscreen() const { return m_offscreen; }

    // Text overlays; x from the left, y from the top of the whole picture,
    // both as fractions of it.
    void drawText(const QString& text, float x0, float y0, float x1, float y1, bool alignRight,
                  const QColor& color);
    float textWidth(const QString& text, float y0, float y1);
    float fontSizeFor(float relHeight);
    // A painter on the paint device in pixels of the whole picture from its
    // top left corner; the caller ends and deletes it. Null without a device.
    QPainter* beginPainter();

    // Scene-description camera and scene matrix of the given matrices.
    static void writePovCamera(FILE* file, const QMatrix4x4& projection);
    static void writePovMatrix(FILE* file, const QMatrix4x4& modelView);
    // The same of the current context's projection and model-view matrices;
    // without a current context nothing is written and false returned.
    static bool writePovCamera(FILE* file);
    static bool writePovMatrix(FILE* file);

private:
    QPaintDevice* m_device = nullptr;
    int m_imageWidth = 1;
    int m_imageHeight = 1;
    int m_viewportWidth = 1;
    int m_viewportHeight = 1;
    int m_tileX = 0;
    int m_tileY = 0;
    bool m_offscreen = false;
};

}  // namespace tessaro
