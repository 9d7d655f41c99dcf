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
    fileName = info.getFileName();
    valid = info.isValid();
    if (!valid)
        return;
    dataFolder = info.getDataFolder();
    header = info.getHeader();
    infoPage = info.getInfoPage();
    variantText = info.getVariantText();
    useBoxels = info.useBoxels();
    nx = info.getNX();
    ny = info.getNY();
    nz = info.getNZ();
    geometryHash = info.getGeometryHash();
    hasGeometry = info.hasGeometry();
    voxelLength = info.getVoxelLength();
    boxelLengthX = info.getBoxelLengthX();
    boxelLengthY = info.getBoxelLengthY();
    boxelLengthZ = info.getBoxelLengthZ();
    structureFileExists = info.structureFileExists();
    structureFile = info.getStructureFile();
    dataFolderExists = info.dataFolderExists();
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
    fileName.clear();
    dataFolder.clear();
    valid = false;
    infoPage.clear();
    variantText.clear();
    useBoxels = false;
    nx = ny = nz = 0;
    geometryHash = 0;
    hasGeometry = false;
    voxelLength = boxelLengthX = boxelLengthY = boxelLengthZ = 0.0;
    structureFileExists = false;
    structureFile.clear();
    dataFolderExists = false;
    commandName.clear();
    moduleName.clear();
    description.clear();
    for (SettingsMap* map : {&inputMap, &resultMap, &logMap, &parameterMap, &postProcessingMap}) {
        map->clear();
        map->clearError();
    }
}

}  // namespace tessaro
