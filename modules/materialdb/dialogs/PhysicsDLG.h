#pragma once

#include "gui/dialogs/TDialog.h"

#include <QString>

#include <array>

namespace tessaro {

class InputGroup;
class PhysicsInput;

// "Select Constituent Materials": the materials of the 16 material IDs of the
// structure in memory, outside any simulation dialog. Its whole content is a
// constituent-materials panel; accepting it runs "ConstituentMaterials",
// which installs the materials in the application core.
class PhysicsDLG : public TDialog
{
    Q_OBJECT

public:
    // The property kinds the panel offers, in the panel's order.
    PhysicsDLG(bool withSolidDensity, bool withFluid, bool withPermeability, bool withMechanics,
               bool withElectricalConductivity, bool withThermalConductivity, bool withDiffusion, bool chooseFluid,
               bool porousFluids);
    ~PhysicsDLG() override;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    void writeMaterialsToMap(SettingsMap& map) override;
    // The panel's check.
    bool checkInputs() override;
    // Runs the command; its failure keeps the dialog open.
    bool applySettings() override;

    PhysicsInput* panel() const { return m_panel; }

protected:
    QLayout* buildWidgets() override;

private:
    std::array<bool, 9> m_options{};
    InputGroup* m_group = nullptr;
    PhysicsInput* m_panel = nullptr;
};

}  // namespace tessaro
