/*
 * Builds a combo box page for each operation in a table and acts on the entry selected. A new
 * selection reaches storeMode() through the derived panel's slot, which sets mode and the start-up
 * setting together; edit() and compute() later look mode up in the table. The command name links
 * the two: edit() opens the dialog for that name, and compute() creates and runs the command of
 * the same name.
 */
#include "gui/generatorwidgets/panels/GeneratorModePanel.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "gui/dialogs/ModuleDialogs.h"
#include "gui/generatorwidgets/dialogs/TadCreateDialog.h"
#include "gui/generatorwidgets/dialogs/TadPileDialog.h"
#include "gui/mainwindow/panels/PredefinedBox.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "solverrun/widgets/ComputationBox.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <memory>

namespace tessaro {

GeneratorModePanel::GeneratorModePanel(const QString& moduleName, const QString& modeKey,
                                       std::vector<GeneratorOperation> operations, QWidget* parent)
    : QGroupBox(moduleName, parent), m_module(moduleName), m_modeKey(modeKey), m_operations(std::move(operations))
{
    auto* grid = new QGridLayout(this);
    m_chooser = new GuiComboBox;
    m_chooser->addEntry(0, QStringLiteral("Predefined"), new PredefinedBox(moduleName));
    for (const GeneratorOperation& op : m_operations) {
        auto* page = new QWidget;
        auto* g = new QGridLayout(page);
        g->addWidget(new QLabel(QStringLiteral("Options")), 1, 0);
        auto* editButton = new QPushButton(QStringLiteral("Edit ..."));
        g->addWidget(editButton, 1, 1);
        g->addWidget(new QLabel(QStringLiteral(" ")), 3, 0);
        g->setRowStretch(3, 1);
        auto* run = new ComputationBox(moduleName);
        run->setButtonText(QStringLiteral("Generate"));
        g->addWidget(run, 4, 0, 1, 2);
        // The pages share these two slots, which go by mode and not by the button that sent the
        // signal.
        connect(editButton, &QPushButton::clicked, this, &GeneratorModePanel::edit);
        connect(run, &ComputationBox::clicked, this, &GeneratorModePanel::compute);
        m_runBoxes.insert(op.key, run);
        m_chooser->addEntry(op.key, QString::fromLatin1(op.text), page);
    }
    grid->addWidget(m_chooser, 0, 0);
    // Set directly, because no derived slot is connected to the chooser yet. Without a stored
    // value, 0 selects the predefined entry.
    mode = SettingsStore::instance().startupSettings.getInt(m_modeKey, 0);
    m_chooser->selectKey(mode);
}

// Searches by key, not by position, and gives null for a key outside the table. The pointer stays
// valid as long as the panel, since the table is const.
const GeneratorOperation* GeneratorModePanel::operation(int key) const
{
    for (const GeneratorOperation& op : m_operations) {
        if (op.key == key)
            return &op;
    }
    return nullptr;
}

void GeneratorModePanel::storeMode(int key)
{
    mode = key;
    SettingsStore::instance().startupSettings.put(m_modeKey, key);
}

void GeneratorModePanel::edit()
{
    // With mode 0 and a fallback key of 9, the first search fails and the second finds the
    // operation with key 9. The default of -1 finds nothing, and the button does nothing.
    const GeneratorOperation* op = operation(mode);
    if (!op)
        op = operation(editFallbackKey);
    if (!op)
        return;
    const QString name = QString::fromLatin1(op->command);
    if (op->ownDialog == 1) {
        TadCreateDialog dialog(name);
        dialog.exec();
        return;
    }
    if (op->ownDialog == 2) {
        TadPileDialog dialog(name);
        dialog.exec();
        return;
    }
    std::unique_ptr<QDialog> dialog = createModuleDialog(name);
    if (!dialog) {
        messageBoxWarning(this, m_module, QStringLiteral("The dialog of '") + name + QStringLiteral("' is not available."));
        return;
    }
    dialog->exec();
}

void GeneratorModePanel::compute(bool computeNow)
{
    const GeneratorOperation* op = operation(mode);
    if (!op)
        return;
    const QString name = QString::fromLatin1(op->command);
    std::unique_ptr<Cmd> command = createCmd(name);
    if (!command) {
        messageBoxWarning(this, m_module, QStringLiteral("The command '") + name + QStringLiteral("' is not available."));
        return;
    }
    // Only a real run names the structure, and does so before it starts; a recording keeps the
    // present name.
    if (computeNow)
        TS::instance().setStructureFile(m_module, QString::fromLatin1(op->structureName));
    Cmd::runInGui(*command, computeNow, m_module);
    // Also after a failed run or a recording, so that the next one differs.
    if (op->advancesSeed) {
        // A stored seed of 49 becomes 50, and a missing one counts as 0 and becomes 1. The map is
        // shared, so the pushed prefix must be reset or later accesses would land inside this
        // command's block.
        SettingsMap& current = SettingsStore::instance().current;
        current.push(command->getName());
        current.put(QStringLiteral("RandomSeed"), current.getInt(QStringLiteral("RandomSeed"), 0) + 1);
        current.resetPrefix();
    }
}

}  // namespace tessaro
