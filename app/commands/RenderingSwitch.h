#pragma once

#include <functional>

namespace tessaro {

// The rendering flags of the 3D view widget and of the 2D slice renderer, as
// the queue switches them around commands that use the view. The views sit
// above the command framework, so they hand in their switch when the view
// commands are registered; without one, rendering counts as off and the
// calls do nothing.
struct RenderingHooks
{
    std::function<bool()> isEnabled;
    std::function<void(bool)> setEnabled;
};

void setRenderingHooks(RenderingHooks hooks);

// Window mode only; outside it they do nothing and rendering counts as off.
void suspendRendering();
void resumeRendering();
bool isRenderingEnabled();

}  // namespace tessaro
