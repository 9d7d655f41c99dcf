/*
 * Lets the user pick a macro, previews its contents and writes it again in the current form.
 * browseOld keeps the absolute path and fills the list; clickedOk loads that path afresh and hands
 * the parsed commands to the recorder under the target name. Both parse through parseWithDefaults,
 * so preview and conversion read a file the same way. The recorder is a shared instance that must
 * be running before the commands are recorded and is stopped afterwards.
 */
#include "app/macros/dialogs/MacroConvertDialog.h"

#include "app/commands/CmdQueue.h"
#include "app/macros/MacroFile.h"
#include "app/macros/MacroRecorder.h"
#include "core/results/Release.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <exception>
#include <stdexcept>

namespace tessaro {

namespace {

// The macro's commands with its variables at their defaults, as the
// conversion replays them.
void parseWithDefaults(const MacroFile& macro, CmdQueue& queue)
{
    queue.parse(macro.expandWithDefaults(), macro.release(), 2);
}

}  // namespace

MacroConvertDialog::MacroConvertDialog(QWidget* parent)
    : TSDialog(parent, Qt::WindowFlags(), true, false)
{
    createButtons();
    setSaveButtonVisible(false);
    setLoadButtonVisible(false);
    setRestoreButtonVisible(false);
    setRestoreStartupButtonVisible(false);
    setSetStartupButtonVisible(false);
    setWindowTitle(QStringLiteral("Convert Macro"));
}

MacroConvertDialog::~MacroConvertDialog() = default;

QLayout* MacroConvertDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    sourceField = new QLineEdit;
    // The path can only come from browseOld, which keeps m_source in step with the shown text.
    sourceField->setReadOnly(true);
    infoList = new QListWidget;
    infoList->setEnabled(false);
    targetField = new QLineEdit;
    browseOldButton = new QPushButton(QStringLiteral("Browse..."));
    browseNewButton = new QPushButton(QStringLiteral("Browse..."));
    grid->addWidget(new QLabel(QStringLiteral("Macro to Convert")), 0, 0);
    grid->addWidget(sourceField, 0, 1);
    grid->addWidget(browseOldButton, 0, 2);
    grid->addWidget(infoList, 1, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("New Macro File")), 3, 0);
    grid->addWidget(targetField, 3, 1);
    grid->addWidget(browseNewButton, 3, 2);
    connect(browseOldButton, &QPushButton::clicked, this, &MacroConvertDialog::browseOld);
    connect(browseNewButton, &QPushButton::clicked, this, &MacroConvertDialog::browseNew);
    return grid;
}

void MacroConvertDialog::browseOld()
{
    const QString file = selectFile(QStringLiteral("MacroName"), QStringLiteral("Tessaro Macro (*.tmc)"), nullptr, this);
    // A null string means that no file was chosen; the earlier source and its list then stay as
    // they are.
    if (file.isNull())
        return;
    m_source = QFileInfo(file).absoluteFilePath();
    sourceField->setText(file);
    infoList->clear();
    try {
        MacroFile macro;
        macro.load(m_source);
        // The version enters the list before the commands are parsed, so it stays visible when
        // parsing throws.
        infoList->addItem(QStringLiteral("Version: ") + QString::fromStdString(releaseName(macro.release())));
        CmdQueue queue;
        parseWithDefaults(macro, queue);
        infoList->addItems(queue.commandNames());
        if (macro.numberOfVariables() > 0)
            messageBoxWarning(this, QStringLiteral("Convert Macro"),
                              QStringLiteral("Attention: user defined variables will be replaced by the macro's "
                                             "default values\nwhen converting the macro. The converted macro will "
                                             "not contain the variables' definition."),
                              MsgOk, MsgOk);
    } catch (const std::exception& error) {
        messageBoxCritical(this, QStringLiteral("Macro Reading Error"), QString::fromUtf8(error.what()), MsgOk, MsgOk);
    }
}

void MacroConvertDialog::browseNew()
{
    const QString file = selectSaveFileName(QStringLiteral("MacroName"), QStringLiteral("Tessaro Macro (*.tmc)"), this);
    if (!file.isEmpty())
        targetField->setText(file);
}

void MacroConvertDialog::clickedOk()
{
    const QString target = targetField->text();
    bool converted = false;
    try {
        // The flags ask for XML style, no folder of its own, no preferences command and no python
        // syntax, in the order MacroStartDialog passes them.
        MacroRecorder::instance().start(target, true, false, false, false);
        // A start the user cancelled would leave an empty file behind a
        // success message.
        if (!MacroRecorder::isRecording())
            throw std::runtime_error("Could not start macro recording.");
        MacroFile macro;
        macro.load(m_source);
        CmdQueue queue;
        parseWithDefaults(macro, queue);
        queue.recordAll();
        // Set last, so that an exception in an earlier step suppresses the success message.
        converted = true;
    } catch (const std::exception& error) {
        messageBoxCritical(this, QStringLiteral("Macro Converting Error"), QString::fromUtf8(error.what()), MsgOk,
                           MsgOk);
    }
    // Runs after success and failure alike, so that a conversion that breaks off does not leave
    // the recorder on.
    MacroRecorder::instance().stop();
    if (converted)
        messageBoxInformation(this, QStringLiteral("Convert Macro"),
                              QStringLiteral("Sucessfully stored converted macro in '") + target + QLatin1Char('.'),
                              MsgOk, MsgOk);
    // The dialog closes even after a failure, once the message box has been answered.
    accept();
}

}  // namespace tessaro
