/*
 * Hands each chooser call to the installed FileDialogHost, so callers need no widget code of their
 * own. The free functions look the host up again on every call, so a host installed or removed
 * later takes effect at the next one. Without a host the choosers return a null QString and
 * setRememberedFilter does nothing. Opening a volume file needs no host; a failure there goes to
 * the message boxes.
 */
#include "core/startup/FileDialogs.h"

#include "core/startup/MessageBox.h"

#include <QStringList>

namespace tessaro {

namespace {

FileDialogHost*& installedFileDialogHost()
{
    static FileDialogHost* host = nullptr;
    return host;
}

}  // namespace

FileDialogHost* FileDialogHost::instance()
{
    return installedFileDialogHost();
}

void FileDialogHost::install(FileDialogHost* host)
{
    installedFileDialogHost() = host;
}

QString filterExtension(const QString& filterEntry)
{
    const qsizetype dot = filterEntry.indexOf(QLatin1Char('.'));
    QString extension = dot < 0 ? filterEntry : filterEntry.mid(dot);
    // The dot stays in the result, and an entry without a dot is taken whole: "tmc)" gives "tmc".
    if (extension.endsWith(QLatin1Char(')')))
        extension.chop(1);
    return extension;
}

QString selectFile(const QString& key, const QString& filter, int* selectedFilterIndex, QWidget* parent,
                   const QString& startFolder)
{
    if (FileDialogHost* host = FileDialogHost::instance())
        return host->selectFile(key, filter, selectedFilterIndex, parent, startFolder);
    // The index is written even without a host: "A (*.a);;B (*.b)" splits into two entries and
    // gives 2.
    if (selectedFilterIndex)
        *selectedFilterIndex = static_cast<int>(filter.split(QStringLiteral(";;")).size());
    return QString();
}

QString selectSaveFileName(const QString& key, const QString& filter, QWidget* parent, const QString& proposedName)
{
    FileDialogHost* host = FileDialogHost::instance();
    return host ? host->selectSaveFileName(key, filter, parent, proposedName) : QString();
}

QString selectFolder(QWidget* parent)
{
    FileDialogHost* host = FileDialogHost::instance();
    return host ? host->selectFolder(parent) : QString();
}

void setRememberedFilter(const QString& key, const QString& filter)
{
    if (FileDialogHost* host = FileDialogHost::instance())
        host->setRememberedFilter(key, filter);
}

std::FILE* openVolumeFile(const QString& path, const char* mode, bool quiet)
{
    // fopen takes the path in the local 8-bit encoding; the temporary byte array lives until the
    // call returns.
    std::FILE* file = std::fopen(path.toLocal8Bit().constData(), mode);
    if (!file && !quiet)
        messageBoxWarning(nullptr, QStringLiteral("Tessaro"),
                          QStringLiteral("Could not open file \"%1\" ").arg(path), MsgOk, MsgOk);
    return file;
}

}  // namespace tessaro
