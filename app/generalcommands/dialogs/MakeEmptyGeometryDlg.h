#pragma once

#include "gui/dialogs/TDialog.h"

#include <QString>

namespace tessaro {

class DomainWidget;
class LengthUnitBox;

// "Voxel Geometry Parameters": the domain of the empty structure that
// "Tessaro:MakeEmptyGeometry" creates, with the length unit its lengths are
// shown in ("Unit", the box's index).
class MakeEmptyGeometryDlg : public TDialog
{
    Q_OBJECT

public:
    MakeEmptyGeometryDlg();
    ~MakeEmptyGeometryDlg() override;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    // Always passes: the command checks the domain when it runs.
    bool checkInputs() override;

    LengthUnitBox* unitBox = nullptr;
    DomainWidget* domainWidget = nullptr;

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
