/*
 * Turns the solver chosen in the panel into a command to run or a dialog to edit. An integer key
 * ties everything together: it selects the list entry, its edit button, the command from
 * createCommand and the dialog from editSolverParam. Dialogs and commands meet only in the
 * settings, under the command's name, so both sides of a key have to use the same name. Runs and
 * estimates share runHydreloCmd, which sets the estimate flag and passes the command on.
 */
#include "modules/flow/panels/HydreloGUI.h"

#include "app/commands/Cmd.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "core/startup/SettingsStore.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "modules/export/gui/dialogs/EmitrexFluentSolverOptionDLG.h"
#include "modules/flow/commands/DORizizeCmd.h"
#include "modules/flow/commands/ForchheimerCmd.h"
#include "modules/flow/commands/RamixStokesCmd.h"
#include "modules/flow/dialogs/ForchheimerDlg.h"
#include "modules/flow/dialogs/RamixStokesDialog.h"
#include "solverrun/commands/FluentCmd.h"
#include "solverrun/dialogs/SolverDialog.h"
#include "solverrun/widgets/ComputationBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace tessaro {

namespace {

const QString moduleWord = QStringLiteral("Hydrelo");
constexpr int cfdKey = 2;

struct SolverRow
{
    // The key identifies the solver and is not its position in the list: key 2 is listed last, and
    // key 3 follows key 1.
    int key;
    const char* text;
};

// In the order of the list: the CFD entry, key 2, comes last.
const SolverRow rows[] = {
    {0, "Stokes (EJ)"},
    {1, "Stokes-Brinkman (EJ)"},
    {3, "Stokes (DurozoZUV)"},
    {4, "Stokes-Brinkman (DurozoZUV)"},
    {5, "Navier-Stokes (DurozoZUV)"},
    {6, "Navier-Stokes-Brinkman (DurozoZUV)"},
    {7, "Stokes (Ramix)"},
    {8, "Stokes-Brinkman (Ramix)"},
    {9, "Navier-Stokes (Ramix)"},
    {10, "Navier-Stokes-Brinkman (Ramix)"},
    {11, "Forchheimer Approximation"},
    {cfdKey, "Navier-Stokes (Fluent)"},
};

// Keys 0, 1 and 3 to 6: the explicit-jump and DurozoZUV commands.
struct FlowRow
{
    int solver;
    int equation;
    // Must equal the getName of the command made from the same row, or the dialog would edit
    // settings that the run does not use.
    const char* command;
    int page;
};

bool flowRow(int key, FlowRow& row)
{
    // The array is indexed by the key itself, so the CFD key 2 needs a placeholder to keep keys 3
    // to 6 in place. The test below keeps its null command from being returned.
    static const FlowRow flow[7] = {
        {DORizizeCmd::EJ, DORizizeCmd::Stokes, "Hydrelo:SolveDORizize", 4},
        {DORizizeCmd::EJ, DORizizeCmd::StokesBrinkman, "Hydrelo:SolveDORizizeBrinkman", 4},
        {0, 0, nullptr, 0},
        {DORizizeCmd::DurozoZUV, DORizizeCmd::Stokes, "Hydrelo:SolveDurozoZUVStokes", 5},
        {DORizizeCmd::DurozoZUV, DORizizeCmd::StokesBrinkman, "Hydrelo:SolveDurozoZUVStokesBrinkman", 5},
        {DORizizeCmd::DurozoZUV, DORizizeCmd::NavierStokes, "Hydrelo:SolveDurozoZUVNavierStokes", 6},
        {DORizizeCmd::DurozoZUV, DORizizeCmd::NavierStokesBrinkman, "Hydrelo:SolveDurozoZUVNavierStokesBrinkman", 6},
    };
    // On a key of another family the output row is left untouched, and the caller goes on to the
    // next family.
    if (key < 0 || key > 6 || key == cfdKey)
        return false;
    row = flow[key];
    return true;
}

// Keys 7 to 10: the adaptive-tree commands (Brinkman, Navier-Stokes).
bool ramixRow(int key, bool& brinkman, bool& navier)
{
    if (key < 7 || key > 10)
        return false;
    // Key 7 gives neither flag, 8 Brinkman, 9 Navier-Stokes and 10 both.
    brinkman = key == 8 || key == 10;
    navier = key >= 9;
    return true;
}

}  // namespace

HydreloGUI::HydreloGUI(QWidget* parent)
    : QGroupBox(moduleWord, parent)
{
    setToolTip(QStringLiteral("Compute pressure drop, flow resistivity\nand permeability"));
    auto* grid = new QGridLayout(this);

    std::map<int, QWidget*> entries;
    for (int key = 0; key < 12; ++key) {
        auto* entry = new QWidget;
        auto* g = new QGridLayout(entry);
        g->addWidget(new QLabel(QStringLiteral("Solver Options")), 0, 0);
        auto* edit = new QPushButton(QStringLiteral("Edit ..."));
        g->addWidget(edit, 0, 1);
        // The buttons all share one slot. It takes the key from the current choice, not from the
        // button that was clicked.
        connect(edit, &QPushButton::clicked, this, &HydreloGUI::editSolverParam);
        entries[key] = entry;
        m_editButtons[key] = edit;
    }
    m_estimate = new QPushButton(QStringLiteral("Estimate Memory"));
    m_estimate->setToolTip(QStringLiteral("Estimates the memory and disk-space usage, but does not compute"));
    grid->addWidget(m_estimate, 4, 0);
    connect(m_estimate, &QPushButton::clicked, this, &HydreloGUI::estimateMemory);

    m_runBox = new ComputationBox(moduleWord);
    grid->addWidget(m_runBox, 5, 0);
    connect(m_runBox, &ComputationBox::clicked, this, &HydreloGUI::compute);

    m_choice = new GuiComboBox;
    for (const SolverRow& row : rows)
        m_choice->addEntry(row.key, QString::fromLatin1(row.text), entries[row.key]);
    grid->addWidget(m_choice, 0, 0, Qt::AlignTop);
    // The connection is made before selectKey below, so that the first selection already sets up
    // the estimate button. enableEstimate uses m_estimate without a check, so that button has to
    // exist by now.
    connect(m_choice, &GuiComboBox::currentChanged, this, &HydreloGUI::enableEstimate);
    // Key 1 disappears from the list but keeps its button, and createCommand and editSolverParam
    // still handle it.
    m_choice->setKeyVisible(1, false);
    m_choice->selectKey(0);
}

HydreloGUI::~HydreloGUI() = default;

QPushButton* HydreloGUI::editButton(int key) const
{
    const auto it = m_editButtons.find(key);
    return it == m_editButtons.end() ? nullptr : it->second;
}

// Tries the two families of keys first, then the single ones. A key outside 0 to 11 gives null,
// which callers must check.
std::unique_ptr<Cmd> HydreloGUI::createCommand(int key)
{
    FlowRow flow{};
    bool brinkman = false;
    bool navier = false;
    if (flowRow(key, flow))
        return std::make_unique<DORizizeCmd>(moduleWord, flow.solver, flow.equation);
    if (ramixRow(key, brinkman, navier))
        return std::make_unique<RamixStokesCmd>(moduleWord, brinkman, navier);
    if (key == 11)
        return std::make_unique<ForchheimerCmd>();
    if (key == cfdKey)
        return std::make_unique<FluentCmd>(0);
    return nullptr;
}

void HydreloGUI::compute(bool run)
{
    runHydreloCmd(run, false);
}

void HydreloGUI::estimateMemory()
{
    runHydreloCmd(true, true);
}

void HydreloGUI::runHydreloCmd(bool computeNow, bool estimate)
{
    std::unique_ptr<Cmd> command = createCommand(m_choice->getCurrentKey());
    // With nothing valid selected, the function leaves before it touches the settings.
    if (!command)
        return;
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix(command->getName());
    // The flag is written on ordinary runs too: without the 0, a 1 left by an earlier estimate
    // would turn the next run into an estimate.
    current.put(keys::EstimateMemory, estimate ? 1 : 0);
    // The prefix must be gone before the command runs, since it would also apply to the keys
    // looked up from then on.
    current.resetPrefix();
    Cmd::runInGui(*command, computeNow, moduleWord);
}

void HydreloGUI::editSolverParam()
{
    const int key = m_choice->getCurrentKey();
    FlowRow flow{};
    bool brinkman = false;
    bool navier = false;
    if (flowRow(key, flow)) {
        SolverDialog dialog(QString::fromLatin1(flow.command), keys::SolverData, flow.page);
        dialog.exec();
    } else if (ramixRow(key, brinkman, navier)) {
        // Puts the command name together from the flags: key 8 gives "SolveRamixStokesBrinkman",
        // key 10 "SolveRamixNavierStokesBrinkman". It has to match the name that RamixStokesCmd
        // reports.
        const QString word = QStringLiteral("SolveRamix") + (navier ? QStringLiteral("Navier") : QString())
                             + QStringLiteral("Stokes") + (brinkman ? QStringLiteral("Brinkman") : QString());
        RamixStokesDialog dialog(moduleWord, word, brinkman, navier);
        dialog.exec();
    } else if (key == 11) {
        ForchheimerDlg dialog;
        dialog.exec();
    } else if (key == cfdKey) {
        EmitrexFluentSolverOptionDLG dialog(1, 0);
        dialog.exec();
    }
}

void HydreloGUI::enableEstimate(int key)
{
    // The button starts out hidden and disabled and is brought back for keys other than the CFD
    // one.
    m_estimate->hide();
    m_estimate->setEnabled(false);
    if (key == cfdKey)
        return;
    m_estimate->show();
    m_estimate->setEnabled(true);
    // Qt shows a doubled ampersand as a single one; a lone ampersand would mark a shortcut key.
    m_estimate->setText(QStringLiteral("Estimate Memory && Disk-Space"));
}

}  // namespace tessaro
