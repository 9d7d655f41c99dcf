#include "view/host/AppViewHost.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "gui/windowhost/RunInGui.h"
#include "gui/windowhost/WindowHost.h"
#include "view/state/ColorOptions.h"
#include "view/view2d/ImageScrollArea.h"
#include "view/view2d/RenderModel2D.h"
#include "view/view2d/Renderer2D.h"
#include "view/view3d/AspectRatioWidget.h"
#include "view/view3d/GLWidget.h"
#include "view/view3d/RenderModel3D.h"
#include "view/view3d/Renderer3D.h"

#include <QAction>

namespace tessaro {

namespace {

// A snapshot over one of the detached view-state models.
template <class Model>
class ModelSnapshot : public ViewHost::Snapshot
{
public:
    void read(SettingsMap& map, int release) override { m_model.read(map, release); }
    void write(SettingsMap& map) override { m_model.write(map); }
    bool checkCondition(QString& message) override { return m_model.checkCondition(message); }
    bool checkValue(QString& message) override { return m_model.checkValue(message); }

private:
    Model m_model;
};

}  // namespace

std::unique_ptr<ViewHost::Snapshot> AppViewHost::make2dSnapshot()
{
    return std::make_unique<ModelSnapshot<RenderModel2D>>();
}

std::unique_ptr<ViewHost::Snapshot> AppViewHost::make3dSnapshot()
{
    return std::make_unique<ModelSnapshot<RenderModel3D>>();
}

const QImage* AppViewHost::image2d()
{
    return Renderer2D::instance().getImage();
}

void AppViewHost::showSavedImage2d()
{
    if (WindowHost::instance()) {
        if (ImageScrollArea* area = ImageScrollArea::instance()) {
            area->updatePixmap();
            area->show();
        }
    }
}

void AppViewHost::apply2dState(SettingsMap& state, double lowerThreshold, double upperThreshold)
{
    Renderer2D& renderer = Renderer2D::instance();
    renderer.read(state, PresentRelease);
    if (renderer.contourView().isShown()) {
        renderer.contourView().colorSettings().setThresholds(lowerThreshold, upperThreshold);
        renderer.contourView().colorSettings().update();
    }
}

QRect AppViewHost::viewport3d()
{
    return GLWidget::instance()->viewport();
}

void AppViewHost::setRenderSize3d(int width, int height)
{
    GLWidget::instance()->setRenderSize(width, height);
}

bool AppViewHost::aspectMode3d(int& mode)
{
    AspectRatioWidget* frame = AspectRatioWidget::instance();
    if (!frame)
        return false;
    mode = frame->getAspectMode();
    return true;
}

void AppViewHost::setAspectMode3d(int mode)
{
    if (AspectRatioWidget* frame = AspectRatioWidget::instance())
        frame->setAspectMode(mode);
}

QImage AppViewHost::renderImage3d(const ResolutionSettings& resolution, bool transparency)
{
    return GLWidget::instance()->renderImage(resolution, transparency);
}

bool AppViewHost::apply3dState(SettingsMap& state, double lowerThreshold, double upperThreshold, QString& message)
{
    Renderer3D& renderer = Renderer3D::instance();
    renderer.read(state, PresentRelease);
    renderer.clearWriteAllKeys();
    RcScalarKernelState& isosurface = renderer.isosurface();
    if (!isosurface.isShown())
        return true;
    if (!isosurface.fieldsValid()) {
        message = QStringLiteral("Isosurface:ColorField or Isosurface:ClipField has no legal value.");
        return false;
    }
    isosurface.colorSettings().setThresholds(lowerThreshold, upperThreshold);
    isosurface.colorSettings().update();
    return true;
}

void AppViewHost::writeViewState(bool threeD, SettingsMap& state, bool allKeys)
{
    Vars& view = threeD ? static_cast<Vars&>(Renderer3D::instance()) : static_cast<Vars&>(Renderer2D::instance());
    const bool savedMode = writeAllViewKeys;
    writeAllViewKeys = savedMode || allKeys;
    try {
        view.write(state);
    } catch (...) {
        writeAllViewKeys = savedMode;
        throw;
    }
    writeAllViewKeys = savedMode;
}

bool AppViewHost::readViewState(bool threeD, SettingsMap& state, int release, QString& message)
{
    Vars& view = threeD ? static_cast<Vars&>(Renderer3D::instance()) : static_cast<Vars&>(Renderer2D::instance());
    try {
        view.read(state, release);
    } catch (const std::exception& error) {
        message = QString::fromUtf8(error.what());
        return false;
    }
    return true;
}

void AppViewHost::write3dStateWithAllKeys(SettingsMap& state)
{
    Renderer3D& renderer = Renderer3D::instance();
    const bool savedMode = writeAllViewKeys;
    writeAllViewKeys = true;
    try {
        renderer.write(state);
    } catch (...) {
        writeAllViewKeys = savedMode;
        throw;
    }
    writeAllViewKeys = savedMode;
}

bool AppViewHost::isRenderingEnabled()
{
    return GLWidget::instance()->isRenderingEnabled();
}

void AppViewHost::setRenderingEnabled(bool enabled)
{
    GLWidget::instance()->setRenderingEnabled(enabled);
    Renderer2D::instance().setRenderingEnabled(enabled);
}

void AppViewHost::switchView(bool threeD)
{
    WindowHost* window = WindowHost::instance();
    if (!window)
        return;
    QAction* action = threeD ? window->show3DViewAction() : window->show2DViewAction();
    if (action)
        action->trigger();
}

void AppViewHost::setMaterialVisible(int material, bool visible)
{
    ColorOptions::instance().visibility.setVisible(material, visible);
}

void AppViewHost::runAsDialog(Cmd& cmd)
{
    runInGui(cmd, true, QString());
}

}  // namespace tessaro
