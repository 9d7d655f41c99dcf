#pragma once

#include "core/results/FileHeader.h"
#include "core/settings/SettingsMap.h"

#include <QString>

namespace tessaro {

class ResultInfo;

// A flat copy of a result file's information that outlives the file access:
// the core object and the result viewer keep one per opened result, and the
// command base fills one to write a new result.
class ResultPage
{
public:
    // A header of the running program; everything else cleared.
    ResultPage();
    explicit ResultPage(const QString& filePath);
    explicit ResultPage(const ResultInfo& info);

    // File name and validity always; the rest only from a valid record.
    void setFrom(const ResultInfo& info);
    // Texts empty, numbers 0, flags false, maps emptied; the header stays.
    void clear();

    QString resultFilePath;
    QString resultFolderPath;
    bool valid = false;
    FileHeader header;
    QString resultInfoPage;
    QString subtitle;
    bool useBoxels = false;
    int nx = 0;
    int ny = 0;
    int nz = 0;
    int hash = 0;
    bool geometryKnown = false;
    double voxelLength = 0.0;
    double boxelLengthX = 0.0;
    double boxelLengthY = 0.0;
    double boxelLengthZ = 0.0;
    bool structureFileExists = false;
    QString structureFilePath;
    bool resultFolderExists = false;
    QString commandName;
    QString moduleName;
    QString description;
    SettingsMap inputMap;
    SettingsMap resultMap;
    SettingsMap logMap;
    SettingsMap parameterMap;
    SettingsMap postProcessingMap;
};

}  // namespace tessaro
