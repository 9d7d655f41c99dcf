#pragma once

#include "app/commands/CmdRecording.h"

#include <QString>
#include <QStringList>

#include <memory>

class QTextStream;

namespace tessaro {

class Cmd;
class CmdQueue;
class SettingsMap;

// The user-macro recorder and the writers of macro files. The writers keep
// no recording state, so the session macro, the recorder and every feature
// that saves commands as a macro share them; each writes the tagged form or,
// with scriptingForm, a script that repeats the commands through ts.runCmd.
// The recorder is one main-thread object that installs itself as the command
// framework's recorder when it is first used.
class MacroRecorder
{
public:
    // The recorder, made and installed on first use.
    static MacroRecorder& instance();

    // Whether the installed recorder is recording a user macro now; false
    // when none is installed.
    static bool isRecording();

    // Stops a running recording first. Throws CmdError from the file check
    // and "Could not write file '<path>'." when the file cannot be created;
    // a cancelled or failed start leaves the recorder idle.
    void start(const QString& path, bool xmlStyle, bool ownFolder, bool recordPreferences, bool scriptingForm);
    // Does nothing when no recording runs.
    void stop();
    // Appends the command with its parameters when record is set and no
    // command is running; a scripting-form failure propagates.
    void addCommand(Cmd& cmd, bool record);
    bool recording() const { return m_recording; }
    bool isPaused() const { return m_recordingPaused; }
    void setPaused(bool paused) { m_recordingPaused = paused; }
    const QString& filePath() const { return m_filePath; }

    // The absolute path to record into after the user's answer about an
    // existing file or macro folder; empty when the user cancels. Throws
    // CmdError when the back-up fails.
    QString checkFile(const QString& path);
    static bool changeProjectFolder(const QString& folder);
    static bool createProjectFolder(const QString& name);

    // The variables block of new recordings: an empty count among comment
    // lines that explain the syntax, so it reads back as no variables.
    static QString recordingTemplate();
    // The shorter variables block of the session macro.
    static QString sessionTemplate();
    // The variables block of scripts, the same empty count in script syntax.
    static QString scriptTemplate();

    // The Header and Description blocks for a macro recorded now.
    static void writeHeader(QTextStream& stream, bool scriptingForm = false);
    // The command's parameters as a macro holds them: the macro commands
    // with their values directly under the command instead of under the
    // macro's identifier, every other command as writeAnyParameters gives.
    static void writeMacroForm(Cmd& cmd, SettingsMap& map);
    // Commands of other modules whose settings form differs from their macro
    // form register how they write the latter; a writer returns false for a
    // command that is not its own.
    using MacroFormWriter = bool (*)(Cmd& cmd, SettingsMap& map);
    static void addMacroFormWriter(MacroFormWriter writer);
    // Tagged: "<name> {", the map as settings-map text (nested tag blocks
    // with xmlStyle, else keys joined with ":"), aligned, "}" and an empty
    // line. Scripting form: the map as a dictionary and a ts.runCmd call, a
    // VaryMacro command as loops over its value lists.
    static void writeCommand(QTextStream& stream, const QString& commandName, const SettingsMap& map, bool xmlStyle,
                             bool scriptingForm = false);
    static void writeScriptCommand(QTextStream& stream, const QString& commandName, const SettingsMap& map,
                                   int indentLevel, bool withComment);
    // Throws std::logic_error or SettingsMap::Exception on a bad variation.
    static void varyCmdToPython(QTextStream& stream, const SettingsMap& map);
    // A complete file from the queue's commands from its cursor to its end;
    // the cursor is at the end afterwards. Throws FileOpenError when the file
    // cannot be opened and FileWriteError when it cannot be written. The
    // scripting form writes its own template in place of variablesText.
    static void writeMacroFile(CmdQueue& queue, const QString& path, bool xmlStyle, bool scriptingForm,
                               const QString& variablesText);
    static void writeMacroFileWithTemplate(CmdQueue& queue, const QString& path, bool xmlStyle,
                                           bool scriptingForm = false);
    // Starts the file of a new recording up to the opened Macro block (the
    // variables template in the scripting form). False when the file cannot
    // be created or written.
    static bool startFile(const QString& path, bool scriptingForm = false);

    // Script literals: settings values typed as the interpreter types them
    // (bool, int, float, else text); texts as 'abc' or, with anything to
    // escape or beyond ASCII, as u'...' with the backslash, the quote and
    // control characters escaped.
    static QString scriptValueLiteral(const QString& value);
    static QString scriptTextLiteral(const QString& text);
    static QString scriptTextListLiteral(const QStringList& texts);
    // The map as a dictionary literal at the indent level. Throws
    // std::runtime_error for a key beyond ASCII.
    static QString scriptDictText(const SettingsMap& map, int indentLevel);

    MacroRecorder(const MacroRecorder&) = delete;
    MacroRecorder& operator=(const MacroRecorder&) = delete;

private:
    class Hooks;

    MacroRecorder();
    ~MacroRecorder();
    void appendText(const QString& text);

    QString m_filePath;
    bool m_xmlStyle = true;
    bool m_scriptingForm = false;
    bool m_recording = false;
    bool m_recordingPaused = false;
    bool m_ownFolder = false;
    std::unique_ptr<Hooks> m_hooks;
};

}  // namespace tessaro
