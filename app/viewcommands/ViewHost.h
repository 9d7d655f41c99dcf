#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <array>
#include <memory>

namespace tessaro {

class Cmd;
class ResolutionSettings;
class ViewOptions;
class SettingsMap;

// What the view commands and the scripting module need from the views and the
// main window above them. The application installs one host at start-up;
// this layer never links the views.
class ViewHost
{
public:
    // A recorded state of the 2D or the 3D view, held as a command's
    // parameters.
    class Snapshot
    {
    public:
        virtual ~Snapshot() = default;
        // Keys in the layout of the release; older layouts are converted.
        virtual void read(SettingsMap& map, int release) = 0;
        // Always in the present layout.
        virtual void write(SettingsMap& map) = 0;
        // False with the text of the first value that does not fit the
        // structure in memory, or that is out of its range.
        virtual bool checkPreconditions(QString& message) = 0;
        virtual bool checkParameters(QString& message) = 0;
    };

    virtual ~ViewHost() = default;

    // The installed host, or none.
    static ViewHost* instance();
    // The caller keeps ownership; none uninstalls.
    static void install(ViewHost* host);

    virtual std::unique_ptr<Snapshot> make2dSnapshot() = 0;
    virtual std::unique_ptr<Snapshot> make3dSnapshot() = 0;

    // The present picture of the 2D view, null without one.
    virtual const QImage* image2d() = 0;
    // After a saved 2D picture: the window's image area shows it (window
    // mode only).
    virtual void showSavedImage2d() = 0;
    // Reads a snapshot in the present layout into the 2D view; a shown
    // contour view takes the thresholds.
    virtual void apply2dState(SettingsMap& state, double lowerThreshold, double upperThreshold) = 0;

    // The 3D view's viewport and its render size.
    virtual QRect viewport3d() = 0;
    virtual void setRenderSize3d(int width, int height) = 0;
    // The aspect mode of the frame around the 3D view; false without a frame.
    virtual bool aspectMode3d(int& mode) = 0;
    virtual void setAspectMode3d(int mode) = 0;
    virtual QImage renderImage3d(const ResolutionSettings& resolution, bool transparency) = 0;
    // Reads a snapshot in the present layout into the 3D view; a shown
    // isosurface takes the thresholds. False with the text when its fields
    // have no legal value.
    virtual bool apply3dState(SettingsMap& state, double lowerThreshold, double upperThreshold,
                              QString& message) = 0;
    // Every key of the 3D view state, defaults included.
    virtual void write3dStateWithAllKeys(SettingsMap& state) = 0;
    // The live 2D or 3D view state; with allKeys hidden renderers write all
    // their variables too.
    virtual void writeViewState(bool threeD, SettingsMap& state, bool allKeys) = 0;
    // Pushes the view options into the views; outside window mode only into
    // the 2D view and the particle display.
    virtual void applyViewOptions(const ViewOptions& options) = 0;
    // Reads a map into the live 2D or 3D view with the release; false with
    // the text when the map cannot be read.
    virtual bool readViewState(bool threeD, SettingsMap& state, int release, QString& message) = 0;

    // Whether the views draw; the command queue switches them off around
    // commands that use them.
    virtual bool isRenderingEnabled() = 0;
    virtual void setRenderingEnabled(bool enabled) = 0;
    // Switches the window to the 2D or the 3D view (window mode only).
    virtual void switchView(bool threeD) = 0;
    virtual void setMaterialVisible(int material, bool visible) = 0;
    // Runs a command as its dialog would: failures are shown, a written
    // result file is opened.
    virtual void runAsDialog(Cmd& cmd) = 0;
    // Whether the 3D view draws particle spheres with shaders (OpenGL 2.0
    // and 3.2), which have no subdivision depth; false without a view.
    virtual bool particleShadersAvailable() { return false; }
    // Whether the 2D view's status strip is switched on (it then carries the
    // 2D scale bar); false without a view.
    virtual bool statusStripShown2d() { return false; }
    // A view-options group ("Logo", "DimBox2D", "DimBox3D", "BoundingBox",
    // "ColorBar") reads itself from the current prefix of from with the
    // release and writes itself at the current prefix of to, in the present
    // layout. False when the host has no such group.
    virtual bool passOptionGroup(const QString& /*name*/, SettingsMap& /*from*/, int /*release*/,
                                 SettingsMap& /*to*/)
    {
        return false;
    }

    // The video export's frame sources. The 2D view: its slice count along
    // its direction (0 without a structure), the shown slice (from 1), and
    // whether its picture carries the colour bar and the status strip.
    virtual int sliceCount2d() { return 0; }
    virtual void setSlice2d(int /*slice*/) {}
    virtual bool drawsColorBar2d() { return false; }
    virtual bool statusBarDrawn2d() { return false; }
    // The viewport the 3D view projects into, set as a resize of the view
    // would, without resizing it.
    virtual void setViewportSize3d(int /*width*/, int /*height*/) {}
    // The 3D camera's orientation as the quaternion w, x, y, z; false
    // without a view.
    virtual bool cameraOrientation3d(std::array<double, 4>& /*q*/) { return false; }
    virtual void setCameraOrientation3d(const std::array<double, 4>& /*q*/) {}
};

}  // namespace tessaro
