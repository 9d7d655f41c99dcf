/*
 * Keeps a combo box and a stack of widgets in step, so that choosing an item shows the widget
 * belonging to it. Entries live in parallel lists in the order they were added, while the combo
 * holds only the visible ones; m_items translates from combo item to entry. User choices and
 * selectKey both end in showGroupBox, the one place that switches widgets and emits
 * currentChanged.
 */
#include "gui/mainwindow/widgets/GuiComboBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>

namespace tessaro {

GuiComboBox::GuiComboBox(QWidget* parent)
    : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    m_combo = new QComboBox(this);
    grid->addWidget(m_combo, 0, 0);
    // activated is emitted for a user's choice only, not when code sets the index.
    connect(m_combo, &QComboBox::activated, this, &GuiComboBox::showGroupBox);
}

GuiComboBox::~GuiComboBox() = default;

void GuiComboBox::addGroupBox(int key, const QString& title, QGroupBox* groupBox)
{
    groupBox->setTitle(title);
    addEntry(key, title, groupBox);
}

void GuiComboBox::addEntry(int key, const QString& text, QWidget* widget)
{
    // The four lists share one index, so they must always grow together.
    m_keys << key;
    m_widgets << widget;
    m_texts << text;
    m_visible << true;
    // All entry widgets share one cell; at most one is meant to show.
    static_cast<QGridLayout*>(layout())->addWidget(widget, 1, 0);
    rebuildItems();
}

int GuiComboBox::getCurrentKey() const
{
    const int item = m_combo->currentIndex();
    if (item < 0 || item >= m_items.size())
        return -1;
    return m_keys[m_items[item]];
}

void GuiComboBox::selectKey(int key)
{
    for (int entry = 0; entry < m_keys.size(); ++entry) {
        if (m_keys[entry] != key)
            continue;
        // A hidden entry has no combo item, so indexOf gives -1 and the entry is passed over.
        const int item = static_cast<int>(m_items.indexOf(entry));
        if (item >= 0)
            showGroupBox(item);
    }
}

void GuiComboBox::setKeyVisible(int key, bool visible)
{
    for (int entry = 0; entry < m_keys.size(); ++entry)
        if (m_keys[entry] == key)
            m_visible[entry] = visible;
    rebuildItems();
}

bool GuiComboBox::isKeyVisible(int key) const
{
    const int entry = static_cast<int>(m_keys.indexOf(key));
    return entry >= 0 && m_visible[entry];
}

void GuiComboBox::showGroupBox(int item)
{
    if (item < 0 || item >= m_items.size())
        return;
    const int entry = m_items[item];
    if (!m_visible[entry])
        return;
    // Blocked so that setting the index sends out no signals of the combo itself; listeners get
    // the single currentChanged below.
    m_combo->blockSignals(true);
    m_combo->setCurrentIndex(item);
    m_combo->blockSignals(false);
    for (QWidget* widget : m_widgets)
        widget->hide();
    m_widgets[entry]->show();
    emit currentChanged(getCurrentKey());
}

void GuiComboBox::rebuildItems()
{
    // The key must be read before the lists are cleared, since it is found through them.
    const int key = getCurrentKey();
    m_combo->blockSignals(true);
    m_combo->clear();
    m_items.clear();
    for (int entry = 0; entry < m_keys.size(); ++entry) {
        if (!m_visible[entry])
            continue;
        // With entry 1 of three hidden, m_items becomes 0, 2, so combo item 1 leads to entry 2.
        m_items << entry;
        m_combo->addItem(m_texts[entry]);
    }
    m_combo->blockSignals(false);
    // If the key still has a visible entry, this emits currentChanged again even though the
    // selection is the same.
    selectKey(key);
}

}  // namespace tessaro
