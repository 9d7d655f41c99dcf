#pragma once

#include "gui/dialogs/TDialog.h"

namespace tessaro {

class DomainWidget;
class LengthUnitBox;

// The domain of the objects in memory for "Solidra:EditDomain"; it opens on
// the domain in memory when there is one.
class EditDomainDialog : public TDialog
{
    Q_OBJECT

public:
    EditDomainDialog();
    ~EditDomainDialog() override;

    QString commandName() override { return QStringLiteral("Solidra:EditDomain"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override { return true; }

    LengthUnitBox* unitBox = nullptr;
    DomainWidget* domain = nullptr;

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
