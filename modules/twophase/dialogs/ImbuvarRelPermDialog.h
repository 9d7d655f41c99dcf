#pragma once

#include "gui/dialogs/TDialog.h"
#include "gui/inputs/InputGroup.h"

namespace tessaro {

class DynWettingWidget;
class PhysicsInput;
class ResultFileNameInput;
class RelPermBCWidget;
class RelPermSolverWidget;

// The settings of the relative permeability: result file, phase
// distribution, the two fluids, the computation directions and the flow
// solver. The run block always gets a tolerance stop and no limits unless
// the chosen solver tab writes its own.
class ImbuvarRelPermDialog : public TDialog
{
    Q_OBJECT

public:
    explicit ImbuvarRelPermDialog(const QString& commandName, QWidget* parent = nullptr);
    ~ImbuvarRelPermDialog() override;

    QString commandName() override { return m_commandName; }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    ResultFileNameInput* resultFileInput() const { return m_resultFile; }
    DynWettingWidget* wettingWidget() const { return m_wetting; }
    PhysicsInput* materialsInput() const { return m_materials; }
    RelPermBCWidget* boundaryWidget() const { return m_boundary; }
    RelPermSolverWidget* solverWidget() const { return m_solver; }

protected:
    QLayout* buildWidgets() override;

private:
    QString m_commandName;
    InputGroup m_materialsGroup{this};
    ResultFileNameInput* m_resultFile = nullptr;
    DynWettingWidget* m_wetting = nullptr;
    PhysicsInput* m_materials = nullptr;
    RelPermBCWidget* m_boundary = nullptr;
    RelPermSolverWidget* m_solver = nullptr;
};

}  // namespace tessaro
