/*
 * Declares a command that holds its settings, runs an external solver through a dispatcher and
 * keeps the outcome in itself. A caller fills the settings store, constructs the command, calls
 * prepare and then execute, and reads results() only after both succeed. Per-direction methods and
 * arrays share one index: 0 is x, 1 is y, 2 is z.
 */
#pragma once

#include "app/commands/Cmd.h"
#include "modules/flow/commands/RamixRecords.h"

#include <array>
#include <memory>

namespace tessaro {

// A forward declaration suffices for the unique_ptr return type below, but code that destroys that
// pointer needs the full definition.
class ScriptManager;
class VG;

// Permeability and flow with the console adaptive-tree solver, one run per
// enabled direction, for the Stokes, Stokes-Brinkman, Navier-Stokes and
// Navier-Stokes-Brinkman equations.
class RamixStokesCmd : public Cmd
{
public:
    RamixStokesCmd(const QString& moduleWord, bool brinkman, bool navier);
    ~RamixStokesCmd() override;

    int modifiesStructure() override { return 0; }
    QString name() override { return m_commandName; }
    bool readPostProcessingParameters(SettingsMap& map) override;
    bool writePostProcessingParameters(SettingsMap& map) override;
    bool checkPostProcessingParameters() override;
    bool postProcess(SettingsMap& resultMap, SettingsMap& postProcessingMap, QString& infoPage) override;
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    void readExpertSettings(SettingsMap& map) override;

    bool confirmPeriodicConnectivity();
    // Takes a mutable grid, unlike the const checks beside it, so pass a copy rather than the
    // shared structure.
    bool checkFlowPossible(VG& copy, int direction);
    bool checkVinPoutInlet(const VG& structure, int direction);
    static bool isInletEmpty(const VG& structure, int direction);
    void writeStructureFile(const VG& grid, int direction);
    // The dispatcher run of one direction: argument list, process title,
    // core count and module name.
    std::unique_ptr<ScriptManager> solverScript(int direction) const;
    void runSolver(int direction);
    void readDirectionResults(int direction);
    bool writeResults();
    QString htmlReport() const;

    RamixSolverParameters& parameters() { return m_parameters; }
    // Test evaluated and flowPossible for a direction before using its numbers; with z enabled,
    // k_zz is permeability[2][2].
    RamixFlowResults& results() { return m_results; }
    // The index is unchecked: -1 would wrap to a huge std::size_t and write outside the array.
    void setMediaThickness(int direction, double metres) { m_mediaThickness[std::size_t(direction)] = metres; }

private:
    QString baseName(int direction) const;
    bool runEstimate();

    QString m_commandName;
    QString m_moduleWord;
    std::array<bool, 3> m_directionEnabled{false, false, false};
    bool m_estimateMemory = false;
    std::array<double, 3> m_mediaThickness{};
    RamixSolverParameters m_parameters;
    RamixFlowResults m_results;
};

}  // namespace tessaro
