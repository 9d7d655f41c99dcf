#pragma once

#include <QString>

#include <QStringList>

#include <array>

namespace tessaro {

class SettingsMap;

// Texts shared by the deck writers of the solver family.
namespace deck {

// "Material" + the ID with two digits + ":".
QString materialPrefix(int id);

// The restart data of an earlier result file R: <folder of R>/<base>/<base>_<direction><extension>.
QString restartDataPath(const QString& resultFile, const QString& directionName, const QString& extension);

// Puts the tangential boundary keys of the two axes other than direction
// whose index is not 0; words are indexed by the boundary index.
void putTangentialBoundaries(SettingsMap& map, int direction, const std::array<int, 2>& indices,
                             const QStringList& words);

// Writes the deck; throws CmdError with the map's error text on failure.
void writeDeckFile(SettingsMap& map, const QString& fileName);

}  // namespace deck
}  // namespace tessaro
