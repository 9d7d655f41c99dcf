#pragma once

#include <QRadioButton>
#include <QString>

#include <initializer_list>
#include <utility>

namespace tessaro::radiochoice {

// The radio buttons of the option boxes stand for one word each. Reading a
// word that matches none must leave every button unchecked, which an
// auto-exclusive set refuses; so exclusivity is lifted while the state is set.
inline void select(std::initializer_list<std::pair<QRadioButton*, const char*>> buttons, const QString& word)
{
    for (const auto& [button, name] : buttons) {
        button->setAutoExclusive(false);
        button->setChecked(word == QLatin1String(name));
    }
    for (const auto& entry : buttons)
        entry.first->setAutoExclusive(true);
}

// The word of the checked button; empty when none is checked.
inline QString checkedWord(std::initializer_list<std::pair<QRadioButton*, const char*>> buttons)
{
    for (const auto& [button, name] : buttons)
        if (button->isChecked())
            return QString::fromLatin1(name);
    return QString();
}

}  // namespace tessaro::radiochoice
