#pragma once

#include "gui/dialogs/TDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace tessaro {

// The interactive front of remote macros: act as server or client, start
// the connection, send a macro file for execution and watch the peer's
// progress. The connection belongs to the hub and outlives the dialog; the
// dialog keeps no settings of its own.
class TCPIPDialog : public TDialog
{
    Q_OBJECT

public:
    explicit TCPIPDialog(QWidget* parent);
    ~TCPIPDialog() override;

    QString commandName() override { return QStringLiteral("TMCClient"); }
    bool readFromMap(SettingsMap&) override { return true; }
    bool writeToMap(SettingsMap&) override { return true; }

    QLabel* macroFileLabel = nullptr;
    QLineEdit* hostField = nullptr;
    QLineEdit* portField = nullptr;
    QRadioButton* serverButton = nullptr;
    QRadioButton* clientButton = nullptr;
    QPushButton* startButton = nullptr;
    QPushButton* sendButton = nullptr;
    QPushButton* browseButton = nullptr;
    QLabel* statusLabel = nullptr;
    QTimer* statusTimer = nullptr;

public slots:
    void Start();
    void Connect();
    void ChooseFile();
    void Send();
    void Host();
    void StatusRecieved(const QString& status);
    void UpdateStatus();
    void CommandEndRecived(const QString& type, const QString& message);

protected:
    QLayout* buildWidgets() override;

private:
    void fixRole();

    bool m_built = false;
};

// Creates the dialog with the parent, runs it modally and destroys it: the
// main window's "Sync && Execute Macro remotely..." action.
void runTCPIPDialog(QWidget* parent);

}  // namespace tessaro
