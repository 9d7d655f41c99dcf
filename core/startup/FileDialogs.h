#pragma once

#include <QString>

#include <cstdio>

class QWidget;

namespace tessaro {

// The file and folder choosers of the application. Each remembers per caller
// key the last file and filter; files are forgotten when the project folder
// changes, filters are kept. A null parent means the main window. The result
// is the null text when the dialog was cancelled, and while no host is
// installed (no widgets in this process). A start folder, when given, is
// where the open dialog starts in place of the key's remembered file.
QString selectFile(const QString& key, const QString& filter, int* selectedFilterIndex = nullptr,
                   QWidget* parent = nullptr, const QString& startFolder = QString());
// Completes the extension of the selected filter when the name lacks it. A
// proposed name is offered in the project folder while the key remembers no
// file.
QString selectSaveFileName(const QString& key, const QString& filter, QWidget* parent = nullptr,
                           const QString& proposedName = QString());
QString selectFolder(QWidget* parent = nullptr);
// The key's next chooser starts on this filter, as though it had been
// chosen there last. Nothing while no host is installed.
void setRememberedFilter(const QString& key, const QString& filter);

// The extension of a filter entry: from its first "." to the end, less a
// final ")"; "Tessaro Macro (*.tmc)" gives ".tmc".
QString filterExtension(const QString& filterEntry);

// Opens a file with a C mode; on failure and unless quiet a warning box
// names it. Null on failure.
std::FILE* openVolumeFile(const QString& path, const char* mode, bool quiet);

// The choosers themselves, from the widget layer; the program installs the
// Qt implementation at start. The functions above hand their arguments on.
class FileDialogHost
{
public:
    virtual ~FileDialogHost() = default;

    // The installed host, or none.
    static FileDialogHost* instance();
    // The caller keeps ownership; none uninstalls.
    static void install(FileDialogHost* host);

    virtual QString selectFile(const QString& key, const QString& filter, int* selectedFilterIndex,
                               QWidget* parent, const QString& startFolder) = 0;
    virtual QString selectSaveFileName(const QString& key, const QString& filter, QWidget* parent,
                                       const QString& proposedName) = 0;
    virtual QString selectFolder(QWidget* parent) = 0;
    virtual void setRememberedFilter(const QString& key, const QString& filter) = 0;
};

}  // namespace tessaro
