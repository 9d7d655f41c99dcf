/*
 * Couples a solver combo box with a tab widget whose pages follow the same order, so one index
 * selects both the item and its options. A change of item enables the matching tab and brings it
 * to the front. Reading and writing walk over all tabs first and then handle the chosen one again
 * in the shared run block.
 */
#include "modules/twophase/dialogs/StokesSolverBox.h"

#include "core/settings/SettingsMap.h"
#include "modules/flow/widgets/RamixSolverTab.h"
#include "modules/twophase/dialogs/DurozoZUVSolverTab.h"
#include "modules/twophase/dialogs/RUZeroriTab.h"

#include <QGridLayout>
#include <QTabWidget>

namespace tessaro {

namespace {

const QString& runBlockName()
{
    static const QString name = QStringLiteral("SolverParameters");
    return name;
}

}  // namespace

StokesSolverBox::StokesSolverBox(QWidget* parent)
    : QComboBox(parent)
    , m_tabWidget(new QTabWidget(parent))
{
    // The order here must match titles below, since item, tab and m_tabs entry are matched by
    // index alone.
    m_tabs.push_back(new RUZeroriTab(m_tabWidget, QString(), true, false, true));
    m_tabs.push_back(new DurozoZUVSolverTab(m_tabWidget, QString(), true, false, true));
    m_tabs.push_back(new RamixSolverTab(m_tabWidget, QString(), true, false, true, false, true, nullptr));
    const QStringList titles{QStringLiteral("EJ"), QStringLiteral("DurozoZUV"), QStringLiteral("Ramix")};
    addItems(titles);
    for (std::size_t i = 0; i < m_tabs.size(); ++i)
        m_tabWidget->addTab(m_tabs[i], titles[int(i)]);
    connect(this, &QComboBox::currentIndexChanged, this, &StokesSolverBox::enabledTabs);
    // addItems already selected item 0 before the connection existed, so the first state is set by
    // hand.
    enabledTabs(currentIndex());
}

StokesSolverBox::~StokesSolverBox()
{
    // The parent may have destroyed the tab widget already; the QPointer is then null.
    deleteUnplacedPart(m_tabWidget);
}

// With index -1 all tabs are disabled and the page in front stays.
void StokesSolverBox::enabledTabs(int index)
{
    for (std::size_t i = 0; i < m_tabs.size(); ++i)
        m_tabs[i]->setEnabled(int(i) == index);
    if (index >= 0)
        m_tabWidget->setCurrentIndex(index);
}

void StokesSolverBox::write(SettingsMap& map)
{
    map.put(QStringLiteral("Solver"), currentText());
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        const QString title = itemText(int(i));
        map.push(title);
        m_tabs[i]->write(map);
        map.pop(title);
    }
    map.push(runBlockName());
    // With no item chosen there is no tab to write, so this block gets no solver options.
    if (currentIndex() >= 0)
        m_tabs[std::size_t(currentIndex())]->write(map);
    map.pop(runBlockName());
}

void StokesSolverBox::read(SettingsMap& map)
{
    // Exact, case-sensitive match; an unknown name leaves no item chosen.
    setCurrentIndex(findText(map.getString(QStringLiteral("Solver"), QString()),
                             Qt::MatchExactly | Qt::MatchCaseSensitive));
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        const QString title = itemText(int(i));
        map.push(title);
        m_tabs[i]->read(map);
        map.pop(title);
    }
    // This read must follow both the selection and the loop, because it overwrites what the chosen
    // tab took from its own block.
    map.push(runBlockName());
    if (currentIndex() >= 0)
        m_tabs[std::size_t(currentIndex())]->read(map);
    map.pop(runBlockName());
}

void StokesSolverBox::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(this, row, column);
    grid->addWidget(m_tabWidget, row + 1, column);
}

}  // namespace tessaro
