#include "app/macros/SessionMacro.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/core/TS.h"
#include "app/core/ProjectPath.h"
#include "app/core/TadFileWriting.h"
#include "app/macros/ExecuteTvmCmd.h"
#include "app/macros/MacroRecorder.h"
#include "app/macros/VaryTvmCmd.h"
#include "app/macros/ViewUpdates.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "core/results/Release.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/tadfile/TadFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <stdexcept>

namespace tessaro {

namespace {

SessionMacro*& instanceSlot()
{
    static SessionMacro* session = nullptr;
    return session;
}

const QString loadFileName = QStringLiteral("Tessaro:LoadFile");
const QString loadTadFileName = QStringLiteral("Tessaro:LoadTadFile");

QString backupPrefix()
{
    return QStringLiteral("_pid") + QString::number(currentProcessId()) + QStringLiteral("lastStructure.");
}

// Every backup file of this process, whatever structure suffix it carries.
QFileInfoList backupFiles()
{
    return QDir(Config::instance().getUndoFolder())
        .entryInfoList(QStringList{backupPrefix() + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
}

bool runDirectly(Cmd& cmd)
{
    return cmd.prepare(true) && cmd.execute();
}

// Relative names are meant against the project folder, where every command
// runs.
QString againstProjectFolder(const QString& path)
{
    return QDir(getProjectFolder()).absoluteFilePath(path);
}

bool keepStructure()
{
    SettingsMap& current = SettingsStore::instance().current;
    const QString key = QStringLiteral("Tessaro:Preferences:Undo:KeepStructure");
    // The built-in default keeps the copy.
    return !current.contains(key) || current.getBool(key);
}

// The structure file a structure-replacing command left beside its result:
// the one its result record names, else "<data folder>/<base>.tst" or ".tad"
// when present.
bool findResultStructureFile(const QString& resultFile, QString& structureFile)
{
    const ResultInfo info(resultFile);
    if (info.isValid() && !info.getStructureFile().isEmpty()) {
        structureFile = info.getStructureFile();
        return true;
    }
    if (resultFile.isEmpty())
        return false;
    const QFileInfo result(resultFile);
    const QString base = result.absolutePath() + QLatin1Char('/') + result.completeBaseName() + QLatin1Char('/')
                         + result.completeBaseName();
    for (const char* suffix : {".tst", ".tad"}) {
        const QString candidate = base + QLatin1String(suffix);
        if (QFileInfo::exists(candidate)) {
            structureFile = candidate;
            return true;
        }
    }
    return false;
}

}  // namespace

QString undoBackupFile(const QString& suffix)
{
    return Config::instance().getUndoFolder() + QLatin1Char('/') + backupPrefix() + suffix;
}

SessionMacroEntry::SessionMacroEntry(Cmd& executed, SettingsMap& executedParameters)
    : command(createCmd(executed.getName()))
    , parameters(std::make_unique<SettingsMap>())
{
    if (!command)
        throw std::logic_error(("Could not add Cmd: " + executed.getName()
                                + " to session macro. Command missing in Factory.")
                                   .toStdString());
    command->readAnyParameters(executedParameters);
    command->writeAnyParameters(*parameters);
    structureHash = TS::instance().getStructureHash();
    // Absolute, so that a later change of the project folder keeps it.
    const QString resultFile = executed.getResultFileName();
    if (!resultFile.isEmpty())
        m_resultFile = againstProjectFolder(resultFile);
    try {
        m_commandEffect = command->modifiesStructure();
    } catch (const std::exception&) {
        // The executed command ran, so this only happens when its macro file
        // vanished since; without the file nothing can be replayed anyway.
        m_commandEffect = 0;
    }
    if (m_commandEffect != 2)
        return;

    if (command->getName() == loadFileName) {
        QString path = parameters->getString(QStringLiteral("FileName"));
        toProjectRelativePath(path);
        if (QFileInfo::exists(againstProjectFolder(path))) {
            structureFile = path;
            hasStructureFile = true;
        }
        return;
    }
    hasStructureFile = findResultStructureFile(m_resultFile, structureFile);
}

SessionMacroEntry::~SessionMacroEntry() = default;

int SessionMacroEntry::effect() const
{
    return isRestorePoint() ? 2 : m_commandEffect;
}

bool SessionMacroEntry::replay(const SessionCommandRunner& runner, bool redoing)
{
    if (hasStructureFile) {
        const ResultInfo info(m_resultFile);
        if (info.isValid() && static_cast<std::uint32_t>(info.getGeometryHash()) == structureHash)
            return loadStructureFile(structureFile, runner);
    }
    if (hasUndoBackup && !redoing) {
        for (const char* suffix : {"tad", "tst"}) {
            const QString path = undoBackupFile(QString::fromLatin1(suffix));
            if (QFileInfo::exists(path)) {
                const bool loaded = loadStructureFile(path, runner);
                if (loaded)
                    restoreStructureName();
                return loaded;
            }
        }
        // The backup of a state without structure wrote no file: the cleared
        // core is that state.
        return true;
    }
    recreateCommand();
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix(command->getName());
    current.merge(parameters.get());
    current.resetPrefix();
    return runner(*command);
}

bool SessionMacroEntry::loadStructureFile(const QString& path, const SessionCommandRunner& runner)
{
    const bool structure = QFileInfo(path).suffix() == QLatin1String("tst");
    const QString name = structure ? loadFileName : loadTadFileName;
    std::unique_ptr<Cmd> load = createCmd(name);
    if (!load)
        return false;
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix(name);
    current.put(structure ? QStringLiteral("FileName") : QStringLiteral("TADFileName"), path);
    current.resetPrefix();
    return runner(*load);
}

void SessionMacroEntry::recreateCommand()
{
    std::unique_ptr<Cmd> fresh = createCmd(command->getName());
    if (!fresh)
        return;
    command = std::move(fresh);
    command->readAnyParameters(*parameters);
}

void SessionMacroEntry::rememberStructureName()
{
    const TS& core = TS::instance();
    m_backupOrigin = core.getStructureOrigin();
    const QString folder = core.getStructureFolder();
    const QString name = core.getStructureFileName();
    // A path without a folder gave the folder ".".
    m_backupPath = folder.isEmpty() || folder == QLatin1String(".") ? name : folder + QLatin1Char('/') + name;
    m_backupTitle = core.getTitle();
}

void SessionMacroEntry::restoreStructureName() const
{
    TS& core = TS::instance();
    core.setStructureFile(m_backupOrigin, m_backupPath);
    core.setTitle(m_backupTitle);
}

void SessionMacroEntry::writeUndoBackup()
{
    if (!isStructureRelevant())
        return;
    rememberStructureName();
    // Only one backup exists per process, whatever it was made from.
    for (const QFileInfo& old : backupFiles())
        QFile::remove(old.absoluteFilePath());

    const QString source = hasStructureFile ? againstProjectFolder(structureFile) : QString();
    if (hasStructureFile && QFileInfo::exists(source)) {
        // The replay reads back only object and structure files; a copy of
        // another format is no restore point, so undo runs the command again.
        const QString suffix = QFileInfo(source).suffix().toLower();
        if (QFile::copy(source, undoBackupFile(suffix)))
            hasUndoBackup = suffix == QLatin1String("tst") || suffix == QLatin1String("tad");
        return;
    }

    TS& core = TS::instance();
    if (core.getTADState() != 0) {
        VolumeFileTST file(undoBackupFile(QStringLiteral("tst")));
        const std::vector<ConstituentMaterial> materials = structureMaterials();
        VolumeFileTST::MaterialList list;
        std::copy_n(materials.begin(), std::min(materials.size(), list.size()), list.begin());
        file.setConstituentMaterials(list);
        // A backup that could not be written is no restore point: undo then
        // runs the command again instead of leaving an empty structure.
        if (const VG* vg = core.getVG(); vg && !file.writeStructure(*vg, core.getVoxelLength())) {
            logDebug("Could not write the undo backup '%s'.\n", file.fileName().toLocal8Bit().constData());
            return;
        }
        hasUndoBackup = true;
        return;
    }

    QElapsedTimer timer;
    timer.start();
    const bool xmlStyle = TadFile::useXMLStyle();
    TadFile::setUseXMLStyle(false);
    QString errorText;
    const bool written = writeTadFile(undoBackupFile(QStringLiteral("tad")), PresentRelease, errorText);
    TadFile::setUseXMLStyle(xmlStyle);
    if (!written) {
        logDebug("%s\n", errorText.toLocal8Bit().constData());
        return;
    }
    logDebug("Backup TAD saved in: %d sec\n", static_cast<int>(timer.elapsed() / 1000));
    hasUndoBackup = true;
}

void SessionMacroEntry::writeTo(QTextStream& stream)
{
    const QString name = command->getName();
    // The macro commands give their whole macro map in the form macro files
    // carry.
    SettingsMap macroForm;
    if (auto* execute = dynamic_cast<ExecuteTvmCmd*>(command.get())) {
        execute->writeImpl(macroForm, ExecuteTvmCmd::Form::Macro);
        MacroRecorder::writeCommand(stream, name, macroForm, true);
    } else if (auto* vary = dynamic_cast<VaryTvmCmd*>(command.get())) {
        vary->writeImpl(macroForm, VaryTvmCmd::Form::Macro);
        MacroRecorder::writeCommand(stream, name, macroForm, true);
    } else {
        MacroRecorder::writeCommand(stream, name, *parameters, true);
    }
}

SessionMacro::SessionMacro(QObject* parent)
    : QObject(parent)
    , m_fileName(Config::instance().getSessionMacroFile())
    , m_runner(runDirectly)
{
    if (instanceSlot())
        return;
    instanceSlot() = this;
    setSessionRecorder(this);
}

SessionMacro::~SessionMacro()
{
    if (instanceSlot() != this)
        return;
    instanceSlot() = nullptr;
    if (sessionRecorder() == this)
        setSessionRecorder(nullptr);
}

SessionMacro* SessionMacro::instance()
{
    return instanceSlot();
}

void SessionMacro::setCommandRunner(SessionCommandRunner runner)
{
    m_runner = runner ? std::move(runner) : SessionCommandRunner(runDirectly);
}

void SessionMacro::setUndoEnabled(bool enabled)
{
    m_undoEnabled = enabled;
    emit undoEnabledChanged(enabled);
}

void SessionMacro::setRedoEnabled(bool enabled)
{
    m_redoEnabled = enabled;
    emit redoEnabledChanged(enabled);
}

void SessionMacro::addCommand(Cmd& cmd, SettingsMap& parameters)
{
    if (m_undoing || m_redoing || m_suspended)
        return;
    try {
        m_commands.push_back(std::make_unique<SessionMacroEntry>(cmd, parameters));
    } catch (const std::exception& error) {
        messageBoxWarning(nullptr, QStringLiteral("Error in Sessionmacro"),
                          QStringLiteral("Could not add Command ") + cmd.getName() + QStringLiteral(" to Sessionmacro."),
                          MsgOk, MsgOk);
        logDebug("%s\n", error.what());
        return;
    }
    m_redoList.clear();
    write();
    setRedoEnabled(false);
    if (m_commands.back()->effect() != 0)
        setUndoEnabled(true);
}

void SessionMacro::takeUndoBackup()
{
    if (m_undoing || m_redoing || !keepStructure())
        return;
    const auto latest = std::find_if(m_commands.rbegin(), m_commands.rend(),
                                     [](const auto& entry) { return entry->isStructureRelevant(); });
    // A flagged backup was written while the structure was in that entry's
    // state. Writing it again is only possible from a command run inside
    // another one, after its predecessors in there changed the structure.
    if (latest == m_commands.rend() || (*latest)->hasUndoBackup)
        return;
    (*latest)->writeUndoBackup();
    // The files now hold the latest restore point's state only.
    for (const auto& entry : m_commands) {
        if (entry != *latest)
            entry->hasUndoBackup = false;
    }
}

void SessionMacro::undo()
{
    if (m_commands.empty()) {
        setUndoEnabled(false);
        return;
    }
    m_undoing = true;
    // The views draw once, after the replay has rebuilt the state.
    const ViewUpdatesSuspended views;
    while (m_commands.size() > 1 && !m_commands.back()->isStructureRelevant()) {
        m_redoList.push_back(std::move(m_commands.back()));
        m_commands.pop_back();
    }
    // The entry being undone goes last, so that the next redo re-applies it.
    m_redoList.push_back(std::move(m_commands.back()));
    m_commands.pop_back();

    TS& core = TS::instance();
    if (m_commands.empty()) {
        setUndoEnabled(false);
        setRedoEnabled(true);
        core.deleteVG();
        write();
        m_undoing = false;
        return;
    }

    std::vector<std::unique_ptr<SessionMacroEntry>> collected;
    while (m_commands.size() > 1 && m_commands.back()->effect() != 2) {
        collected.push_back(std::move(m_commands.back()));
        m_commands.pop_back();
    }
    std::reverse(collected.begin(), collected.end());

    core.deleteVG();
    core.clearTAD();
    core.deleteDomain();
    core.clearVolumeFields();

    // Failures of replayed commands are reported by the runner; undo goes on.
    m_commands.back()->replay(m_runner, false);
    for (auto& entry : collected) {
        if (entry->effect() != 0)
            entry->replay(m_runner, false);
        m_commands.push_back(std::move(entry));
    }
    write();
    setRedoEnabled(true);
    m_undoing = false;
}

void SessionMacro::redo()
{
    if (m_redoList.empty()) {
        setRedoEnabled(false);
        return;
    }
    m_redoing = true;
    std::unique_ptr<SessionMacroEntry> entry = std::move(m_redoList.back());
    m_redoList.pop_back();
    if (entry->isStructureRelevant())
        entry->replay(m_runner, true);
    entry->hasUndoBackup = false;
    m_commands.push_back(std::move(entry));
    setUndoEnabled(true);
    if (m_redoList.empty())
        setRedoEnabled(false);
    write();
    m_redoing = false;
}

void SessionMacro::write()
{
    QFile::remove(m_fileName);
    QFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    MacroRecorder::writeHeader(stream);
    stream << MacroRecorder::sessionTemplate() << "<Macro>\n\n";
    for (const auto& entry : m_commands)
        entry->writeTo(stream);
    stream << "</Macro>\n";
    stream.flush();
    file.close();
    emit written();
}

}  // namespace tessaro
