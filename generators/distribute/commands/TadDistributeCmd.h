#pragma once

#include "app/commands/Cmd.h"
#include "structure/objects/Domain.h"

#include <QString>

namespace tessaro {

// Shakes the analytic objects of a file or of the structure in memory by
// random short shifts without creating overlap, then voxelizes them into a
// new structure that replaces the one in memory together with its objects
// and statistics. One class serves the modules named by the prefix.
class TadDistributeCmd : public Cmd
{
public:
    explicit TadDistributeCmd(const QString& modulePrefix);

    int modifiesStructure() override;
    QString name() override;
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    int mode() const { return m_mode; }

private:
    Domain m_domain;
    QString m_fileName;
    int m_iterations = 0;
    int m_shiftDistance = 0;
    int m_mode = 0;
    int m_randomSeed = 0;
    QString m_name;
};

} // namespace tessaro
