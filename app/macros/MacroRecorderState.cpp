// The recording state of the user-macro recorder: start with the back-up of
// an old macro, the appends the command executor asks for, and the stop.
#include "app/macros/MacroRecorder.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdError.h"
#include "app/commands/CmdFactory.h"
#include "app/macros/ExecuteTvmCmd.h"
#include "app/macros/VaryTvmCmd.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace tessaro {

class MacroRecorder::Hooks : public MacroRecorderHooks
{
public:
    explicit Hooks(MacroRecorder& recorder)
        : m_recorder(recorder)
    {
    }
    bool isRecording() override { return m_recorder.recording(); }
    bool commandRunning() override { return m_recorder.isPaused(); }
    void setCommandRunning(bool running) override { m_recorder.setPaused(running); }
    void recordCommand(Cmd& cmd, bool record) override { m_recorder.addCommand(cmd, record); }

    MacroRecorder& m_recorder;
};

namespace {

const QString archiveFolderName = QStringLiteral("00TessaroBackUp");

// The macro folder of a macro name, only when it names a real sub-folder of
// the project folder: never the project folder itself, its parent, or a
// link whose removal would reach elsewhere.
bool isMacroFolder(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    const QFileInfo info(QDir::current().filePath(name));
    return info.isDir() && !info.isSymLink() &&
           QDir(info.absolutePath()).canonicalPath() == QDir::current().canonicalPath() &&
           info.canonicalFilePath() != QDir::current().canonicalPath();
}

QString questionText(bool fileExists, bool folderExists, bool ownFolder, const QString& path, const QString& name)
{
    QString text;
    if (fileExists)
        text += QStringLiteral("Macro file '") + path + QLatin1Char('\'');
    if (ownFolder && folderExists)
        text += QStringLiteral(" and macro folder '") + name + QLatin1Char('\'');
    text += QStringLiteral(" exists in the project folder.\n\n");
    text += ownFolder ? QStringLiteral("Back-up old files in 00TessaroBackUp in your project folder?\n\n")
                      : QStringLiteral("Back-up old file in 00TessaroBackUp in your project folder?\n\n");
    text += QStringLiteral("('No' will erase and overwrite old macro)\n");
    text += QStringLiteral("('Cancel' allows to set a different macro name)");
    return text;
}

bool runProjectCommand(const QString& name, const QString& folder, bool withCreateFlag)
{
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix(name);
    current.put(QStringLiteral("FolderName"), folder);
    if (withCreateFlag)
        current.put(QStringLiteral("CreateIfNotPresent"), false);
    current.resetPrefix();
    std::unique_ptr<Cmd> cmd = createCmd(name);
    if (!cmd) {
        messageBoxCritical(nullptr, name.section(QLatin1Char(':'), 0, 0),
                           QStringLiteral("Unknown command '") + name + QStringLiteral("'."), MsgOk, MsgOk);
        return false;
    }
    if (cmd->prepare(false) && cmd->execute())
        return true;
    messageBoxCritical(nullptr, cmd->getModuleName(), cmd->getErrorMessage(), MsgOk, MsgOk);
    return false;
}

}  // namespace

MacroRecorder::MacroRecorder()
    : m_hooks(std::make_unique<Hooks>(*this))
{
}

MacroRecorder::~MacroRecorder()
{
    if (macroRecorder() == m_hooks.get())
        setMacroRecorder(nullptr);
}

MacroRecorder& MacroRecorder::instance()
{
    static MacroRecorder recorder;
    // Installed again when another recorder was put in its place and removed.
    if (!macroRecorder())
        setMacroRecorder(recorder.m_hooks.get());
    return recorder;
}

void MacroRecorder::start(const QString& path, bool xmlStyle, bool ownFolder, bool recordPreferences,
                          bool scriptingForm)
{
    if (m_recording)
        stop();
    m_xmlStyle = xmlStyle;
    m_scriptingForm = scriptingForm;
    m_ownFolder = ownFolder;
    m_filePath = checkFile(path);
    if (m_filePath.isEmpty())
        return;
    // A recording without its file would lose every command the user
    // believes recorded, so the start fails instead.
    if (!startFile(m_filePath, scriptingForm)) {
        const QString failed = m_filePath;
        m_filePath.clear();
        throw CmdError(QStringLiteral("Could not write file '") + failed + QStringLiteral("'."));
    }
    m_recording = true;
    m_recordingPaused = false;
    if (m_ownFolder && !createProjectFolder(QFileInfo(m_filePath).completeBaseName())) {
        QFile::remove(m_filePath);
        m_recording = false;
        return;
    }
    if (recordPreferences) {
        if (std::unique_ptr<Cmd> preferences = createCmd(QStringLiteral("Tessaro:Preferences")))
            preferences->execute();
    }
}

void MacroRecorder::stop()
{
    if (!m_recording)
        return;
    if (m_ownFolder)
        changeProjectFolder(QStringLiteral(".."));
    if (!m_scriptingForm)
        appendText(QStringLiteral("</Macro>\n"));
    m_recording = false;
    m_recordingPaused = false;
}

namespace {

std::vector<MacroRecorder::MacroFormWriter>& macroFormWriters()
{
    static std::vector<MacroRecorder::MacroFormWriter> writers;
    return writers;
}

}  // namespace

void MacroRecorder::addMacroFormWriter(MacroFormWriter writer)
{
    auto& writers = macroFormWriters();
    if (writer && std::find(writers.begin(), writers.end(), writer) == writers.end())
        writers.push_back(writer);
}

void MacroRecorder::writeMacroForm(Cmd& cmd, SettingsMap& map)
{
    for (MacroFormWriter writer : macroFormWriters())
        if (writer(cmd, map))
            return;
    // The settings keep a macro command's values under the macro's
    // identifier; a macro holds them directly under the command, and the
    // variation's loops can be written only from that form.
    if (auto* execute = dynamic_cast<ExecuteTvmCmd*>(&cmd))
        execute->writeImpl(map, ExecuteTvmCmd::Form::Macro);
    else if (auto* vary = dynamic_cast<VaryTvmCmd*>(&cmd))
        vary->writeImpl(map, VaryTvmCmd::Form::Macro);
    else
        cmd.writeAnyParameters(map);
}

void MacroRecorder::addCommand(Cmd& cmd, bool record)
{
    if (!record || m_recordingPaused)
        return;
    SettingsMap map;
    writeMacroForm(cmd, map);
    // Rendered before the file opens, so a failing conversion writes nothing.
    QString entry;
    QTextStream text(&entry);
    writeCommand(text, cmd.getName(), map, m_xmlStyle, m_scriptingForm);
    text.flush();
    appendText(entry);
}

void MacroRecorder::appendText(const QString& text)
{
    QFile file(m_filePath);
    bool written = file.open(QIODevice::Append | QIODevice::Text);
    if (written) {
        QTextStream stream(&file);
        stream.setEncoding(QStringConverter::Utf8);
        stream << text;
        stream.flush();
        written = stream.status() == QTextStream::Ok && file.flush();
    }
    if (!written)
        logMessage("Could not append to the macro file '%s'.\n", m_filePath.toUtf8().constData());
}

QString MacroRecorder::checkFile(const QString& path)
{
    const QFileInfo info(path);
    const QString absolute = info.absoluteFilePath();
    const QString name = info.completeBaseName();
    const bool fileExists = info.exists();
    const bool folderExists = isMacroFolder(name);
    if (!fileExists && !folderExists)
        return absolute;
    if (!fileExists && !m_ownFolder)
        return absolute;

    const unsigned int answer =
        messageBoxQuestion(nullptr, QStringLiteral("Tessaro"), questionText(fileExists, folderExists, m_ownFolder, path, name),
                           MsgYes | MsgNo | MsgCancel, MsgYes);
    if (answer == MsgNo) {
        if (fileExists)
            QFile::remove(absolute);
        if (m_ownFolder && folderExists)
            QDir(QDir::current().filePath(name)).removeRecursively();
        return absolute;
    }
    if (answer != MsgYes)
        return QString();

    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = name + QLatin1Char('_') +
                          QLocale(QLocale::English).toString(now.date(), QStringLiteral("yyyyMMMdd")) +
                          QLatin1Char('_') + now.time().toString(QStringLiteral("hh-mm-ss")) + QStringLiteral("_pid") +
                          QString::number(QCoreApplication::applicationPid());
    QDir project = QDir::current();
    const QString archive = project.filePath(archiveFolderName);
    if (!QFileInfo(archive).isDir() && !project.mkdir(archiveFolderName))
        throw CmdError(QStringLiteral("Could not create archive directory '") + archive + QStringLiteral("'."));
    const QString folder = QDir(archive).filePath(stamp);
    if (!QFileInfo(folder).isDir() && !QDir(archive).mkdir(stamp))
        throw CmdError(QStringLiteral("Could not create archive directory '") + folder + QStringLiteral("'."));
    if (fileExists) {
        // Below the archive folder the macro keeps its path in the project;
        // one from elsewhere keeps its file name.
        QString relative = project.relativeFilePath(absolute);
        if (relative.startsWith(QLatin1String("..")) || QFileInfo(relative).isAbsolute())
            relative = info.fileName();
        const QString target = QDir(folder).filePath(relative);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::rename(absolute, target))
            throw CmdError(QStringLiteral("Could not move the macro file to the archive."));
    }
    if (m_ownFolder && folderExists)
        QDir().rename(project.filePath(name), QDir(folder).filePath(name));
    return absolute;
}

bool MacroRecorder::changeProjectFolder(const QString& folder)
{
    return runProjectCommand(QStringLiteral("Tessaro:ChangeProjectFolder"), folder, true);
}

bool MacroRecorder::createProjectFolder(const QString& name)
{
    return runProjectCommand(QStringLiteral("Tessaro:CreateProjectFolder"), name, false);
}

}  // namespace tessaro
