/*
 * Writes macro files, either in the tagged form that MacroFile reads or as Python text.
 * writeMacroFile() and startFile() share writeHeader() and the templates; the first then sends the
 * queue through writeCommand() and closes the Macro block, while the second stops after opening
 * it. One scriptingForm value has to hold for the whole of a file, since the two forms differ in
 * every part. On failure writeMacroFile() throws, whereas startFile() returns false.
 */
#include "app/macros/MacroRecorder.h"

#include "app/commands/CmdError.h"
#include "app/commands/CmdQueue.h"
#include "app/commands/CmdRecording.h"
#include "app/macros/MacroErrorText.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "core/results/FileHeader.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QTextStream>

namespace tessaro {

namespace {

// Each text gets its own newline, so the empty string that ends both templates leaves a blank
// line.
QString lines(std::initializer_list<const char*> texts)
{
    QString result;
    for (const char* text : texts)
        result += QString::fromLatin1(text) + QLatin1Char('\n');
    return result;
}

}  // namespace

// Declares no variables as it stands, because MacroFile::preprocess() drops the lines that start
// with "//". The explanations behind the block need these slashes too, or parse() would report
// text outside of tags. To use the example, the slashes must go and the number must become 1; with
// 0 left, parse() refuses Variable1.
QString MacroRecorder::recordingTemplate()
{
    return lines({
        "<Variables>",
        "  NumberOfVariables 0",
        "//  <Variable1>",
        "//    Name           Grammage",
        "//    Type           double",
        "//    Unit           kg/m^2",
        "//    ToolTip        Grammage of the generated Structure",
        "//    BuiltinDefault 0.001",
        "//    Check          positive",
        "//  </Variable1>",
        "</Variables>",
        "",
        "//Explanations of variables syntax:",
        "//Name:           mandatory, appears as text in GUI",
        "//Key:            optional, if not given, Key is automatically created from Name (Here: DummyVariable)",
        "//                Key must not contain white space! Variable may be addressed in Macro section as %1 or "
        "%DummyVariable%",
        "//Type:           mandatory, known types are bool, double, uint, int, qstring, filestring",
        "//Unit:           optional, appears only in GUI (not used to rescale any input parameters automatically)",
        "//                For type filestring, Unit contains the file suffix",
        "//ToolTip:        optional, appears in GUI (must be in one line)",
        "//BuiltinDefault: optional, default value which is used in macro (if not given, defaults to 0 or empty "
        "string)",
        "//Check:          optional, known checks are positive, negative, min, max (checks are divided by semicolon)",
        "",
    });
}

// Differs from recordingTemplate() in its example variable and some of the explanations. The
// number has to be raised here as well when the example is put to use.
QString MacroRecorder::sessionTemplate()
{
    return lines({
        "<Variables>",
        "  NumberOfVariables 0",
        "//  <Variable1>",
        "//    Name dummy",
        "//    Type double",
        "//    BuiltinDefault 0.0",
        "//  </Variable1>",
        "</Variables>",
        "",
        "//Explanations of variables syntax:",
        "//Name:           obligatory, appears as text in GUI",
        "//Key:            optional, if not given, Key is automatically created from Name (Here: DummyVariable)",
        "//                Key must not contain white space! Variable may be addressed in Macro section as %1 or "
        "%DummyVariable%",
        "//Type:           obligatory, known types are bool, double, uint, int, qstring, filestring",
        "//Unit:           optional, appears only in GUI (not used to rescale any input parameters automatically)",
        "//ToolTip:        optional, appears in GUI (must be in one line)",
        "//BuiltinDefault: optional, default value which is used in macro (if not given, defaults to 0 or empty "
        "string)",
        "//Check:          optional, known checks are positive, negative, min, max (checks are divided by semicolon)",
        "",
    });
}

void MacroRecorder::writeHeader(QTextStream& stream, bool scriptingForm)
{
    // Taken once, so that the time and the date below belong to the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    const QString release = QString::fromStdString(releaseName(PresentRelease));
    // The operating-system user and the organisation the application names,
    // else the machine; nothing else identifies the author.
    const QString user = QString::fromStdString(userName());
    QString organization = QCoreApplication::organizationName();
    if (organization.isEmpty())
        organization = QString::fromStdString(hostName());
    // Each pair of values goes in with one arg call, so a "%1" inside a user name stays text. The
    // last line ends with a newline because parse() refuses content on the line of a tag.
    const QString description =
        QStringLiteral("Macro file for Tessaro %1\n").arg(release) +
        QStringLiteral("recorded at %1 on %2\n")
            .arg(now.time().toString(QStringLiteral("hh:mm:ss")),
                 QLocale::system().toString(now.date(), QStringLiteral("ddd MMM d yyyy"))) +
        QStringLiteral("by %1 of %2\n").arg(user, organization);
    if (scriptingForm) {
        stream << "# -*- coding: utf-8 -*-\n";
        stream << "Header =  " << FileHeader().toDictText() << "\n\n";
        stream << "Description = '''\n" << description << "'''\n\n";
        return;
    }
    stream << "<Header>\n" << FileHeader().toText() << "</Header>\n\n";
    stream << "<Description>\n" << description << "</Description>\n\n";
}

void MacroRecorder::writeCommand(QTextStream& stream, const QString& commandName, const SettingsMap& map,
                                 bool xmlStyle, bool scriptingForm)
{
    if (scriptingForm) {
        // This command has a Python writer of its own; the others go through writeScriptCommand().
        if (commandName == QLatin1String("Tessaro:VaryMacro"))
            varyCmdToPython(stream, map);
        else
            writeScriptCommand(stream, commandName, map, 0, true);
        return;
    }
    QString text;
    map.toText(text, xmlStyle, false);
    SettingsMap::alignMapText(text);
    // Keeps the closing brace on a line of its own. An empty map adds nothing, so such a command
    // is just its name and the two braces.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    stream << commandName << " {\n" << text << "}\n\n";
}

// The old content of the file is gone once the open succeeds, even if a later write fails.
// variablesText is used in the tagged form only; a script gets scriptTemplate() instead.
void MacroRecorder::writeMacroFile(CmdQueue& queue, const QString& path, bool xmlStyle, bool scriptingForm,
                                   const QString& variablesText)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw FileOpenError(macros::openErrorText(path, file.errorString()));
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    writeHeader(stream, scriptingForm);
    stream << (scriptingForm ? scriptTemplate() : variablesText) << "\n";
    if (!scriptingForm)
        stream << "<Macro>\n\n";
    // Starts at the queue's current command, not at its first, and moves the queue itself on, so
    // no command is left to run afterwards. A command without a map is written with an empty one.
    for (; queue.currentIndex() < queue.size(); queue.skipCurrent()) {
        const SettingsMap* map = queue.currentMap();
        writeCommand(stream, queue.currentCommandName(), map ? *map : SettingsMap(), xmlStyle, scriptingForm);
    }
    if (!scriptingForm)
        stream << "</Macro>\n";
    // The stream has a buffer of its own. Until that has gone into the file, neither file.flush()
    // nor file.error() can show a failed write.
    stream.flush();
    // A full disk must not pass for a written macro.
    if (stream.status() != QTextStream::Ok || !file.flush() || file.error() != QFileDevice::NoError)
        throw FileWriteError(QStringLiteral("Could not write file '") + path + QStringLiteral("'."));
}

void MacroRecorder::writeMacroFileWithTemplate(CmdQueue& queue, const QString& path, bool xmlStyle,
                                               bool scriptingForm)
{
    writeMacroFile(queue, path, xmlStyle, scriptingForm, recordingTemplate());
}

// Overwrites an existing file. In the tagged form the Macro block stays open, so the commands and
// the closing tag have to be added later. The result false covers a failed open and a failed write
// alike.
bool MacroRecorder::startFile(const QString& path, bool scriptingForm)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    writeHeader(stream, scriptingForm);
    if (scriptingForm)
        stream << scriptTemplate();
    else
        stream << recordingTemplate() << "<Macro>\n\n";
    stream.flush();
    return stream.status() == QTextStream::Ok && file.flush() && file.error() == QFileDevice::NoError;
}

bool MacroRecorder::isRecording()
{
    MacroRecorderHooks* recorder = macroRecorder();
    // The pointer may be null, which counts as not recording.
    return recorder && recorder->isRecording();
}

}  // namespace tessaro
