#pragma once

#include "app/commands/HistogramTwinCmd.h"

namespace tessaro {

// "Substrel:AnalyzeObjects": counts analytic objects (or the labels of a
// label grid), their overlaps, contacts and volumes.
class AnalyzeObjectsCmd : public HistogramTwinCmd
{
public:
    QString name() override { return QStringLiteral("Substrel:AnalyzeObjects"); }
};

}  // namespace tessaro
