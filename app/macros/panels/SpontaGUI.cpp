/*
 * Builds the panel that lists macros and scripts, shows the chosen one and hands it to a command
 * or to the script runner. The combo box and m_macroPaths run in parallel, and the slots find
 * their file through that shared index. Filling blocks the combo box signals, so whoever fills the
 * list calls macroChanged afterwards to bring the description and mode buttons up to date. Scripts
 * branch off early in running and editing; for macros the checked mode then selects the fixed or
 * the varying command and dialog. Values pass through the settings store.
 */
#include "app/macros/panels/SpontaGUI.h"

#include "app/commands/Cmd.h"
#include "app/macros/ExecuteTvmCmd.h"
#include "app/macros/MacroDefaults.h"
#include "app/macros/MacroFile.h"
#include "app/macros/VaryTvmCmd.h"
#include "app/macros/ViewUpdates.h"
#include "app/macros/dialogs/ScriptFileRunner.h"
#include "app/macros/dialogs/VaryTvmDialog.h"
#include "app/core/TS.h"
#include "app/scripting/PyAPI.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "gui/dialogs/SimpleDialog.h"
#include "solverrun/process/ScriptManager.h"
#include "solverrun/widgets/ComputationBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QTextEdit>

#include <exception>

namespace tessaro {

bool macroListPending = true;

namespace {

QString errorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

void showReadingError(const std::exception& error)
{
    messageBoxCritical(programMainWindow(), QStringLiteral("Reading File"), errorText(error), MsgOk, MsgOk);
}

// Runs a macro command as a dialog runs it. The macro commands ask their
// macro for the structure effect, which may fail to parse, and the
// ExecuteMacro hand-over raises a plain runtime error by design.
void runGuardedInGui(Cmd& cmd, bool runNow)
{
    // Slots call this from the event loop, and Qt does not support exceptions that leave a slot,
    // so a failure ends here as a message box.
    try {
        Cmd::runInGui(cmd, runNow, QStringLiteral("Sponta"));
    } catch (const std::exception& error) {
        messageBoxCritical(programMainWindow(), cmd.getModuleName(), errorText(error), MsgOk, MsgOk);
    }
}

}  // namespace

SpontaGUI::SpontaGUI(QWidget* parent)
    : QGroupBox(parent)
{
    setTitle(QStringLiteral("Execute Parameter Macro"));
    auto* grid = new QGridLayout(this);
    macroBox = new QComboBox;
    description = new QTextEdit;
    description->setReadOnly(true);
    refreshButton = new QPushButton(QStringLiteral("Refresh"));
    refreshButton->setToolTip(QStringLiteral("Looks for macros in settings folder and project folder."));
    browseButton = new QPushButton(QStringLiteral("Browse..."));
    editFileButton = new QPushButton(QStringLiteral("Edit"));
    editFileButton->setToolTip(QStringLiteral("Edit the selected .tmc or .py file.\n") + textEditorHelpText());
    fixed = new QRadioButton(QStringLiteral("Fixed parameters"));
    fixed->setToolTip(QStringLiteral("Every parameter takes a single value."));
    varying = new QRadioButton(QStringLiteral("Varying parameters"));
    varying->setToolTip(QStringLiteral("Any parameter may take multiple values."));
    editFixed = new QPushButton(QStringLiteral("Edit ..."));
    editVarying = new QPushButton(QStringLiteral("Edit ..."));
    // The ids carry the mode: 0 is fixed, 1 is varying. run and editPredefOpt compare checkedId
    // with 1, so the numbers must stay as they are or change in all three places.
    modeGroup = new QButtonGroup(this);
    modeGroup->setExclusive(true);
    modeGroup->addButton(fixed, 0);
    modeGroup->addButton(varying, 1);
    continueOnError = new QCheckBox(QStringLiteral("Continue on error"));
    computationBox = new ComputationBox(QStringLiteral("UserModule"));

    grid->addWidget(macroBox, 0, 0, 1, 4);
    grid->addWidget(description, 1, 0, 1, 4);
    grid->addWidget(refreshButton, 2, 0);
    grid->addWidget(browseButton, 2, 1);
    grid->addWidget(editFileButton, 2, 2, 1, 2);
    grid->addWidget(fixed, 5, 0, 1, 3);
    grid->addWidget(editFixed, 5, 3);
    grid->addWidget(varying, 6, 0, 1, 3);
    grid->addWidget(editVarying, 6, 3);
    grid->addWidget(continueOnError, 7, 0, 1, 3);
    grid->addWidget(computationBox, 10, 0, 1, 4);

    connect(refreshButton, &QPushButton::clicked, this, &SpontaGUI::refresh);
    connect(browseButton, &QPushButton::clicked, this, &SpontaGUI::browse);
    connect(editFileButton, &QPushButton::clicked, this, &SpontaGUI::edit);
    connect(fixed, &QRadioButton::toggled, editFixed, &QPushButton::setEnabled);
    connect(varying, &QRadioButton::toggled, editVarying, &QPushButton::setEnabled);
    connect(varying, &QRadioButton::toggled, continueOnError, &QCheckBox::setVisible);
    connect(editFixed, &QPushButton::clicked, this, &SpontaGUI::editPredefOpt);
    connect(editVarying, &QPushButton::clicked, this, &SpontaGUI::editPredefOpt);
    connect(computationBox, &ComputationBox::clicked, this, &SpontaGUI::run);
    connect(macroBox, &QComboBox::currentIndexChanged, this, &SpontaGUI::macroChanged);

    // The connections above already exist, so checking fixed sends toggled to its edit button.
    // varying has not been checked yet and sends nothing, which is why its button and the check
    // box are set by hand below.
    fixed->setChecked(true);
    editVarying->setEnabled(false);
    continueOnError->setChecked(true);
    continueOnError->setVisible(false);
}

SpontaGUI::~SpontaGUI() = default;

bool SpontaGUI::isScript(const QString& path)
{
    return QFileInfo(path).suffix() != QLatin1String("tmc");
}

QString SpontaGUI::currentPath() const
{
    const int index = macroBox->currentIndex();
    return index >= 0 && index < m_macroPaths.size() ? m_macroPaths[index] : QString();
}

void SpontaGUI::setVisible(bool visible)
{
    if (visible && macroListPending) {
        fillMacroList();
        macroChanged();
        macroListPending = false;
    }
    QGroupBox::setVisible(visible);
}

void SpontaGUI::refresh()
{
    fillMacroList();
    macroChanged();
}

void SpontaGUI::fillMacroList()
{
    // Without the block, clear and the first addItem could change the current index and run
    // macroChanged while names and paths are half built.
    macroBox->blockSignals(true);
    macroBox->clear();
    m_macroPaths.clear();
    auto addEntry = [this](const QFileInfo& file, const QString& path) {
        // completeBaseName cuts just the last suffix: a.b.tmc is shown as a.b (*.tmc). The text
        // and the path must be appended together to keep the two lists in step.
        macroBox->addItem(file.completeBaseName() + QStringLiteral(" (*.") + file.suffix() + QLatin1Char(')'));
        m_macroPaths << path;
        if (file.suffix() == QLatin1String("tmc"))
            initMacroSettings(path);
    };
    for (const QString& folder : {getProjectFolder(), Config::instance().getUserMacrosFolder()}) {
        // QDir reads an empty name as the working folder, whose files don't belong in the list.
        if (folder.isEmpty())
            continue;
        const QFileInfoList files =
            QDir(folder).entryInfoList({QStringLiteral("*.tmc"), QStringLiteral("*.py")}, QDir::Files,
                                       QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& file : files)
            addEntry(file, file.absoluteFilePath());
    }
    for (const QString& path : m_browsedPaths)
        addEntry(QFileInfo(path), path);
    macroBox->blockSignals(false);
}

void SpontaGUI::initMacroSettings(const QString& path)
{
    MacroFile macro;
    try {
        macro.load(path);
    } catch (const std::exception&) {
        // The entry stays in the list without defaults; macroChanged reports the reading error
        // once the user picks it.
        return;
    }
    initMacroDefaults(macro, path);
}

void SpontaGUI::macroChanged()
{
    const QString path = currentPath();
    if (path.isEmpty())
        return;
    if (isScript(path)) {
        PyAPI& scripting = PyAPI::instance();
        const bool hasVariables = scripting.scriptVariableCount(path) != 0;
        fixed->setVisible(hasVariables);
        editFixed->setVisible(hasVariables);
        // Scripts have no varying mode. The checked button is left as it is, since run and
        // editPredefOpt test for a script before they look at the mode.
        varying->setVisible(false);
        editVarying->setVisible(false);
        continueOnError->setVisible(false);
        description->setPlainText(scripting.scriptDescription(path));
        return;
    }
    MacroFile macro;
    try {
        macro.load(path);
    } catch (const std::exception& error) {
        showReadingError(error);
        return;
    }
    const QString text = macro.description();
    if (Qt::mightBeRichText(text))
        description->setHtml(text);
    else
        description->setPlainText(text);
    macroBox->setToolTip(path);
    const bool hasVariables = macro.numberOfVariables() > 0;
    // With the mode buttons about to be hidden, a varying mode left over from another macro could
    // not be switched off by the user, so it goes back to fixed first.
    if (!hasVariables)
        fixed->setChecked(true);
    for (QWidget* widget : {static_cast<QWidget*>(fixed), static_cast<QWidget*>(varying),
                            static_cast<QWidget*>(editFixed), static_cast<QWidget*>(editVarying)})
        widget->setVisible(hasVariables);
    // The toggled connection covers a change of mode but not a change of macro, so the visibility
    // is worked out again here from both.
    continueOnError->setVisible(hasVariables && varying->isChecked());
}

void SpontaGUI::run(bool runNow)
{
    const QString path = currentPath();
    if (path.isEmpty())
        return;
    // Lives to the end of the function, so the views stay suspended for the script branch as well
    // as for both commands.
    const ViewUpdatesSuspended suspended;
    if (isScript(path)) {
        runScriptFile(path);
        return;
    }
    // Set before the command runs, because VaryMacro also looks for a bare file name in this
    // folder. Scripts have returned above and leave it unchanged.
    currentMacroFolder() = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    SettingsMap& current = SettingsStore::instance().current;
    if (modeGroup->checkedId() == 1) {
        VaryTvmCmd cmd;
        // The prefix directs the following puts into the command's own block. It is state of the
        // shared map, so it is reset before the command runs.
        current.setPrefix(cmd.getName());
        current.put(QStringLiteral("FileName"), path, QString());
        current.put(QStringLiteral("ContinueOnError"), continueOnError->isChecked() ? 1 : 0);
        current.resetPrefix();
        runGuardedInGui(cmd, runNow);
    } else {
        ExecuteTvmCmd cmd;
        current.setPrefix(cmd.getName());
        current.put(QStringLiteral("FileName"), path, QString());
        current.resetPrefix();
        runGuardedInGui(cmd, runNow);
    }
}

void SpontaGUI::editPredefOpt()
{
    const QString path = currentPath();
    if (path.isEmpty())
        return;
    if (isScript(path)) {
        try {
            PyAPI::instance().editScriptVariables(path);
        } catch (const std::exception& error) {
            messageBoxCritical(programMainWindow(), QStringLiteral("Python error"), errorText(error), MsgOk, MsgOk);
        }
        return;
    }
    MacroFile macro;
    try {
        macro.load(path);
    } catch (const std::exception& error) {
        showReadingError(error);
        return;
    }
    // One line per variable in the field order both dialogs are given, for example Fibre
    // diameter;A;double;mm;Thickness;positive.
    QStringList descriptors;
    for (int i = 0; i < macro.numberOfVariables(); ++i)
        descriptors << QStringList{macro.name(i), macro.key(i), macro.type(i), macro.unit(i), macro.toolTip(i),
                                   macro.check(i)}
                           .join(QLatin1Char(';'));
    const QString title = macroBox->currentText() + QStringLiteral(" parameters");
    const QString identifier = makeIdentifierFromFileName(path);
    if (modeGroup->checkedId() == 1) {
        VaryTvmDialog dialog(QStringLiteral("Tessaro:VaryMacro:") + identifier, title, descriptors);
        dialog.exec();
    } else {
        SimpleDialog dialog(QStringLiteral("Tessaro:ExecuteMacro:") + identifier, title, descriptors);
        dialog.exec();
    }
}

void SpontaGUI::browse()
{
    const QString file = selectFile(QStringLiteral("Macro"), QStringLiteral("Macro / Script (*.tmc *.py)"));
    if (file.isNull())
        return;
    // Under relative macro paths the dialog answers relative to the project
    // folder, which need not be the working folder.
    const QString path = QDir::cleanPath(QDir(getProjectFolder()).absoluteFilePath(file));
    // The comparison is by text, which is why the path was made absolute and cleaned first:
    // sub/../x.py and x.py both become the project folder's x.py. A file already listed isn't
    // added a second time.
    if (!m_macroPaths.contains(path)) {
        m_browsedPaths << path;
        initMacroSettings(path);
    }
    fillMacroList();
    // setCurrentIndex sends no signal when the index is already current, as for entry 0 after a
    // refill. Blocking it and calling macroChanged directly gives one update in both cases.
    macroBox->blockSignals(true);
    macroBox->setCurrentIndex(static_cast<int>(m_macroPaths.indexOf(path)));
    macroBox->blockSignals(false);
    macroChanged();
}

void SpontaGUI::edit()
{
    const QString path = currentPath();
    if (!path.isEmpty())
        openTextEditor(path);
}

}  // namespace tessaro
