#include "app/commands/RenderingSwitch.h"

#include "core/startup/Config.h"

#include <utility>

namespace tessaro {

namespace {

RenderingHooks& hooks()
{
    static RenderingHooks instance;
    return instance;
}

bool active()
{
    return Config::instance().gui && hooks().isEnabled && hooks().setEnabled;
}

}  // namespace

void setRenderingHooks(RenderingHooks newHooks)
{
    hooks() = std::move(newHooks);
}

void suspendRendering()
{
    if (active())
        hooks().setEnabled(false);
}

void resumeRendering()
{
    if (active())
        hooks().setEnabled(true);
}

bool isRenderingEnabled()
{
    return active() && hooks().isEnabled();
}

}  // namespace tessaro
