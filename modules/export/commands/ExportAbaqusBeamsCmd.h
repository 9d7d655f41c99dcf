#pragma once

#include "app/commands/Cmd.h"

#include <QStringList>

namespace tessaro {

// "Emitrex:AbaqusBeams": the fibres among the analytic objects as chains of
// B31 beam elements in an Abaqus input file, one node set, element set and
// beam section per fibre inside one part instance, then a density block per
// solid material. The objects in memory stay as they are: the optional cut
// at the domain and the division into segments act on a copy.
class ExportAbaqusBeamsCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Emitrex:AbaqusBeams"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString fileName;
    bool cutToDomain = false;
    // Type names of the objects the last run could not write, each once.
    QStringList ignoredTypes;
};

}  // namespace tessaro
