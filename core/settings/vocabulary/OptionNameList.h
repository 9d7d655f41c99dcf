#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace tessaro {

// One fixed set of option words. A word's position is the option's value, so
// maps, decks and result files store the word and readers turn it back into
// the number. Immutable after construction.
class OptionNameList
{
public:
    // The words in value order, from ASCII literals.
    OptionNameList(std::initializer_list<const char*> words);

    // The word of an option value; a null text for a value outside the list.
    QString word(int value) const;
    // The position of the first word equal to the whole text, compared with
    // case; -1 when the list holds no such word.
    int value(const QString& word) const;
    // All words joined, for messages that list the allowed words.
    QString join(const QString& separator) const;

    int size() const;
    const QStringList& words() const;

private:
    QStringList m_words;
};

}  // namespace tessaro
