#include "app/macros/dialogs/PreferencesDialog.h"

#include "app/generalcommands/PreferencesCmd.h"
#include "core/settings/SettingsMap.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/UintInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>

namespace tessaro {

namespace {

const QString threadToolTip = QStringLiteral(
    "Define how many threads are used in Tessaro e.g. for the visualization and the structure generation.\nThe "
    "parallelization of the solvers is set specific for each solver.");

}  // namespace

PreferencesDialog::PreferencesDialog(QWidget* parent)
    : TDialog(parent, Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Default Options"));
    createButtons();
    loadCurrentSettings();
}

PreferencesDialog::~PreferencesDialog() = default;

QLayout* PreferencesDialog::buildWidgets()
{
    tabs = new QTabWidget;

    auto* parallelPage = new QWidget;
    auto* parallelGrid = new QGridLayout(parallelPage);
    auto* parallelBox = new QGroupBox(QStringLiteral("Parallel Options"));
    auto* boxGrid = new QGridLayout(parallelBox);
    threadMode = new QComboBox;
    threadMode->addItem(QStringLiteral("Automatic Thread Number (Number of CPUs)"));
    threadMode->addItem(QStringLiteral("Specify Thread Number"));
    threadLabel = new QLabel(QStringLiteral("Number of Threads"));
    threadCount = new QSpinBox;
    threadCount->setRange(1, 100);
    for (QWidget* widget : {static_cast<QWidget*>(threadMode), static_cast<QWidget*>(threadLabel),
                            static_cast<QWidget*>(threadCount)})
        widget->setToolTip(threadToolTip);
    boxGrid->addWidget(threadMode, 0, 0, 1, 2);
    boxGrid->addWidget(threadLabel, 1, 0);
    boxGrid->addWidget(threadCount, 1, 1);
    parallelGrid->addWidget(parallelBox, 0, 0);
    connect(threadMode, &QComboBox::currentIndexChanged, this, &PreferencesDialog::threadModeChanged);
    threadModeChanged(threadMode->currentIndex());

    auto* ioPage = new QWidget;
    auto* ioGrid = new QGridLayout(ioPage);
    io = new InputGroup(this, QStringLiteral("IO"));
    new BoolInput(io, QStringLiteral("Write dbgPrintf to console"), QStringLiteral("WriteDbgPrintfToConsole"),
                  QString());
    new BoolInput(io, QStringLiteral("Write dbgPrintf to log file"), QStringLiteral("WriteDbgPrintfToLogfile"),
                  QString());
    // The check notation separates its words with ";".
    logStorageTime = new UintInput(io, QStringLiteral("Store log files for"), QStringLiteral("LogFileStorageTime"),
                                   QStringLiteral("Days"),
                                   QStringLiteral("Old log files are automatically deleted at startup when older."),
                                   QStringLiteral("min1;max30"));
    useWaitingTime = new BoolInput(io, QStringLiteral("Limit message display time"), QStringLiteral("UseWaitingTime"),
                                   QStringLiteral("If this is checked popups are automaically closed after the time "
                                                  "specified below during macro execution."));
    waitingTime = new UintInput(io, QStringLiteral("Message waiting time"), QStringLiteral("WaitingTime"),
                                QStringLiteral("Seconds"),
                                QStringLiteral("Message popups are automatically closed after selected time during "
                                               "macro execution. If zero is selected popups are not shown at all "
                                               "during macro execution."),
                                QStringLiteral("min0;max30"));
    connect(useWaitingTime, &QCheckBox::toggled, waitingTime, &UintInput::toggleActiveInactive);
    useWaitingTime->setChecked(true);
    io->addToLayout(ioGrid, 1, 1);

    auto* undoPage = new QWidget;
    auto* undoGrid = new QGridLayout(undoPage);
    keepStructure = new QCheckBox(QStringLiteral("Keep copy of last structure"));
    keepStructure->setToolTip(QStringLiteral(
        "Keeps a copy of the last structure if it is changed.\nEnables fast undoing, but needs time to save the "
        "structure file."));
    undoGrid->addWidget(keepStructure, 0, 0);

    auto* updatePage = new QWidget;
    auto* updateGrid = new QGridLayout(updatePage);
    checkForUpdates = new QCheckBox(QStringLiteral("Check for Tessaro updates"));
    updateGrid->addWidget(checkForUpdates, 0, 0);

    tabs->addTab(parallelPage, QStringLiteral("Parallel"));
    tabs->addTab(ioPage, QStringLiteral(" I/O"));
    tabs->addTab(undoPage, QStringLiteral("Undo"));
    tabs->addTab(updatePage, QStringLiteral("Update"));

    auto* layout = new QGridLayout;
    layout->addWidget(tabs, 1, 1);
    return layout;
}

QString PreferencesDialog::commandName()
{
    return QStringLiteral("Tessaro:Preferences");
}

bool PreferencesDialog::readFromMap(SettingsMap& map)
{
    const bool specify = map.getBool(QStringLiteral("SpecifyThreadNumber"));
    threadCount->setValue(map.getInt(QStringLiteral("NumberOfThreads")));
    io->read(map);
    threadMode->setCurrentIndex(specify ? 1 : 0);
    threadModeChanged(threadMode->currentIndex());
    map.push(QStringLiteral("Undo"));
    keepStructure->setChecked(map.getBool(QStringLiteral("KeepStructure")));
    map.pop(1);
    map.push(QStringLiteral("Update"));
    checkForUpdates->setChecked(map.getBool(QStringLiteral("CheckForUpdates")));
    map.pop(1);
    return true;
}

bool PreferencesDialog::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("SpecifyThreadNumber"), threadMode->currentIndex() == 1, QString());
    map.put(QStringLiteral("NumberOfThreads"), threadCount->value(), QString());
    io->write(map);
    map.push(QStringLiteral("Undo"));
    map.put(QStringLiteral("KeepStructure"), keepStructure->isChecked());
    map.pop(1);
    map.push(QStringLiteral("Update"));
    map.put(QStringLiteral("CheckForUpdates"), checkForUpdates->isChecked());
    map.pop(1);
    return true;
}

bool PreferencesDialog::checkInputs()
{
    message.clear();
    return io->check(message);
}

bool PreferencesDialog::applySettings()
{
    PreferencesCmd cmd;
    if (cmd.execute())
        return true;
    message = cmd.getErrorMessage();
    return false;
}

void PreferencesDialog::threadModeChanged(int mode)
{
    threadCount->setEnabled(mode != 0);
    threadLabel->setEnabled(mode != 0);
}

}  // namespace tessaro
