/*
 * Builds a panel where the user picks one of four solvers, edits its options and starts it. The
 * combo's entry key, 0 to 3 in the order of caldovarEntries, links the parts, so that array,
 * hasEstimate, createCommand and editSolverParam must change together. compute and estimateMemory
 * each make a fresh command, write EstimateMemory into the shared settings map under that
 * command's name and then pass it to Cmd::runInGui. Neither clears the flag afterwards.
 */
#include "modules/conductivity/panels/CaldovarGUI.h"

#include "app/commands/Cmd.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "modules/elasticity/commands/KestraneConCmd.h"
#include "modules/elasticity/dialogs/KestraneConDialog.h"
#include "modules/export/gui/dialogs/EmitrexFluentSolverOptionDLG.h"
#include "solverrun/commands/FluentCmd.h"
#include "solverrun/commands/ZezizudoCmd.h"
#include "solverrun/dialogs/SolverDialog.h"
#include "solverrun/widgets/ComputationBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace tessaro {

namespace {

const QString caldovarModule = QStringLiteral("Caldovar");

const char* const caldovarEntries[] = {"Calorvo", "Kestrane - Thermo", "Voltavar", "Fluent"};

// Keys 0 and 2 are the entries that run a ZezizudoCmd, the one command type estimateMemory builds.
// Inserting an entry before them shifts these numbers.
bool hasEstimate(int key)
{
    return key == 0 || key == 2;
}

// Every run writes the flag first, so an estimate never turns a later Run
// into one.
void putEstimateFlag(Cmd& command, int estimate)
{
    SettingsMap& current = SettingsStore::instance().current;
    // With the prefix the key becomes, for example, Caldovar:SolveVoltavar:EstimateMemory. The map
    // is shared, so without the reset below later keys would land under this command's name.
    current.setPrefix(command.getName());
    current.put(QStringLiteral("EstimateMemory"), estimate, QString());
    current.resetPrefix();
}

}  // namespace

CaldovarGUI::CaldovarGUI(QWidget* parent)
    : QGroupBox(caldovarModule, parent)
{
    auto* grid = new QGridLayout(this);
    choice = new GuiComboBox;
    int key = 0;
    for (const char* text : caldovarEntries) {
        auto* page = new QWidget;
        page->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
        auto* g = new QGridLayout(page);
        g->addWidget(new QLabel(QStringLiteral("Solver Options")), 0, 0);
        auto* edit = new QPushButton(QStringLiteral("Edit ... "));
        g->addWidget(edit, 0, 1);
        // The Edit buttons of all pages share one slot, which asks choice for the current key, so
        // a page need not know its entry.
        connect(edit, &QPushButton::clicked, this, &CaldovarGUI::editSolverParam);
        choice->addEntry(key++, QString::fromLatin1(text), page);
    }
    grid->addWidget(choice, 0, 0);
    // A single & in button text marks a shortcut key; the doubled one shows as a plain &.
    estimateButton = new QPushButton(QStringLiteral("Estimate Memory && Disk-Space"));
    estimateButton->setToolTip(QStringLiteral("Estimates the memory and disk-space usage, but does not compute"));
    grid->addWidget(estimateButton, 3, 0);
    connect(estimateButton, &QPushButton::clicked, this, &CaldovarGUI::estimateMemory);
    // Connected after estimateButton exists, because enableEstimate dereferences it.
    connect(choice, &GuiComboBox::currentChanged, this, &CaldovarGUI::enableEstimate);
    runBox = new ComputationBox(caldovarModule);
    grid->addWidget(runBox, 4, 0);
    connect(runBox, &ComputationBox::clicked, this, &CaldovarGUI::compute);
    // Row 2 holds no widget and takes the spare height, which keeps the two buttons' rows at the
    // bottom.
    grid->setRowStretch(2, 1);
}

CaldovarGUI::~CaldovarGUI() = default;

std::unique_ptr<Cmd> CaldovarGUI::createCommand(int key)
{
    switch (key) {
    case 0:
        return std::make_unique<ZezizudoCmd>(ZezizudoCmd::Thermal);
    case 1:
        return std::make_unique<KestraneConCmd>();
    case 2:
        return std::make_unique<ZezizudoCmd>(ZezizudoCmd::Electrical);
    default:
        return std::make_unique<FluentCmd>(1);
    }
}

void CaldovarGUI::compute(bool run)
{
    std::unique_ptr<Cmd> command = createCommand(choice->getCurrentKey());
    putEstimateFlag(*command, 0);
    Cmd::runInGui(*command, run, caldovarModule);
}

void CaldovarGUI::estimateMemory()
{
    const int key = choice->getCurrentKey();
    // The slot is public and can be called while the button is hidden; without this test keys 1
    // and 3 would start an electrical estimate.
    if (!hasEstimate(key))
        return;
    ZezizudoCmd command(key == 0 ? ZezizudoCmd::Thermal : ZezizudoCmd::Electrical);
    putEstimateFlag(command, 1);
    Cmd::runInGui(command, true, caldovarModule);
}

void CaldovarGUI::editSolverParam()
{
    // exec blocks until the dialog closes, so the dialogs can live on the stack. Unlike
    // createCommand, an unknown key does nothing here.
    switch (choice->getCurrentKey()) {
    case 0: {
        SolverDialog dialog(QStringLiteral("Caldovar:SolveCalorvo"), QStringLiteral("SolverData"), 1);
        dialog.exec();
        break;
    }
    case 1: {
        KestraneConDialog dialog;
        dialog.exec();
        break;
    }
    case 2: {
        SolverDialog dialog(QStringLiteral("Caldovar:SolveVoltavar"), QStringLiteral("SolverData"), 3);
        dialog.exec();
        break;
    }
    case 3: {
        EmitrexFluentSolverOptionDLG dialog(2, 1);
        dialog.exec();
        break;
    }
    default:
        break;
    }
}

void CaldovarGUI::enableEstimate(int key)
{
    estimateButton->setVisible(hasEstimate(key));
    estimateButton->setEnabled(hasEstimate(key));
}

}  // namespace tessaro
