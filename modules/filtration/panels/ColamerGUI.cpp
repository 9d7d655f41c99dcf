/*
 * Builds the panel for filter media or filter elements and turns the selected process type into a
 * dialog or a command. Edit opens the dialog for the selected key, and the run box hands the
 * matching command to Cmd::runInGui. Dialogs, commands and the restart import meet in the shared
 * current settings, in one block per command name, so the panel passes no parameters itself. The
 * restart switch is written into that block just before a life-time command starts. The selected
 * key is kept in the start-up settings, which media and element panel share.
 */
#include "modules/filtration/panels/ColamerGUI.h"

#include "app/commands/Cmd.h"
#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "modules/filtration/commands/FilterEfficiencyCmd.h"
#include "modules/filtration/commands/FilterLifeTimeCmd.h"
#include "modules/filtration/commands/PleatLifeTimeCmd.h"
#include "modules/filtration/dialogs/FilterEffDlg.h"
#include "modules/filtration/dialogs/FilterLifeTimeDlg.h"
#include "modules/filtration/dialogs/PleatLifeTimeDlg.h"
#include "solverrun/widgets/ComputationBox.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tessaro {

namespace {

const QString kColamerModule = QStringLiteral("Colamer");

// Title and severity shared by the refusals in browseClicked().
void colamerError(const QString& text)
{
    messageBoxCritical(nullptr, kColamerModule, text);
}

}  // namespace

// Any non-zero mode counts as 1, so title and stored mode cannot disagree.
ColamerGUI::ColamerGUI(int elementMode)
    : QGroupBox(elementMode != 0 ? QStringLiteral("Colamer-Element") : QStringLiteral("Colamer-Media"))
    , m_elementMode(elementMode != 0 ? 1 : 0)
{
    auto* grid = new QGridLayout(this);
    auto* restart = new QGridLayout;
    restartSwitch = new QCheckBox(QStringLiteral("Continue interrupted simulation"));
    restart->addWidget(restartSwitch, 0, 0, 1, 2);
    restartFile = new QLineEdit;
    // Stays disabled when the switch is turned on: the path comes from browseClicked(), and run()
    // passes on the switch without reading this text.
    restartFile->setEnabled(false);
    restart->addWidget(restartFile, 1, 0);
    browseButton = new QPushButton(QStringLiteral("Browse"));
    browseButton->setEnabled(false);
    restart->addWidget(browseButton, 1, 1);
    // The switch starts unchecked, which is why the button is disabled by hand above; from here on
    // it follows the switch.
    connect(restartSwitch, &QCheckBox::toggled, browseButton, &QPushButton::setEnabled);
    connect(browseButton, &QPushButton::clicked, this, &ColamerGUI::browseClicked);
    grid->addLayout(restart, 4, 0, 1, 2);
    // The empty row 7 takes the spare height and pushes the run box in row 8 to the bottom.
    grid->setRowStretch(7, 1);

    processTypes = new GuiComboBox;
    // Each entry gets an options box of its own, since a widget can sit in one place only. All
    // their Edit buttons lead to the same slot, which goes by the selected key.
    if (m_elementMode == 0) {
        processTypes->addGroupBox(Efficiency, QStringLiteral("Filter Efficiency"), createOptionsBox());
        processTypes->addGroupBox(LifeTimeSinglePass, QStringLiteral("Filter Life Time (Single Pass)"),
                                  createOptionsBox());
        processTypes->addGroupBox(LifeTimeMultiPass, QStringLiteral("Filter Life Time (Multi Pass)"),
                                  createOptionsBox());
    } else {
        processTypes->addGroupBox(ElementLifeTime, QStringLiteral("Filter Life Time"), createOptionsBox());
    }
    grid->addWidget(processTypes, 0, 0, 1, 2);

    m_runBox = new ComputationBox(kColamerModule);
    grid->addWidget(m_runBox, 8, 0, 1, 2);
    connect(m_runBox, &ComputationBox::clicked, this, &ColamerGUI::run);

    SettingsMap& startup = SettingsStore::instance().startupSettings;
    // The two levels make this the same key that processTypeChanged() writes as
    // "Colamer:GUI:ProcessType". The pop has to match them, because the map is shared.
    startup.push(QStringLiteral("Colamer"));
    startup.push(QStringLiteral("GUI"));
    const int stored = startup.getInt(QStringLiteral("ProcessType"), 0);
    startup.pop(2);
    // A stored key without an entry here, such as 5 on the media panel or the fallback 0, leaves
    // the selection as it was.
    processTypes->selectKey(stored);
    // Connected only now, so the initial selection is not written back.
    connect(processTypes, &GuiComboBox::currentChanged, this, &ColamerGUI::processTypeChanged);
    refreshProcessTypes();
}

ColamerGUI::~ColamerGUI() = default;

// Returns a new box without a parent; the caller has to place it.
QGroupBox* ColamerGUI::createOptionsBox()
{
    auto* box = new QGroupBox;
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(QStringLiteral("Options")), 1, 0);
    auto* edit = new QPushButton(QStringLiteral("Edit ..."));
    grid->addWidget(edit, 1, 1);
    connect(edit, &QPushButton::clicked, this, &ColamerGUI::solverButtonClicked);
    return box;
}

void ColamerGUI::refreshProcessTypes()
{
    // Showing an entry rebuilds the list, which announces the unchanged
    // selection as a change; the element panel, which has none of these
    // entries, would store its key over the media panel's choice.
    if (m_elementMode == 0)
        for (int key : {Efficiency, LifeTimeSinglePass, LifeTimeMultiPass})
            if (!processTypes->isKeyVisible(key))
                processTypes->setKeyVisible(key, true);
    // Read after the loop above, because showing entries can announce a selection. A negative key
    // is treated like a hidden entry and replaced by the efficiency type.
    const int key = currentProcessType();
    if (key < 0 || !processTypes->isKeyVisible(key))
        processTypes->selectKey(Efficiency);
}

int ColamerGUI::currentProcessType() const
{
    return processTypes->getCurrentKey();
}

// Both panels write this one key. After the element panel has stored 5, a new media panel finds no
// such entry and starts with efficiency.
void ColamerGUI::processTypeChanged()
{
    SettingsStore::instance().startupSettings.put(QStringLiteral("Colamer:GUI:ProcessType"), currentProcessType());
}

// Runs the dialog modally and ignores its result: OK writes the values into the current settings,
// where run() finds them.
void ColamerGUI::solverButtonClicked()
{
    switch (currentProcessType()) {
    case Efficiency: {
        FilterEffDlg dialog;
        dialog.exec();
        break;
    }
    case LifeTimeSinglePass:
    case LifeTimeMultiPass: {
        // One dialog class serves both life-time types; the flag selects multi pass.
        FilterLifeTimeDlg dialog(currentProcessType() == LifeTimeMultiPass);
        dialog.exec();
        break;
    }
    case ElementLifeTime: {
        PleatLifeTimeDlg dialog;
        dialog.exec();
        break;
    }
    default:
        break;
    }
}

// Builds the command for the selected key and passes "now" on unchanged. For life-time types the
// restart switch goes into the settings first, because the command is recorded or run inside
// runInGui(). With no matching key nothing happens.
void ColamerGUI::run(bool now)
{
    const int key = currentProcessType();
    if (key == Efficiency) {
        FilterEfficiencyCmd command;
        Cmd::runInGui(command, now, kColamerModule);
    } else if (key == LifeTimeSinglePass || key == LifeTimeMultiPass) {
        FilterLifeTimeCmd command(key == LifeTimeMultiPass);
        SettingsMap& current = SettingsStore::instance().current;
        // The command's own name is the prefix, so single and multi pass keep separate switches.
        // It is reset before the command starts, as other code uses full keys.
        current.setPrefix(command.getName());
        current.put(QStringLiteral("ContinuePreviousRun"), restartSwitch->isChecked());
        current.resetPrefix();
        Cmd::runInGui(command, now, kColamerModule);
    } else if (key == ElementLifeTime) {
        PleatLifeTimeCmd command;
        SettingsMap& current = SettingsStore::instance().current;
        current.setPrefix(command.getName());
        current.put(QStringLiteral("ContinuePreviousRun"), restartSwitch->isChecked());
        current.resetPrefix();
        Cmd::runInGui(command, now, QStringLiteral("Colamer-Element"));
    }
}

// Refuses a file step by step and touches settings, selection and path only after the last check
// has passed, so a refusal leaves the panel as it was.
void ColamerGUI::browseClicked()
{
    const QString file = selectFile(QStringLiteral("ColamerRestart"), QStringLiteral("Result File (*.tsr)"));
    // An empty name means the file dialog was cancelled.
    if (file.isEmpty())
        return;
    // Both folders are made absolute and cleaned so that they compare as plain text. A file in a
    // subfolder of the project is refused as well.
    const QString folder = QDir::cleanPath(QFileInfo(file).absolutePath());
    if (folder != QDir::cleanPath(QFileInfo(getProjectFolder()).absoluteFilePath())) {
        colamerError(QStringLiteral("You must choose a result file from the current project directory."));
        return;
    }
    const ResultInfo info(file);
    const QString module = info.getModuleName();
    if (module != QLatin1String("Colamer") && module != QLatin1String("Colamer-Element")) {
        colamerError(QStringLiteral("Result file is not a Colamer result file."));
        return;
    }
    if (info.getCommandName() == QLatin1String("Colamer:Efficiency")) {
        colamerError(QStringLiteral("Restart not possible for efficiency simulations."));
        return;
    }
    // Converted to unsigned 32 bits so that a hash kept as a signed number still matches: -1
    // becomes 4294967295.
    if (std::uint32_t(info.getGeometryHash()) != TS::instance().getStructureHash()) {
        colamerError(QStringLiteral("Result file does not fit to current geometry."));
        return;
    }
    const SettingsMap input = info.getInputMap();
    SettingsMap& current = SettingsStore::instance().current;
    // The name stored in the result decides the block, not the selected process type, so the
    // parameters reach the dialog and command they belong to.
    current.setPrefix(info.getCommandName());
    current.merge(&input);
    current.resetPrefix();
    messageBoxInformation(
        nullptr, kColamerModule,
        QStringLiteral("Imported all input parameters from the .tsr file to the settings dialog boxes.\nAlthough "
                       "possible, in general it is not safe to change these parameters before the restart.\n\nDo not "
                       "change the given result file name.\nBecause the new results will replace the incomplete "
                       "previous ones,\nmake a backup copy of the incomplete previous results if needed."));
    // Selects the type of the imported run. A panel without that entry keeps its selection,
    // although the parameters have been imported.
    if (info.getCommandName() == QLatin1String("Colamer:LifeTimeSinglePass"))
        processTypes->selectKey(LifeTimeSinglePass);
    else if (info.getCommandName() == QLatin1String("Colamer:LifeTimeMultiPass"))
        processTypes->selectKey(LifeTimeMultiPass);
    else if (info.getCommandName() == QLatin1String("Colamer-Element:LifeTimeSinglePass"))
        processTypes->selectKey(ElementLifeTime);
    restartFile->setText(file);
}

}  // namespace tessaro
