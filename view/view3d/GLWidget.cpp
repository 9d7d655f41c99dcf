#include "view/view3d/GLWidget.h"

#include "app/viewcommands/ResolutionSettings.h"
#include "core/TSUtilityLib/Logger.h"
#include "gui/windowhost/WindowHost.h"
#include "view/state/ColorOptions.h"
#include "view/view3d/GLDrawable.h"

#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace tessaro {

namespace {

const char* const contextError = "GLWidget::makeCurrent(): Current context does not exist or is not valid!";

QPointer<GLWidget>& theView()
{
    static QPointer<GLWidget> widget;
    return widget;
}

}  // namespace

GLWidget* GLWidget::instance()
{
    QPointer<GLWidget>& widget = theView();
    if (!widget)
        widget = new GLWidget(WindowHost::instance());
    return widget;
}

GLWidget* GLWidget::existingInstance()
{
    return theView();
}

GLWidget::GLWidget(QWidget* parent)
    : QOpenGLWidget(parent)
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(24);
    setFormat(format);
    connect(&ColorOptions::instance().colors, &TSColors::changed, this, &GLWidget::slotUpdate);
}

GLWidget::~GLWidget() = default;

void GLWidget::setRenderingEnabled(bool enabled)
{
    m_renderingEnabled = enabled;
    if (enabled)
        slotUpdate();
}

void GLWidget::addDrawable(GLDrawable* drawable)
{
    if (std::find(m_drawables.begin(), m_drawables.end(), drawable) != m_drawables.end())
        logMessage("GLWidget::addDrawable() - WARNING - drawable added twice!\n");
    m_drawables.push_back(drawable);
}

void GLWidget::removeDrawable(GLDrawable* drawable)
{
    const auto it = std::find(m_drawables.begin(), m_drawables.end(), drawable);
    if (it == m_drawables.end()) {
        logMessage("Warning: GLWidget::removeDrawable(): drawable not in list!\n");
        return;
    }
    m_drawables.erase(it);
}

QRect GLWidget::viewport() const
{
    const int w = m_width > 0 ? m_width : width();
    const int h = m_height > 0 ? m_height : height();
    return QRect(0, 0, std::max(1, w), std::max(1, h));
}

void GLWidget::setSize(int w, int h)
{
    m_width = w;
    m_height = h;
}

void GLWidget::setRenderSize(int w, int h)
{
    resize(w, h);
    setSize(w, h);
}

void GLWidget::slotUpdate()
{
    if (isVisible() && m_renderingEnabled)
        update();
}

void GLWidget::initializeGL()
{
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (!current || !current->isValid())
        throw std::logic_error("GLWidget::initializeGL(): Current context does not exist or is not valid!");
    QOpenGLFunctions* gl = current->functions();
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthFunc(GL_LESS);
    gl->glEnable(GL_CULL_FACE);
    gl->glCullFace(GL_BACK);
    gl->glDisable(GL_BLEND);
}

void GLWidget::resizeGL(int w, int h)
{
    m_width = w;
    m_height = h;
}

void GLWidget::paintGL()
{
    if ((!isVisible() && !m_offscreen) || (!m_renderingEnabled && !m_offscreen))
        return;
    drawScene();
}

void GLWidget::drawScene()
{
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (!current || !current->isValid())
        throw std::logic_error("GLWidget::paintGL(): Current context does not exist or is not valid!");
    QOpenGLFunctions* gl = current->functions();
    const TSColors& colors = ColorOptions::instance().colors;
    if (m_transparentBackground)
        gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    else
        gl->glClearColor(colors.getBackgroundRed() / 255.0f, colors.getBackgroundGreen() / 255.0f,
                         colors.getBackgroundBlue() / 255.0f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (GLDrawable* drawable : m_drawables)
        if (drawable->isVisible())
            drawable->draw();
}

QImage GLWidget::renderImage(const ResolutionSettings& settings, bool alpha)
{
    const QRect view = viewport();
    const int w = std::max(1, settings.width(view.width()));
    const int h = std::max(1, settings.height(view.height()));

    // The widget's own context exists only once it was shown; a hidden view
    // renders through a context of its own.
    std::unique_ptr<QOpenGLContext> ownContext;
    std::unique_ptr<QOffscreenSurface> surface;
    if (context() && context()->isValid()) {
        makeCurrent();
    } else {
        ownContext = std::make_unique<QOpenGLContext>();
        ownContext->setFormat(format());
        surface = std::make_unique<QOffscreenSurface>();
        surface->setFormat(format());
        surface->create();
        if (!ownContext->create() || !surface->isValid() || !ownContext->makeCurrent(surface.get()))
            throw std::logic_error(contextError);
    }
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (!current || !current->isValid())
        throw std::logic_error(contextError);
    QOpenGLFunctions* gl = current->functions();

    QOpenGLFramebufferObjectFormat fboFormat;
    fboFormat.setAttachment(QOpenGLFramebufferObject::Depth);
    fboFormat.setTextureTarget(GL_TEXTURE_2D);
    fboFormat.setInternalTextureFormat(alpha ? GL_RGBA8 : GL_RGB8);
    QOpenGLFramebufferObject fbo(w, h, fboFormat);
    QImage image;
    if (fbo.isValid()) {
        logMessage("renderImage: OpenGL FBO is available and valid.\n");
        logMessage("rendering %d x %d tiles\n", 1, 1);
        m_offscreen = true;
        m_transparentBackground = alpha;
        fbo.bind();
        gl->glViewport(0, 0, w, h);
        try {
            drawScene();
        } catch (...) {
            m_offscreen = false;
            m_transparentBackground = false;
            fbo.release();
            throw;
        }
        gl->glFinish();
        fbo.release();
        image = fbo.toImage().convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        m_offscreen = false;
        m_transparentBackground = false;
    } else {
        logMessage("renderImage: OpenGL FBO is available but not valid, using standard framebuffer.\n");
    }
    if (ownContext)
        ownContext->doneCurrent();
    else
        doneCurrent();
    return image;
}

void GLWidget::writeDrawablesPov(FILE* file)
{
    for (GLDrawable* drawable : m_drawables)
        if (drawable->isVisible())
            drawable->writePov(file);
}

bool GLWidget::writeSceneInclude(const QString& path)
{
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "w");
    if (!file)
        return false;
    std::fputs("union {\n", file);
    writeDrawablesPov(file);
    std::fputs("}\n", file);
    return std::fclose(file) == 0;
}

}  // namespace tessaro
