/*
 * Declares a dialog that keeps its settings in one input group, to which its read, write and check
 * overrides delegate.
 */
#pragma once

#include "gui/dialogs/TDialog.h"

namespace tessaro {

class InputGroup;
class MaterialIDInput;

// Settings of "Lacuvar:ThreePhaseLine": the result file and three IDs.
class ContactLineDlg : public TDialog
{
    Q_OBJECT

public:
    ContactLineDlg();
    ~ContactLineDlg() override;

    QString commandName() override { return QStringLiteral("Lacuvar:ThreePhaseLine"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    // Null until buildWidgets() has run; the overrides above dereference it without a test.
    InputGroup* inputs = nullptr;
    MaterialIDInput* ids[3] = {nullptr, nullptr, nullptr};

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
