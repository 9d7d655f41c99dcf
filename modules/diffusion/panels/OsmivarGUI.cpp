/*
 * Builds a panel in which one entry key ties together a choice, its command, its settings dialog
 * and whether a memory estimate is offered. The selected key is read again from the choice box at
 * the moment of each action, so no separate selection state is kept. Both the run box and the
 * estimate button end in runSelected, which stores the estimate flag in the shared settings before
 * handing the command to Cmd::runInGui.
 */
#include "modules/diffusion/panels/OsmivarGUI.h"

#include "app/commands/Cmd.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "modules/diffusion/commands/BosanquetCmd.h"
#include "modules/diffusion/commands/FreeMolDiffCmd.h"
#include "modules/diffusion/commands/LaplaceDiffCmd.h"
#include "modules/diffusion/dialogs/BosanquetDialog.h"
#include "modules/diffusion/dialogs/KnudsenDialog.h"
#include "solverrun/commands/ZezizudoCmd.h"
#include "solverrun/dialogs/SolverDialog.h"
#include "solverrun/widgets/ComputationBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace tessaro {

namespace {

const QString osmivarModule = QStringLiteral("Osmivar");

struct OsmivarEntry
{
    // The same key is used by createCommand, enableEstimate and editSolverParam; a new entry needs
    // a case in each that should support it.
    int key;
    const char* text;
    const char* label;
};

const OsmivarEntry osmivarEntries[] = {
    {0, "Bulk (Laplace) Diffusion (Kn<<1)", "Solver Options"},
    {1, "Knudsen Diffusion (Kn>>1)", "Solver Options"},
    {2, "Bosanquet Approximation (Kn~1)", "Physics Parameters"},
    {3, "Simulate Diffusion Experiment", "Solver Options"},
};

}  // namespace

OsmivarGUI::OsmivarGUI(QWidget* parent)
    : QGroupBox(osmivarModule, parent)
{
    auto* grid = new QGridLayout(this);
    choice = new GuiComboBox;
    for (const OsmivarEntry& e : osmivarEntries) {
        auto* page = new QWidget;
        auto* g = new QGridLayout(page);
        g->addWidget(new QLabel(QString::fromLatin1(e.label)), 0, 0);
        auto* edit = new QPushButton(QStringLiteral("Edit ... "));
        g->addWidget(edit, 0, 1);
        connect(edit, &QPushButton::clicked, this, &OsmivarGUI::editSolverParam);
        choice->addEntry(e.key, QString::fromLatin1(e.text), page);
    }
    grid->addWidget(choice, 0, 0);
    // Qt reads a single ampersand in a button text as a shortcut marker; the doubled one is shown
    // as one "&".
    estimateButton = new QPushButton(QStringLiteral("Estimate Memory && Disk-Space"));
    estimateButton->setToolTip(QStringLiteral("Estimates the memory and disk-space usage, but does not compute"));
    runBox = new ComputationBox(osmivarModule);
    // Row 2 holds no widget and takes the spare height, which keeps the estimate button and run
    // box at the bottom.
    grid->setRowStretch(2, 1);
    grid->addWidget(estimateButton, 3, 0);
    grid->addWidget(runBox, 4, 0);
    connect(choice, &GuiComboBox::currentChanged, this, &OsmivarGUI::enableEstimate);
    connect(estimateButton, &QPushButton::clicked, this, &OsmivarGUI::estimateMemory);
    connect(runBox, &ComputationBox::clicked, this, &OsmivarGUI::compute);
    // The signal is connected only after the entries were added, so the button state for the
    // initial entry is set by hand.
    enableEstimate(choice->getCurrentKey());
}

OsmivarGUI::~OsmivarGUI() = default;

// Ownership passes to the caller. An unknown key gives a null pointer, which runSelected treats as
// nothing to do.
std::unique_ptr<Cmd> OsmivarGUI::createCommand(int key)
{
    switch (key) {
    case 0:
        return std::make_unique<LaplaceDiffCmd>();
    case 1:
        return std::make_unique<FreeMolDiffCmd>();
    case 2:
        return std::make_unique<BosanquetCmd>();
    case 3:
        return std::make_unique<ZezizudoCmd>(ZezizudoCmd::Diffusion);
    default:
        return nullptr;
    }
}

void OsmivarGUI::enableEstimate(int key)
{
    estimateButton->setEnabled(key == 0 || key == 3);
}

void OsmivarGUI::compute(bool run)
{
    runSelected(run, false);
}

void OsmivarGUI::estimateMemory()
{
    // An estimate is started like a real run; only the stored flag tells the command to stop at
    // estimating.
    runSelected(true, true);
}

void OsmivarGUI::runSelected(bool run, bool estimate)
{
    std::unique_ptr<Cmd> command = createCommand(choice->getCurrentKey());
    if (!command)
        return;
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix(command->getName());
    // The flag is written for both outcomes. The shared settings outlive a click, so a 1 left by
    // an earlier estimate would otherwise turn the next computation into an estimate. With the
    // prefix set, it lands under a key such as "Osmivar:LaplaceDiffusion:EstimateMemory".
    current.put(QStringLiteral("EstimateMemory"), estimate ? 1 : 0);
    // The prefix belongs to the shared map and must not remain set when the command starts to use
    // it.
    current.resetPrefix();
    Cmd::runInGui(*command, run, osmivarModule);
}

void OsmivarGUI::editSolverParam()
{
    switch (choice->getCurrentKey()) {
    case 0: {
        SolverDialog dialog(QStringLiteral("Osmivar:LaplaceDiffusion"), QString(), 0);
        dialog.exec();
        break;
    }
    case 1: {
        KnudsenDialog dialog;
        dialog.exec();
        break;
    }
    case 2: {
        BosanquetDialog dialog;
        dialog.exec();
        break;
    }
    case 3: {
        SolverDialog dialog(QStringLiteral("Osmivar:SimulateDiffusion"), QStringLiteral("SolverData"), 2);
        dialog.exec();
        break;
    }
    default:
        break;
    }
}

}  // namespace tessaro
