#pragma once

#include "core/results/FileHeader.h"
#include "core/settings/SettingsMap.h"

#include <QString>

namespace tessaro {

class ResultPage;

// The result file (.tsr) of a command: header, command name, description,
// geometry, the input, result, parameter, log and post-processing maps and the
// information page, each in its tagged block. Beside the file lies its data
// folder (the file name less its extension) with the result's structure file.
class ResultInfo
{
public:
    // Empty maps, a header of the running program, all numbers 0, flags false.
    ResultInfo();
    explicit ResultInfo(const QString& filePath);

    // isValid tells whether the file existed and could be read.
    void read(const QString& filePath);
    // Replaces the file named by getFileName as a whole; a failure leaves the
    // previous file in place, returns false and puts the reason into errorText.
    bool write(QString& errorText);

    // Why a text or a parameter-map entry would not read back unchanged from
    // a result file ("//" and "/*" start comments in the whole file, a map
    // key ends at the first blank, a closing tag ends its block ...); empty
    // when it would. An entry with an empty key is never stored.
    static QString descriptionProblem(const QString& description);
    static QString parameterEntryProblem(const QString& key, const QString& value, const QString& unit);
    static QString parameterMapProblem(const SettingsMap& parameterMap);

    // Each reads the file into this record, replaces the named parts and writes
    // it back; false when the file cannot be read or written, and before
    // anything is read or written when a part would not read back unchanged.
    bool updateDescription(const QString& filePath, const QString& description);
    bool updateParameterMap(const QString& filePath, const SettingsMap& parameterMap);
    bool updateResults(const QString& filePath, const SettingsMap& resultMap,
                       const SettingsMap& postProcessingMap, const QString& infoPage);

    // Everything but validity, variant text and module name.
    void setFromPage(const ResultPage& page);
    void resetFlags();
    // Only capillary-pressure results have a variant, built from their input map.
    void computeVariantText();

    QString getCommandName() const { return m_commandName; }
    // The command name up to its first colon.
    QString getModuleName() const;
    QString getDescription() const { return m_description; }
    QString getInfoPage() const { return m_infoPage; }
    QString getVariantText() const { return m_variantText; }
    FileHeader getHeader() const { return m_header; }
    QString getDataFolder() const { return m_dataFolder; }
    QString getFileName() const { return m_fileName; }
    QString getStructureFile() const { return m_structureFile; }
    SettingsMap getInputMap() const { return m_inputMap; }
    SettingsMap getResultMap() const { return m_resultMap; }
    SettingsMap getParameterMap() const { return m_parameterMap; }
    SettingsMap getLogMap() const { return m_logMap; }
    SettingsMap getPostProcessingMap() const { return m_postProcessingMap; }
    int getGeometryHash() const { return m_geometryHash; }
    int getNX() const { return m_nx; }
    int getNY() const { return m_ny; }
    int getNZ() const { return m_nz; }
    double getVoxelLength() const { return m_voxelLength; }
    double getBoxelLengthX() const { return m_boxelLengthX; }
    double getBoxelLengthY() const { return m_boxelLengthY; }
    double getBoxelLengthZ() const { return m_boxelLengthZ; }
    bool useBoxels() const { return m_useBoxels; }
    bool hasGeometry() const { return m_hasGeometry; }
    bool isValid() const { return m_valid; }
    bool dataFolderExists() const { return m_dataFolderExists; }
    bool structureFileExists() const { return m_structureFileExists; }

private:
    QString geometryText() const;
    void readGeometry(const QString& content);
    void readHeader(const QString& text);

    SettingsMap m_inputMap;
    SettingsMap m_resultMap;
    SettingsMap m_parameterMap;
    SettingsMap m_logMap;
    SettingsMap m_postProcessingMap;
    FileHeader m_header;
    QString m_commandName;
    QString m_variantText;
    QString m_infoPage;
    QString m_dataFolder;
    QString m_description;
    int m_geometryHash = 0;
    int m_nx = 0;
    int m_ny = 0;
    int m_nz = 0;
    double m_voxelLength = 0.0;
    double m_boxelLengthX = 0.0;
    double m_boxelLengthY = 0.0;
    double m_boxelLengthZ = 0.0;
    bool m_useBoxels = false;
    bool m_hasGeometry = false;
    bool m_valid = false;
    bool m_dataFolderExists = false;
    bool m_structureFileExists = false;
    QString m_structureFile;
    QString m_fileName;
};

}  // namespace tessaro
