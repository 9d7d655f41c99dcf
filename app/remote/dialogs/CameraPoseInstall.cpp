#include "app/remote/dialogs/CameraPoseInstall.h"

#include "app/remote/commands/Set3DView.h"
#include "view/scene/Quaternion.h"
#include "view/view3d/Renderer3D.h"

namespace tessaro {

namespace {

// The camera of the process-wide 3D view state; its setters notify the view
// only on a real change.
class RendererCameraHost : public CameraPoseHost
{
public:
    std::array<float, 3> position() override { return Renderer3D::instance().camera.getTranslation(); }
    void setPosition(const std::array<float, 3>& position) override
    {
        Renderer3D::instance().camera.setTranslation(position);
    }
    std::array<double, 4> orientation() override
    {
        const Quaternion& q = Renderer3D::instance().camera.getOrientation();
        return {q.w, q.x, q.y, q.z};
    }
    void setOrientation(const std::array<double, 4>& q) override
    {
        Renderer3D::instance().camera.setOrientation(Quaternion{q[0], q[1], q[2], q[3]});
    }
};

RendererCameraHost cameraHost;

}  // namespace

void installCameraPoseHost()
{
    CameraPoseHost::install(&cameraHost);
}

void uninstallCameraPoseHost()
{
    if (CameraPoseHost::instance() == &cameraHost)
        CameraPoseHost::install(nullptr);
}

}  // namespace tessaro
