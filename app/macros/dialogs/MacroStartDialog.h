#pragma once

#include "gui/dialogs/TDialog.h"

namespace tessaro {

class BoolInput;
class InputGroup;
class TextInput;

// Asks how a user macro is to be recorded and starts the recording on OK.
// Its choices live under "Tessaro:MacroStartDialog", so the next recording
// starts with the same ones.
class MacroStartDialog : public TDialog
{
    Q_OBJECT

public:
    explicit MacroStartDialog(QWidget* parent);
    ~MacroStartDialog() override;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;
    // Starts the recorder; false with the reason in message.
    bool applySettings() override;

    // The file name without its folder, with ".py" or ".tmc" after its
    // complete base name as the syntax choice says.
    void fixFileNameSuffix();

    InputGroup* group = nullptr;
    BoolInput* usePython = nullptr;
    BoolInput* useXml = nullptr;
    BoolInput* useRelativePath = nullptr;
    BoolInput* ownFolder = nullptr;
    BoolInput* setPreferences = nullptr;
    TextInput* fileName = nullptr;

public slots:
    void usePythonChanged(int state);

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
