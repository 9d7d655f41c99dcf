/*
 * Returning true from the filter stops Qt from delivering the event.
 */
#include "gui/inputs/AllEventsFilter.h"

namespace tessaro {

AllEventsFilter::AllEventsFilter() = default;

bool AllEventsFilter::eventFilter(QObject*, QEvent*)
{
    return true;
}

}  // namespace tessaro
