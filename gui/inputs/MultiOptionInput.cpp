/*
 * Stores the choice among several inputs as a key word and shows only the chosen input. Key words
 * and options are matched by position: currentIndex gives the row that write turns into a word,
 * and read turns the word back into an index for setCurrentIndex. With an empty key the map is
 * left alone.
 */
#include "gui/inputs/MultiOptionInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"

namespace tessaro {

MultiOptionInput::MultiOptionInput(InputGroup* group, const QString& keyStr, const QString& keyWordText,
                                   std::vector<DialogInput*> optionInputs)
    : QObject(group ? group->parent() : nullptr)
    , options(std::move(optionInputs))
    , key(keyStr)
{
    // Empty parts take no position, so "a;;b" gives word 0 "a" and word 1 "b".
    for (const QString& word : keyWordText.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        keyWords.push_back(word);
    if (group)
        group->add(this);
}

MultiOptionInput::MultiOptionInput(InputGroup* group, const QString& keyStr, std::vector<DialogInput*> optionInputs)
    : QObject(group ? group->parent() : nullptr)
    , options(std::move(optionInputs))
    , key(keyStr)
{
    // Without given words the positions themselves are stored, "0" for the first option.
    for (std::size_t i = 0; i < options.size(); ++i)
        keyWords.push_back(QString::number(i));
    if (group)
        group->add(this);
}

MultiOptionInput::~MultiOptionInput() = default;

void MultiOptionInput::write(SettingsMap& map)
{
    if (key.isEmpty())
        return;
    // With no option picked there is no key word to store.
    const int index = currentIndex();
    if (index < 0 || index >= static_cast<int>(keyWords.size()))
        return;
    map.put(key, keyWords[index]);
}

void MultiOptionInput::read(SettingsMap& map)
{
    if (key.isEmpty() || keyWords.empty())
        return;
    const QString value = map.getString(key, keyWords.front());
    // A word not in the list falls back to the first option; of equal words the last one wins.
    int picked = 0;
    for (std::size_t i = 0; i < keyWords.size(); ++i) {
        if (keyWords[i] == value)
            picked = static_cast<int>(i);
    }
    setCurrentIndex(picked);
}

void MultiOptionInput::setGUIMode(Mode newMode)
{
    // The mode is stored first because updateOptions reads it.
    mode = newMode;
    if (mode != Hidden)
        updateOptions();
}

void MultiOptionInput::updateOptions()
{
    const int current = currentIndex();
    for (std::size_t i = 0; i < options.size(); ++i) {
        // A null entry stands for a choice without an input of its own and still keeps its
        // position.
        if (!options[i])
            continue;
        // With an index of -1 no option matches, so all of them are hidden.
        options[i]->setGUIMode(static_cast<int>(i) == current && mode != Hidden ? Active : Hidden);
    }
}

}  // namespace tessaro
