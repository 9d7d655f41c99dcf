#pragma once

#include "gui/dialogs/TDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QTabWidget;

namespace tessaro {

class BoolInput;
class InputGroup;
class UintInput;

// "Default Options": the program-wide preferences under "Tessaro:Preferences"
// (threads, debug output and log retention, message waiting during macros,
// the undo copy of the structure, the update check). OK writes them into the
// current settings and applies them by running the preferences command.
class PreferencesDialog : public TDialog
{
    Q_OBJECT

public:
    explicit PreferencesDialog(QWidget* parent);
    ~PreferencesDialog() override;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;
    bool applySettings() override;

    QTabWidget* tabs = nullptr;
    QComboBox* threadMode = nullptr;
    QLabel* threadLabel = nullptr;
    QSpinBox* threadCount = nullptr;
    InputGroup* io = nullptr;
    BoolInput* useWaitingTime = nullptr;
    UintInput* waitingTime = nullptr;
    UintInput* logStorageTime = nullptr;
    QCheckBox* keepStructure = nullptr;
    QCheckBox* checkForUpdates = nullptr;

public slots:
    void threadModeChanged(int mode);

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
