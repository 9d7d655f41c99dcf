/*
 * Turns a path into its absolute form and, if the option allows it, cuts off the project folder.
 */
#include "app/core/ProjectPath.h"

#include "app/core/TS.h"

#include <QDir>
#include <QFileInfo>

namespace tessaro {

bool useRelativeMacroPaths = false;

void toProjectRelativePath(QString& path)
{
    // Must be asked before the next line, which makes relative paths absolute as well.
    const bool wasAbsolute = QFileInfo(path).isAbsolute();
    path = QFileInfo(path).absoluteFilePath();
    if (!useRelativeMacroPaths || !wasAbsolute)
        return;
    const QString project = QDir::cleanPath(QDir(getProjectFolder()).absolutePath());
    const QString file = QDir::cleanPath(path);
    if (project.isEmpty() || !file.startsWith(project + QLatin1Char('/')))
        return;
    // With project "/a/proj", "/a/proj/out/x.tsr" loses 8 characters and becomes "out/x.tsr".
    path = file.mid(project.size() + 1);
}

}  // namespace tessaro
