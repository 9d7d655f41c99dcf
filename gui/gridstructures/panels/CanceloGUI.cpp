/*
 * Builds the panel that picks one of four grid kinds, opens its options dialog and starts its
 * command. One table supplies the texts, command name and structure name for each kind, and the
 * current mode selects the row. The mode is restored from the startup settings on construction and
 * saved again on each change. Editing and computing meet only in the settings: the dialogs store
 * their values there on OK, and compute creates the command by name.
 */
#include "gui/gridstructures/panels/CanceloGUI.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "gui/gridstructures/dialogs/CanceloCylindricalGridOptionsDLG.h"
#include "gui/gridstructures/dialogs/CanceloFoilGridOptionsDLG.h"
#include "gui/gridstructures/dialogs/CanceloSphericalGridOptionsDLG.h"
#include "gui/gridstructures/dialogs/GridUnitCellDlg.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "solverrun/widgets/ComputationBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <memory>

namespace tessaro {

namespace {

const QString canceloWord = QStringLiteral("Cancelo");
const QString gridModeKey = QStringLiteral("Cancelo:GUI:GridMode");

// The first two strings are shown in the panel; command is the name given to createCmd, and
// structureName goes to setStructureFile.
struct GridModeRow
{
    const char* text;
    const char* caption;
    const char* command;
    const char* structureName;
};

// By mode; any mode past the table is the perforated foil.
const GridModeRow gridModeRows[4] = {
    {"Grid of Spheres", "Grid Options", "Cancelo:SphereGrid", "Cancelo Sphere"},
    {"Grid of Parallel Cylinders", "Grid Options", "Cancelo:CylinderGrid", "Cancelo Cylinder"},
    {"User Defined Grid", "Grid Options", "Cancelo:UserDefinedGrid", "Cancelo UnitCell"},
    {"Perforated Foil", "Foil Options", "Cancelo:FoilGrid", "Cancelo Foil"},
};

// Sends negative and too large modes to the last row, so -1 and 7 both give the foil. The final
// else in edit() must keep the same fallback, or the dialog and the command would differ.
const GridModeRow& gridModeRow(int mode)
{
    return gridModeRows[mode >= 0 && mode <= 2 ? mode : 3];
}

}  // namespace

CanceloGUI::CanceloGUI(QWidget* parent)
    : QGroupBox(canceloWord, parent)
{
    auto* grid = new QGridLayout(this);
    m_chooser = new GuiComboBox;
    // The key is at once the table index, the chooser key and the mode tested in edit(), so
    // reordering the table means changing edit() too.
    for (int key = 0; key < 4; ++key) {
        auto* page = new QWidget;
        auto* g = new QGridLayout(page);
        g->addWidget(new QLabel(QString::fromLatin1(gridModeRows[key].caption)), 1, 0);
        auto* edit = new QPushButton(QStringLiteral("Edit ..."));
        g->addWidget(edit, 1, 1);
        g->addWidget(new QLabel(QStringLiteral(" ")), 2, 0);
        auto* run = new ComputationBox(canceloWord);
        run->setButtonText(QStringLiteral("Generate"));
        g->addWidget(run, 3, 0, 1, 2);
        // The pages share these slots, which go by the mode and not by the sender; the mode must
        // therefore match the page shown.
        connect(edit, &QPushButton::clicked, this, &CanceloGUI::edit);
        connect(run, &ComputationBox::clicked, this, &CanceloGUI::compute);
        m_editButtons[key] = edit;
        m_runBoxes[key] = run;
        m_chooser->addEntry(key, QString::fromLatin1(gridModeRows[key].text), page);
    }
    grid->addWidget(m_chooser, 0, 0);
    mode = SettingsStore::instance().startupSettings.getInt(gridModeKey, 0);
    m_chooser->selectKey(mode);
    // Connected after selectKey, so restoring the mode does not call gridModeChanged and write the
    // setting back.
    connect(m_chooser, &GuiComboBox::currentChanged, this, &CanceloGUI::gridModeChanged);
}

CanceloGUI::~CanceloGUI() = default;

void CanceloGUI::gridModeChanged(int newMode)
{
    mode = newMode;
    SettingsStore::instance().startupSettings.put(gridModeKey, newMode);
}

void CanceloGUI::edit()
{
    // Each dialog lives on the stack for one modal run and loads the settings afresh; the result
    // of exec is not needed, since OK stores the values itself.
    if (mode == 0) {
        CanceloSphericalGridOptionsDLG dialog;
        dialog.exec();
    } else if (mode == 1) {
        CanceloCylindricalGridOptionsDLG dialog;
        dialog.exec();
    } else if (mode == 2) {
        GridUnitCellDlg dialog;
        dialog.exec();
    } else {
        CanceloFoilGridOptionsDLG dialog;
        dialog.exec();
    }
}

void CanceloGUI::compute(bool computeNow)
{
    const GridModeRow& row = gridModeRow(mode);
    const QString name = QString::fromLatin1(row.command);
    std::unique_ptr<Cmd> command = createCmd(name);
    // An unknown name gives a null pointer, which must be caught before the dereference below.
    if (!command) {
        messageBoxWarning(this, canceloWord, QStringLiteral("The command '") + name + QStringLiteral("' is not available."));
        return;
    }
    // The structure file is set only for an immediate run and before the command starts; otherwise
    // the current one stays as it is.
    if (computeNow)
        TS::instance().setStructureFile(canceloWord, QString::fromLatin1(row.structureName));
    // The command is passed by reference and destroyed when compute returns.
    Cmd::runInGui(*command, computeNow, canceloWord);
}

}  // namespace tessaro
