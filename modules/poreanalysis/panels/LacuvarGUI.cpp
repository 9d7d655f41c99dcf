/*
 * Builds the panel from which the pore analysis commands are configured and started. A table gives
 * each analysis a key, its texts and the slot that opens its dialog; the constructor turns each
 * row into a combo box page with an edit button. The dialogs and the commands do not meet
 * directly: both work on the settings store. The run box leads to compute, which creates the
 * command for the selected key and runs it.
 */
#include "modules/poreanalysis/panels/LacuvarGUI.h"

#include "app/commands/Cmd.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "modules/poreanalysis/commands/BubblePointCmd.h"
#include "modules/poreanalysis/commands/ChordLengthCmd.h"
#include "modules/poreanalysis/commands/LacuvarEDTCmd.h"
#include "modules/poreanalysis/commands/LacuvarMIPCmd.h"
#include "modules/poreanalysis/commands/LacuvarPSDCmd.h"
#include "modules/poreanalysis/commands/LacuvarPathCmd.h"
#include "modules/poreanalysis/commands/LacuvarSurfaceCmd.h"
#include "modules/poreanalysis/commands/OpenAndClosedPorosityCmd.h"
#include "modules/poreanalysis/commands/ThreePhaseLineCmd.h"
#include "modules/poreanalysis/commands/WaterShedCmd.h"
#include "modules/poreanalysis/dialogs/BubblePointDlg.h"
#include "modules/poreanalysis/dialogs/ChordLengthDialog.h"
#include "modules/poreanalysis/dialogs/ContactLineDlg.h"
#include "modules/poreanalysis/dialogs/EuclideanDTDlg.h"
#include "modules/poreanalysis/dialogs/OpenAndClosedPorosityDialog.h"
#include "modules/poreanalysis/dialogs/PerPathDlg.h"
#include "modules/poreanalysis/dialogs/PoreSizeDlg.h"
#include "modules/poreanalysis/dialogs/PorosimetryDlg.h"
#include "modules/poreanalysis/dialogs/SurfaceAreaDlg.h"
#include "modules/poreanalysis/dialogs/WaterShedDlg.h"
#include "solverrun/widgets/ComputationBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace tessaro {

namespace {

// Serves as group box title, as name of the run box and as settings prefix, so changing it also
// moves the stored keys.
const QString kModule = QStringLiteral("Lacuvar");

// One analysis in the combo box. The slot is a member function pointer, so the constructor can
// connect all buttons in one loop.
struct Entry
{
    // Must match the case in createCommand that makes the command for the dialog opened by slot;
    // nothing else ties the two together.
    int key;
    const char* text;
    const char* label;
    const char* button;
    void (LacuvarGUI::*slot)();
};
const Entry kEntries[] = {
    {0, "Pore Size Distribution (Granulometry)", "PSD Options", "Edit ...", &LacuvarGUI::executePSDDialog},
    {1, "Pore Size Distribution (Porosimetry)", "Intrusion Options", "Edit ...", &LacuvarGUI::executeMIPDialog},
    {2, "Percolation Path", "Path Options", "Edit ...", &LacuvarGUI::executePathDialog},
    {3, "Estimate Surface Area", "Surface Area Options", "Edit ...", &LacuvarGUI::executeSAreaDialog},
    {4, "Estimate Three-Phase Contact Line", "Contact Line Options", "Edit ...", &LacuvarGUI::executeLineDialog},
    {5, "Open and Closed Porosity", "Porosity Options", "Edit ...", &LacuvarGUI::executePorosityDialog},
    {6, "Chord Length Distribution", "Distribution Options", "Edit ...",
     &LacuvarGUI::executeChordLengthDistributionDialog},
    {7, "Bubble Point", "Wetting Parameters", "Edit...", &LacuvarGUI::executeBubblePointDlg},
    {8, "Euclidean Distance Transform", "EDT Options", "Edit ...", &LacuvarGUI::executeEDTDialog},
    {9, "Identify Pores (Watershed)", "Watershed Options", "Edit ...", &LacuvarGUI::executeWaterShedDlg},
};

// A fresh dialog per click, gone when exec returns.
template <class Dialog>
void runDialog()
{
    // The dialog loads the stored settings when constructed, so a new one shows what was saved
    // last. exec blocks until it is closed, which lets it live on the stack.
    Dialog dialog;
    dialog.exec();
}

}  // namespace

LacuvarGUI::LacuvarGUI(QWidget* parent) : QGroupBox(kModule, parent)
{
    auto* grid = new QGridLayout(this);
    m_choice = new GuiComboBox;
    for (const Entry& e : kEntries) {
        auto* page = new QWidget;
        auto* g = new QGridLayout(page);
        // Keys 0 to 6 put the label and button in row 1, keys 7 to 9 in row 0.
        const int row = e.key <= 6 ? 1 : 0;
        g->addWidget(new QLabel(QLatin1String(e.label)), row, 0);
        auto* edit = new QPushButton(QLatin1String(e.button));
        g->addWidget(edit, row, 1);
        connect(edit, &QPushButton::clicked, this, e.slot);
        // Kept by key so that editButton can find it later; the button itself belongs to its page.
        m_editButtons[e.key] = edit;
        if (e.key == 0)
            page->setToolTip(QStringLiteral(
                "Pore Size Distribution (Granulometry) used to be called Geometric Pore Size Distribution."));
        m_choice->addEntry(e.key, QLatin1String(e.text), page);
    }
    grid->addWidget(m_choice, 0, 0);
    m_choice->selectKey(0);
    m_runBox = new ComputationBox(kModule);
    connect(m_runBox, &ComputationBox::clicked, this, &LacuvarGUI::compute);
    grid->addWidget(m_runBox, 3, 0);
    // Row 2 holds no widget and takes the spare height, which keeps the run box in row 3 at the
    // bottom.
    grid->setRowStretch(2, 2);
}

LacuvarGUI::~LacuvarGUI() = default;

// Returns null for a key that has no entry.
QPushButton* LacuvarGUI::editButton(int key) const
{
    const auto it = m_editButtons.find(key);
    return it == m_editButtons.end() ? nullptr : it->second;
}

// Creates a new command, owned by the caller, for a key of the table; an unknown key gives null,
// which compute checks for.
std::unique_ptr<Cmd> LacuvarGUI::createCommand(int key)
{
    switch (key) {
    case 0: return std::make_unique<LacuvarPSDCmd>();
    case 1: return std::make_unique<LacuvarMIPCmd>();
    case 2: return std::make_unique<LacuvarPathCmd>();
    case 3: return std::make_unique<LacuvarSurfaceCmd>();
    case 4: return std::make_unique<ThreePhaseLineCmd>();
    case 5: return std::make_unique<OpenAndClosedPorosityCmd>();
    case 6: return std::make_unique<ChordLengthCmd>();
    case 7: return std::make_unique<BubblePointCmd>();
    case 8: return std::make_unique<LacuvarEDTCmd>();
    case 9: return std::make_unique<WaterShedCmd>();
    default: return nullptr;
    }
}

void LacuvarGUI::compute(bool run)
{
    // The chord fractions have no widget; every run states them.
    SettingsMap& current = SettingsStore::instance().current;
    // Prefix and push together address Lacuvar:ChordLengthDistribution:Fractions, the key that the
    // chord length dialog also writes. This happens whichever analysis is selected.
    current.setPrefix(kModule);
    current.push(QStringLiteral("ChordLengthDistribution"));
    current.put(QStringLiteral("Fractions"), std::vector<double>{10, 50, 90});
    // Both the push and the prefix are undone before the command runs, because the store is shared
    // and later keys would otherwise land below this one.
    current.pop(1);
    current.resetPrefix();
    std::unique_ptr<Cmd> command = createCommand(m_choice->getCurrentKey());
    // The flag from the run box is handed on unchanged. With no command for the key, nothing is
    // run.
    if (command)
        Cmd::runInGui(*command, run, kModule);
}

// These slots are the ones named in the table. Each opens the dialog whose settings belong to the
// command of the same key, so a new analysis needs a slot, a table row and a case in
// createCommand.
void LacuvarGUI::executePSDDialog() { runDialog<PoreSizeDlg>(); }
void LacuvarGUI::executeMIPDialog() { runDialog<PorosimetryDlg>(); }
void LacuvarGUI::executePathDialog() { runDialog<PerPathDlg>(); }
void LacuvarGUI::executeSAreaDialog() { runDialog<SurfaceAreaDlg>(); }
void LacuvarGUI::executeLineDialog() { runDialog<ContactLineDlg>(); }
void LacuvarGUI::executePorosityDialog() { runDialog<OpenAndClosedPorosityDialog>(); }
void LacuvarGUI::executeChordLengthDistributionDialog() { runDialog<ChordLengthDialog>(); }
void LacuvarGUI::executeBubblePointDlg() { runDialog<BubblePointDlg>(); }
void LacuvarGUI::executeEDTDialog() { runDialog<EuclideanDTDlg>(); }
void LacuvarGUI::executeWaterShedDlg() { runDialog<WaterShedDlg>(); }

}  // namespace tessaro
