/*
 * Stores a combo box choice as a key word or as a number, and shows it as plain text in Fixed
 * mode. Items and key words are matched by position alone, so both lists must have the same order
 * and length. Choices made by code pass through selectIndex(), which also updates the mirror
 * label; a user's pick does not, so setGUIMode() copies the text again.
 */
#include "gui/inputs/ComboInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/Palettes.h"

#include <QGridLayout>
#include <QLabel>

namespace tessaro {

ComboInput::ComboInput(InputGroup* group, const QString& labelStr, const QString& keyStr,
                       const QString& itemTexts, const QString& keyWordText, const QString& toolTip)
{
    // Key words are set before init() so that the group receives an input that is ready to use.
    setKeyWords(keyWordText);
    init(group, labelStr, keyStr, itemTexts, toolTip);
}

ComboInput::ComboInput(InputGroup* group, const QString& labelStr, const QString& keyStr,
                       const QString& itemTexts, const QString& toolTip)
{
    init(group, labelStr, keyStr, itemTexts, toolTip);
}

ComboInput::ComboInput(const QString& labelStr, const QString& keyStr, const QString& itemTexts,
                       const QString& keyWordText, const QString& toolTip)
{
    setKeyWords(keyWordText);
    init(nullptr, labelStr, keyStr, itemTexts, toolTip);
}

ComboInput::ComboInput(const QString& labelStr, const QString& keyStr, const QString& itemTexts,
                       const QString& toolTip)
{
    init(nullptr, labelStr, keyStr, itemTexts, toolTip);
}

ComboInput::~ComboInput()
{
    deleteUnplacedPart(m_labelGuard);
    deleteUnplacedPart(m_mirrorGuard);
}

void ComboInput::init(InputGroup* group, const QString& labelStr, const QString& keyStr,
                      const QString& itemTexts, const QString& toolTip)
{
    label = new QLabel(labelStr);
    mirror = new QLabel;
    m_labelGuard = label;
    m_mirrorGuard = mirror;
    key = keyStr;
    addItems(itemTexts.split(QLatin1Char(';'), Qt::SkipEmptyParts));
    // Label and mirror must exist by now, since this class's setToolTip() writes to both.
    setToolTip(toolTip);
    if (group)
        group->add(this);
}

void ComboInput::setKeyWords(const QString& keyWordText)
{
    useKeyWords = true;
    // Empty parts vanish and later words move up: "Solid;;Pore" puts "Pore" at index 1, not 2.
    keyWords = keyWordText.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // "Chosen Material" becomes "ChosenMaterial", and that form is what gets written and compared.
    for (QString& word : keyWords)
        word.remove(QLatin1Char(' '));
}

void ComboInput::write(SettingsMap& map)
{
    if (useKeyWords)
        map.put(key, getCurrentKey());
    else
        map.put(key, currentIndex());
}

void ComboInput::read(SettingsMap& map)
{
    if (useKeyWords) {
        const QString value = map.getString(key);
        const int index = static_cast<int>(keyWords.indexOf(value));
        // An unknown word leaves the current pick as it is. The comparison is exact, including
        // case.
        if (index >= 0)
            selectIndex(index);
        return;
    }
    const int index = map.getInt(key);
    if (index >= 0)
        selectIndex(index);
}

QString ComboInput::getCurrentKey() const
{
    const int index = currentIndex();
    if (index < 0 || index >= keyWords.size())
        return QString();
    return keyWords[index];
}

void ComboInput::setItems(const QString& itemTexts, const QString& keyWordText)
{
    // The words are replaced before the items because clear() and addItems() emit index signals,
    // and a receiver may ask for the current key.
    setKeyWords(keyWordText);
    clear();
    addItems(itemTexts.split(QLatin1Char(';'), Qt::SkipEmptyParts));
}

void ComboInput::setColumnSpan(int span)
{
    columnSpan = span;
}

void ComboInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addLayout(makeLayout(label), row, column);
    // Combo and mirror share these cells. With column 0 and the default span of 2 they cover
    // columns 1 and 2; a later setColumnSpan() does not move them.
    grid->addWidget(this, row, column + 1, 1, columnSpan);
    grid->addWidget(mirror, row, column + 1, 1, columnSpan);
    mirror->setVisible(false);
}

void ComboInput::setGUIMode(Mode mode)
{
    const bool shown = mode != Hidden;
    if (shown) {
        setPartVisible(label, true);
        setPartVisible(this, true);
    } else {
        label->setVisible(false);
        QComboBox::setVisible(false);
    }
    mirror->setVisible(false);
    // The mirror takes the combo's place; the label stays visible.
    if (mode == Fixed) {
        mirror->setText(currentText());
        setPartVisible(mirror, true);
        QComboBox::setVisible(false);
    }
    label->setPalette(makeInactivePalette(mode));
    setPalette(makeInactiveEditPalette(mode));
}

void ComboInput::hide()
{
    label->setVisible(false);
    QComboBox::setVisible(false);
}

void ComboInput::show()
{
    setPartVisible(label, true);
    setPartVisible(this, true);
}

void ComboInput::setEnabled(bool enabled)
{
    label->setEnabled(enabled);
    QComboBox::setEnabled(enabled);
}

void ComboInput::setCaption(const QString& text)
{
    label->setText(text);
}

void ComboInput::setLabelText(const QString& text)
{
    label->setText(text);
}

void ComboInput::setToolTip(const QString& toolTip)
{
    QComboBox::setToolTip(toolTip);
    label->setToolTip(toolTip);
    mirror->setToolTip(toolTip);
}

void ComboInput::setFixedHeight(int height)
{
    label->setFixedHeight(height);
    mirror->setFixedHeight(height);
    QComboBox::setFixedHeight(height);
}

void ComboInput::setCurrentIndex(int index)
{
    // QComboBox would clear the selection on -1; here the pick is kept.
    if (index >= 0)
        selectIndex(index);
}

void ComboInput::setCurrentItemText(const QString& text)
{
    // Searches the key words, not the displayed texts, so nothing matches when the input stores
    // numbers. The text must be free of spaces, as the key words are.
    const int index = static_cast<int>(keyWords.indexOf(text));
    if (index >= 0)
        selectIndex(index);
}

void ComboInput::selectIndex(int index)
{
    // The index changes first, since currentText() must return the new item.
    QComboBox::setCurrentIndex(index);
    mirror->setText(currentText());
}

}  // namespace tessaro
