#pragma once

#include "core/results/ResultPage.h"
#include "gui/results/tabs/VisualisationTab.h"

#include <QWidget>

namespace tessaro {

// The fibre diameter distribution of a fibre analysis: volume fraction over
// diameter, plotted unscaled.
class FilomantDiaTab : public VisualisationTab
{
    Q_OBJECT

public:
    explicit FilomantDiaTab(ResultPage page);
};

}  // namespace tessaro
