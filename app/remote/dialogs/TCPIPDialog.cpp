#include "app/remote/dialogs/TCPIPDialog.h"

#include "app/remote/RemoteProtocolParser.h"
#include "app/remote/TCPIP.h"
#include "core/startup/MessageBox.h"
#include "core/TSUtilityLib/Logger.h"

#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace tessaro {

namespace {

constexpr int statusIntervalMs = 1000;
constexpr int probePort = 8888;

const char* roleToolTip =
    "The server has to be started first.\nThe server can sync to many clients. There can only be one.\nThe client "
    "can sync only to the server, not to other clients. There can be many.";

}  // namespace

TCPIPDialog::TCPIPDialog(QWidget* parent) : TDialog(parent, Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Sync & Execute Remote Macro"));
    statusTimer = new QTimer(this);
    statusTimer->setSingleShot(true);
    createButtons();
    TCPIP& hub = TCPIP::instance();
    connect(&hub, &TCPIP::StatusRecieved, this, &TCPIPDialog::StatusRecieved);
    connect(&hub, &TCPIP::CommandEndRecived, this, &TCPIPDialog::CommandEndRecived);
    connect(statusTimer, &QTimer::timeout, this, &TCPIPDialog::UpdateStatus);
    statusTimer->start(statusIntervalMs);
}

TCPIPDialog::~TCPIPDialog()
{
    statusTimer->stop();
    delete statusTimer;
}

QLayout* TCPIPDialog::buildWidgets()
{
    auto* grid = new QGridLayout;

    auto* connection = new QGroupBox(QStringLiteral("Connection"));
    auto* connectionGrid = new QGridLayout(connection);
    hostField = new QLineEdit(QStringLiteral("localhost"));  // the name of the loopback address
    portField = new QLineEdit(QString::number(probePort));
    serverButton = new QRadioButton(QStringLiteral("Server"));
    clientButton = new QRadioButton(QStringLiteral("Client"));
    startButton = new QPushButton(QStringLiteral("Start"));
    for (QWidget* w : {static_cast<QWidget*>(serverButton), static_cast<QWidget*>(clientButton),
                       static_cast<QWidget*>(startButton)})
        w->setToolTip(QString::fromLatin1(roleToolTip));
    connectionGrid->addWidget(new QLabel(QStringLiteral("IP:")), 0, 0);
    connectionGrid->addWidget(hostField, 0, 1);
    connectionGrid->addWidget(new QLabel(QStringLiteral("Port:")), 0, 2);
    connectionGrid->addWidget(portField, 0, 3);
    connectionGrid->addWidget(new QLabel(QStringLiteral("Act as: ")), 1, 0);
    connectionGrid->addWidget(serverButton, 1, 1);
    connectionGrid->addWidget(startButton, 1, 3);
    connectionGrid->addWidget(clientButton, 2, 1);

    auto* macro = new QGroupBox(QStringLiteral("Remote Macro"));
    auto* macroGrid = new QGridLayout(macro);
    macroFileLabel = new QLabel(QStringLiteral("<file>"));
    browseButton = new QPushButton(QStringLiteral("Browse..."));
    sendButton = new QPushButton(QStringLiteral("Send"));
    macroGrid->addWidget(new QLabel(QStringLiteral("Macro:")), 0, 0);
    macroGrid->addWidget(macroFileLabel, 0, 1);
    macroGrid->addWidget(browseButton, 0, 2);
    macroGrid->addWidget(sendButton, 0, 3);

    auto* status = new QGroupBox(QStringLiteral("Status"));
    auto* statusGrid = new QGridLayout(status);
    statusLabel = new QLabel(QStringLiteral("No Connection!"));
    statusLabel->setWordWrap(true);
    statusLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    statusGrid->addWidget(statusLabel, 0, 0);

    grid->addWidget(connection, 0, 0);
    grid->addWidget(macro, 1, 0);
    grid->addWidget(status, 2, 0);

    connect(startButton, &QPushButton::clicked, this, &TCPIPDialog::Start);
    connect(browseButton, &QPushButton::clicked, this, &TCPIPDialog::ChooseFile);
    connect(sendButton, &QPushButton::clicked, this, &TCPIPDialog::Send);

    TCPIP& hub = TCPIP::instance();
    if (hub.isConnected()) {
        fixRole();
    } else {
        // Another instance serving on the default port makes this one its
        // client; the test looks at the default port whatever the field says.
        if (TCPIP::isPortFree(probePort))
            serverButton->setChecked(true);
        else
            clientButton->setChecked(true);
        if (hub.isServerListening()) {
            serverButton->setChecked(true);
            fixRole();
        }
    }
    m_built = true;
    return grid;
}

void TCPIPDialog::fixRole()
{
    startButton->setEnabled(false);
    serverButton->setEnabled(false);
    clientButton->setEnabled(false);
}

void TCPIPDialog::Start()
{
    if (serverButton->isChecked())
        Host();
    else
        Connect();
}

void TCPIPDialog::Host()
{
    logDebug("Hosting...!\n");
    bool ok = false;
    const int port = portField->text().toInt(&ok, 10);
    if (!ok) {
        logDebug("Syntax Error!\n");
        return;
    }
    TCPIP& hub = TCPIP::instance();
    hub.disconnectClient();
    hub.startServer(port);
    logDebug("Server Hosted!\n");
    if (hub.isServerListening())
        fixRole();
}

void TCPIPDialog::Connect()
{
    bool ok = false;
    const int port = portField->text().toInt(&ok, 10);
    if (!ok) {
        logDebug("Syntax Error!\n");
        return;
    }
    logDebug("Try to Connect...\n");
    logDebug("%s\n", portField->text().toUtf8().constData());
    logDebug("%s\n", hostField->text().toUtf8().constData());
    logDebug("%s\n", macroFileLabel->text().toUtf8().constData());
    TCPIP& hub = TCPIP::instance();
    hub.disconnectServer();
    hub.connectToServer(port, hostField->text());
    if (hub.isConnected())
        fixRole();
}

void TCPIPDialog::ChooseFile()
{
    // A plain chooser: it starts in the current folder and leaves the path
    // as picked, so Send reads the file wherever the current folder is then.
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Macro"), QString(),
                                                      QStringLiteral("Tessaro Macro (*.tmc)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        macroFileLabel->setText(path);
    else
        messageBoxCritical(this, QStringLiteral("Error"),
                           QStringLiteral("Unable to open file ") + path + QStringLiteral(" for reading!"), MsgOk, MsgOk);
}

void TCPIPDialog::Send()
{
    TCPIP& hub = TCPIP::instance();
    if (!hub.isConnected()) {
        logDebug("No Connection\n");
        return;
    }
    QFile file(macroFileLabel->text());
    if (!file.open(QIODevice::ReadOnly)) {
        logDebug("File Access Error!\n");
        return;
    }
    hub.sendBytes(remote::commandMessage(QString::fromUtf8(file.readAll())));
}

void TCPIPDialog::UpdateStatus()
{
    TCPIP& hub = TCPIP::instance();
    if (hub.isConnected())
        hub.sendBytes(remote::statusRequestMessage());  // the answer restarts the timer
    else
        statusTimer->start(statusIntervalMs);
}

void TCPIPDialog::StatusRecieved(const QString& status)
{
    if (statusLabel)
        statusLabel->setText(status);
    statusTimer->start(statusIntervalMs);
}

void TCPIPDialog::CommandEndRecived(const QString& type, const QString& message)
{
    if (type == QLatin1String("SUCCESS")) {
        logMessage("Macro End: SUCCESS\n");
    } else if (type == QLatin1String("FAILED")) {
        logMessage("Macro End: FAILED\n");
        logMessage("%s", message.toUtf8().constData());
    } else if (type == QLatin1String("BUSY")) {
        logMessage("Macro End: BUSY\n");
    }
}

void runTCPIPDialog(QWidget* parent)
{
    TCPIPDialog dialog(parent);
    dialog.exec();
}

}  // namespace tessaro
