#include "gui/results/viewer/ShowResultViewer.h"

#include "gui/windowhost/WindowHost.h"
#include "solverrun/widgets/ProgressDialog.h"

#include <QWidget>

namespace tessaro {

void showResultViewer(QWidget* viewer)
{
    if (!viewer)
        return;
    WindowHost* window = WindowHost::instance();
    if (window && window->progressDialog()) {
        window->progressDialog()->raiseAfterProgress(viewer);
        return;
    }
    viewer->raise();
    viewer->activateWindow();
}

}  // namespace tessaro
