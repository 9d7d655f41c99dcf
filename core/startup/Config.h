#pragma once

#include <QObject>
#include <QString>

namespace tessaro {

// The folder of the running program; its data folders sit beside it.
QString getInstallationFolder();

// The desktop application's folders and file names, and the two mode flags of
// the run. The per-user settings folder is $HOME/.config/Tessaro2017, or the
// folder named by TESSARO_SETTINGS_DIR; the default project folder lies below
// the same root ("Documents/MyFirstTessaroProject"). All paths use "/".
//
// Construction creates the folders. A folder that cannot be created keeps its
// path and is named in folderErrorText(); the start-up ends on that text
// instead of working in some other folder; the user macros' "include"
// folder alone may fail without that. Main thread only.
class Config : public QObject
{
    Q_OBJECT

public:
    static Config& instance();

    Config();
    ~Config() override;

    void setMode(bool gui, bool interactive);
    bool isInteractive() const { return m_interactive; }

    // Empty when every folder exists; else one line per folder that could not
    // be created.
    QString folderErrorText() const { return m_folderErrors; }

    QString settingsFolder() const { return m_settingsFolder; }
    QString getDefaultProjectFolder() const { return m_defaultProjectFolder; }
    QString getUserMacrosFolder() const { return m_userMacrosFolder; }
    QString getLogFile() const { return m_logFile; }
    QString getExpertSettingsFile() const { return m_expertSettingsFile; }
    QString getExpertSettingsChoiceFile() const { return m_expertSettingsChoiceFile; }
    QString getExpertSettingsFolder() const { return m_expertSettingsFolder; }
    QString getStartFolder() const { return m_startFolder; }
    QString getUdfFolder() const { return m_udfFolder; }
    QString getLogFolder() const { return m_logFolder; }
    QString getMaterialDataBaseFolder() const { return m_materialDataBaseFolder; }
    QString getManufacturingDataBaseFolder() const { return m_manufacturingDataBaseFolder; }
    QString getSessionMacroFolder() const { return m_sessionMacroFolder; }
    QString getUndoFolder() const { return m_undoFolder; }
    QString getSessionMacroFile() const { return m_sessionMacroFile; }
    QString getRedoMacroFile() const { return m_redoMacroFile; }

    QString getStartupSettingsFile() const;
    QString getDispatcherScript() const;
    QString getHostsFile() const;
    QString getDefaultHostsFile() const;
    QString getInstallUserMacrosFolder() const;
    static int getRevisionNumber();
    // "Tessaro2017".
    static QString getProductName();

    void goHome();
    // True when the folder exists or all missing levels could be made.
    static bool makeFolder(const QString& path);
    // Copies the files directly inside source (not its sub-folders) into a
    // new target; an existing target counts as success, a missing source as
    // failure.
    static bool copyFolderIfMissing(const QString& source, const QString& target);

    // Start-up steps, in the order the program entry calls them.
    void checkStartupSettings();
    void openLogFile(const QString& fileName);
    void syncDataFolder(const QString& name);
    void syncUserMacros();
    // Also removes the expert settings files of processes that no longer run.
    void removeOldExpertSettings();
    // This run's expert settings files, at its end.
    void removeOwnExpertSettings();
    void removeOldSessionMacros();

    // The data-folder and user-macro synchronisation between any two roots;
    // the start-up steps call them with the installation and settings folders.
    static void syncFolder(const QString& source, const QString& target);
    static void syncMacroFolder(const QString& source, const QString& target);

    // Puts the installation folder and its "Bellix" helper folder in front of PATH.
    static void setupPath();

    // Window mode; read directly, set by setMode.
    bool gui = true;

private:
    void createFolder(QString& path);

    QString m_settingsFolder;
    QString m_defaultProjectFolder;
    QString m_userMacrosFolder;
    QString m_logFile;
    QString m_expertSettingsFile;
    QString m_expertSettingsChoiceFile;
    QString m_expertSettingsFolder;
    QString m_startFolder;
    QString m_udfFolder;
    QString m_logFolder;
    QString m_materialDataBaseFolder;
    QString m_manufacturingDataBaseFolder;
    QString m_sessionMacroFolder;
    QString m_undoFolder;
    QString m_sessionMacroFile;
    QString m_redoMacroFile;
    bool m_interactive = true;
    QString m_folderErrors;
};

// The path of the running program's log file.
inline QString logFilePath()
{
    return Config::instance().getLogFile();
}

}  // namespace tessaro
