/*
 * Offers the macros and scripts of one installation folder for choosing, parameter editing and
 * running. The combo box holds base names only, so each action rebuilds the full path and looks on
 * disk for a tmc macro or a py script. Macro variables pass through the shared settings store:
 * registerMacroVariables enters them under a prefix made from the file name, and the parameter
 * dialog works on that same prefix. Scripts go to the Python interpreter or the script runner
 * instead. Selecting an entry adapts the buttons and the description to what the file provides.
 */
#include "gui/mainwindow/panels/PredefinedBox.h"

#include "app/commands/Cmd.h"
#include "core/errors/CmdError.h"
#include "app/core/TS.h"
#include "app/macros/ExecuteTvmCmd.h"
#include "app/macros/MacroFile.h"
#include "app/macros/dialogs/ScriptFileRunner.h"
#include "app/scripting/PyAPI.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "gui/dialogs/SimpleDialog.h"
#include "solverrun/process/ScriptManager.h"
#include "solverrun/widgets/ComputationBox.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

namespace tessaro {

namespace {

void readingFailed(const QString& text)
{
    messageBoxCritical(programMainWindow(), QStringLiteral("Reading File"), text, MsgOk, MsgOk);
}

}  // namespace

PredefinedBox::PredefinedBox(const QString& folder, QWidget* parent)
    : QWidget(parent)
    , moduleFolder(folder)
{
    auto* grid = new QGridLayout(this);
    macroBox = new QComboBox(this);
    optionsLabel = new QLabel(QStringLiteral("Options"), this);
    editButton = new QPushButton(QStringLiteral("Edit ..."), this);
    description = new QTextEdit(this);
    description->setReadOnly(true);
    editCaseStudy = new QPushButton(QStringLiteral("Edit Case Study"), this);
    computationBox = new ComputationBox(moduleFolder);
    computationBox->setParent(this);
    computationBox->setButtonText(QStringLiteral("Generate"));
    grid->addWidget(macroBox, 0, 0, 1, 2);
    grid->addWidget(optionsLabel, 1, 0);
    grid->addWidget(editButton, 1, 1);
    grid->addWidget(description, 2, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral(" "), this), 3, 0);
    // The blank row takes the spare height and so keeps the buttons at the bottom.
    grid->setRowStretch(3, 1);
    grid->addWidget(editCaseStudy, 4, 0, 1, 2);
    grid->addWidget(computationBox, 5, 0, 1, 2);
    const QString tip = QStringLiteral("Place your macro in the 'Tessaro installation-folder'/") + moduleFolder
                        + QStringLiteral(" to have it here as predefined.\nTo modify an existing macro create a local "
                                         "copy in your project-folder.");
    for (QWidget* widget : {static_cast<QWidget*>(macroBox), static_cast<QWidget*>(optionsLabel),
                            static_cast<QWidget*>(editButton)})
        widget->setToolTip(tip);
    // Filled before the index signal is connected, so that adding the first item does not trigger
    // macroChanged. The explicit call at the end of the constructor then sets up the widgets once,
    // also for an empty list.
    fillMacroList(macroBox);
    // Decided by the folder path alone: CaseStudies/Beam shows the button, a path without
    // CaseStudies hides it.
    editCaseStudy->setVisible(moduleFolder.contains(QLatin1String("CaseStudies")));
    connect(editButton, &QPushButton::clicked, this, &PredefinedBox::edit);
    connect(editCaseStudy, &QPushButton::clicked, this, &PredefinedBox::editMacro);
    connect(computationBox, &ComputationBox::clicked, this, &PredefinedBox::compute);
    connect(macroBox, &QComboBox::currentIndexChanged, this, &PredefinedBox::macroChanged);
    macroChanged();
}

QString PredefinedBox::macroFolder() const
{
    return getInstallationFolder() + QLatin1Char('/') + moduleFolder;
}

// Only composes the path; callers must test whether the file exists. For the folder
// CaseStudies/Beam, the entry bend and the suffix py it ends in CaseStudies/Beam/bend.py.
QString PredefinedBox::candidate(const char* suffix) const
{
    return macroFolder() + QLatin1Char('/') + macroBox->currentText() + QLatin1Char('.') + QLatin1String(suffix);
}

// Registration and the parameter dialog must use the same prefix, or the dialog would look for
// keys nobody has entered.
QString PredefinedBox::macroPrefix(const QString& file)
{
    return QStringLiteral("Tessaro:ExecuteMacro:") + makeIdentifierFromFileName(file);
}

// The box is passed in and emptied first, so the list can be filled again without doubling
// entries.
void PredefinedBox::fillMacroList(QComboBox* box)
{
    box->clear();
    const QFileInfoList entries =
        QDir(macroFolder()).entryInfoList({QStringLiteral("*.tmc"), QStringLiteral("*.py")});
    int i = 0;
    for (const QFileInfo& entry : entries) {
        // Removes just the last extension: a.b.tmc is listed as a.b, and candidate gets the file
        // name back by appending the suffix. A macro and a script of the same base name give two
        // equal entries.
        const QString name = entry.completeBaseName();
        logDebug("%s predefined %d: %s\n", moduleFolder.toUtf8().constData(), i++, name.toUtf8().constData());
        box->addItem(name);
    }
}

// Loads the macro afresh on each call and enters its variables in the settings. A missing or
// unreadable file is reported to the user and returns false before any setting is touched.
// Descriptions are appended, so the caller passes an empty list; a macro without variables leaves
// it empty and still returns true.
bool PredefinedBox::registerMacroVariables(const QString& file, const QString& prefix, QStringList& descriptions)
{
    if (!QFileInfo::exists(file)) {
        messageBoxCritical(programMainWindow(), QStringLiteral("Editing predefined does not exist"), file, MsgOk,
                           MsgOk);
        return false;
    }
    MacroFile macro;
    try {
        macro.load(file);
    } catch (const CmdError& error) {
        readingFailed(error.getMessage());
        return false;
    }
    SettingsStore& store = SettingsStore::instance();
    const int count = macro.numberOfVariables();
    bool complete = true;
    for (int i = 0; i < count; ++i) {
        const QString key = prefix + QLatin1Char(':') + macro.key(i);
        // Six fields joined by semicolons, in the order name, key, type, unit, tooltip, check.
        // This is the form handed to SimpleDialog, so the order must not change on one side only.
        descriptions << macro.name(i) + QLatin1Char(';') + macro.key(i) + QLatin1Char(';') + macro.type(i)
                            + QLatin1Char(';') + macro.unit(i) + QLatin1Char(';') + macro.toolTip(i) + QLatin1Char(';')
                            + macro.check(i);
        // The built-in default is rewritten every time and thus follows an edited macro file,
        // whereas the user's values are replaced only in the loop below.
        store.builtinDefaults.put(key, macro.builtinDefault(i), QString());
        complete = complete && store.startupSettings.contains(key) && store.current.contains(key);
    }
    // The user's values are kept only as a whole: once a variable is unknown
    // to either map (a macro that gained one, say) all of them start again
    // from the macro's defaults.
    if (!complete)
        for (int i = 0; i < count; ++i) {
            // This needs a second pass, because whether the set is complete is known only after
            // the last variable. If a macro with A and B gains C, a changed A returns to its
            // default as well.
            const QString key = prefix + QLatin1Char(':') + macro.key(i);
            store.startupSettings.put(key, macro.builtinDefault(i), QString());
            store.current.put(key, macro.builtinDefault(i), QString());
        }
    return true;
}

void PredefinedBox::macroChanged()
{
    // The script branch below may have hidden these two for the previous entry, so they are shown
    // again before the new entry is examined.
    optionsLabel->setVisible(true);
    editButton->setVisible(true);
    // An empty text means the folder offers nothing to select, so there is no file to look up.
    if (macroBox->currentText().isEmpty()) {
        editButton->setEnabled(false);
        computationBox->setEnabled(false);
        optionsLabel->setEnabled(false);
        description->hide();
        return;
    }
    const QString tmc = candidate("tmc");
    if (QFileInfo::exists(tmc)) {
        QStringList descriptions;
        registerMacroVariables(tmc, macroPrefix(tmc), descriptions);
        // When registration fails the list stays empty, which disables editing just as for a macro
        // without variables.
        editButton->setEnabled(!descriptions.isEmpty());
        optionsLabel->setEnabled(!descriptions.isEmpty());
        computationBox->setEnabled(true);
        // Loaded again for its description, since registerMacroVariables keeps its own MacroFile
        // to itself.
        MacroFile macro;
        try {
            macro.load(tmc);
            const QString text = macro.description().trimmed();
            description->setPlainText(text);
            description->setVisible(!text.isEmpty());
        } catch (const CmdError& error) {
            readingFailed(error.getMessage());
        }
        return;
    }
    const QString py = candidate("py");
    PythonInterpreter& python = PythonInterpreter::instance();
    // For scripts the option widgets are hidden rather than disabled when there is nothing to set.
    const bool variables = python.scriptVariableCount(py) != 0;
    optionsLabel->setVisible(variables);
    editButton->setVisible(variables);
    const QString text = python.scriptDescription(py);
    description->setPlainText(text);
    description->setVisible(!text.isEmpty());
}

void PredefinedBox::compute(bool computeNow)
{
    const QString name = macroBox->currentText();
    const QString tmc = candidate("tmc");
    const QString py = candidate("py");
    // The entry holds only the base name, which cannot tell the two files apart, so nothing is
    // run.
    if (QFileInfo::exists(tmc) && QFileInfo::exists(py)) {
        messageBoxCritical(nullptr, QStringLiteral("Edit Macro"),
                           QStringLiteral("A *.tmc and a *.py macro/script exist in the chosen folder. This is not "
                                          "allowed."),
                           MsgOk, MsgOk);
        return;
    }
    if (QFileInfo::exists(tmc)) {
        ExecuteTvmCmd cmd;
        QStringList descriptions;
        // Registered again before the run, because the file may have changed since it was selected
        // and new variables need values in the store.
        registerMacroVariables(tmc, macroPrefix(tmc), descriptions);
        SettingsMap& current = SettingsStore::instance().current;
        // The prefix belongs to the shared settings map, so it is reset right after the put; left
        // in place it would affect later accesses by other code.
        current.setPrefix(cmd.getName());
        current.put(QStringLiteral("FileName"), tmc, QString());
        current.resetPrefix();
        // The macro's base name is set as the structure file only when the computation starts at
        // once.
        if (computeNow)
            TS::instance().setStructureFile(QStringLiteral("ExecuteMacro"), QFileInfo(tmc).completeBaseName());
        Cmd::runInGui(cmd, computeNow, QStringLiteral("ExecuteMacro"));
        return;
    }
    if (QFileInfo::exists(py)) {
        runScriptFile(py);
        return;
    }
    // Reached when neither file exists, for instance because it was removed after the list was
    // filled.
    messageBoxCritical(nullptr, QStringLiteral("Edit Macro"),
                       QStringLiteral("The macro with the base-name '") + name + QStringLiteral("' does not exist."),
                       MsgOk, MsgOk);
}

// Opens the parameter dialog for a macro, the interpreter's own editor for a script. The two
// checks are independent: if both files exist, the script's editor follows once the macro's dialog
// is closed.
void PredefinedBox::edit()
{
    const QString name = macroBox->currentText();
    const QString tmc = candidate("tmc");
    if (QFileInfo::exists(tmc)) {
        QStringList descriptions;
        const QString prefix = macroPrefix(tmc);
        registerMacroVariables(tmc, prefix, descriptions);
        SimpleDialog dialog(prefix, name + QStringLiteral(" parameters"), descriptions);
        dialog.exec();
    }
    const QString py = candidate("py");
    if (QFileInfo::exists(py))
        PythonInterpreter::instance().editScriptVariables(py);
}

// Opens the file itself, not its parameters, and prefers the macro over a script. The list needs
// no refresh after editing a macro, as selecting, running and editing parameters each read the
// file from disk again.
void PredefinedBox::editMacro()
{
    const QString tmc = candidate("tmc");
    const QString py = candidate("py");
    if (QFileInfo::exists(tmc))
        openTextEditor(tmc);
    else if (QFileInfo::exists(py))
        openTextEditor(py);
    else
        messageBoxCritical(nullptr, QStringLiteral("Edit Macro"),
                           QStringLiteral("The macro with the base-name '") + macroBox->currentText()
                               + QStringLiteral("' does not exist."),
                           MsgOk, MsgOk);
}

}  // namespace tessaro
