/*
 * Copies a result record field by field into public members, so that later readers need neither
 * the file nor the record. Both converting constructors go through setFrom, which clears the page
 * before filling it, so one page can be reused for another result without keeping old texts,
 * numbers or map entries.
 */
#include "core/results/ResultPage.h"

#include "core/results/ResultInfo.h"

namespace tessaro {

ResultPage::ResultPage() = default;

ResultPage::ResultPage(const QString& filePath)
{
    setFrom(ResultInfo(filePath));
}

ResultPage::ResultPage(const ResultInfo& info)
{
    setFrom(info);
}

void ResultPage::setFrom(const ResultInfo& info)
{
    clear();
    resultFilePath = info.getFileName();
    valid = info.isValid();
    // From an invalid record the page keeps just the file name over its cleared state. The header
    // is not cleared, so on a reused page it is still that of the result loaded before.
    if (!valid)
        return;
    resultFolderPath = info.getDataFolder();
    header = info.getHeader();
    resultInfoPage = info.getInfoPage();
    subtitle = info.getVariantText();
    useBoxels = info.useBoxels();
    nx = info.getNX();
    ny = info.getNY();
    nz = info.getNZ();
    hash = info.getGeometryHash();
    geometryKnown = info.hasGeometry();
    voxelLength = info.getVoxelLength();
    boxelLengthX = info.getBoxelLengthX();
    boxelLengthY = info.getBoxelLengthY();
    boxelLengthZ = info.getBoxelLengthZ();
    structureFileExists = info.structureFileExists();
    structureFilePath = info.getStructureFile();
    resultFolderExists = info.dataFolderExists();
    commandName = info.getCommandName();
    moduleName = info.getModuleName();
    description = info.getDescription();
    inputMap = info.getInputMap();
    resultMap = info.getResultMap();
    logMap = info.getLogMap();
    parameterMap = info.getParameterMap();
    postProcessingMap = info.getPostProcessingMap();
}

void ResultPage::clear()
{
    resultFilePath.clear();
    resultFolderPath.clear();
    valid = false;
    resultInfoPage.clear();
    subtitle.clear();
    useBoxels = false;
    nx = ny = nz = 0;
    hash = 0;
    geometryKnown = false;
    voxelLength = boxelLengthX = boxelLengthY = boxelLengthZ = 0.0;
    structureFileExists = false;
    structureFilePath.clear();
    resultFolderExists = false;
    commandName.clear();
    moduleName.clear();
    description.clear();
    // Entries and error state are reset by separate calls; without clearError a reused page could
    // still report an error of the previous result's maps.
    for (SettingsMap* map : {&inputMap, &resultMap, &logMap, &parameterMap, &postProcessingMap}) {
        map->clear();
        map->clearError();
    }
}

}  // namespace tessaro
