#pragma once

#include <QImage>
#include <QOpenGLWidget>
#include <QRect>

#include <cstdio>
#include <vector>

namespace tessaro {

class GLDrawable;
class ResolutionSettings;

// The 3D view of the main window. On screen it paints only while its
// rendering flag is on; image export renders off screen into a frame buffer
// of the requested size whatever the flag.
class GLWidget : public QOpenGLWidget
{
    Q_OBJECT

public:
    // Created on first use, with the main window as parent when there is one.
    static GLWidget* instance();
    // The view when it exists, without creating it.
    static GLWidget* existingInstance();
    ~GLWidget() override;

    bool isRenderingEnabled() const { return m_renderingEnabled; }
    void setRenderingEnabled(bool enabled);

    void addDrawable(GLDrawable* drawable);
    void removeDrawable(GLDrawable* drawable);
    const std::vector<GLDrawable*>& drawables() const { return m_drawables; }

    // The pixels the view covers, first to last inclusive.
    QRect viewport() const;
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    // Overrides the recorded size (overlays size themselves after it).
    void setSize(int w, int h);
    // Resizes the view to the size an image is to be rendered at.
    void setRenderSize(int w, int h);

    // The scene in an image of the size the settings give for the view's
    // size; alpha gives a transparent background. Throws std::logic_error
    // when no OpenGL context can be had.
    QImage renderImage(const ResolutionSettings& settings, bool alpha);

    // The visible drawables as a scene-description include file ("union {"
    // block); false when the file cannot be opened.
    bool writeSceneInclude(const QString& path);

    bool isOffscreen() const { return m_offscreen; }

public slots:
    void slotUpdate();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    explicit GLWidget(QWidget* parent);
    void drawScene();
    // The one walk over the visible drawables that every scene export shares.
    void writeDrawablesPov(FILE* file);

    std::vector<GLDrawable*> m_drawables;
    int m_width = 0;
    int m_height = 0;
    bool m_renderingEnabled = true;
    bool m_offscreen = false;
    bool m_transparentBackground = false;
};

}  // namespace tessaro
