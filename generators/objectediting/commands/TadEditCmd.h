#pragma once

#include "app/commands/Cmd.h"
#include "structure/objects/BaseTAD.h"

#include <memory>
#include <vector>

namespace tessaro {

// "Solidra:TadEdit": removes, replaces and recolours the objects in memory,
// addressed by their numbers from 1, and voxelizes the result into a new
// structure of the core's domain. Removal wins; the last entry for a number
// decides; new IDs go modulo 16.
class TadEditCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Solidra:TadEdit"); }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool checkPreconditions() override;
    // Negative new IDs and fewer new IDs than recoloured numbers would leave
    // IDs outside the grid's range or silently unchanged objects.
    bool checkParameters() override;
    bool run() override;

private:
    std::vector<int> m_remove;
    std::vector<int> m_recolour;
    std::vector<int> m_newIds;
    std::vector<int> m_replace;
    std::vector<std::unique_ptr<BaseTAD>> m_replacements;
};

}  // namespace tessaro
