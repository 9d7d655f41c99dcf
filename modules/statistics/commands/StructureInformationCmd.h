#pragma once

#include "app/commands/Cmd.h"
#include "modules/statistics/commands/StatisticsMaterials.h"

namespace tessaro {

// "Substrel:StructureInformation": porosity, solid volume fraction, object
// count, solid mass, density and grammage along each axis, and the volume
// fraction of every material ID and material name of the structure in
// memory, as result keys and an HTML summary. Reads only; the numbers come
// from the structure's per-material counts (StructureStatistics).
class StructureInformationCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Substrel:StructureInformation"); }
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    StatisticsMaterials& materials() { return m_materials; }

private:
    StatisticsMaterials m_materials;
};

}  // namespace tessaro
