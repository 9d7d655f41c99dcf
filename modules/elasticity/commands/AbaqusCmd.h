/*
 * Declares a command that keeps its solver options and two material tables between reading,
 * adjusting, checking and running. The accessors hand out references to the tables and load cases,
 * so a caller can change them in place, while the version and displacement are only readable.
 */
#pragma once

#include "app/commands/Cmd.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/materials/MechanicalPropertiesTable.h"

#include <QString>

#include <array>

namespace tessaro {

// "Tensivar:SolveAbaqus": the effective stiffness of the structure in memory
// from the external finite-element program, for isotropic materials.
class AbaqusCmd : public Cmd
{
public:
    AbaqusCmd();
    ~AbaqusCmd() override;

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tensivar:SolveAbaqus"); }
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override;
    // Nothing is tested here: values that are too small are raised in adjustParameters, and the
    // laws are examined in checkPreconditions.
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    MaterialTable& materials() { return m_materials; }
    MechanicalPropertiesTable& mechanicalProperties() { return m_mechanical; }
    std::array<bool, 6>& loadCases() { return m_loadCases; }
    int abaqusVersion() const { return m_abaqusVersion; }
    double displacement() const { return m_displacement; }

private:
    double m_accuracy = 0.0;
    int m_abaqusVersion = 0;
    double m_displacement = 0.0;
    int m_solverType = 0;
    bool m_periodic = false;
    // All cases start disabled; the index order is that of the tensor rows.
    std::array<bool, 6> m_loadCases{};
    bool m_discardTemporaryFiles = false;
    MaterialTable m_materials;
    // Entry i describes the same material as entry i of m_materials, so both must be changed
    // together.
    MechanicalPropertiesTable m_mechanical;
};

}  // namespace tessaro
