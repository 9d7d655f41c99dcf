/*
 * Shows radio buttons with dependent inputs between them. A button's id is also the index of its
 * input in options, which ties a pick to the input that belongs to it. A click and a pick by
 * setCurrentIndex() both refresh the dependent inputs first and then emit itemSelected, so
 * listeners see the new state.
 */
#include "gui/inputs/RadioInputWithWidgets.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

namespace tessaro {

RadioInputWithWidgets::RadioInputWithWidgets(InputGroup* group, const QString& label, const QString& keyStr,
                                             const QString& itemTexts, const QString& keyWordText,
                                             const QString& toolTip, std::vector<DialogInput*> optionInputs)
    : MultiOptionInput(group, keyStr, keyWordText, std::move(optionInputs))
{
    init(label, itemTexts, toolTip);
}

RadioInputWithWidgets::RadioInputWithWidgets(InputGroup* group, const QString& label, const QString& keyStr,
                                             const QString& itemTexts, const QString& toolTip,
                                             std::vector<DialogInput*> optionInputs)
    : MultiOptionInput(group, keyStr, std::move(optionInputs))
{
    init(label, itemTexts, toolTip);
}

RadioInputWithWidgets::~RadioInputWithWidgets()
{
    // The guards are QPointers and turn null when a widget has been deleted elsewhere, so no part
    // is freed twice.
    for (QPointer<QWidget>& part : m_partGuards)
        deleteUnplacedPart(part);
}

void RadioInputWithWidgets::init(const QString& label, const QString& itemTexts, const QString& toolTip)
{
    title = new QLabel(label);
    title->setToolTip(toolTip);
    m_partGuards.emplace_back(title);
    // The group has no parent and belongs to the unique_ptr. It does not own its buttons, which is
    // why they are guarded one by one.
    buttons = std::make_unique<QButtonGroup>();
    const QStringList items = itemTexts.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i]);
        buttons->addButton(button, i);
        m_partGuards.emplace_back(button);
    }
    connect(buttons.get(), &QButtonGroup::idClicked, this, &RadioInputWithWidgets::slotButtonClicked);
}

int RadioInputWithWidgets::currentIndex()
{
    return buttons->checkedId();
}

void RadioInputWithWidgets::setCurrentIndex(int index)
{
    if (QAbstractButton* button = buttons->button(index))
        button->setChecked(true);
    // setChecked() does not emit idClicked, so the slot does not run for a pick made in code and
    // its two steps are repeated here.
    updateOptions();
    emit itemSelected(index);
}

void RadioInputWithWidgets::setOptionEnabled(int index, bool enabled)
{
    if (QAbstractButton* button = buttons->button(index))
        button->setEnabled(enabled);
}

void RadioInputWithWidgets::setOptionVisible(int index, bool visible)
{
    if (QAbstractButton* button = buttons->button(index))
        setPartVisible(button, visible);
}

int RadioInputWithWidgets::rowCount()
{
    // One row for the title, one per button and one per dependent input, matching how
    // addToLayout() advances: three buttons with one dependent input give 1 + 3 + 1 = 5.
    int rows = 1 + static_cast<int>(buttons->buttons().size());
    for (DialogInput* option : options) {
        if (option)
            ++rows;
    }
    return rows;
}

void RadioInputWithWidgets::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addLayout(makeLayout(title), row, column, 1, 3);
    // Raised only after the title is laid out. Starting from indent 0, the buttons are laid out at
    // 1 and the dependent inputs get 2; the decrement at the end lets a later call start from the
    // same value.
    ++indent;
    int r = row;
    for (QAbstractButton* button : buttons->buttons()) {
        grid->addLayout(makeLayout(button), ++r, column);
        const int id = buttons->id(button);
        // The options list may be shorter than the button list; buttons past its end simply have
        // no dependent input.
        DialogInput* option = id >= 0 && id < static_cast<int>(options.size()) ? options[id] : nullptr;
        if (option) {
            option->indent = indent + 1;
            option->addToLayout(grid, ++r, column);
        }
    }
    --indent;
}

void RadioInputWithWidgets::setGUIMode(Mode newMode)
{
    for (QAbstractButton* button : buttons->buttons()) {
        button->setEnabled(newMode == Active);
        setPartVisible(button, newMode != Hidden);
    }
    for (DialogInput* option : options) {
        if (option)
            option->setGUIMode(newMode);
    }
    MultiOptionInput::setGUIMode(newMode);
}

void RadioInputWithWidgets::slotButtonClicked(int id)
{
    updateOptions();
    emit itemSelected(id);
}

}  // namespace tessaro
