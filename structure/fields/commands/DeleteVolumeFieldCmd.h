#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

class VolumeFieldHost;

// "Tessaro:DeleteVolumeField": empties every field slot of the core.
class DeleteVolumeFieldCmd : public Cmd
{
public:
    // Without a host the registered one (currentVolumeFieldHost) is used.
    explicit DeleteVolumeFieldCmd(VolumeFieldHost* host = nullptr) : m_host(host) {}

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:DeleteVolumeField"); }
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
    bool run() override;

private:
    VolumeFieldHost* m_host;
};

}  // namespace tessaro
