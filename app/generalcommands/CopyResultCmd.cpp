/*
 * Copies a result, which consists of a .tsr file and, where present, a .zip and a folder of the
 * same base name beside it. The command checks the form of the two names and leaves the work to
 * copyResultFiles(), which takes the parts in that order and stops at the first failure with a
 * reason. Parts copied before a failure stay in the target folder.
 */
#include "app/generalcommands/CopyResultCmd.h"

#include "app/generalcommands/MapValues.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessaro {

namespace {

// Takes only the files directly in source; subfolders are up to the caller. target must exist
// already, and since QFile::copy does not overwrite, a file of the same name there ends the copy
// with false.
bool copyFilesOf(const QString& source, const QString& target)
{
    const QDir dir(source);
    // Every file: a listing leaves out hidden ones unless asked.
    for (const QString& file : dir.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted)) {
        logDebug("   - file to copy: %s.\n", file.toUtf8().constData());
        if (!QFile::copy(dir.absoluteFilePath(file), target + QLatin1Char('/') + file))
            return false;
    }
    return true;
}

}  // namespace

bool copyResultFiles(const QString& resultFile, const QString& targetFolder, QString& errorText)
{
    const QFileInfo info(resultFile);
    // Only the last suffix is cut off: "run.1.tsr" gives "run.1", so the companions are
    // "run.1.zip" and the folder "run.1".
    const QString base = info.completeBaseName();
    const QString folder = info.absolutePath();
    // Has to precede the comparison of canonical paths below. canonicalFilePath() is empty for a
    // missing file, so with both files missing the two would compare equal and the wrong reason
    // would be reported.
    if (!info.exists()) {
        errorText = QStringLiteral("The result file (*.tsr) does not exist.");
        return false;
    }
    const QString targetFile = targetFolder + QLatin1Char('/') + base + QStringLiteral(".tsr");
    // Copying a result into its own folder would delete the only copy before
    // copying it.
    if (QFileInfo(targetFile).canonicalFilePath() == info.canonicalFilePath()) {
        errorText = QStringLiteral("Could not copy the result file (*.tsr).");
        return false;
    }
    // QFile::copy refuses an existing target, so an older copy has to go first.
    if (QFileInfo::exists(targetFile))
        QFile::remove(targetFile);
    if (!QFile::copy(resultFile, targetFile)) {
        errorText = QStringLiteral("Could not copy the result file (*.tsr).");
        return false;
    }
    const QString zip = folder + QLatin1Char('/') + base + QStringLiteral(".zip");
    if (QFileInfo::exists(zip) && !QFile::copy(zip, targetFolder + QLatin1Char('/') + base + QStringLiteral(".zip"))) {
        errorText = QStringLiteral("Could not copy the packed results (*.zip).");
        return false;
    }
    const QString resultFolder = folder + QLatin1Char('/') + base;
    if (QFileInfo(resultFolder).isDir()) {
        const QString targetResult = targetFolder + QLatin1Char('/') + base;
        if (!QDir().mkpath(targetResult)) {
            errorText = QStringLiteral("Could not copy the result directory.");
            return false;
        }
        bool ok = copyFilesOf(resultFolder, targetResult);
        // Without NoDotAndDotDot the listing would include "." and "..", and the parent folder's
        // files would be copied as well. Folders inside these subfolders are not followed.
        const QStringList subs =
            QDir(resultFolder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QString& sub : subs) {
            if (!ok)
                break;
            const QString targetSub = targetResult + QLatin1Char('/') + sub;
            ok = QDir().mkpath(targetSub) && copyFilesOf(resultFolder + QLatin1Char('/') + sub, targetSub);
        }
        if (!ok) {
            errorText = QStringLiteral("Could not copy the results.");
            return false;
        }
    }
    return true;
}

bool CopyResultCmd::checkPreconditions()
{
    if (resultFileName.isEmpty()) {
        m_errorMessage = QStringLiteral("No result-file name given.");
        return false;
    }
    if (copyPath.isEmpty()) {
        m_errorMessage = QStringLiteral("No path given to copy the *.tsr.");
        return false;
    }
    // section() returns the whole text when there is no dot, so a file named just "tsr" would pass
    // without the second test. The comparison is case-sensitive: "r.TSR" is refused.
    if (resultFileName.section(QLatin1Char('.'), -1) != QLatin1String("tsr") || !resultFileName.contains(QLatin1Char('.'))) {
        m_errorMessage = QStringLiteral("The suffix of a result file must be *.tsr");
        return false;
    }
    return true;
}

bool CopyResultCmd::readParameters(SettingsMap& map)
{
    resultFileName = mapvalues::text(map, keys::ResultFileName);
    copyPath = mapvalues::text(map, QStringLiteral("CopyPath"));
    return true;
}

bool CopyResultCmd::writeParameters(SettingsMap& map)
{
    map.put(keys::ResultFileName, resultFileName);
    map.put(QStringLiteral("CopyPath"), copyPath);
    return true;
}

}  // namespace tessaro
