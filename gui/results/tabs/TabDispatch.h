#pragma once

#include "core/results/ResultPage.h"

#include <QString>

#include <functional>

namespace tessaro {

class VisualisationTab;

// Which tab class fits the command that wrote the result, and the filter
// tab's extra argument (else 0); empty when no tab fits. Whole names, exact
// letter case.
QString visualisationTabClass(ResultPage page, int* argument = nullptr);

// The "Visualization" tab of the result, without parent, or null when no tab
// fits or the fitting tab is not part of this build.
VisualisationTab* createVisualisationTab(ResultPage page);

// Tab classes of libraries above this one (the master variation tab) join the
// dispatch here; argument is the row's extra constructor argument.
using VisualisationTabFactory = std::function<VisualisationTab*(ResultPage page, int argument)>;
void registerVisualisationTab(const QString& tabClass, VisualisationTabFactory factory);

}  // namespace tessaro
