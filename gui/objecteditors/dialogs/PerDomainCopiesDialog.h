/*
 * Declares a dialog whose three axis inputs are registered with one group, through which the map
 * methods and the check work.
 */
#pragma once

#include "gui/dialogs/TDialog.h"

namespace tessaro {

class InputGroup;
class UintInput;

// The number of periodic copies per axis for "Solidra:PeriodicDomainCopies".
class PerDomainCopiesDialog : public TDialog
{
    Q_OBJECT

public:
    PerDomainCopiesDialog();
    ~PerDomainCopiesDialog() override;

    QString commandName() override { return QStringLiteral("Solidra:PeriodicDomainCopies"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    InputGroup* group = nullptr;
    // Index 0 is X, 1 is Y and 2 is Z; null until buildWidgets fills them.
    UintInput* copies[3] = {};

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
