#pragma once

#include "gui/dialogs/TDialog.h"
#include "gui/inputs/InputGroup.h"

namespace tessaro {

class ComboInput;
class DoubleInput;
class PhysicsInput;

// The settings of the free-molecular walk ("Osmivar:KnudsenDiffusion"): the
// result file, the number of walks, the seed, the travel distance (3 times
// the domain diagonal in "Auto", shown read-only) and the trajectory file,
// with the constituent materials on their own page.
class KnudsenDialog : public TDialog
{
    Q_OBJECT

public:
    explicit KnudsenDialog(QWidget* parent = nullptr);
    ~KnudsenDialog() override;

    QString commandName() override { return QStringLiteral("Osmivar:KnudsenDiffusion"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    void writeMaterialsToMap(SettingsMap& map) override;
    bool checkInputs() override;
    bool applySettings() override;

    ComboInput* modeInput = nullptr;
    DoubleInput* distanceInput = nullptr;
    // The materials panel; its material rows are shown read-only.
    PhysicsInput* materials() const { return m_materials; }

public slots:
    void travelDistModeChanged(int index);

protected:
    QLayout* buildWidgets() override;

private:
    InputGroup m_inputs{this};
    InputGroup m_materialsGroup{this};
    PhysicsInput* m_materials = nullptr;
};

}  // namespace tessaro
