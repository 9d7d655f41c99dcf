/*
 * Declares the surface area dialog, whose inputs are public so that the tests can reach them.
 */
#pragma once

#include "gui/dialogs/TDialog.h"

namespace tessaro {

class ComboInput;
class InputGroup;
class MaterialIDInput;
class MaterialInput;

// Settings of "Lacuvar:EstimateSurface"; the material rows follow the mode.
class SurfaceAreaDlg : public TDialog
{
    Q_OBJECT

public:
    SurfaceAreaDlg();
    ~SurfaceAreaDlg() override;

    QString commandName() override { return QStringLiteral("Lacuvar:EstimateSurface"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    // These pointers are null until buildWidgets has filled them, so no settings may be read,
    // written or checked before that.
    InputGroup* inputs = nullptr;
    ComboInput* mode = nullptr;
    MaterialInput* material1 = nullptr;
    MaterialIDInput* materialID1 = nullptr;
    MaterialInput* material2 = nullptr;
    MaterialIDInput* materialID2 = nullptr;

public slots:
    // Takes the position in the mode list, counted from 0.
    void areaModeChanged(int index);

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
