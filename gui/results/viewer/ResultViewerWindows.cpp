#include "gui/results/viewer/ResultViewerWindows.h"

#include "gui/results/viewer/ResultViewer.h"
#include "gui/results/viewer/ShowResultViewer.h"

#include "core/startup/Config.h"

namespace tessaro {

ResultViewer* ResultViewerWindows::createViewer(const ResultPage& page)
{
    auto* viewer = new ResultViewer(page);
    // Like the main window of a run without interaction.
    if (!Config::instance().isInteractive())
        viewer->setAttribute(Qt::WA_DontShowOnScreen);
    viewer->setVisible(true);
    showResultViewer(viewer);
    return viewer;
}

void ResultViewerWindows::reloadViewer(ResultViewer* viewer, const ResultPage& page)
{
    viewer->buildPages(page);
    viewer->setVisible(true);
    showResultViewer(viewer);
}

void ResultViewerWindows::deleteViewer(ResultViewer* viewer)
{
    // The close button's slot is usually still running on this viewer.
    viewer->hide();
    viewer->deleteLater();
}

}  // namespace tessaro
