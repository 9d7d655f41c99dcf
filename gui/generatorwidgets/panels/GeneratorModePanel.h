#pragma once

#include <QGroupBox>
#include <QMap>
#include <QString>

#include <vector>

namespace tessaro {

class ComputationBox;
class GuiComboBox;

// One operation of a generator module panel.
struct GeneratorOperation
{
    int key;
    const char* text;
    // The command run by Generate and the block its dialog edits.
    const char* command;
    // 1 the create dialog, 2 the pile dialog; 0 a dialog of another
    // subsystem, opened through the module-dialog registry.
    int ownDialog;
    const char* structureName;
    bool advancesSeed;
};

// What the fibre and grain panels share: a mode combo box whose entry 0 is
// the module's predefined structures and whose further entries each hold an
// "Edit ..." button and a run box. The panel keeps no parameters; the
// selected entry lives in the start-up settings.
class GeneratorModePanel : public QGroupBox
{
    Q_OBJECT

public:
    GuiComboBox* chooser() const { return m_chooser; }
    ComputationBox* computationBox(int key) const { return m_runBoxes.value(key); }

    int mode = 0;

public slots:
    // Runs (true) or only records (false) the selected operation's command.
    void compute(bool computeNow);
    void edit();

protected:
    GeneratorModePanel(const QString& moduleName, const QString& modeKey, std::vector<GeneratorOperation> operations,
                       QWidget* parent);

    void storeMode(int key);

    // The operation whose dialog "Edit ..." opens for a key without one of
    // its own; -1 opens none.
    int editFallbackKey = -1;

private:
    const GeneratorOperation* operation(int key) const;

    const QString m_module;
    const QString m_modeKey;
    const std::vector<GeneratorOperation> m_operations;
    GuiComboBox* m_chooser = nullptr;
    QMap<int, ComputationBox*> m_runBoxes;
};

}  // namespace tessaro
