#pragma once

#include "app/commands/Cmd.h"
#include "structure/objects/Domain.h"

namespace tessaro {

// "Solidra:EditDomain": revoxelizes the objects in memory into the command's
// domain, which becomes the core's; its matrix material becomes material 0.
class EditDomainCmd : public Cmd
{
public:
    int modifiesStructure() override { return 2; }
    QString name() override { return QStringLiteral("Solidra:EditDomain"); }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    // The domain is checked as "Solidra:TadAdd" checks its own: the built-in
    // block holds zero counts and a zero voxel length.
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool run() override;

    const Domain& domain() const { return m_domain; }

private:
    Domain m_domain;
};

}  // namespace tessaro
