#pragma once

#include "gui/dialogs/TDialog.h"

namespace tessaro {

class BoolInput;
class ComboInput;
class InputGroup;
class MultiMaterialIDInput;

// Settings of "Lacuvar:EDT". The signed distance always uses the half-voxel
// grid, so its switch sets and greys out "High Resolution".
class EuclideanDTDlg : public TDialog
{
    Q_OBJECT

public:
    EuclideanDTDlg();
    ~EuclideanDTDlg() override;

    QString commandName() override { return QStringLiteral("Lacuvar:EDT"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    InputGroup* inputs = nullptr;
    ComboInput* backgroundMode = nullptr;
    MultiMaterialIDInput* backgroundIDs = nullptr;
    BoolInput* signedDistance = nullptr;
    BoolInput* highRes = nullptr;

public slots:
    void bgModeChanged(int index);
    void edtSignToggled(bool on);

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
