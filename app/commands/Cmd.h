#pragma once

#include "app/commands/CmdError.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"

#include <QElapsedTimer>
#include <QString>

namespace tessaro {

// The base of every command. A caller follows two phases: prepare() reads the
// parameters from the current settings, checks them and settles the result
// file; execute() runs the command, logs it and turns every failure into the
// error text. Commands never include widget headers, so the same code runs
// from a dialog, a macro or the command line.
class Cmd
{
public:
    Cmd();
    virtual ~Cmd();
    Cmd(const Cmd&) = delete;
    Cmd& operator=(const Cmd&) = delete;

    // 0 leaves the structure alone, 1 changes it in memory, 2 loads or
    // replaces the structure or the results.
    virtual int modifiesStructure() = 0;
    virtual bool usesView() { return false; }
    // Module word, colon, command word.
    virtual QString name() = 0;
    virtual bool readPostProcessingParameters(SettingsMap& map);
    virtual bool writePostProcessingParameters(SettingsMap& map);
    virtual bool checkPostProcessingPreconditions() { return true; }
    virtual bool checkPostProcessingParameters() { return true; }
    virtual bool postProcess(SettingsMap& resultMap, SettingsMap& postProcessingMap, QString& infoPage);
    virtual bool run() = 0;
    virtual bool checkPreconditions() = 0;
    // False: a parameter was adapted and the error text says what.
    virtual bool adjustParameters() { return true; }
    virtual bool checkParameters() { return true; }
    virtual bool readParameters(SettingsMap& map) = 0;
    virtual bool writeParameters(SettingsMap& map) = 0;
    virtual bool writeAnyParameters(SettingsMap& map);
    virtual bool readAnyParameters(SettingsMap& map);
    // The macro block of a queued command; commands that run macros parse
    // their own block here and may throw CmdError.
    virtual void setQueuedParameters(SettingsMap& map);
    // The command's expert values, map prefixed with the command name.
    virtual void readExpertSettings(SettingsMap& map);

    // name(), with ":PostProcessing" in post-processing mode.
    QString getName();
    // getName() up to its first colon.
    QString getModuleName();
    QString getErrorMessage() const { return m_errorMessage; }
    SettingsMap& getResultMap() { return m_logMap; }
    QString getPostProcessingFile() const { return m_postProcessingFile; }
    void setPostProcessingFile(const QString& file) { m_postProcessingFile = file; }
    bool isPostProcessing() const { return m_postProcessing; }
    // The executor then reads the post-processing parameters and runs the
    // post-processing instead of the computation.
    void setPostProcessingMode() { m_postProcessing = true; }
    int getRelease() const { return m_release; }
    void setRelease(int release) { m_release = release; }
    SettingsMap& getExpertMap() { return m_expertMap; }
    void setExpertMap(const SettingsMap& map) { m_expertMap = map; }

    bool prepare(bool askBackup);
    bool execute();
    // The dialog executor of window mode: prepares the command, then records
    // it (execute false) or executes it (execute true), opens a written
    // result file and reports every failure in a critical box titled with the
    // command's module. A non-empty module word (the panel's, "Hydrelo" for
    // the flow panel) shows that module's start page in the main window while
    // the command runs; the window's load and save entries pass an empty one.
    // True when recorded or run successfully. It is defined with the window
    // host, which programs without a window do not link.
    static bool runInGui(Cmd& cmd, bool execute, const QString& module = QString());
    bool readSettings(bool record);
    bool extractParameters();
    bool preCheck(SettingsMap& map, int level);
    void loadExpertSettings();
    bool runPostProcessing();
    bool checkPostProcessingFile();

    // Result file and folder.
    void setResultFileName(const QString& name);
    QString getResultFileName() const;
    QString getResultName() const;
    // Created when missing; empty without a result file. Throws CmdError.
    QString getResultFolder();
    void setResultDescription(const QString& text);
    int getResultFileState() const { return m_resultFileState; }
    bool getContinuePreviousRun() const { return continuePreviousRun; }
    void setContinuePreviousRun(bool on) { continuePreviousRun = on; }
    bool checkResultFile(bool askBackup);
    void clearResultFolder();
    bool removeResultFile();
    // Each throws FileWriteError when the file cannot be written.
    bool writeResultFile(SettingsMap& resultMap, const QString& infoPage);
    bool writeResultFile(SettingsMap& resultMap, SettingsMap* expertMap, const QString& infoPage);
    bool writeResultFileFull(SettingsMap& resultMap, SettingsMap* expertMap, SettingsMap* postProcessingMap,
                             const QString& infoPage);
    QString structureFileName() const;
    void saveResultStructure();
    void importSolverLog(int direction);
    void importLogMap(const QString& path);

protected:
    QString m_errorMessage;
    SettingsMap m_logMap;
    // "ContinuePreviousRun": the run carries on the existing results, so the
    // result check neither asks about them nor backs up or erases them.
    bool continuePreviousRun = false;

private:
    bool prepareGuarded(bool askBackup);
    // Reads the parameters under the command's name from the current
    // settings, starting from a clean error state.
    bool readFromCurrentSettings();
    bool backupOldResults(bool fileExisted, bool folderExisted);
    void mergeLogMapBlock(const QString& path, int direction);

    int m_resultFileState = -1;
    QString m_resultFileName = QStringLiteral("default.tsr");
    bool m_descriptionGiven = false;
    QString m_description;
    SettingsMap m_expertMap;
    int m_release = Release2017;
    bool m_structureSaved = false;
    QElapsedTimer m_runTimer;
    bool m_postProcessing = false;
    QString m_postProcessingFile;
};

// "<code>: <title>" and then "<code>:   <line>" for each line of the error.
void printCommandLineError(const CmdError& error, const QString& code, const QString& title);
void clearSectionTimes();
void logSectionTimes();
QString getLogFileName();
QString getExpertSettingsFileName();
// Removes a folder tree; what cannot be removed stays.
void removeFolderTree(const QString& path);

}  // namespace tessaro
