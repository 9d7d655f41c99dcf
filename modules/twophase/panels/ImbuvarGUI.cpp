/*
 * Fills a chooser with one options page per two-phase property and runs the command that belongs
 * to the chosen entry. An integer key ties the parts together: the constructor registers each page
 * under its key, and compute() reads the current key and passes it to createCommand(). The edit
 * dialogs and the run do not talk to each other directly; the command is given no values from the
 * panel, only the flag that tells the two conductivities apart.
 */
#include "modules/twophase/panels/ImbuvarGUI.h"

#include "app/commands/Cmd.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "modules/twophase/commands/CapillaryPressureCmd.h"
#include "modules/twophase/commands/DynSatCmd.h"
#include "modules/twophase/commands/RelativeConductCmd.h"
#include "modules/twophase/commands/RelativeDiffCmd.h"
#include "modules/twophase/commands/RelativePermCmd.h"
#include "modules/twophase/dialogs/DynSatDialog.h"
#include "modules/twophase/dialogs/PcDialog.h"
#include "modules/twophase/panels/ImbuvarConductGUI.h"
#include "modules/twophase/panels/ImbuvarRelPermGUI.h"
#include "solverrun/widgets/ComputationBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace tessaro {

namespace {

const QString imbuvarModule = QStringLiteral("Imbuvar");

// The row of a wetting command.
QWidget* wettingRow(QPushButton*& edit)
{
    // Created without a parent and passed straight to addEntry(); the button goes back through the
    // reference so that the caller can connect it.
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Wetting Parameters")), 0, 0);
    edit = new QPushButton(QStringLiteral("Edit ..."));
    grid->addWidget(edit, 0, 1);
    return page;
}

}  // namespace

ImbuvarGUI::ImbuvarGUI(QWidget* parent)
    : QGroupBox(imbuvarModule, parent)
{
    auto* grid = new QGridLayout(this);
    choice = new GuiComboBox;
    // The keys are identifiers, not positions: 8 is listed first and 9 last. A key changed here
    // has to change in createCommand() as well, or the entry runs another command or none.
    choice->addEntry(8, QStringLiteral("Capillary Pressure Curve"), wettingRow(pcEdit));
    choice->addEntry(4, QStringLiteral("Dynamic Saturation"), wettingRow(dynSatEdit));
    // Has to follow the addEntry() calls above, because pcEdit and dynSatEdit are null until
    // wettingRow() sets them.
    connect(pcEdit, &QPushButton::clicked, this, &ImbuvarGUI::startPcDialog);
    connect(dynSatEdit, &QPushButton::clicked, this, &ImbuvarGUI::startDynSatDialog);
    choice->addEntry(5, QStringLiteral("Relative Permeability"), new ImbuvarRelPermGUI);
    choice->addEntry(6, QStringLiteral("Relative Gas Diffusivity"),
                     new ImbuvarConductGUI(QStringLiteral("Imbuvar:RelativeDiffusivity"), QStringLiteral("Diffusion"),
                                           QStringLiteral("Diffusion"), 2));
    choice->addEntry(7, QStringLiteral("Relative Thermal Conductivity"),
                     new ImbuvarConductGUI(QStringLiteral("Imbuvar:RelativeConductivity"),
                                           QStringLiteral("Thermal Conductivity"), QStringLiteral("Heat"), 1));
    choice->addEntry(9, QStringLiteral("Resistivity Index"),
                     new ImbuvarConductGUI(QStringLiteral("Imbuvar:RelativeElectricConductivity"),
                                           QStringLiteral("Electrical Conductivity"), QStringLiteral("Electrical"), 0));
    grid->addWidget(choice, 0, 0);
    runBox = new ComputationBox(imbuvarModule);
    // Row 3 is empty and takes the spare height, which keeps the chooser at the top and the run
    // box at the bottom.
    grid->setRowStretch(3, 1);
    grid->addWidget(runBox, 4, 0);
    connect(runBox, &ComputationBox::clicked, this, &ImbuvarGUI::compute);
    choice->selectKey(8);
}

ImbuvarGUI::~ImbuvarGUI() = default;

std::unique_ptr<Cmd> ImbuvarGUI::createCommand(int key)
{
    switch (key) {
    case 8:
        return std::make_unique<CapillaryPressureCmd>();
    case 4:
        return std::make_unique<DynSatCmd>();
    case 5:
        return std::make_unique<RelativePermCmd>();
    case 6:
        return std::make_unique<RelativeDiffCmd>();
    case 7:
        // One class serves both conductivities: false gives the thermal command, true the
        // electrical one behind "Resistivity Index".
        return std::make_unique<RelativeConductCmd>(false);
    case 9:
        return std::make_unique<RelativeConductCmd>(true);
    default:
        return nullptr;
    }
}

void ImbuvarGUI::startPcDialog()
{
    PcDialog dialog;
    dialog.exec();
}

void ImbuvarGUI::startDynSatDialog()
{
    DynSatDialog dialog;
    dialog.exec();
}

void ImbuvarGUI::compute(bool run)
{
    // An unknown key yields null and the click does nothing. Otherwise the command lives until
    // runInGui() returns; with run false it is recorded as a macro step and not executed.
    std::unique_ptr<Cmd> command = createCommand(choice->getCurrentKey());
    if (command)
        Cmd::runInGui(*command, run, imbuvarModule);
}

}  // namespace tessaro
