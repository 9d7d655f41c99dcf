#pragma once

#include "app/main/StartupOptions.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace tessaro {

class CmdQueue;
class LIC;
class Logo3D;
class OverlayDrawables3D;
class STLDrawable;
class StreamLines;
namespace ParticleVis {
class ParticlesDrawable;
}
class TensorRenderer;
class VGDrawable;

// Everything between the process set-up and its end: the command line, the
// configuration, settings and log, the commands run at start, the files and
// macros named on the command line and the event loop. Returns the exit code.
int runApplication(int argc, char** argv);

bool loadStartupStructure(const QString& path);
bool loadStartupObjects(const QString& path);

// Fills the queue from the macros named on the command line; returns 0, or
// 1 for an unexpected file and 2 for a check error (the queue is then empty).
int assembleQueue(const StartupOptions& options, CmdQueue& queue);

// Makes the main window of window mode; without one a plain window stands in.
void setMainWindowFactory(std::function<QWidget*()> factory);

// The window of window mode as start-up builds it: the module panels of this
// build registered first, then the installed factory's window or the main
// window with the 2D and 3D views in its view cell.
QWidget* createMainWindow();

// The drawables of the window's 3D view, in drawing order: the structure's
// surface, the overlays, the data renderers, the logo. Made after the window
// and dropped before it goes, so none outlives the view's context.
struct ViewDrawables3D
{
    ViewDrawables3D();
    ~ViewDrawables3D();
    ViewDrawables3D(const ViewDrawables3D&) = delete;
    ViewDrawables3D& operator=(const ViewDrawables3D&) = delete;

    std::unique_ptr<VGDrawable> surface;
    std::unique_ptr<OverlayDrawables3D> overlays;
    std::unique_ptr<STLDrawable> meshes;
    std::unique_ptr<TensorRenderer> tensors;
    std::unique_ptr<ParticleVis::ParticlesDrawable> particles;
    std::unique_ptr<StreamLines> streamlines;
    // The slice of the line integral convolution, on the view state's group.
    std::unique_ptr<LIC> lic;
    // Made last, so that it is drawn over everything.
    std::unique_ptr<Logo3D> logo;
};

}  // namespace tessaro
