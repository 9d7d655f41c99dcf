/*
 * Runs Qt's static open, save and folder dialogs for the file dialog host and remembers the last
 * filter and file under each caller's key. The memory is one process-wide Remembered object: its
 * files belong to one project folder and are dropped by checkProjectFolder when that folder
 * changes, while the filters stay. A dialog starts from the remembered values and stores new ones
 * only when the user has accepted a file.
 */
#include "app/widgets/WidgetHosts.h"

#include "app/core/ProjectPath.h"
#include "app/core/TS.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"

#include <QDir>
#include <QFileDialog>
#include <QMap>

namespace tessaro {

namespace {

struct Remembered
{
    QMap<QString, QString> filters;
    QMap<QString, QString> files;
    QString projectFolder;
};

Remembered& remembered()
{
    static Remembered values;
    return values;
}

void checkProjectFolder()
{
    Remembered& r = remembered();
    if (r.projectFolder != getProjectFolder()) {
        r.files.clear();
        r.projectFolder = getProjectFolder();
    }
}

QWidget* ownerOf(QWidget* parent)
{
    return parent ? parent : programMainWindow();
}

QString startFilter(const QString& key, const QString& filter)
{
    const Remembered& r = remembered();
    // With nothing remembered, the first entry is preselected: "Text (*.txt);;Data (*.dat)" gives
    // "Text (*.txt)".
    return r.filters.contains(key) ? r.filters.value(key) : filter.split(QStringLiteral(";;")).value(0);
}

QString startPath(const QString& key)
{
    checkProjectFolder();
    const Remembered& r = remembered();
    return r.files.contains(key) ? r.files.value(key) : getProjectFolder();
}

class QtFileDialogHost : public FileDialogHost
{
public:
    QString selectFile(const QString& key, const QString& filter, int* selectedFilterIndex, QWidget* parent,
                       const QString& startFolder) override
    {
        QString selected = startFilter(key, filter);
        // A dialog with a start folder of its own still forgets the files of
        // an earlier project, so that the one chosen here is kept.
        checkProjectFolder();
        const QString start = startFolder.isEmpty() ? startPath(key) : startFolder;
        QString path = QFileDialog::getOpenFileName(ownerOf(parent), QStringLiteral("Select File"), start, filter,
                                                    &selected, QFileDialog::DontResolveSymlinks);
        // Set on cancel too, since this runs before the null check. A selected text that is not
        // among the entries gives their count, so 2 for a list of two.
        if (selectedFilterIndex) {
            const QStringList entries = filter.split(QStringLiteral(";;"));
            const qsizetype index = entries.indexOf(selected);
            *selectedFilterIndex = static_cast<int>(index < 0 ? entries.size() : index);
        }
        if (path.isNull())
            return path;
        // Kept as the dialog returned it, before the project-relative form is made, because it
        // serves as the next start path.
        remembered().files[key] = path;
        remembered().filters[key] = selected;
        toProjectRelativePath(path);
        return path;
    }

    QString selectSaveFileName(const QString& key, const QString& filter, QWidget* parent,
                               const QString& proposedName) override
    {
        QString selected = startFilter(key, filter);
        QString start = startPath(key);
        // The proposed name counts only while the key has no file. startPath has then returned the
        // project folder, after dropping the files of an earlier project.
        if (!remembered().files.contains(key) && !proposedName.isEmpty())
            start = QDir(start).filePath(proposedName);
        QString path = QFileDialog::getSaveFileName(ownerOf(parent), QStringLiteral("Choose File Name"), start, filter,
                                                    &selected, QFileDialog::DontResolveSymlinks);
        if (path.isNull())
            return path;
        path = path.trimmed();
        remembered().filters[key] = selected;
        const QString extension = filterExtension(selected);
        // With ".tmc" the name "run" becomes "run.tmc", while "RUN.TMC" stays as typed because
        // case is ignored.
        if (!path.endsWith(extension, Qt::CaseInsensitive))
            path += extension;
        remembered().files[key] = path;
        toProjectRelativePath(path);
        return path;
    }

    QString selectFolder(QWidget* parent) override
    {
        checkProjectFolder();
        return QFileDialog::getExistingDirectory(ownerOf(parent), QString(), getProjectFolder(),
                                                 QFileDialog::ShowDirsOnly);
    }

    void setRememberedFilter(const QString& key, const QString& filter) override { remembered().filters[key] = filter; }
};

}  // namespace

FileDialogHost& qtFileDialogHost()
{
    static QtFileDialogHost host;
    return host;
}

}  // namespace tessaro
