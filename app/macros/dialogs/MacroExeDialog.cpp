/*
 * Drives a macro interactively through a command queue whose cursor the list mirrors. loadMacro
 * splits by suffix: a macro file becomes m_queue, while a script leaves the queue null and is
 * known by m_isScript and m_scriptPath. step, skip and run act on the queue and then call
 * updateControls, which derives the highlighted row and the button states from the cursor.
 * Variable values pass through the current settings: edit changes them there, and rebuildQueue
 * expands the macro with them.
 */
#include "app/macros/dialogs/MacroExeDialog.h"

#include "app/commands/CmdQueue.h"
#include "app/macros/ExecuteTvmCmd.h"
#include "app/macros/MacroDefaults.h"
#include "app/macros/MacroFile.h"
#include "app/macros/ViewUpdates.h"
#include "app/macros/dialogs/ScriptFileRunner.h"
#include "app/scripting/PyAPI.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "gui/dialogs/SimpleDialog.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <exception>

namespace tessaro {

namespace {

// The ExecuteMacro and ExecutePython hand-over raises a plain runtime error
// by design, so every standard exception is reported like a CmdError.
QString errorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

QString executePrefix(const QString& path)
{
    // The settings key of a macro variable is this prefix, a colon and the variable's own key, as
    // edit builds it.
    return QStringLiteral("Tessaro:ExecuteMacro:") + makeIdentifierFromFileName(path);
}

}  // namespace

MacroExeDialog::MacroExeDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Choose Macro"));
    auto* grid = new QGridLayout(this);

    pathField = new QLineEdit;
    pathField->setReadOnly(true);
    browseButton = new QPushButton(QStringLiteral("Browse..."));
    parametersLabel = new QLabel(QStringLiteral("Parameters"));
    editButton = new QPushButton(QStringLiteral("Edit ..."));
    editButton->setToolTip(QStringLiteral("Edit macro variables."));
    commandList = new QListWidget;
    // Rows cannot be chosen: the highlighted row is the queue's cursor.
    commandList->setEnabled(false);
    runButton = new QPushButton(QStringLiteral("Run"));
    runButton->setToolTip(QStringLiteral("Executes the whole command queue.\n(from current command until end)"));
    stepButton = new QPushButton(QStringLiteral("Step"));
    stepButton->setToolTip(QStringLiteral("Executes the next (highlighted) command."));
    skipButton = new QPushButton(QStringLiteral("Skip"));
    skipButton->setToolTip(QStringLiteral("Skips the next (highlighted) command."));
    extractButton = new QPushButton(QStringLiteral("Extract"));
    extractButton->setToolTip(
        QStringLiteral("Extracts the parameters from the next (highlighted) command.\nThe parameters are then "
                       "available for examination in the\ncorresponding dialog.\n\nAttention: When executing the "
                       "next step, the parameters will\nbe taken from the file, not from the dialog!"));
    resetButton = new QPushButton(QStringLiteral("Reset"));
    resetButton->setToolTip(QStringLiteral("Sets cursor back to the beginning of the queue."));
    closeButton = new QPushButton(QStringLiteral("Close"));

    grid->addWidget(new QLabel(QStringLiteral("Macro File")), 0, 0);
    grid->addWidget(pathField, 0, 1);
    grid->addWidget(browseButton, 0, 2);
    grid->addWidget(parametersLabel, 1, 0, 1, 2);
    grid->addWidget(editButton, 1, 2);
    grid->addWidget(commandList, 2, 0, 5, 3);
    grid->addWidget(runButton, 2, 10);
    grid->addWidget(stepButton, 3, 10);
    grid->addWidget(skipButton, 4, 10);
    grid->addWidget(extractButton, 5, 10);
    grid->addWidget(resetButton, 6, 10);
    grid->addWidget(closeButton, 11, 0);

    connect(browseButton, &QPushButton::clicked, this, &MacroExeDialog::browse);
    connect(editButton, &QPushButton::clicked, this, &MacroExeDialog::edit);
    connect(runButton, &QPushButton::clicked, this, &MacroExeDialog::run);
    connect(stepButton, &QPushButton::clicked, this, &MacroExeDialog::step);
    connect(skipButton, &QPushButton::clicked, this, &MacroExeDialog::skip);
    connect(extractButton, &QPushButton::clicked, this, &MacroExeDialog::extract);
    connect(resetButton, &QPushButton::clicked, this, &MacroExeDialog::reset);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);

    // Nothing is loaded yet, so the parameter row is greyed here, and updateControls finds no
    // queue and disables the queue buttons.
    setParametersEnabled(false);
    updateControls(true);
}

MacroExeDialog::~MacroExeDialog() = default;

void MacroExeDialog::setParametersEnabled(bool enabled)
{
    parametersLabel->setEnabled(enabled);
    editButton->setEnabled(enabled);
}

void MacroExeDialog::browse()
{
    const QString file = selectFile(QStringLiteral("MacroName"), QStringLiteral("Macro / Script (*.tmc *.py)"),
                                    nullptr, this);
    if (file.isNull())
        return;
    const QFileInfo info(file);
    // Assigned through the returned reference before the macro is loaded. canonicalFilePath
    // resolves links and gives an empty string for a path that does not exist.
    currentMacroFolder() = QFileInfo(info.absolutePath()).canonicalFilePath();
    // Kept absolute because reset and edit read the file again later, when the working directory
    // may have changed.
    m_macroPath = info.absoluteFilePath();
    pathField->setText(file);
    loadMacro(m_macroPath);
}

void MacroExeDialog::loadMacro(const QString& path)
{
    // The comparison is case sensitive and looks at the last suffix only: scan.v2.py is a script,
    // while scan.PY is loaded as a macro file.
    if (QFileInfo(path).suffix() == QLatin1String("py"))
        loadScript(path);
    else
        loadMacroFile(path);
}

void MacroExeDialog::loadScript(const QString& path)
{
    m_isScript = true;
    m_scriptPath = path;
    runButton->setEnabled(true);
    commandList->clear();
    commandList->addItem(QStringLiteral("stepping not possible"));
    commandList->addItem(QStringLiteral("for Python scripts"));
    // Without a queue, step, skip and extract return at once, and run goes by m_isScript instead.
    m_queue.reset();
    // Switched here and not through updateControls, which would disable Run as well when there is
    // no queue.
    for (QPushButton* button : {stepButton, skipButton, extractButton, resetButton})
        button->setEnabled(false);
    try {
        // Editing needs at least one variable. Counting them can throw, and then the script can be
        // neither run nor edited.
        editButton->setEnabled(PyAPI::instance().scriptVariableCount(path) >= 1);
    } catch (const std::exception& error) {
        messageBoxCritical(this, QStringLiteral("Python error"), errorText(error), MsgOk, MsgOk);
        runButton->setEnabled(false);
        editButton->setEnabled(false);
    }
}

void MacroExeDialog::rebuildQueue(MacroFile& macro)
{
    // Comes before the expansion, because the expansion fills in the macro's defaults and these
    // must by then be the values from the current settings.
    macro.loadLastValues();
    m_queue = std::make_unique<CmdQueue>();
    m_queue->parse(macro.expandWithDefaults(), macro.release(), 2);
}

void MacroExeDialog::loadMacroFile(const QString& path)
{
    // The script state is cleared first, so that run and edit take the macro branch even when
    // loading fails below.
    m_isScript = false;
    m_scriptPath.clear();
    try {
        MacroFile macro;
        macro.load(path);
        initMacroDefaults(macro, path);
        m_queue.reset();
        rebuildQueue(macro);
        setParametersEnabled(macro.numberOfVariables() > 0);
    } catch (const std::exception& error) {
        messageBoxCritical(this, QStringLiteral("Macro Error"), errorText(error), MsgOk, MsgOk);
        setParametersEnabled(false);
        // rebuildQueue may already have stored its new queue when parsing threw. Dropping it makes
        // updateControls empty the list and grey the buttons.
        m_queue.reset();
    }
    updateControls(true);
}

void MacroExeDialog::updateControls(bool refill)
{
    QPushButton* const queueButtons[] = {runButton, stepButton, skipButton, extractButton};
    if (!m_queue) {
        commandList->clear();
        for (QPushButton* button : queueButtons)
            button->setEnabled(false);
        resetButton->setEnabled(false);
        return;
    }
    resetButton->setEnabled(true);
    // step, skip, run and edit pass false, which keeps the rows and updates just the highlight and
    // the buttons.
    if (refill) {
        commandList->clear();
        commandList->addItems(m_queue->commandNames());
        // This extra row gives the end position something to highlight: with three commands the
        // rows are 0 to 3, and a cursor of 3 selects the dot.
        commandList->addItem(QStringLiteral("."));
    }
    commandList->setCurrentRow(m_queue->currentIndex());
    // At the end the cursor equals the size, for example 3 of 3, so there is no next command and
    // the four queue buttons are greyed while Reset stays enabled.
    const bool before = m_queue->currentIndex() < m_queue->size();
    for (QPushButton* button : queueButtons)
        button->setEnabled(before);
}

void MacroExeDialog::show()
{
    // closeEvent drops the queue, so the list has to be brought in line before the dialog appears
    // again. show is not virtual in Qt, so this version runs only when called through
    // MacroExeDialog.
    updateControls(true);
    QDialog::show();
}

void MacroExeDialog::step()
{
    if (!m_queue)
        return;
    try {
        m_queue->executeStep();
    } catch (const std::exception& error) {
        messageBoxCritical(this, QStringLiteral("Macro Execution Failure"), errorText(error), MsgOk, MsgOk);
    }
    // Also reached after a failure, because the highlight has to follow wherever the cursor now
    // stands.
    updateControls(false);
}

void MacroExeDialog::skip()
{
    if (!m_queue)
        return;
    m_queue->skipCurrent();
    updateControls(false);
}

void MacroExeDialog::run()
{
    // Tested before the queue, since a script has none and the null check below would end the
    // call.
    if (m_isScript) {
        runScriptFile(m_scriptPath);
        return;
    }
    if (!m_queue)
        return;
    {
        // The block ends the suspension before updateControls runs. The handler lies inside it, so
        // the message about a failure is shown while the views are still suspended.
        const ViewUpdatesSuspended suspended;
        try {
            m_queue->executeAll(QStringLiteral("Executing Macro ..."));
        } catch (const std::exception& error) {
            messageBoxCritical(this, QStringLiteral("Macro Execution Failure"), errorText(error), MsgOk, MsgOk);
        }
    }
    updateControls(false);
}

void MacroExeDialog::extract()
{
    if (!m_queue)
        return;
    try {
        m_queue->extractToSettings();
    } catch (const std::exception& error) {
        // Refused parameters are reported as a failed step is.
        messageBoxCritical(this, QStringLiteral("Macro Execution Failure"), errorText(error), MsgOk, MsgOk);
        // Keeps the success message from following a refusal.
        return;
    }
    messageBoxInformation(this, QStringLiteral("Extract"), QStringLiteral("Data succesfully extracted."), MsgOk,
                          MsgOk);
}

void MacroExeDialog::reset()
{
    // Reads the file again instead of rewinding the queue, so changes made to it on disk are
    // picked up. A script is loaded anew in the same way.
    loadMacro(m_macroPath);
}

void MacroExeDialog::edit()
{
    if (m_isScript) {
        try {
            PyAPI::instance().editScriptVariables(m_scriptPath);
        } catch (const std::exception& error) {
            messageBoxCritical(this, QStringLiteral("Python error"), errorText(error), MsgOk, MsgOk);
        }
        return;
    }
    // Only browse fills pathField, together with m_macroPath, so an empty text means that there is
    // no file to load.
    if (pathField->text().isEmpty())
        return;
    MacroFile macro;
    try {
        // loadMacroFile keeps just the queue and not its MacroFile, so the variable definitions
        // have to be read again.
        macro.load(m_macroPath);
    } catch (const std::exception& error) {
        messageBoxCritical(programMainWindow(), QStringLiteral("Reading File"), errorText(error), MsgOk, MsgOk);
        return;
    }
    const QString prefix = executePrefix(m_macroPath);
    SettingsMap& current = SettingsStore::instance().current;
    QStringList descriptors;
    for (int i = 0; i < macro.numberOfVariables(); ++i) {
        const QString key = prefix + QLatin1Char(':') + macro.key(i);
        // A variable whose entry is absent or empty gets its built-in default before the dialog
        // opens; a value already present is kept.
        if (!current.contains(key) || current.getString(key).isEmpty())
            current.put(key, macro.builtinDefault(i), QString());
        // The six fields are joined in a fixed order, and an empty one still leaves its semicolon:
        // without a unit the text reads name;key;type;;tooltip;check.
        descriptors << QStringList{macro.name(i), macro.key(i), macro.type(i), macro.unit(i), macro.toolTip(i),
                                   macro.check(i)}
                           .join(QLatin1Char(';'));
    }
    {
        // Takes the prefix under which the values were stored above. The surrounding block
        // destroys the dialog before the queue is rebuilt.
        SimpleDialog dialog(prefix, pathField->text() + QStringLiteral(" parameters"), descriptors);
        dialog.exec();
    }
    try {
        // The result of exec is not looked at: accepting and cancelling both lead to a new queue,
        // which replaces one that was partly executed.
        m_queue.reset();
        rebuildQueue(macro);
    } catch (const std::exception& error) {
        messageBoxCritical(programMainWindow(), QStringLiteral("Error"), errorText(error), MsgOk, MsgOk);
    }
    updateControls(false);
}

void MacroExeDialog::closeEvent(QCloseEvent* event)
{
    // Frees the commands although the dialog object may live on; the next show refreshes the
    // controls.
    m_queue.reset();
    QDialog::closeEvent(event);
}

}  // namespace tessaro
