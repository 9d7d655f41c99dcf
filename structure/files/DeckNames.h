#pragma once

#include <QString>

#include <array>

namespace tessaro {

// Material names as they go into solver decks: reduced to letters, digits and
// underscores, starting with a letter and upper-cased, so no name can end a
// line, open a keyword or reach another field; equal names among the present
// IDs are then told apart by the suffixes 1, 2, 3, ... in ID order.
class DeckNames
{
public:
    static QString safeName(const QString& name, int id);
    // Only the entries whose present flag is set are changed.
    static void makeUnique(std::array<QString, 16>& names, const std::array<bool, 16>& present);
};

}  // namespace tessaro
