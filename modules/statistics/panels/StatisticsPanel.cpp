/*
 * Builds a chooser with one page per entry and a run box beneath it, then restores the entry
 * chosen last. Button clicks come back to makeDialog() and compute(), which look up the chooser's
 * current key in the entry table. A change of choice goes to modeChanged(), which writes the key
 * to the settings that the next constructor reads.
 */
#include "modules/statistics/panels/StatisticsPanel.h"

#include "app/commands/Cmd.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "solverrun/widgets/ComputationBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace tessaro {

StatisticsPanel::StatisticsPanel(const QString& module, std::vector<Entry> entries, const QString& toolTip,
                                 QWidget* parent)
    : QGroupBox(module, parent), m_module(module), m_entries(std::move(entries))
{
    auto* grid = new QGridLayout(this);
    m_choice = new GuiComboBox;
    for (const Entry& e : m_entries) {
        auto* page = new QWidget;
        auto* pageGrid = new QGridLayout(page);
        // An entry with neither a dialog nor editable set to false gets an empty page; one that is
        // not editable gets a greyed button even without a dialog.
        if (e.openDialog || !e.editable) {
            pageGrid->addWidget(new QLabel(QStringLiteral("Options")), 0, 0);
            auto* edit = new QPushButton(QStringLiteral("Edit..."));
            edit->setEnabled(e.editable);
            pageGrid->addWidget(edit, 0, 1);
            connect(edit, &QPushButton::clicked, this, &StatisticsPanel::makeDialog);
            m_editButtons[e.key] = edit;
        }
        m_choice->addEntry(e.key, e.text, page);
    }
    if (!toolTip.isEmpty())
        m_choice->setToolTip(toolTip);
    grid->addWidget(m_choice, 0, 0);
    // Done before currentChanged is connected, so that this default is not stored over the saved
    // key before it is read below.
    m_choice->selectKey(0);
    m_runBox = new ComputationBox(module);
    connect(m_runBox, &ComputationBox::clicked, this, &StatisticsPanel::compute);
    connect(m_choice, &GuiComboBox::currentChanged, this, &StatisticsPanel::modeChanged);
    grid->addWidget(m_runBox, 3, 0);
    grid->setRowStretch(2, 2);
    // A stored key that names no entry leaves the first one selected.
    const int stored = SettingsStore::instance().current.getInt(module + QStringLiteral(":GUI:Mode"), 0);
    if (entry(stored))
        m_choice->selectKey(stored);
}

StatisticsPanel::~StatisticsPanel() = default;

const StatisticsPanel::Entry* StatisticsPanel::entry(int key) const
{
    for (const Entry& e : m_entries)
        if (e.key == key)
            return &e;
    return nullptr;
}

QPushButton* StatisticsPanel::editButton(int key) const
{
    const auto it = m_editButtons.find(key);
    return it == m_editButtons.end() ? nullptr : it->second;
}

std::unique_ptr<Cmd> StatisticsPanel::createCommand(int key) const
{
    const Entry* e = entry(key);
    // An unknown key gives null. A known entry must have its function set, as calling an empty
    // std::function throws.
    return e ? e->createCommand() : nullptr;
}

void StatisticsPanel::makeDialog()
{
    // The edit buttons share this slot, so the chosen entry decides which dialog opens, not the
    // sender.
    const Entry* e = entry(m_choice->getCurrentKey());
    if (e && e->openDialog)
        e->openDialog();
}

void StatisticsPanel::compute(bool run)
{
    // The command is created per click and destroyed when this function returns.
    std::unique_ptr<Cmd> command = createCommand(m_choice->getCurrentKey());
    if (command)
        Cmd::runInGui(*command, run, m_module);
}

void StatisticsPanel::modeChanged(int key)
{
    SettingsStore::instance().current.put(m_module + QStringLiteral(":GUI:Mode"), key, QString());
}

}  // namespace tessaro
