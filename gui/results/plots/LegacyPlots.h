#pragma once

#include "core/results/ResultPage.h"

class QWidget;

namespace tessaro {

// The "Plots" page of a result written before plot definitions existed:
// the graph tab that fits the result's command, or null for no page. The
// viewer is only the parent of splitters; the caller owns the page.
QWidget* buildLegacyPlots(QWidget* viewer, ResultPage page);

}  // namespace tessaro
