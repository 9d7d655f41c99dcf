#pragma once

namespace tessaro {

class ResultPage;
class ResultViewer;

// How the core reaches the result windows without linking widgets: window
// mode installs one at start, command-line mode none, and the core's viewer
// list then holds null entries. The core owns the viewers it got here and
// hands each back to deleteViewer.
class ResultViewerFactory
{
public:
    virtual ~ResultViewerFactory() = default;

    // A visible, raised viewer of a copy of the page.
    virtual ResultViewer* createViewer(const ResultPage& page) = 0;
    // Rebuilds the viewer from a re-read page, shows and raises it again.
    virtual void reloadViewer(ResultViewer* viewer, const ResultPage& page) = 0;
    // Deferred: a viewer may close its own result from one of its slots.
    virtual void deleteViewer(ResultViewer* viewer) = 0;
};

}  // namespace tessaro
