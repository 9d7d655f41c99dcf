// The result-file operations of Cmd: naming, the check that protects old
// results, writing the result file and saving the structure beside it.

#include "app/commands/Cmd.h"

#include "app/core/TS.h"
#include "app/core/TadFileWriting.h"
#include "core/startup/MessageBox.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "core/results/BuildInfo.h"
#include "core/results/FileHeader.h"
#include "core/results/ResultInfo.h"
#include "core/results/ResultPage.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTime>

namespace tessaro {

namespace {

const QString archiveName = QStringLiteral("00TessaroBackUp");

// Before a project folder is set the working folder stands in for it, so a
// result folder never lands at the file-system root.
QString projectFolder()
{
    const QString folder = getProjectFolder();
    return folder.isEmpty() ? QDir::currentPath() : folder;
}

QString completeBaseName(const QString& fileName)
{
    return QFileInfo(fileName).completeBaseName();
}

// The result folder lies strictly inside the project folder; anything else
// (an empty result name, "..") must never be cleared.
bool isInsideProjectFolder(const QString& folder)
{
    const QString project = QDir::cleanPath(QDir(projectFolder()).absolutePath());
    const QString path = QDir::cleanPath(QDir(project).absoluteFilePath(folder));
    return path.startsWith(project + QLatin1Char('/')) && path.size() > project.size() + 1;
}

// The folder is the project folder itself or one that holds it.
bool coversProjectFolder(const QString& folder)
{
    const QString project = QDir::cleanPath(QDir(projectFolder()).absolutePath());
    const QString path = QDir::cleanPath(QDir(project).absoluteFilePath(folder));
    return path == project || project.startsWith(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'));
}

// The "LogMap" block of a tagged text: the lines between the top-level
// opening and closing lines; empty when there is none.
QString logMapBlock(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    int depth = 0;
    bool inside = false;
    QString content;
    for (const QString& line : lines) {
        if (line.contains(QLatin1String("</"))) {
            --depth;
            if (depth == 0 && inside)
                return content;
            if (inside)
                content += line + QLatin1Char('\n');
            continue;
        }
        if (line.contains(QLatin1Char('<'))) {
            if (depth == 0 && line.section(QLatin1Char('<'), 1).section(QLatin1Char('>'), 0, 0) == QLatin1String("LogMap")) {
                inside = true;
                ++depth;
                continue;
            }
            ++depth;
        }
        if (inside)
            content += line + QLatin1Char('\n');
    }
    return QString();
}

}  // namespace

void Cmd::setResultFileName(const QString& fileName)
{
    m_resultFileName = fileName;
    m_resultFileState = 0;
}

QString Cmd::getResultFileName() const
{
    return m_resultFileState == -1 ? QString() : m_resultFileName;
}

QString Cmd::getResultName() const
{
    if (m_resultFileState == -1)
        return QString();
    const int dot = m_resultFileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : m_resultFileName.left(dot);
}

QString Cmd::getResultFolder()
{
    if (m_resultFileState == -1)
        return QString();
    const QString path = projectFolder() + QLatin1Char('/') + getResultName();
    if (!QFileInfo(path).isDir()) {
        QDir::setCurrent(projectFolder());
        if (!QDir().mkpath(getResultName()))
            throw CmdError(QStringLiteral("Could not create directory '") + path + QStringLiteral("'."));
    }
    return path;
}

void Cmd::setResultDescription(const QString& text)
{
    if (text.isEmpty()) {
        m_descriptionGiven = false;
        return;
    }
    m_description = text;
    m_descriptionGiven = true;
}

bool Cmd::checkResultFile(bool askBackup)
{
    if (m_resultFileState == -1)
        return true;
    if (m_resultFileName.isEmpty()) {
        m_errorMessage = QStringLiteral("Empty results file name.");
        return false;
    }
    if (completeBaseName(m_resultFileName).endsWith(QLatin1Char(' '))) {
        m_errorMessage = QStringLiteral("A results file name (without suffix) is not allowed to end with a space.");
        return false;
    }
    if (completeBaseName(m_resultFileName).isEmpty()) {
        m_errorMessage = QStringLiteral("The results file name '") + m_resultFileName
                         + QStringLiteral("' needs a name before its extension.");
        return false;
    }

    const bool existed = QFileInfo::exists(m_resultFileName);
    {
        QFile probe(m_resultFileName);
        if (!probe.open(QIODevice::ReadWrite)) {
            m_errorMessage += QStringLiteral("Can not write result file '") + m_resultFileName
                              + QStringLiteral("' in\n'") + projectFolder() + QStringLiteral("/'.");
            return false;
        }
    }
    if (!existed)
        QFile::remove(m_resultFileName);

    if (!m_descriptionGiven && askBackup) {
        const QString base = completeBaseName(m_resultFileName);
        if (m_resultFileName != base + QStringLiteral(".tsr"))
            m_resultFileName = base + QStringLiteral(".tsr");
        const bool fileExists = QFileInfo::exists(m_resultFileName);
        const bool folderExists = QFileInfo(base).isDir();
        if (!continuePreviousRun && (fileExists || folderExists)) {
            QString question;
            if (fileExists)
                question += QStringLiteral("Results file '") + m_resultFileName + QLatin1Char('\'');
            if (folderExists)
                question += QStringLiteral(" and results folder '") + base + QLatin1Char('\'');
            question += QStringLiteral(" exists in the project folder.\n\n")
                        + QStringLiteral("Back-up old results in 00TessaroBackUp in your project folder?\n\n")
                        + QStringLiteral("('No' will erase and overwrite old results)\n")
                        + QStringLiteral("('Cancel' allows to set a different results name)");
            const unsigned answer = messageBoxQuestion(nullptr, QStringLiteral("Tessaro"), question,
                                                       MsgYes | MsgNo | MsgCancel, MsgYes);
            if (answer == MsgCancel) {
                m_errorMessage = QStringLiteral("Cancelled.");
                return false;
            }
            if (answer == MsgNo) {
                clearResultFolder();
                QFile::remove(m_resultFileName);
            } else if (!backupOldResults(fileExists, folderExists)) {
                return false;
            }
        }
    }

    // Without a result name the result folder would be the project folder; a
    // dot only in a folder part ("run.1/abc") would make another folder of the
    // project, "run", the result folder; "..tsr" names the project folder.
    if (getResultName().isEmpty() || completeBaseName(m_resultFileName).isEmpty()
        || !QFileInfo(m_resultFileName).fileName().contains(QLatin1Char('.'))
        || coversProjectFolder(getResultName())) {
        m_errorMessage = QStringLiteral("The results file name '") + m_resultFileName
                         + QStringLiteral("' needs a name and an extension such as '.tsr'.");
        return false;
    }
    return true;
}

bool Cmd::backupOldResults(bool fileExisted, bool folderExisted)
{
    const QLocale english(QLocale::English);
    const QDateTime now = QDateTime::currentDateTime();
    const QString base = completeBaseName(m_resultFileName);
    const QString sub = base + QLatin1Char('_') + english.toString(now.date(), QStringLiteral("yyyyMMMdd"))
                        + QLatin1Char('_') + english.toString(now.time(), QStringLiteral("hh-mm-ss"))
                        + QStringLiteral("_pid") + QString::number(QCoreApplication::applicationPid());
    // Back-ups within one second (a macro loop over one result name) would
    // meet in one sub-folder, and the second move would fail.
    QString target = archiveName + QLatin1Char('/') + sub;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = archiveName + QLatin1Char('/') + sub + QLatin1Char('_') + QString::number(n);
    QDir here;
    if (!QFileInfo(archiveName).isDir() && !here.mkdir(archiveName)) {
        m_errorMessage = QStringLiteral("Could not create archive directory '") + archiveName + QStringLiteral("'.");
        return false;
    }
    if (!QFileInfo(target).isDir() && !here.mkdir(target)) {
        m_errorMessage = QStringLiteral("Could not create archive directory '") + target + QStringLiteral("'.");
        return false;
    }
    if (fileExisted && !QFile::rename(m_resultFileName, target + QLatin1Char('/') + m_resultFileName)) {
        m_errorMessage = QStringLiteral("Could not move the result file (*.tsr) to the archive.");
        return false;
    }
    // Reported, unlike a silent failure: the run would write into the old
    // result folder and overwrite the results the back-up was to keep.
    if (folderExisted && !here.rename(base, target + QLatin1Char('/') + base)) {
        m_errorMessage = QStringLiteral("Could not move the result folder '") + base
                         + QStringLiteral("' to the archive.");
        return false;
    }
    return true;
}

void Cmd::clearResultFolder()
{
    QDir::setCurrent(projectFolder());
    if (m_resultFileState == -1 || !isInsideProjectFolder(getResultName()))
        return;
    removeFolderTree(getResultFolder());
}

bool Cmd::removeResultFile()
{
    QDir::setCurrent(projectFolder());
    if (m_resultFileState == -1 || !QFileInfo::exists(m_resultFileName))
        return false;
    return QFile::remove(m_resultFileName);
}

void removeFolderTree(const QString& path)
{
    const QDir dir(path);
    if (!dir.exists())
        return;
    for (const QString& file : dir.entryList(QDir::Files | QDir::NoDotAndDotDot))
        QFile::remove(dir.absoluteFilePath(file));
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        removeFolderTree(dir.absoluteFilePath(sub));
    QDir().rmdir(dir.absolutePath());
}

bool Cmd::writeResultFile(SettingsMap& resultMap, const QString& infoPage)
{
    return writeResultFileFull(resultMap, nullptr, nullptr, infoPage);
}

bool Cmd::writeResultFile(SettingsMap& resultMap, SettingsMap* expertMap, const QString& infoPage)
{
    return writeResultFileFull(resultMap, expertMap, nullptr, infoPage);
}

bool Cmd::writeResultFileFull(SettingsMap& resultMap, SettingsMap* expertMap, SettingsMap* postProcessingMap,
                              const QString& infoPage)
{
    const QString previousFolder = QDir::currentPath();
    QDir::setCurrent(projectFolder());

    SettingsMap inputMap;
    writeParameters(inputMap);
    if (expertMap)
        m_expertMap.merge(expertMap);

    SettingsMap logMap;
    logMap.put(QStringLiteral("TotalRuntime"), static_cast<double>(m_runTimer.isValid() ? m_runTimer.elapsed() : 0) / 1000.0,
               QStringLiteral("s"));
    logMap.push(QStringLiteral("System"));
    logMap.put(QStringLiteral("HostName"), QString::fromStdString(hostName()));
    logMap.put(QStringLiteral("OperatingSystem"), QString::fromLatin1(BuildInfo::platform()));
    logMap.put(QStringLiteral("NumberOfCores"), static_cast<unsigned>(processorCount()), QStringLiteral("1"));
    logMap.put(QStringLiteral("Memory"), static_cast<unsigned long long>(totalMemoryKB()), QStringLiteral("KB"));
    logMap.pop(1);
    logMap.merge(&m_logMap);

    if (m_description.isEmpty()) {
        const QLocale english(QLocale::English);
        m_description = QStringLiteral("Result file for Tessaro %1\n").arg(QString::fromLatin1(BuildInfo::releaseText()))
                        + QStringLiteral("created at %1 on %2\n")
                              .arg(english.toString(QTime::currentTime(), QStringLiteral("hh:mm:ss")),
                                   english.toString(QDate::currentDate(), QStringLiteral("ddd MMM d yyyy")));
    }

    inputMap.setPrefix(QStringLiteral("Parameters"));
    const bool useBoxels = inputMap.contains(QStringLiteral("UseBoxels")) && inputMap.getBool(QStringLiteral("UseBoxels"));
    ResultPage page;
    if (useBoxels) {
        page.boxelLengthX = inputMap.getDouble(QStringLiteral("BoxelLengthX"));
        page.boxelLengthY = inputMap.getDouble(QStringLiteral("BoxelLengthY"));
        page.boxelLengthZ = inputMap.getDouble(QStringLiteral("BoxelLengthZ"));
    }
    inputMap.resetPrefix();

    const TS& core = TS::instance();
    page.resultFilePath = m_resultFileName;
    page.description = m_description;
    page.commandName = getName();
    page.resultInfoPage = infoPage;
    page.geometryKnown = core.getVG() != nullptr;
    if (page.geometryKnown) {
        page.hash = static_cast<int>(core.getStructureHash());
        page.nx = TS::getVGDim(0);
        page.ny = TS::getVGDim(1);
        page.nz = TS::getVGDim(2);
        page.useBoxels = useBoxels;
        if (!useBoxels)
            page.voxelLength = core.getVoxelLength();
    }
    page.structureFileExists = m_structureSaved;
    if (m_structureSaved)
        page.structureFilePath = structureFileName();
    page.inputMap = inputMap;
    page.resultMap = resultMap;
    page.parameterMap = m_expertMap;
    page.logMap = logMap;
    if (postProcessingMap)
        page.postProcessingMap = *postProcessingMap;

    ResultInfo info;
    info.setFromPage(page);
    QString errorText;
    if (!info.write(errorText)) {
        QDir::setCurrent(previousFolder);
        throw FileWriteError(QStringLiteral("Error while writing file '") + m_resultFileName + QStringLiteral("'."));
    }
    m_resultFileState = 1;
    QDir::setCurrent(previousFolder);
    return true;
}

QString Cmd::structureFileName() const
{
    const TS& core = TS::instance();
    return QStringLiteral("structure") + QString::number(core.getStructureHash())
           + (core.getTADState() == 0 ? QStringLiteral(".tad") : QStringLiteral(".tst"));
}

void Cmd::saveResultStructure()
{
    m_structureSaved = true;
    const QString path = getResultFolder() + QLatin1Char('/') + structureFileName();
    const TS& core = TS::instance();
    if (core.getTADState() == 0) {
        QString error;
        if (!writeTadFile(path, m_release, error)) {
            m_errorMessage = error;
            throw FileWriteError(QStringLiteral("Error while writing file '") + path + QStringLiteral("'."));
        }
        return;
    }
    const VG* vg = core.getVG();
    if (!vg)
        throw FileWriteError(QStringLiteral("Error while writing file '") + path + QStringLiteral("'."));
    VolumeFileTST file(path);
    VolumeFileTST::MaterialList materials;
    for (int i = 0; i < TS::MaterialCount; ++i)
        materials[static_cast<std::size_t>(i)] = core.getConstituentMaterial(i);
    file.setConstituentMaterials(materials);
    if (!file.writeStructure(*vg, core.getVoxelLength()))
        throw FileWriteError(QStringLiteral("Error while writing file '") + path + QStringLiteral("'."));
}

void Cmd::mergeLogMapBlock(const QString& path, int direction)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    SettingsMap block;
    if (!block.readString(logMapBlock(QString::fromUtf8(file.readAll())), false))
        return;
    if (direction < 0) {
        m_logMap.merge(&block);
        return;
    }
    const QString suffix = QString(QLatin1Char("XYZ"[direction]));
    for (const QString& key : block.keys(false)) {
        const QString unit = block.getUnit(key);
        m_logMap.put(QStringLiteral("Computation:") + key + QLatin1Char(':') + suffix, block.getString(key), unit);
    }
}

void Cmd::importSolverLog(int direction)
{
    if (direction < 0 || direction > 2)
        return;
    static const char* const suffixes[] = {"_x", "_y", "_z"};
    mergeLogMapBlock(getResultName() + QLatin1String(suffixes[direction]) + QStringLiteral(".log"), direction);
}

void Cmd::importLogMap(const QString& path)
{
    mergeLogMapBlock(path, -1);
}

}  // namespace tessaro
