#pragma once

#include "gui/dialogs/TDialog.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace tessaro {

// Settings of "Lacuvar:OpenAndClosedPorosity": periodicity, neighbourhood,
// inflow planes and the two optional pore files.
class OpenAndClosedPorosityDialog : public TDialog
{
    Q_OBJECT

public:
    OpenAndClosedPorosityDialog();
    ~OpenAndClosedPorosityDialog() override;

    QString commandName() override { return QStringLiteral("Lacuvar:OpenAndClosedPorosity"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;

    QLineEdit* fileNameEdit = nullptr;
    QCheckBox* periodic[3] = {nullptr, nullptr, nullptr};
    // Face, face or edge, face edge or vertex.
    QRadioButton* neighbourhood[3] = {nullptr, nullptr, nullptr};
    // x=1, x=NX, y=1, y=NY, z=1, z=NZ.
    QCheckBox* inflow[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    QCheckBox* writeFile = nullptr;
    QCheckBox* writeVG32 = nullptr;

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
