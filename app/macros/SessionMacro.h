#pragma once

#include "app/commands/CmdRecording.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTextStream;

namespace tessaro {

class Cmd;
class SettingsMap;

// Runs a command again for undo and redo; window mode installs the dialog
// executor, which reports failures in boxes. True on success.
using SessionCommandRunner = std::function<bool(Cmd&)>;

// One executed command of the session: a fresh command of the same name that
// holds the parameters, and what undo needs to restore the structure state
// that follows it.
class SessionMacroEntry
{
public:
    // Throws std::logic_error when the factory does not know the name.
    SessionMacroEntry(Cmd& executed, SettingsMap& parameters);
    ~SessionMacroEntry();
    SessionMacroEntry(const SessionMacroEntry&) = delete;
    SessionMacroEntry& operator=(const SessionMacroEntry&) = delete;

    // 2 for a restore point, else the command's structure effect.
    int effect() const;
    bool isRestorePoint() const { return hasStructureFile || hasUndoBackup; }
    bool isStructureRelevant() const { return isRestorePoint() || m_commandEffect != 0; }

    // Rebuilds the structure state that follows this entry: from its
    // structure file while the result still records that structure, from the
    // undo backup outside a redo, else by running the command again.
    bool replay(const SessionCommandRunner& runner, bool redoing);
    bool loadStructureFile(const QString& path, const SessionCommandRunner& runner);
    void recreateCommand();
    void writeUndoBackup();
    void writeTo(QTextStream& stream);

    std::unique_ptr<Cmd> command;
    std::unique_ptr<SettingsMap> parameters;
    bool hasStructureFile = false;
    QString structureFile;
    std::uint32_t structureHash = 0;
    bool hasUndoBackup = false;

private:
    void rememberStructureName();
    void restoreStructureName() const;

    // Read once: a macro command parses its macro file to tell its effect.
    int m_commandEffect = 0;
    // As the executed command settled it; empty without a result file.
    QString m_resultFile;
    // The core's structure file and title when the backup was written:
    // loading the backup names the structure after the backup file, which
    // the window would show as its title.
    QString m_backupOrigin;
    QString m_backupPath;
    QString m_backupTitle;
};

// The session macro: every command the executor finishes successfully, with
// its parameters, rewritten after every change as a tagged macro file in the
// settings folder; the same list drives undo and redo of structure changes.
// The first object made registers itself as the process-wide instance and as
// the command framework's session recorder. Main thread only.
class SessionMacro : public QObject, public SessionRecorderHooks
{
    Q_OBJECT

public:
    explicit SessionMacro(QObject* parent = nullptr);
    ~SessionMacro() override;

    // Null before the first session macro exists and after it is gone.
    static SessionMacro* instance();

    bool suspended() override { return m_suspended; }
    void setSuspended(bool suspended) override { m_suspended = suspended; }
    void takeUndoBackup() override;
    void addCommand(Cmd& cmd, SettingsMap& parameters) override;

    void undo();
    void redo();
    // Replaces the session macro file; a file that cannot be opened is left
    // unwritten.
    void write();

    bool isUndoing() const { return m_undoing; }
    bool isRedoing() const { return m_redoing; }
    bool isUndoEnabled() const { return m_undoEnabled; }
    bool isRedoEnabled() const { return m_redoEnabled; }
    const std::vector<std::unique_ptr<SessionMacroEntry>>& commands() const { return m_commands; }
    // The last entry is the next one to redo.
    const std::vector<std::unique_ptr<SessionMacroEntry>>& redoList() const { return m_redoList; }
    QString fileName() const { return m_fileName; }

    // Without one, commands are prepared and executed directly.
    void setCommandRunner(SessionCommandRunner runner);

signals:
    // Follow these with the main window's Undo and Redo actions.
    void undoEnabledChanged(bool enabled);
    void redoEnabledChanged(bool enabled);
    // After every rewrite of the file, for the session macro dialog.
    void written();

private:
    void setUndoEnabled(bool enabled);
    void setRedoEnabled(bool enabled);

    std::vector<std::unique_ptr<SessionMacroEntry>> m_commands;
    std::vector<std::unique_ptr<SessionMacroEntry>> m_redoList;
    bool m_undoing = false;
    bool m_redoing = false;
    bool m_suspended = false;
    bool m_undoEnabled = false;
    bool m_redoEnabled = false;
    QString m_fileName;
    SessionCommandRunner m_runner;
};

// The command framework's name for the same object.
using SessionRecorder = SessionMacro;

// This process's undo backup file with the given suffix ("tst", "tad", ...)
// in the undo folder. The "_pid" mark keeps the files of a running second
// instance from being taken for left-overs at start-up.
QString undoBackupFile(const QString& suffix);

}  // namespace tessaro
