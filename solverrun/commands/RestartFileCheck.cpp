/*
 * Tests a restart file in a fixed order, existence before reading and reading before comparing.
 * The first failure returns, so error holds one text, and on success it stays untouched.
 */
#include "solverrun/commands/RestartFileCheck.h"

#include "core/results/ResultInfo.h"

#include <QFileInfo>

namespace tessaro {

bool checkRestartResultFile(const QString& path, std::optional<int> structureHash, const QString& commandName,
                            const QString& resultFileName, QString& error)
{
    if (!QFileInfo::exists(path)) {
        error = QStringLiteral("Chosen restart file '") + path + QStringLiteral("' does not exist.");
        return false;
    }
    const ResultInfo info(path);
    if (!info.isValid()) {
        error = QStringLiteral("Could not read '") + path + QLatin1Char('\'');
        return false;
    }
    // The optional itself is tested, not its value, so a hash of 0 is still compared.
    if (structureHash && info.getGeometryHash() != *structureHash) {
        error = QStringLiteral("Restart file '") + path + QStringLiteral("' does not belong to current structure.");
        return false;
    }
    if (!commandName.isEmpty() && info.getCommandName() != commandName) {
        error = QStringLiteral("Restart file '") + path + QStringLiteral("' does not belong to the same command.");
        return false;
    }
    // Both paths are made absolute first, so a relative and a full spelling of the same file count
    // as equal.
    if (!resultFileName.isEmpty()
        && QFileInfo(resultFileName).absoluteFilePath() == QFileInfo(path).absoluteFilePath()) {
        error = QStringLiteral("Result .tsr File Name cannot be the same with Restart .tsr File Name. Please change!");
        return false;
    }
    return true;
}

}  // namespace tessaro
