#pragma once

#include "app/scripting/ScriptDialogHost.h"
#include "gui/dialogs/TDialog.h"

#include <functional>
#include <vector>

class QGridLayout;

namespace tessaro {

class InputGroup;

// The command dialog behind a script's "Dialog": the script adds captions,
// group boxes and inputs, and run shows it modally. Its values live in the
// settings under "Py:Dialogs:" and the key, so a dialog with the same key
// opens with the values accepted last time.
class PyDialog : public TDialog, public ScriptDialog
{
    Q_OBJECT

public:
    PyDialog(QWidget* parent, const QString& key, const QString& title);
    ~PyDialog() override;

    void beginGroup(const QString& title) override;
    void endGroup() override;
    void addText(const QString& text, int size, bool bold) override;
    void addTextInput(const QByteArray& key, const QString& description, const QString& init,
                      const QString& toolTip) override;
    void addIntegerInput(const QByteArray& key, const QString& description, int min, int max, int init,
                         const QString& toolTip, const QString& varChecks) override;
    void addFloatInput(const QByteArray& key, const QString& description, double min, double max, double init,
                       const QString& toolTip, const QString& varChecks) override;
    void addBoolInput(const QByteArray& key, const QString& description, bool init, const QString& toolTip) override;
    void addFileInput(const QByteArray& key, const QString& description, const QString& fileTypes,
                      const QString& init, const QString& toolTip) override;
    void addFolderInput(const QByteArray& key, const QString& description, const QString& init,
                        const QString& toolTip) override;
    void addComboInput(const QByteArray& key, const QString& description, const QStringList& choices, int init,
                       const QString& toolTip) override;
    std::optional<std::vector<ScriptDialogEntry>> run() override;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    // The grid the next caption, group box or input goes into.
    QGridLayout* currentLayout() const { return m_currentLayout; }
    // 0 for an empty grid, else the row below its lowest item.
    static int nextFreeRow(QGridLayout* grid);

protected:
    QLayout* buildWidgets() override;

private:
    struct ResultEntry
    {
        QByteArray key;
        std::function<ScriptDialogValue()> value;
    };

    QGridLayout* m_mainLayout = nullptr;
    QGridLayout* m_currentLayout = nullptr;
    InputGroup* m_root = nullptr;
    QString m_key;
    std::vector<ResultEntry> m_results;
};

}  // namespace tessaro
