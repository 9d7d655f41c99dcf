#include "solverrun/solvers/DeckText.h"

#include "app/commands/CmdError.h"
#include "core/settings/SettingsMap.h"

#include <QDir>
#include <QFileInfo>

namespace tessaro::deck {

QString materialPrefix(int id)
{
    return QStringLiteral("Material") + QStringLiteral("%1").arg(id, 2, 10, QLatin1Char('0')) + QLatin1Char(':');
}

QString restartDataPath(const QString& resultFile, const QString& directionName, const QString& extension)
{
    const QFileInfo info(resultFile);
    const QString base = info.completeBaseName();
    return info.absolutePath() + QLatin1Char('/') + base + QLatin1Char('/') + base + QLatin1Char('_') + directionName
           + extension;
}

void putTangentialBoundaries(SettingsMap& map, int direction, const std::array<int, 2>& indices,
                             const QStringList& words)
{
    static const char* const keys[3] = {"TangentialBoundaryX", "TangentialBoundaryY", "TangentialBoundaryZ"};
    int slot = 0;
    for (int axis = 0; axis < 3; ++axis) {
        if (axis == direction)
            continue;
        const int index = indices[static_cast<std::size_t>(slot++)];
        if (index > 0 && index < words.size())
            map.put(QString::fromLatin1(keys[axis]), words[index]);
    }
}

void writeDeckFile(SettingsMap& map, const QString& fileName)
{
    map.resetPrefix();
    if (!map.writeFile(fileName, false, false))
        throw CmdError(map.errorText());
}

}  // namespace tessaro::deck
