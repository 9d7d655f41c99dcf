/*
 * Shows a group box with one page per paper mode and turns the buttons on these pages into
 * settings dialogs and command runs. A constant table indexed by mode supplies the texts, the
 * command name and the structure name, and rowOf maps any integer to a valid row of it. The
 * buttons of all six pages share two slots, which act on the public mode and not on the button
 * pressed, so mode has to match the visible page. The chooser keeps it in step through
 * paperModeChanged, which also stores it for the next start.
 */
#include "generators/paper/panels/ChartaneGUI.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "generators/paper/dialogs/PaperFillersDLG.h"
#include "generators/paper/dialogs/PaperMaskDLG.h"
#include "generators/paper/dialogs/PaperMaskDLG2.h"
#include "gui/dialogs/ModuleDialogs.h"
#include "gui/generatorwidgets/dialogs/TadCreateDialog.h"
#include "gui/generatorwidgets/dialogs/TadPileDialog.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "solverrun/widgets/ComputationBox.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <memory>

namespace tessaro::Chartane {

namespace {

const QString chartaneWord = QStringLiteral("Chartane");
const QString paperModeKey = QStringLiteral("Chartane:GUI:PaperMode");

// The text is the chooser's entry and the caption stands beside the Edit button. The command name
// serves as factory name, dialog name and settings prefix, so a changed spelling breaks all three.
struct PaperModeRow
{
    const char* text;
    const char* caption;
    const char* command;
    const char* structureName;
};

// By mode; any mode past mode 4 is the filler.
const PaperModeRow paperModeRows[6] = {
    {"Create Mask", "Mask Options", "Chartane:Mask", "Chartane PatternMask"},
    {"Create Mask New", "Mask Options", "Chartane:Mask2", "Chartane PatternMask"},
    {"Create Cellulose Fibers", "Create Options", "Chartane:Random", "Chartane Create"},
    {"Lay-Down Cellulose Fibers", "Lay-Down Options", "Chartane:LayDown", "Chartane LayDown"},
    {"Add Binder", "Binder Options", "Chartane:AddBinder", "Chartane AddBinder"},
    {"Add Filler", "Filler Options", "Chartane:Filler", "Chartane AddFiller"},
};

// Keeps the table index in bounds for whatever mode holds: 3 gives row 3, while 5, 9 and -1 all
// give row 5.
int rowOf(int mode)
{
    return mode >= 0 && mode <= 4 ? mode : 5;
}

}  // namespace

ChartaneGUI::ChartaneGUI(QWidget* parent)
    : QGroupBox(chartaneWord, parent)
{
    auto* grid = new QGridLayout(this);
    m_chooser = new GuiComboBox;
    for (int key = 0; key < 6; ++key) {
        auto* page = new QWidget;
        auto* g = new QGridLayout(page);
        g->addWidget(new QLabel(QString::fromLatin1(paperModeRows[key].caption)), 1, 0);
        auto* edit = new QPushButton(QStringLiteral("Edit ..."));
        g->addWidget(edit, 1, 1);
        g->addWidget(new QLabel(QStringLiteral(" ")), 2, 0);
        // The blank row takes up all spare height, which keeps the run box at the bottom of the
        // page.
        g->setRowStretch(2, 1);
        auto* run = new ComputationBox(chartaneWord);
        run->setButtonText(QStringLiteral("Generate"));
        g->addWidget(run, 3, 0, 1, 2);
        connect(edit, &QPushButton::clicked, this, &ChartaneGUI::makePaperDialog);
        connect(run, &ComputationBox::clicked, this, &ChartaneGUI::compute);
        m_editButtons[static_cast<std::size_t>(key)] = edit;
        m_runBoxes[static_cast<std::size_t>(key)] = run;
        m_chooser->addEntry(key, QString::fromLatin1(paperModeRows[key].text), page);
    }
    // Adding the chooser to the group box's layout makes the box its parent, so Qt deletes it with
    // the panel and m_chooser stays a plain pointer.
    grid->addWidget(m_chooser, 0, 0);
    // The stored number is taken over as it is; rowOf maps it at each use.
    mode = SettingsStore::instance().startupSettings.getInt(paperModeKey, 0);
    m_chooser->selectKey(mode);
    // Connected only now, so that selecting the stored mode does not store it again.
    connect(m_chooser, &GuiComboBox::currentChanged, this, &ChartaneGUI::paperModeChanged);
}

ChartaneGUI::~ChartaneGUI() = default;

void ChartaneGUI::paperModeChanged(int newMode)
{
    mode = newMode;
    SettingsStore::instance().startupSettings.put(paperModeKey, newMode, QString());
}

void ChartaneGUI::makePaperDialog()
{
    const PaperModeRow& row = paperModeRows[rowOf(mode)];
    const QString name = QString::fromLatin1(row.command);
    // Switches on the row, not on mode, so that the default branch receives the same modes as the
    // filler row of the table.
    switch (rowOf(mode)) {
    case 0: {
        PaperMaskDLG dialog;
        dialog.exec();
        return;
    }
    case 1: {
        PaperMaskDLG2 dialog;
        dialog.exec();
        return;
    }
    case 2: {
        TadCreateDialog dialog(name);
        dialog.exec();
        return;
    }
    case 3: {
        TadPileDialog dialog(name);
        dialog.exec();
        return;
    }
    case 4: {
        // The binder dialog belongs to the processing module: opened by name.
        std::unique_ptr<QDialog> dialog = createModuleDialog(name);
        // The pointer is empty when no dialog is registered under the name; the user then gets a
        // warning and the panel stays usable.
        if (!dialog) {
            messageBoxWarning(this, chartaneWord,
                              QStringLiteral("The dialog of '") + name + QStringLiteral("' is not available."));
            return;
        }
        dialog->exec();
        return;
    }
    default: {
        PaperFillersDLG dialog;
        dialog.exec();
        return;
    }
    }
}

void ChartaneGUI::compute(bool computeNow)
{
    const PaperModeRow& row = paperModeRows[rowOf(mode)];
    const QString name = QString::fromLatin1(row.command);
    // Through the factory by name: the panel links no command of another module.
    std::unique_ptr<Cmd> command = createCmd(name);
    if (!command) {
        messageBoxWarning(this, chartaneWord,
                          QStringLiteral("The command '") + name + QStringLiteral("' is not available."));
        return;
    }
    // Recording builds no structure, so the origin and name of the present one must stay as they
    // are.
    if (computeNow)
        TS::instance().setStructureFile(chartaneWord, QString::fromLatin1(row.structureName));
    Cmd::runInGui(*command, computeNow, chartaneWord);
    // Also after a failed run or a recording, so that the next run draws anew.
    SettingsMap& current = SettingsStore::instance().current;
    // With the command name as prefix, the short key below means for example
    // "Chartane:Mask:RandomSeed", so each command counts its own seed. A missing seed reads as 0
    // and becomes 1.
    current.push(command->getName());
    current.put(QStringLiteral("RandomSeed"), current.getInt(QStringLiteral("RandomSeed"), 0) + 1, QString());
    // The settings map is shared by the program: with the prefix left in place, later lookups by
    // full key would go below this command's name.
    current.resetPrefix();
}

}  // namespace tessaro::Chartane
