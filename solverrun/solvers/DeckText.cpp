/*
 * Small helpers that the solver classes use to build their settings decks: they form key prefixes
 * and restart paths, add boundary keys, and write the finished map to disk. They keep no state of
 * their own, so a caller fills one SettingsMap and passes it to writeDeckFile last.
 */
#include "solverrun/solvers/DeckText.h"

#include "app/commands/CmdError.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

#include <QDir>
#include <QFileInfo>

namespace tessaro::deck {

// ID 3 gives "03:" after the keyword and ID 12 gives "12:". The width is a minimum, so an ID of
// 100 would keep its three digits.
QString materialPrefix(int id)
{
    return keys::Material + QStringLiteral("%1").arg(id, 2, 10, QLatin1Char('0')) + QLatin1Char(':');
}

QString restartDataPath(const QString& resultFile, const QString& directionName, const QString& extension)
{
    // completeBaseName cuts just the last suffix: "/data/run.v2.hht" with direction "Z" and ".ejr"
    // becomes "/data/run.v2/run.v2_Z.ejr". A relative result file is resolved against the current
    // directory.
    const QFileInfo info(resultFile);
    const QString base = info.completeBaseName();
    return info.absolutePath() + QLatin1Char('/') + base + QLatin1Char('/') + base + QLatin1Char('_') + directionName
           + extension;
}

void putTangentialBoundaries(SettingsMap& map, int direction, const std::array<int, 2>& indices,
                             const QStringList& words)
{
    if (direction < 0 || direction > 2)
        return;
    // The vocabulary lists the two tangential keys of direction n, in
    // ascending axis order, at 2n and 2n + 1: the same order as the indices.
    for (std::size_t slot = 0; slot < 2; ++slot) {
        // Index 0 and indices beyond the word list write no key at all.
        const int index = indices[slot];
        if (index > 0 && index < words.size())
            map.put(keys::TangentialBoundary[2 * static_cast<std::size_t>(direction) + slot], words[index]);
    }
}

void writeDeckFile(SettingsMap& map, const QString& fileName)
{
    map.resetPrefix();
    if (!map.writeFile(fileName, false, false))
        throw CmdError(map.errorText());
}

}  // namespace tessaro::deck
