/*
 * Collects the user-material source files a run needs into the current folder.
 * findAndCopyUmatFiles walks the 16 material IDs, takes an absolute name as it is and passes a
 * relative one through three look-ups in a fixed order. The look-ups share lookUp, which reports
 * by code and adds to a common information text. The current folder must already be the working
 * folder when this is called, because the copy target is derived from it.
 */
#include "modules/elasticity/solvers/UmatFiles.h"

#include "core/errors/CmdError.h"
#include "core/startup/Config.h"
#include "core/TSUtilityLib/Logger.h"
#include "modules/elasticity/solvers/CurrentLaw.h"
#include "modules/elasticity/solvers/KestraneSolver.h"
#include "modules/materialdb/MaterialDataBase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessaro {

namespace {

// The returned array is a temporary, so constData() on it is valid only until the end of the
// logging statement that uses it.
QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

// Brings candidate into the working folder under its last component. A file
// of that name already there is kept: it may be the user's own copy in the
// project folder, and it counts as present.
bool bringIntoWorkingFolder(const QString& candidate)
{
    // Subfolders of the candidate are dropped: "laws/a.f" lands as "a.f" directly in the working
    // folder.
    const QString target = QDir::current().absoluteFilePath(QFileInfo(candidate).fileName());
    if (QFileInfo::exists(target))
        return true;
    return QFile::copy(candidate, target);
}

int lookUp(const QString& candidate, int id, const QString& where, QString& info)
{
    logDebug("   - check for file: %s.\n", utf8(candidate).constData());
    // A folder of that name does not count as a file and gives 2, which lets the caller try the
    // next place.
    if (!QFileInfo(candidate).isFile())
        return 2;
    if (!bringIntoWorkingFolder(candidate))
        return 1;
    info += QStringLiteral("The UMAT file '") + candidate + QStringLiteral("' for Material") + QString::number(id)
            + where;
    return 0;
}

}  // namespace

int findUmatInMaterialDataBase(int id, const QString& fileName, QString& info)
{
    const QString folder = QDir(materialDataBasePath()).absolutePath();
    return lookUp(folder + QLatin1Char('/') + fileName, id,
                  QStringLiteral(" was found relative to the material data-base.\n"), info);
}

int findUmatInProjectFolder(const QString& projectFolder, int id, const QString& fileName, QString& info)
{
    return lookUp(projectFolder + QLatin1Char('/') + fileName, id,
                  QStringLiteral(" was found relative to the project folder.\n"), info);
}

int findUmatInUmatFolder(int id, const QString& fileName, QString& info)
{
    // Unlike the other two look-ups, this one ignores any subfolder in the name, so "laws/a.f" is
    // sought as "UMAT/a.f".
    return lookUp(Config::instance().settingsFolder() + QStringLiteral("/UMAT/") + QFileInfo(fileName).fileName(), id,
                  QStringLiteral(" was found in the UMAT folder.\n"), info);
}

bool findAndCopyUmatFiles(const KestraneSolver& solver)
{
    logDebug("\nFind and copy UMAT files.\n");
    bool inUse = false;
    QString errors;
    QString info;
    for (int i = 0; i < 16; ++i) {
        const MaterialLaw law = currentLaw(solver.mechanicalProperties[i]);
        if (law.type() != MaterialLawType::UMAT)
            continue;
        // Set before the file is looked for, so that a missing file still reaches the error check
        // after the loop.
        inUse = true;
        const QString& file = law.umatFile();
        logDebug("   - The UMAT file is: %s.\n", utf8(file).constData());
        const QString material = QStringLiteral("' for Material") + QString::number(i);
        if (QFileInfo(file).isAbsolute()) {
            if (!QFileInfo(file).isFile()) {
                errors += QStringLiteral("The UMAT files '") + file + material + QStringLiteral(" does not exist.");
                continue;
            }
            if (!bringIntoWorkingFolder(file))
                errors += QStringLiteral("Could not copy the UMAT file '") + file + material + QStringLiteral(".\n");
            info += QStringLiteral("The UMAT file '") + file + material
                    + QStringLiteral(" was found in the absolute path.\n");
            continue;
        }
        // Only code 2 moves on to the next place. A file that was found but not copied (1) ends
        // the search and is reported as a copy failure, not as missing.
        int found = findUmatInMaterialDataBase(i, file, info);
        if (found == 2)
            found = findUmatInProjectFolder(solver.projectFolder, i, file, info);
        if (found == 2)
            found = findUmatInUmatFolder(i, file, info);
        if (found == 2)
            errors += QStringLiteral("The UMAT file '") + file + material + QStringLiteral(" does not exist.\n");
        else if (found == 1)
            errors += QStringLiteral("Could not copy the UMAT file '") + file + material + QStringLiteral(".\n");
    }
    if (inUse) {
        // Thrown only after all 16 IDs have been handled, so one run reports the problems of
        // several materials together.
        if (!errors.isEmpty()) {
            logDebug("   - %s\n", utf8(errors).constData());
            throw CmdError(errors);
        }
        logDebug("   - %s\n", utf8(info).constData());
    }
    return inUse;
}

}  // namespace tessaro
