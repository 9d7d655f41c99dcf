/*
 * Declares a command that keeps its whole parameter set in members, so it can be filled from a
 * settings map, changed through the accessors and written out again. Checks and the run work on
 * these same members.
 */
#pragma once

#include "app/commands/Cmd.h"
#include "solverrun/solvers/ParallelData.h"
#include "structure/materials/ConductivityProperty.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <QString>

namespace tessaro {

// "Caldovar:KestraneThermo": the effective thermal conductivity tensor of the
// structure in memory from the FFT solver's thermal mode.
class KestraneConCmd : public Cmd
{
public:
    KestraneConCmd();
    ~KestraneConCmd() override;

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Caldovar:KestraneThermo"); }
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // Hands out the live table, so edits between readParameters and writeParameters take effect
    // without a setter. The index is the material ID: materials()[1] belongs to voxels of value 1.
    MaterialTable& materials() { return m_materials; }
    ConductivityTable& conductivities() { return m_conductivities; }
    ParallelData& parallel() { return m_parallel; }
    double tolerance() const { return m_tolerance; }
    double maxRunTime() const { return m_maxRunTime; }
    int maxIterations() const { return m_maxIterations; }
    bool loadTofFile() const { return m_loadTofFile; }
    void setLoadTofFile(bool on) { m_loadTofFile = on; }
    const QString& tofFileName() const { return m_tofFileName; }

private:
    MaterialTable m_materials;
    ConductivityTable m_conductivities;
    ParallelData m_parallel;
    // The zeros only last until readParameters replaces them.
    double m_tolerance = 0.0;
    double m_maxRunTime = 0.0;
    int m_maxIterations = 0;
    bool m_loadTofFile = false;
    QString m_tofFileName;
};

}  // namespace tessaro
