#pragma once

#include "app/commands/HistogramTwinCmd.h"

namespace tessaro {

// "Substrel:ComponentAnalysis": the connected components of the structure,
// counted in the volume and per slice, with a histogram of their volumes.
class ComponentAnalysisCmd : public HistogramTwinCmd
{
public:
    QString name() override { return QStringLiteral("Substrel:ComponentAnalysis"); }
};

}  // namespace tessaro
