#pragma once

namespace tessaro {

// Stop and restart the redrawing of the 3D view and the 2D slice view around
// macro runs, over the rendering switch the views install. Both do nothing
// without the main window.
void suspendViewUpdates();
void resumeViewUpdates();

// Suspends the view updates for its lifetime, so that an exception leaving a
// macro run never leaves the views frozen.
class ViewUpdatesSuspended
{
public:
    ViewUpdatesSuspended() { suspendViewUpdates(); }
    ~ViewUpdatesSuspended() { resumeViewUpdates(); }
    ViewUpdatesSuspended(const ViewUpdatesSuspended&) = delete;
    ViewUpdatesSuspended& operator=(const ViewUpdatesSuspended&) = delete;
};

}  // namespace tessaro
