#pragma once

#include "gui/dialogs/TDialog.h"
#include "gui/inputs/InputGroup.h"

namespace tessaro {

class DynWettingWidget;
class PhysicsInput;
class ResultFileNameInput;
class RelConductBCTab;
class RelConductSolverTab;

// The settings of the relative conductivities and the relative
// diffusivity: result file, phase distribution, the fluids with their
// conductivity when the kind needs one, boundaries and solver options.
class ImbuvarRelConductDialog : public TDialog
{
    Q_OBJECT

public:
    ImbuvarRelConductDialog(const QString& commandName, const QString& propertyTitle, const QString& fluxName,
                            int kind, QWidget* parent = nullptr);
    ~ImbuvarRelConductDialog() override;

    QString commandName() override { return m_commandName; }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;
    void writeMaterialsToMap(SettingsMap& map) override;
    bool applySettings() override;
    // 0 electric conduction, 1 thermal conduction, 2 diffusion.
    int kind() const { return m_kind; }

    ResultFileNameInput* resultFileInput() const { return m_resultFile; }
    DynWettingWidget* wettingWidget() const { return m_wetting; }
    PhysicsInput* materialsInput() const { return m_materials; }
    RelConductBCTab* boundaryWidget() const { return m_boundary; }
    RelConductSolverTab* solverWidget() const { return m_solver; }

protected:
    QLayout* buildWidgets() override;

private:
    QString m_commandName;
    QString m_propertyTitle;
    QString m_fluxName;
    int m_kind;
    InputGroup m_materialsGroup{this};
    ResultFileNameInput* m_resultFile = nullptr;
    DynWettingWidget* m_wetting = nullptr;
    PhysicsInput* m_materials = nullptr;
    RelConductBCTab* m_boundary = nullptr;
    RelConductSolverTab* m_solver = nullptr;
};

}  // namespace tessaro
