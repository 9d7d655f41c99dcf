#include "app/macros/dialogs/SessionMacroDialog.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdError.h"
#include "app/commands/CmdFactory.h"
#include "app/commands/CmdQueue.h"
#include "app/macros/MacroRecorder.h"
#include "app/macros/SessionMacro.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <exception>

namespace tessaro {

namespace {

SessionMacroDialog* g_dialog = nullptr;

bool isSessionEntry(const SessionMacroEntry* entry)
{
    const SessionMacro* session = SessionMacro::instance();
    if (!session)
        return false;
    const auto& commands = session->commands();
    return std::any_of(commands.begin(), commands.end(), [entry](const auto& item) { return item.get() == entry; });
}

}  // namespace

SessionMacroDialog* sessionMacroDialog()
{
    return g_dialog;
}

SessionMacroDialog::SessionMacroDialog(QWidget* parent)
    : QDialog(parent)
{
    g_dialog = this;
    setWindowTitle(QStringLiteral("Session Macro"));
    auto* grid = new QGridLayout(this);
    sessionList = new QListWidget;
    customList = new QListWidget;
    customList->setEnabled(false);
    pathField = new QLineEdit;
    pathField->setReadOnly(true);
    addButton = new QPushButton(QStringLiteral("Add"));
    addButton->setToolTip(QStringLiteral("Adds the selected Command to the Custom Macro."));
    browseButton = new QPushButton(QStringLiteral("Browse..."));
    saveButton = new QPushButton(QStringLiteral("Save"));
    saveButton->setToolTip(QStringLiteral("Saves the Macro to the selected Filename"));
    clearButton = new QPushButton(QStringLiteral("Clear"));
    clearButton->setToolTip(QStringLiteral("Clears the Custom Macro"));
    closeButton = new QPushButton(QStringLiteral("Close"));

    grid->addWidget(new QLabel(QStringLiteral("Session Macro:")), 0, 0);
    grid->addWidget(sessionList, 1, 0, 5, 3);
    grid->addWidget(addButton, 1, 10);
    grid->addWidget(new QLabel(QStringLiteral("Macro:")), 10, 0);
    grid->addWidget(pathField, 10, 1, 1, 2);
    grid->addWidget(browseButton, 10, 10);
    grid->addWidget(customList, 11, 0, 5, 3);
    grid->addWidget(saveButton, 11, 10);
    grid->addWidget(clearButton, 12, 10);
    grid->addWidget(closeButton, 17, 0);

    connect(addButton, &QPushButton::clicked, this, &SessionMacroDialog::add);
    connect(browseButton, &QPushButton::clicked, this, &SessionMacroDialog::browse);
    connect(saveButton, &QPushButton::clicked, this, &SessionMacroDialog::save);
    connect(clearButton, &QPushButton::clicked, this, &SessionMacroDialog::clear);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    // The session macro tells after each stored entry; a hidden dialog
    // catches up when it is shown.
    if (SessionMacro* session = SessionMacro::instance())
        connect(session, &SessionMacro::written, this, [this] {
            if (isVisible())
                update();
        });
    refresh(true);
}

SessionMacroDialog::~SessionMacroDialog()
{
    if (g_dialog == this)
        g_dialog = nullptr;
}

void SessionMacroDialog::update()
{
    const SessionMacro* session = SessionMacro::instance();
    if (!session)
        return;
    m_entries.clear();
    for (const auto& entry : session->commands())
        m_entries.push_back(entry.get());
    refresh(true);
}

void SessionMacroDialog::show()
{
    update();
    QDialog::show();
}

void SessionMacroDialog::refresh(bool refill)
{
    if (m_entries.empty()) {
        sessionList->clear();
        saveButton->setEnabled(false);
        clearButton->setEnabled(false);
        return;
    }
    if (refill) {
        sessionList->clear();
        for (const SessionMacroEntry* entry : m_entries)
            sessionList->addItem(entry->command ? entry->command->getName() : QString());
        sessionList->addItem(QStringLiteral("."));
    }
    sessionList->setCurrentRow(static_cast<int>(m_entries.size()) - 1);
    saveButton->setEnabled(true);
    clearButton->setEnabled(true);
}

void SessionMacroDialog::add()
{
    const int row = sessionList->currentRow();
    if (row < 0 || row >= static_cast<int>(m_entries.size()))
        return;
    const SessionMacroEntry* entry = m_entries[static_cast<std::size_t>(row)];
    // An entry the session macro has dropped since the last refill is gone.
    if (!isSessionEntry(entry) || !entry->command || !entry->parameters)
        return;
    const QString name = entry->command->getName();
    try {
        CustomCommand custom;
        custom.command = createCmd(name);
        if (!custom.command)
            throw CmdError(QStringLiteral("Cmd Queue: failure to add command '") + name
                           + QStringLiteral("' check syntax (wrong command name?)\n"));
        custom.command->setRelease(Release2017);
        custom.parameters = std::make_unique<SettingsMap>(*entry->parameters);
        custom.parameters->resetPrefix();
        if (!custom.command->preCheck(*custom.parameters, 2))
            throw CmdError(QStringLiteral("Cmd Queue: pre-checking of command '") + name
                           + QStringLiteral("' failed:\n") + custom.command->getErrorMessage());
        m_custom.push_back(std::move(custom));
    } catch (const std::exception& error) {
        messageBoxCritical(this, QStringLiteral("CmdError"), QString::fromUtf8(error.what()), MsgOk, MsgOk);
        return;
    }
    customList->addItem(name);
    sessionList->setCurrentRow(row + 1);
}

void SessionMacroDialog::clear()
{
    m_custom.clear();
    customList->clear();
}

void SessionMacroDialog::browse()
{
    const QString file = selectSaveFileName(
        QStringLiteral("MacroName"), QStringLiteral("Tessaro TMC Macro (*.tmc);;Tessaro Python Macro (*.py)"), this);
    if (file.isEmpty())
        return;
    m_targetFile = QFileInfo(file).absoluteFilePath();
    pathField->setText(file);
}

void SessionMacroDialog::save()
{
    if (m_targetFile.isEmpty()) {
        messageBoxInformation(this, QStringLiteral("Filename"), QStringLiteral("Please select a File Name"), MsgOk,
                              MsgOk);
        return;
    }
    const bool scriptingForm = QFileInfo(m_targetFile).suffix().toLower() == QLatin1String("py");
    try {
        // The file receives what each command holds now.
        CmdQueue queue;
        for (CustomCommand& custom : m_custom) {
            custom.parameters->clear();
            MacroRecorder::writeMacroForm(*custom.command, *custom.parameters);
            queue.addCommand(custom.command->getName(), *custom.parameters, 0);
        }
        MacroRecorder::writeMacroFileWithTemplate(queue, m_targetFile, true, scriptingForm);
    } catch (const std::exception& error) {
        // The custom macro and the target stay, so the user can try again.
        messageBoxCritical(this, QStringLiteral("Macro Error"), QString::fromUtf8(error.what()), MsgOk, MsgOk);
        return;
    }
    clear();
    m_targetFile.clear();
    pathField->clear();
}

}  // namespace tessaro
