#include "app/generalcommands/LoadExcelCmd.h"

#include "app/generalcommands/MapValues.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "solverrun/process/ScriptManager.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace tessaro {

using namespace mapvalues;

bool isExcelInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("localc")).isEmpty()
           || !QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty();
}

bool LoadExcelCmd::readParameters(SettingsMap& map)
{
    resultFileName = text(map, keys::ResultFileName);
    excelMode = text(map, keys::ExcelMode);
    saveExcelFile = flag(map, keys::SaveExcelFile);
    excelFileName = text(map, keys::ExcelFileName);
    loadInputMap = flag(map, keys::LoadInputMap);
    useGhostParticles = flag(map, keys::UseGhostParticles);
    closeExcelWorkbook = flag(map, keys::CloseExcelWorkbook);
    addToActiveWorkbook = flag(map, keys::AddToActiveWorkbook);
    return true;
}

bool LoadExcelCmd::writeParameters(SettingsMap& map)
{
    map.put(keys::ResultFileName, resultFileName);
    map.put(keys::ExcelMode, excelMode);
    map.put(keys::SaveExcelFile, saveExcelFile);
    map.put(keys::ExcelFileName, excelFileName);
    map.put(keys::LoadInputMap, loadInputMap);
    map.put(keys::UseGhostParticles, useGhostParticles);
    map.put(keys::CloseExcelWorkbook, closeExcelWorkbook);
    map.put(keys::AddToActiveWorkbook, addToActiveWorkbook);
    return true;
}

bool LoadExcelCmd::checkPreconditions()
{
    if (!QFileInfo::exists(resultFileName)) {
        m_errorMessage = QStringLiteral("File '") + resultFileName + QStringLiteral("' does not exist.");
        return false;
    }
    if (!resultFileName.contains(QLatin1String(".tsr"), Qt::CaseInsensitive)) {
        m_errorMessage = QStringLiteral("Unsupported file type, the suffix must be 'tsr'.");
        return false;
    }
    if (!isExcelInstalled()) {
        m_errorMessage = QStringLiteral("No Excel installed on your computer.");
        return false;
    }
    return true;
}

bool LoadExcelCmd::checkParameters()
{
    if (excelMode != QLatin1String("Specific") && excelMode != QLatin1String("Generic")
        && excelMode != QLatin1String("SingleTable")) {
        m_errorMessage = QStringLiteral("The 'ExcelMode' must be 'Generic', 'Specific' or 'SingleTable'.");
        return false;
    }
    if (saveExcelFile) {
        if (excelFileName.isEmpty()) {
            m_errorMessage = QStringLiteral("The 'ExcelFileName' is empty.");
            return false;
        }
        const QString suffix = excelFileName.contains(QLatin1Char('.')) ? excelFileName.section(QLatin1Char('.'), -1)
                                                                         : QString();
        if (suffix != QLatin1String("csv") && suffix != QLatin1String("xlsx")) {
            m_errorMessage = QStringLiteral("The suffix of the 'ExcelFileName' must be 'csv' or 'xlsx'.");
            return false;
        }
    }
    return true;
}

QStringList LoadExcelCmd::scriptArguments() const
{
    const bool generic = excelMode == QLatin1String("Generic");
    const QString mode = generic ? QStringLiteral("2")
                                 : (excelMode == QLatin1String("SingleTable") ? QStringLiteral("1") : QStringLiteral("0"));
    const auto bit = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    // Paths stay POSIX paths for the add-in.
    return {QStringLiteral("local"),
            QStringLiteral("tabellix"),
            QFileInfo(resultFileName).absoluteFilePath(),
            mode,
            bit(addToActiveWorkbook),
            QStringLiteral("0"),
            bit(generic ? loadInputMap : useGhostParticles),
            saveExcelFile ? QFileInfo(excelFileName).absoluteFilePath() : QString(),
            bit(closeExcelWorkbook)};
}

bool LoadExcelCmd::run()
{
    ScriptManager script(scriptArguments());
    const bool ok = script.runDetached();
    if (!ok)
        m_errorMessage = QStringLiteral("ERROR opening Excel:\n") + script.getErrorMessage();
    return ok;
}

}  // namespace tessaro
