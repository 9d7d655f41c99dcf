/*
 * Hands the options to the view host first and then to the registered window step, leaving out
 * whichever is not there.
 */
#include "app/viewcommands/OutputOptionsCmd.h"

#include "app/viewcommands/ViewHost.h"

namespace tessaro {

namespace {

std::function<void(const ViewOptions&)>& windowStep()
{
    static std::function<void(const ViewOptions&)> step;
    return step;
}

}  // namespace

void outCmd::setWindowStep(std::function<void(const ViewOptions&)> step)
{
    windowStep() = std::move(step);
}

bool outCmd::run()
{
    if (ViewHost* host = ViewHost::instance())
        host->applyViewOptions(options);
    // Calling an empty std::function would throw std::bad_function_call.
    if (windowStep())
        windowStep()(options);
    return true;
}

}  // namespace tessaro
