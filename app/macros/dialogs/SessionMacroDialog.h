#pragma once

#include <QDialog>
#include <QString>

#include <memory>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace tessaro {

class Cmd;
class SessionMacroEntry;
class SettingsMap;

// Shows the session macro and lets the user pick its commands, one by one,
// into a custom macro that is saved as a macro file or, for a ".py" target,
// as a script. The session list mirrors the session macro while the dialog is
// shown; the custom macro survives closing the dialog.
class SessionMacroDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SessionMacroDialog(QWidget* parent);
    ~SessionMacroDialog() override;

    void refresh(bool refill);
    int customCommandCount() const { return static_cast<int>(m_custom.size()); }
    // The command object behind row i of the custom macro.
    Cmd* customCommand(int i) const { return m_custom.at(static_cast<std::size_t>(i)).command.get(); }
    const QString& targetFile() const { return m_targetFile; }

    QListWidget* sessionList = nullptr;
    QListWidget* customList = nullptr;
    QLineEdit* pathField = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* clearButton = nullptr;
    QPushButton* browseButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* closeButton = nullptr;

public slots:
    void browse();
    void save();
    void clear();
    void add();
    void update();
    void show();

private:
    // A copy of an added command: the command reads the entry's map when it
    // is added and writes its parameters again when the macro is saved.
    struct CustomCommand
    {
        std::unique_ptr<Cmd> command;
        std::unique_ptr<SettingsMap> parameters;
    };

    std::vector<const SessionMacroEntry*> m_entries;
    std::vector<CustomCommand> m_custom;
    QString m_targetFile;
};

// The one session macro dialog, for the session macro's updates; null
// before it exists and after it is gone.
SessionMacroDialog* sessionMacroDialog();

}  // namespace tessaro
