#pragma once

#include <QString>

class QTextStream;

namespace tessaro {

class CmdQueue;
class SettingsMap;

// Writers of macro files in the tagged form: header and description, the
// variables block, one block per command and the closing of the Macro block.
// They keep no recording state, so the session macro, the recorder and every
// feature that saves commands as a macro share them.
class MacroRecorder
{
public:
    // Whether the installed recorder is recording a user macro now; false
    // when none is installed.
    static bool isRecording();

    // The variables block of new recordings: an empty count among comment
    // lines that explain the syntax, so it reads back as no variables.
    static QString recordingTemplate();
    // The shorter variables block of the session macro.
    static QString sessionTemplate();

    // The Header and Description blocks for a macro recorded now.
    static void writeHeader(QTextStream& stream);
    // "<name> {", the map as settings-map text (nested tag blocks with
    // xmlStyle, else keys joined with ":"), aligned, "}" and an empty line.
    static void writeCommand(QTextStream& stream, const QString& commandName, const SettingsMap& map, bool xmlStyle);
    // A complete file from the queue's commands from its cursor to its end;
    // the cursor is at the end afterwards. Throws FileOpenError when the file
    // cannot be opened and FileWriteError when it cannot be written.
    static void writeMacroFile(CmdQueue& queue, const QString& path, bool xmlStyle, const QString& variablesText);
    static void writeMacroFileWithTemplate(CmdQueue& queue, const QString& path, bool xmlStyle);
    // Starts the file of a new recording up to the opened Macro block. A file
    // that cannot be opened is left alone without an error: the recording
    // then runs without a file.
    static void startFile(const QString& path);
};

}  // namespace tessaro
