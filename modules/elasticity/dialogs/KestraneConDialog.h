#pragma once

#include "gui/dialogs/TDialog.h"
#include "gui/inputs/InputGroup.h"

namespace tessaro {

class BoolInput;
class BoundaryInput;
class FileInput;
class ParallelDataInput;
class PhysicsInput;

// The settings dialog of the FFT thermal conductivity command
// "Caldovar:KestraneThermo": constituent materials, the (periodic) boundary
// conditions and the solver options in one "SolverData" block.
class KestraneConDialog : public TDialog
{
    Q_OBJECT

public:
    KestraneConDialog();
    ~KestraneConDialog() override;

    QString commandName() override { return QStringLiteral("Caldovar:KestraneThermo"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    void writeMaterialsToMap(SettingsMap& map) override;
    bool checkInputs() override;
    // The chosen constituent materials become those of the structure.
    bool applySettings() override;

    BoolInput* loadTofFile() const { return m_loadTof; }
    FileInput* tofFileName() const { return m_tofName; }
    ParallelDataInput* parallel() const { return m_parallel; }
    BoundaryInput* boundary(int i) const { return m_boundary[i]; }

protected:
    QLayout* buildWidgets() override;

private:
    InputGroup m_solverGroup{this};
    InputGroup m_materialsGroup{this};
    InputGroup m_boundaryGroup{this};
    ParallelDataInput* m_parallel = nullptr;
    BoolInput* m_loadTof = nullptr;
    FileInput* m_tofName = nullptr;
    BoundaryInput* m_boundary[2] = {};
    PhysicsInput* m_materials = nullptr;
};

}  // namespace tessaro
