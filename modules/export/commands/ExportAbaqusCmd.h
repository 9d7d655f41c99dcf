#pragma once

#include "app/commands/Cmd.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/materials/MechanicalPropertiesTable.h"

#include <array>

namespace tessaro {

// "Emitrex:Abaqus": the structure in memory as an Abaqus input deck at
// "FileName" (the deck and its ".msh" mesh) with the isotropic laws of its
// materials and the chosen load cases; the solver is not started.
class ExportAbaqusCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Emitrex:Abaqus"); }
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString fileName;
    int solverType = 0;
    double accuracy = 0.0;
    int abaqusVersion = 0;
    double displacement = 0.0;
    bool periodic = false;
    // XX, YY, ZZ, YZ, XZ, XY.
    std::array<bool, 6> loadCases{};
    MaterialTable materials;
    MechanicalPropertiesTable mechanical;
};

}  // namespace tessaro
