#pragma once

#include "app/commands/HistogramTwinCmd.h"

namespace tessaro {

// "Lacuvar:WaterShed": splits the pore space into single pores by a
// watershed of its distance map.
class WaterShedCmd : public HistogramTwinCmd
{
public:
    QString name() override { return QStringLiteral("Lacuvar:WaterShed"); }
};

}  // namespace tessaro
