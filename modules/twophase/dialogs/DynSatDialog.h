#pragma once

#include "gui/dialogs/TDialog.h"

#include <array>

class QLineEdit;
class QRadioButton;

namespace tessaro {

class YoungLaplaceBox;

// The settings of the dynamic saturation: result file, interface parameters
// and the side from which the non-wetting phase intrudes (0 X+, 1 X-, 2 Y+,
// 3 Y-, 4 Z+, 5 Z-).
class DynSatDialog : public TDialog
{
    Q_OBJECT

public:
    explicit DynSatDialog(QWidget* parent = nullptr);
    ~DynSatDialog() override;

    QString commandName() override { return QStringLiteral("Imbuvar:DynamicSaturation"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    QLineEdit* fileEdit() const { return m_file; }
    YoungLaplaceBox* interfaceBox() const { return m_interface; }
    QRadioButton* sideButton(int direction) const { return m_sides[std::size_t(direction)]; }

protected:
    QLayout* buildWidgets() override;

private:
    QLineEdit* m_file = nullptr;
    YoungLaplaceBox* m_interface = nullptr;
    std::array<QRadioButton*, 6> m_sides{};
};

}  // namespace tessaro
