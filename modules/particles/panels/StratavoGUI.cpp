/*
 * Lays out the tracking panel and turns its two controls into actions: the button opens a modal
 * settings dialog, the run box starts a command. The command and the seed step share the current
 * settings, so the seed is advanced only after the command has had its turn.
 */
#include "modules/particles/panels/StratavoGUI.h"

#include "app/commands/Cmd.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "modules/particles/commands/StratavoCmd.h"
#include "modules/particles/dialogs/StratavoDialog.h"
#include "solverrun/widgets/ComputationBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace tessaro {

namespace {

const QString kStratavoModule = QStringLiteral("Stratavo");

}  // namespace

StratavoGUI::StratavoGUI(QWidget* parent)
    : QGroupBox(kStratavoModule, parent)
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Stratavo Options")), 1, 0);
    auto* edit = new QPushButton(QStringLiteral("Edit ..."));
    grid->addWidget(edit, 1, 1);
    connect(edit, &QPushButton::clicked, this, &StratavoGUI::optionsButtonClicked);
    // Row 7 stays empty and takes the spare height, which keeps the run box in row 8 at the
    // bottom.
    grid->setRowStretch(7, 1);
    m_runBox = new ComputationBox(kStratavoModule);
    grid->addWidget(m_runBox, 8, 0, 1, 2);
    connect(m_runBox, &ComputationBox::clicked, this, &StratavoGUI::run);
}

StratavoGUI::~StratavoGUI() = default;

void StratavoGUI::optionsButtonClicked()
{
    StratavoDialog dialog(programMainWindow());
    dialog.exec();
}

void StratavoGUI::run(bool now)
{
    StratavoCmd command;
    Cmd::runInGui(command, now, kStratavoModule);
    // Whatever the outcome: the next run draws with the next seed.
    SettingsMap& current = SettingsStore::instance().current;
    // The map is shared: without the reset below, later lookups would resolve under this prefix.
    current.setPrefix(command.getName() + QStringLiteral(":Solver"));
    // A missing seed counts as 0, so the first run then stores 1.
    current.put(QStringLiteral("RandomSeed"), current.getInt(QStringLiteral("RandomSeed"), 0) + 1);
    current.resetPrefix();
}

}  // namespace tessaro
