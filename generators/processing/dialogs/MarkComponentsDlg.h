#pragma once

#include "gui/dialogs/TDialog.h"

#include <array>

class QCheckBox;

namespace tessaro {

class ComboInput;
class InputGroup;
class MaterialIDInput;

// "Mark Connected Components": the settings of "Morvane:MarkComponents",
// with the six domain faces (X-, X+, Y-, Y+, Z-, Z+) a component must reach
// stored as "FaceConnected".
class MarkComponentsDlg : public TDialog
{
    Q_OBJECT

public:
    explicit MarkComponentsDlg(QWidget* parent = nullptr);

    QString commandName() override { return QStringLiteral("Morvane:MarkComponents"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override { return extraCheck(); }
    bool extraCheck();

    InputGroup* group = nullptr;
    MaterialIDInput* material = nullptr;
    MaterialIDInput* newMaterial = nullptr;
    ComboInput* neighborhood = nullptr;
    ComboInput* connection = nullptr;
    // In the order X-, X+, Y-, Y+, Z-, Z+.
    std::array<QCheckBox*, 6> faces{};

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
