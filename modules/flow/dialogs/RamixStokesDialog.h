#pragma once

#include "gui/dialogs/TDialog.h"
#include "gui/inputs/InputGroup.h"

namespace tessaro {

class RamixBoundaryTab;
class RamixPhysicsTab;
class RamixSolverTab;
class ResultFileNameInput;

// The options dialog of the four adaptive-tree flow commands: result file,
// constituent materials, boundary conditions and solver options, written
// under the command name (for example "Hydrelo:SolveRamixNavierStokes").
class RamixStokesDialog : public TDialog
{
    Q_OBJECT

public:
    RamixStokesDialog(const QString& moduleWord, const QString& commandWord, bool brinkman, bool navierStokes);
    ~RamixStokesDialog() override;

    QString commandName() override { return m_commandName; }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    void writeMaterialsToMap(SettingsMap& map) override;
    // The solver tab (restart, inputs, a stopping criterion), then the materials.
    bool checkInputs() override;

    ResultFileNameInput* resultName() const { return m_resultName; }
    RamixPhysicsTab* physicsTab() const { return m_physics; }
    RamixBoundaryTab* boundaryTab() const { return m_boundary; }
    RamixSolverTab* solverTab() const { return m_solver; }

protected:
    QLayout* buildWidgets() override;

private:
    InputGroup m_group;
    QString m_commandName;
    bool m_brinkman;
    bool m_navierStokes;
    ResultFileNameInput* m_resultName = nullptr;
    RamixPhysicsTab* m_physics = nullptr;
    RamixBoundaryTab* m_boundary = nullptr;
    RamixSolverTab* m_solver = nullptr;
};

}  // namespace tessaro
