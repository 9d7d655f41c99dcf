/*
 * Brings a result window to the front, through the window host while there is one, else directly;
 * null does nothing.
 */
#include "gui/results/viewer/ShowResultViewer.h"

#include "gui/windowhost/WindowHost.h"

#include <QWidget>

namespace tessaro {

void showResultViewer(QWidget* viewer)
{
    if (!viewer)
        return;
    if (WindowHost* window = WindowHost::instance()) {
        window->raiseAfterProgress(viewer);
        return;
    }
    viewer->raise();
    viewer->activateWindow();
}

}  // namespace tessaro
