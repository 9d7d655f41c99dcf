/*
 * Translates between option numbers and words by list position; word() and value() undo each other
 * as long as no word occurs twice.
 */
#include "core/settings/vocabulary/OptionNameList.h"

namespace tessaro {

OptionNameList::OptionNameList(std::initializer_list<const char*> words)
{
    m_words.reserve(static_cast<qsizetype>(words.size()));
    for (const char* word : words)
        m_words.append(QString::fromLatin1(word));
}

QString OptionNameList::word(int value) const
{
    // Checked first because at() needs a valid index: with three words, -1 and 3 both end here.
    if (value < 0 || value >= m_words.size())
        return QString();
    return m_words.at(value);
}

int OptionNameList::value(const QString& word) const
{
    return static_cast<int>(m_words.indexOf(word));
}

QString OptionNameList::join(const QString& separator) const
{
    return m_words.join(separator);
}

int OptionNameList::size() const
{
    return static_cast<int>(m_words.size());
}

const QStringList& OptionNameList::words() const
{
    return m_words;
}

}  // namespace tessaro
