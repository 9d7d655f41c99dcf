/*
 * Joins a combo box with a set of dependent inputs, one per option, where a null entry means the
 * option has none. The combo's index signal leads to slotItemSelected(), which updates the options
 * and then reports the pick. Layout and mode changes are passed on to the combo and to each option
 * that exists.
 */
#include "gui/inputs/ComboBoxInputWithWidgets.h"

#include "gui/inputs/ComboInput.h"

#include <QStandardItemModel>

#include <algorithm>

namespace tessaro {

ComboBoxInputWithWidgets::ComboBoxInputWithWidgets(InputGroup* group, const QString& label, const QString& keyStr,
                                                   const QString& itemTexts, const QString& keyWordText,
                                                   const QString& toolTip, std::vector<DialogInput*> optionInputs)
    : MultiOptionInput(group, keyStr, keyWordText, std::move(optionInputs))
{
    init(label, itemTexts, toolTip);
}

ComboBoxInputWithWidgets::ComboBoxInputWithWidgets(InputGroup* group, const QString& label, const QString& keyStr,
                                                   const QString& itemTexts, const QString& toolTip,
                                                   std::vector<DialogInput*> optionInputs)
    : MultiOptionInput(group, keyStr, std::move(optionInputs))
{
    init(label, itemTexts, toolTip);
}

ComboBoxInputWithWidgets::~ComboBoxInputWithWidgets()
{
    deleteUnplacedPart(m_comboGuard);
}

void ComboBoxInputWithWidgets::init(const QString& label, const QString& itemTexts, const QString& toolTip)
{
    // The base constructor has already set the key. No group is passed, so the combo does not join
    // one.
    combo = new ComboInput(label, key, itemTexts, toolTip);
    m_comboGuard = combo;
    int deepest = 0;
    for (DialogInput* option : options) {
        if (option)
            deepest = std::max(deepest, option->rowCount());
    }
    // The options overlap, so the tallest one counts, not their sum: options of 1 and 3 rows
    // beside a null one give 1 + 3 = 4.
    rows = 1 + deepest;
    // Connected after the combo is filled, so the first item becoming current during construction
    // is not reported.
    connect(combo, &QComboBox::currentIndexChanged, this, &ComboBoxInputWithWidgets::slotItemSelected);
}

int ComboBoxInputWithWidgets::currentIndex()
{
    return combo->currentIndex();
}

void ComboBoxInputWithWidgets::setCurrentIndex(int index)
{
    // Not blocked: a changed pick reports itemSelected twice, an unchanged one once.
    if (index >= 0)
        combo->setCurrentIndex(index);
    updateOptions();
    emit itemSelected(index);
}

void ComboBoxInputWithWidgets::setOptionEnabled(int index, bool enabled)
{
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    QStandardItem* item = model ? model->item(index, 0) : nullptr;
    // Covers an index without an item as well as a model of another type.
    if (!item)
        return;
    const Qt::ItemFlags pickable = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // The role one above the first user role carries the disabled text colour.
    const int colourRole = Qt::UserRole + 1;
    if (enabled) {
        item->setFlags(pickable);
        item->setData(QVariant(), colourRole);
    } else {
        // Clears just these two flags and keeps the others. The current pick is not moved, even if
        // it is this item.
        item->setFlags(item->flags() & ~pickable);
        item->setData(combo->palette().brush(QPalette::Disabled, QPalette::Text), colourRole);
    }
}

void ComboBoxInputWithWidgets::setOptionVisible(int, bool)
{
}

int ComboBoxInputWithWidgets::rowCount()
{
    return rows;
}

void ComboBoxInputWithWidgets::addToLayout(QGridLayout* grid, int row, int column)
{
    combo->indent = indent;
    combo->addToLayout(grid, row, column);
    for (DialogInput* option : options) {
        if (!option)
            continue;
        // The indent is copied at this point, so it must be set before the layout is built. With
        // row 2, the combo sits in row 2 and every option starts in row 3.
        option->indent = indent + 1;
        option->addToLayout(grid, row + 1, column);
    }
}

void ComboBoxInputWithWidgets::setGUIMode(Mode newMode)
{
    combo->setGUIMode(newMode);
    for (DialogInput* option : options) {
        if (option)
            option->setGUIMode(newMode);
    }
    // Comes last because an option's own setGUIMode() can make it visible whether or not it is the
    // current pick.
    MultiOptionInput::setGUIMode(newMode);
}

void ComboBoxInputWithWidgets::slotItemSelected(int index)
{
    // The options are switched first, so receivers of the signal find them up to date.
    updateOptions();
    emit itemSelected(index);
}

}  // namespace tessaro
