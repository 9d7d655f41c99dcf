#include "app/viewcommands/ViewImageCmds.h"

#include "app/core/TS.h"
#include "core/startup/Config.h"
#include "gui/mainwindow/MainWnd.h"
#include "view/view2d/ImageScrollArea.h"
#include "view/view2d/Renderer2D.h"
#include "view/view3d/AspectRatioWidget.h"
#include "view/view3d/GLWidget.h"
#include "view/view3d/Renderer3D.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <cstdlib>

namespace tessaro {

namespace {

const char* const noStructure = "You need a structure in memory to do this.";

const char* const contourLower = "ColorMaps:ContourView_ColorMap:LowerThreshold";
const char* const contourUpper = "ColorMaps:ContourView_ColorMap:UpperThreshold";
const char* const isosurfaceShownKey = "RendererData:IsosurfaceShown";
const char* const isosurfaceLower = "RendererData:ColorMaps:Isosurface_ColorMap:LowerThreshold";
const char* const isosurfaceUpper = "RendererData:ColorMaps:Isosurface_ColorMap:UpperThreshold";

QString suffixOf(const QString& fileName)
{
    return fileName.right(3).toUpper();
}

QString text(SettingsMap& map, const char* key)
{
    return map.getString(QLatin1String(key), QString());
}

void switchView(bool threeD)
{
    MainWnd* window = MainWnd::instance();
    if (!window)
        return;
    QAction* action = threeD ? window->show3DViewAction() : window->show2DViewAction();
    if (action)
        action->trigger();
}

}  // namespace

QString imageFormatOf(const QString& fileName)
{
    static const QStringList accepted = {QStringLiteral("XPM"), QStringLiteral("XBM"), QStringLiteral("BMP"),
                                         QStringLiteral("PGM"), QStringLiteral("PPM"), QStringLiteral("PNG"),
                                         QStringLiteral("PBM")};
    const QString suffix = suffixOf(fileName);
    return accepted.contains(suffix) ? suffix : QString();
}

QString checkImageFileName(const QString& fileName)
{
    if (fileName.isEmpty())
        return QStringLiteral("No file name given.");
    if (imageFormatOf(fileName).isEmpty())
        return QStringLiteral("Unsupported file type ") + suffixOf(fileName);
    return QString();
}

std::unique_ptr<RenderModel2D> get2dRenderModel()
{
    SettingsMap map;
    Renderer2D::instance().write(map);
    auto model = std::make_unique<RenderModel2D>();
    model->read(map, PresentRelease);
    return model;
}

bool Save2dImageCmd::readParameters(SettingsMap& map)
{
    fileName = text(map, "FileName");
    return true;
}

bool Save2dImageCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), fileName);
    return true;
}

bool Save2dImageCmd::checkPreconditions()
{
    if (TS::instance().getVG())
        return true;
    m_errorMessage = QLatin1String(noStructure);
    return false;
}

bool Save2dImageCmd::checkParameters()
{
    if (!QFileInfo(fileName).absoluteDir().exists()) {
        m_errorMessage = QStringLiteral("Chosen directory does not exist.");
        return false;
    }
    m_errorMessage = checkImageFileName(fileName);
    return m_errorMessage.isEmpty();
}

bool Save2dImageCmd::run()
{
    const QImage* image = Renderer2D::instance().getImage();
    if (!image)
        return false;
    if (!image->save(fileName, imageFormatOf(fileName).toLatin1().constData())) {
        m_errorMessage = QStringLiteral("Error saving file.");
        return false;
    }
    if (MainWnd::instance()) {
        if (ImageScrollArea* area = ImageScrollArea::instance()) {
            area->updatePixmap();
            area->show();
        }
    }
    return true;
}

bool Save3dImageCmd::readParameters(SettingsMap& map)
{
    fileName = text(map, "FileName");
    resolution = ResolutionSettings();
    resolution.read(map);
    includeTransparency =
        getRelease() >= Release2015 && map.getBool(QStringLiteral("IncludeTransparency"), false);
    return true;
}

bool Save3dImageCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), fileName);
    resolution.write(map);
    map.put(QStringLiteral("IncludeTransparency"), includeTransparency);
    return true;
}

bool Save3dImageCmd::checkParameters()
{
    if (!Config::instance().gui) {
        m_errorMessage =
            QStringLiteral("Tessaro requires option --enable-rendering to save 3D images from the command line.");
        return false;
    }
    m_errorMessage = checkImageFileName(fileName);
    if (!m_errorMessage.isEmpty())
        return false;
    return resolution.check(m_errorMessage);
}

bool Save3dImageCmd::checkPreconditions()
{
    if (!TS::instance().getVG()) {
        m_errorMessage = QLatin1String(noStructure);
        return false;
    }
    savedWidth = -1;
    savedHeight = -1;
    GLWidget* view = GLWidget::instance();
    const QRect viewport = view->viewport();
    const int w = viewport.right() - viewport.left() + 1;
    const int h = viewport.bottom() - viewport.top() + 1;
    const int d = w * resolution.height(h) / h - resolution.width(w);
    if (std::abs(d) <= 1 || resolution.mode != ResolutionSettings::Fixed)
        return true;
    // A fixed size of another aspect ratio: the view takes that ratio for the
    // render, the frame stops forcing its own.
    if (AspectRatioWidget* frame = AspectRatioWidget::instance()) {
        savedAspectMode = frame->getAspectMode();
        frame->setAspectMode(0);
    }
    QCoreApplication::processEvents();
    savedWidth = w;
    savedHeight = h;
    view->setRenderSize(resolution.width(w), resolution.height(h));
    return true;
}

bool Save3dImageCmd::run()
{
    switchView(true);
    QCoreApplication::processEvents();
    GLWidget* view = GLWidget::instance();
    const QImage image = view->renderImage(resolution, includeTransparency);
    if (image.isNull() || !image.save(fileName, imageFormatOf(fileName).toLatin1().constData()))
        throw FileWriteError(QStringLiteral("Error while writing file '") + fileName + QStringLiteral("'."));
    if (savedWidth != -1) {
        view->setRenderSize(savedWidth, savedHeight);
        if (AspectRatioWidget* frame = AspectRatioWidget::instance())
            frame->setAspectMode(savedAspectMode);
    }
    return true;
}

bool Set2dViewStatus::readParameters(SettingsMap& map)
{
    contourShown = map.getBool(getRelease() < Release2015 ? QStringLiteral("ContourShown")
                                                          : QStringLiteral("ContourViewShown"),
                               false);
    if (contourShown) {
        lowerThreshold = map.getDouble(QLatin1String(contourLower), 0.0);
        upperThreshold = map.getDouble(QLatin1String(contourUpper), 0.0);
    }
    model.read(map, getRelease());
    return true;
}

bool Set2dViewStatus::writeParameters(SettingsMap& map)
{
    model.write(map);
    if (contourShown) {
        map.put(QLatin1String(contourLower), lowerThreshold);
        map.put(QLatin1String(contourUpper), upperThreshold);
    }
    return true;
}

bool Set2dViewStatus::checkPreconditions() { return model.checkCondition(m_errorMessage); }

bool Set2dViewStatus::checkParameters() { return model.checkValue(m_errorMessage); }

bool Set2dViewStatus::run()
{
    // The snapshot writes in the present layout, so the renderer reads it as
    // such whatever release the macro had.
    SettingsMap state;
    model.write(state);
    Renderer2D& renderer = Renderer2D::instance();
    renderer.read(state, PresentRelease);
    if (renderer.contourView().isShown()) {
        renderer.contourView().colorSettings().setThresholds(lowerThreshold, upperThreshold);
        renderer.contourView().colorSettings().update();
    }
    switchView(false);
    return true;
}

bool Set3dViewStatus::readParameters(SettingsMap& map)
{
    isosurfaceShown = map.getBool(QLatin1String(isosurfaceShownKey), false);
    if (isosurfaceShown) {
        lowerThreshold = map.getDouble(QLatin1String(isosurfaceLower), 0.0);
        upperThreshold = map.getDouble(QLatin1String(isosurfaceUpper), 0.0);
    }
    model.read(map, getRelease());
    return true;
}

bool Set3dViewStatus::writeParameters(SettingsMap& map)
{
    map.put(QLatin1String(isosurfaceShownKey), isosurfaceShown);
    if (isosurfaceShown) {
        map.put(QLatin1String(isosurfaceLower), lowerThreshold);
        map.put(QLatin1String(isosurfaceUpper), upperThreshold);
    }
    model.write(map);
    return true;
}

bool Set3dViewStatus::checkPreconditions() { return model.checkCondition(m_errorMessage); }

bool Set3dViewStatus::checkParameters() { return model.checkValue(m_errorMessage); }

bool Set3dViewStatus::run()
{
    if (!Config::instance().gui)
        return true;
    switchView(true);
    QCoreApplication::processEvents();
    SettingsMap state;
    model.write(state);
    Renderer3D& renderer = Renderer3D::instance();
    renderer.read(state, PresentRelease);
    renderer.clearWriteAllKeys();
    RcScalarKernelState& isosurface = renderer.isosurface();
    if (!isosurface.isShown())
        return true;
    if (!isosurface.fieldsValid()) {
        m_errorMessage = QStringLiteral("Isosurface:ColorField or Isosurface:ClipField has no legal value.");
        return false;
    }
    isosurface.colorSettings().setThresholds(lowerThreshold, upperThreshold);
    isosurface.colorSettings().update();
    return true;
}

}  // namespace tessaro
