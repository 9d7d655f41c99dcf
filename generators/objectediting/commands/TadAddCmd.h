#pragma once

#include "app/commands/Cmd.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"

#include <memory>
#include <vector>

namespace tessaro {

// "Solidra:TadAdd": voxelizes the objects of its block, each with its
// material ID, into a new structure of its own domain, or with KeepStructure
// into the structure in memory after the objects already there. The domain's
// matrix material becomes material 0 when the run succeeds.
class TadAddCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Solidra:TadAdd"); }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool run() override;

    const std::vector<std::unique_ptr<BaseTAD>>& objects() const { return m_objects; }
    const std::vector<int>& materialIds() const { return m_materialIds; }
    bool keepStructure() const { return m_keepStructure; }
    const Domain& domain() const { return m_domain; }

private:
    std::vector<std::unique_ptr<BaseTAD>> m_objects;
    std::vector<int> m_materialIds;
    bool m_keepStructure = false;
    Domain m_domain;
};

}  // namespace tessaro
