#pragma once

#include <QObject>
#include <QString>

#include <cstdio>

namespace tessaro {

// Something the 3D view draws. A drawable registers itself with the view
// (creating the view on first use) when it is born and leaves it when it
// dies; the view only refers to it. Drawables that should not appear are
// hidden, not removed. GL objects are made on first draw, since the view has
// no context before it is first shown.
class GLDrawable : public QObject
{
    Q_OBJECT

public:
    GLDrawable();
    ~GLDrawable() override;
    GLDrawable(const GLDrawable&) = delete;
    GLDrawable& operator=(const GLDrawable&) = delete;

    // Called with the view's context current and its camera matrices set.
    virtual void draw() = 0;
    // 2D content of the view's overlay pass, in the camera's overlay
    // projection (0..1 over the whole picture).
    virtual void drawOverlay() {}
    // Scene-description text of the drawable inside the view's "union" block;
    // false (and nothing written) when it cannot be exported.
    virtual bool writePov(FILE* file);
    // The drawable's box in scene coordinates; false when it takes no part in
    // fitting the view.
    virtual bool getBoundingBox(float min[3], float max[3]);
    // Binary STL of the drawable's surface, coordinates scaled by the length
    // factor; false when the drawable has no such export or the file fails.
    virtual bool writeStl(const QString& fileName, double lengthFactor);
    virtual bool hasExtra() { return false; }
    virtual void show() { m_visible = true; }

    void hide() { m_visible = false; }
    bool isVisible() const { return m_visible; }

public slots:
    void setVisible(bool visible);

private:
    bool m_visible = true;
};

}  // namespace tessaro
