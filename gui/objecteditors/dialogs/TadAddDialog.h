#pragma once

#include "gui/dialogs/TDialog.h"

class QCheckBox;

namespace tessaro {

class DomainWidget;
class LengthUnitBox;
class TadSingleObjectWidget;

// Defines new analytic objects one by one for "Solidra:TadAdd", which adds
// them to the structure in memory or replaces it.
class TadAddDialog : public TDialog
{
    Q_OBJECT

public:
    TadAddDialog();
    ~TadAddDialog() override;

    QString commandName() override { return QStringLiteral("Solidra:TadAdd"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    LengthUnitBox* unitBox = nullptr;
    TadSingleObjectWidget* objects = nullptr;
    QCheckBox* addToCurrent = nullptr;
    DomainWidget* domain = nullptr;

public slots:
    void currentChanged(bool on);

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
