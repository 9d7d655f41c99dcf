/*
 * Offers four elasticity computations and starts the chosen one, or just its memory estimate, as a
 * command run through the GUI. The integer key of the chosen entry ties the parts together: the
 * combo box holds it, the start-up settings keep it for the next panel, and the slots use it to
 * choose the dialog, the estimate button's state and the command. Run box and estimate button both
 * end in runTensivarCmd, which builds a new command for each call.
 */
#include "modules/elasticity/panels/TensivarGUI.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "modules/elasticity/commands/KestraneCmd.h"
#include "modules/elasticity/dialogs/TensivarDialog.h"
#include "modules/export/gui/dialogs/AbaqusSolverOptionsDLG.h"
#include "solverrun/widgets/ComputationBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace tessaro {

namespace {

const QString kModuleWord = QStringLiteral("Tensivar");
const QString kModeKey = QStringLiteral("Tensivar:GUI:Mode");

// The key is what the start-up settings store and what createCommand switches on, so renumbering
// an entry would change the meaning of saved choices. dialogCommand is null for an entry whose
// options have a dialog class of their own, as key 4 has in editSolverParam.
struct Entry
{
    int key;
    const char* text;
    const char* dialogCommand;
};

const Entry kEntries[] = {
    {1, "Deformations (Kestrane-LD)", "SolveKestraneLD"},
    {2, "Effective Stiffness (Kestrane-VOX)", "SolveKestraneVOX"},
    {3, "Effective Stiffness (Kestrane-AF)", "SolveKestraneAF"},
    {4, "Effective Stiffness (Abaqus)", nullptr},
};

}  // namespace

TensivarGUI::TensivarGUI(QWidget* parent)
    : QGroupBox(kModuleWord, parent)
{
    setToolTip(QStringLiteral("Compute effective stiffness and effective compliance"));
    auto* grid = new QGridLayout(this);
    m_choice = new GuiComboBox;
    for (const Entry& e : kEntries) {
        auto* page = new QWidget;
        auto* g = new QGridLayout(page);
        g->addWidget(new QLabel(QStringLiteral("Solver Options")), 0, 0);
        auto* edit = new QPushButton(QStringLiteral("Edit ... "));
        g->addWidget(edit, 0, 1);
        // Each page has its own Edit button, but they share one slot, which works out the solver
        // from the current key.
        connect(edit, &QPushButton::clicked, this, &TensivarGUI::editSolverParam);
        m_choice->addEntry(e.key, QString::fromLatin1(e.text), page);
    }
    grid->addWidget(m_choice, 0, 0);
    m_estimate = new QPushButton(QStringLiteral("Estimate Memory"));
    m_estimate->setToolTip(QStringLiteral("Estimates the memory usage, but does not compute"));
    m_runBox = new ComputationBox(kModuleWord);
    grid->setRowStretch(2, 1);
    grid->addWidget(m_estimate, 3, 0);
    grid->addWidget(m_runBox, 4, 0);

    const int stored = SettingsStore::instance().startupSettings.getInt(kModeKey);
    // A stored value below 1, which is also how a missing key reads, becomes 2, the voxel route; a
    // stored 3 stays 3.
    const int key = stored < 1 ? 2 : stored;
    m_choice->selectKey(key);
    // The signals are connected further down, so the selection above neither saves the key nor
    // sets the button; this call gives the button its first state.
    enableEstimate(m_choice->getCurrentKey());

    connect(m_estimate, &QPushButton::clicked, this, &TensivarGUI::estimateMemory);
    connect(m_choice, &GuiComboBox::currentChanged, this, &TensivarGUI::enableEstimate);
    connect(m_choice, &GuiComboBox::currentChanged, this, &TensivarGUI::saveStartUp);
    connect(m_runBox, &ComputationBox::clicked, this, &TensivarGUI::compute);
}

TensivarGUI::~TensivarGUI() = default;

void TensivarGUI::enableEstimate(int key)
{
    m_estimate->hide();
    m_estimate->setEnabled(false);
    if (key == 1 || key == 2) {
        m_estimate->show();
        m_estimate->setEnabled(true);
    }
}

void TensivarGUI::saveStartUp(int key)
{
    SettingsStore::instance().startupSettings.put(kModeKey, key);
}

void TensivarGUI::editSolverParam()
{
    const int key = m_choice->getCurrentKey();
    for (const Entry& e : kEntries)
        if (e.key == key && e.dialogCommand) {
            TensivarDialog dialog(kModuleWord, QString::fromLatin1(e.dialogCommand));
            dialog.exec();
            return;
        }
    if (key == 4) {
        AbaqusSolverOptionsDLG dialog(1);
        dialog.exec();
    }
}

void TensivarGUI::compute(bool run)
{
    runTensivarCmd(run, false);
}

void TensivarGUI::estimateMemory()
{
    // The key is tested here as well because the slot can be called without the button, and for
    // keys 3 and 4 it must do nothing.
    const int key = m_choice->getCurrentKey();
    if (key == 1 || key == 2)
        runTensivarCmd(true, true);
}

std::unique_ptr<Cmd> TensivarGUI::createCommand(int key)
{
    switch (key) {
    case 1:
        return std::make_unique<KestraneCmd>(KestraneCmd::LD);
    case 2:
        return std::make_unique<KestraneCmd>(KestraneCmd::VOX);
    case 3:
        return std::make_unique<KestraneCmd>(KestraneCmd::AF);
    case 4:
        return createCmd(QStringLiteral("Tensivar:SolveAbaqus"));
    default:
        return nullptr;
    }
}

void TensivarGUI::runTensivarCmd(bool computeNow, bool estimate)
{
    const int key = m_choice->getCurrentKey();
    std::unique_ptr<Cmd> command = createCommand(key);
    if (!command) {
        // This build runs on Linux, where the finite-element start is
        // supported: the box stands only where its command is not there.
        if (key == 4)
            messageBoxCritical(nullptr, kModuleWord,
                               QStringLiteral("Currently the start of Abaqus from Tessaro is supported for Linux only."));
        return;
    }
    // An ordinary run writes the flag too, as 0; otherwise the 1 of an earlier estimate would
    // still stand. The command's name is the prefix, so key 2 writes
    // Tensivar:SolveKestraneVOX:EstimateMemory. The prefix is reset before the command runs, so
    // that later accesses do not fall under it.
    if (key == 1 || key == 2) {
        SettingsMap& current = SettingsStore::instance().current;
        current.setPrefix(command->getName());
        current.put(QStringLiteral("EstimateMemory"), estimate ? 1 : 0);
        current.resetPrefix();
    }
    Cmd::runInGui(*command, computeNow, kModuleWord);
}

}  // namespace tessaro
