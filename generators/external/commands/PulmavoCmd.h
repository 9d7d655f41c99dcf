#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Pulmavo:CreateLung": grows a lung airway tree with the console airway
// generator, voxelizes the objects it leaves in rn + ".tad" at the command's
// voxel length and installs the structure (ID 0 solid, ID 1 air). The growth
// parameters pass through to the generator unchanged.
class PulmavoCmd : public Cmd
{
public:
    int modifiesStructure() override { return 2; }
    QString name() override { return QStringLiteral("Pulmavo:CreateLung"); }
    bool checkPreconditions() override { return true; }
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool run() override;

    // name + ".pde" in the flat form; false with the map's message when the
    // file cannot be written.
    bool writeDeck(const QString& name, QString* error = nullptr);

    double thresholdValue = 0.0;
    int accuracy = 0;
    double minimum = 0.0;
    double exclusion = 0.0;
    double diameterExponent = 0.0;
    double childLength = 0.0;
    double rightLength = 0.0;
    double leftLength = 0.0;
    double voxelLength = 0.0; // m

    // Voxelizes the objects of the file at voxelLength and installs the
    // grid; nothing is installed on failure (the error text says why).
    bool importObjects(const QString& tadName);
};

} // namespace tessaro
