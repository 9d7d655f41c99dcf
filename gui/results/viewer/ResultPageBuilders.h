#pragma once

#include "core/results/ResultPage.h"

#include <functional>

class QWidget;

namespace tessaro {

class ResultViewer;

// The pages that the plot and post-processing libraries give the viewer.
// They sit above the viewer in the link order, so the program installs them
// at start-up; a builder left empty leaves its page out.
struct ResultPageBuilders
{
    // The "Plots" page from the post-processing map's plot definitions.
    std::function<QWidget*(const SettingsMap& postProcessingMap)> plots;
    // The "Plots" page of results written before release "2017", or null.
    std::function<QWidget*(ResultViewer* viewer, const ResultPage& page)> legacyPlots;
    // The post-processing panel of the result's command, already given the
    // post-processing map, or null.
    std::function<QWidget*(const ResultPage& page)> postProcessingPanel;

    static ResultPageBuilders& instance();
};

}  // namespace tessaro
