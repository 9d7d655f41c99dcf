/*
 * Reads, checks and rewrites result files, which are texts made of tagged blocks. read strips
 * comments, cuts each block out by its tags and fills the record; write builds the whole text anew
 * from the record, so comments are gone from a rewritten file. The update methods read the file,
 * replace some fields and write; updateDescription and updateParameterMap check the new content
 * before that. The checks send the content through the same block and comment handling in memory
 * and compare the result. setFromPage fills the record from a page instead of a file.
 */
#include "core/results/ResultInfo.h"

#include "core/TSUtilityLib/ReplacementFile.h"
#include "core/results/Release.h"
#include "core/results/ResultPage.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace tessaro {

namespace {

// Text between the first opening tag and the next closing tag; empty when the
// opening tag is missing, the rest of the text when the closing tag is.
QString blockContent(const QString& text, const QString& name)
{
    const QString open = QLatin1Char('<') + name + QLatin1Char('>');
    const QString close = QStringLiteral("</") + name + QLatin1Char('>');
    const qsizetype start = text.indexOf(open);
    if (start < 0)
        return QString();
    const qsizetype contentStart = start + open.size();
    const qsizetype end = text.indexOf(close, contentStart);
    return end < 0 ? text.mid(contentStart) : text.mid(contentStart, end - contentStart);
}

// Comments are dropped from the whole file before the blocks are cut out, so a
// "//" inside a description or the information page also ends its line.
QString withoutComments(QString text)
{
    // Line ends become plain newlines, and the added one lets a "//" comment on an unterminated
    // last line match lineComment, which needs a newline.
    text.remove(QLatin1Char('\r'));
    text.append(QLatin1Char('\n'));
    static const QRegularExpression blockComment(QStringLiteral("/\\*.*?\\*/"),
                                                 QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression lineComment(QStringLiteral("//[^\\n]*\\n"));
    text.remove(blockComment);
    // The newline goes back in so that the next line is not joined to this one.
    text.replace(lineComment, QStringLiteral("\n"));
    return text;
}

// Nested blocks in creation order, values aligned.
QString alignedMapText(const SettingsMap& map)
{
    QString text;
    map.toText(text, true, false);
    SettingsMap::alignMapText(text);
    return text;
}

// Trimming removes the map text's outer blanks and newlines, so the first entry gets its indent
// here.
QString mapBlock(const QString& name, const SettingsMap& map)
{
    return QLatin1Char('<') + name + QStringLiteral(">\n  ") + alignedMapText(map).trimmed()
           + QStringLiteral("\n</") + name + QStringLiteral(">\n\n");
}

bool hasKeys(const SettingsMap& map)
{
    return !map.keys(false).isEmpty();
}

void resetMap(SettingsMap& map)
{
    map.clear();
    map.clearError();
}

}  // namespace

ResultInfo::ResultInfo() = default;

ResultInfo::ResultInfo(const QString& filePath)
{
    read(filePath);
}

// The part before the first colon: "Imbuvar:CapillaryPressure" gives "Imbuvar". A name without a
// colon is returned whole.
QString ResultInfo::getModuleName() const
{
    return m_commandName.section(QLatin1Char(':'), 0, 0);
}

QString ResultInfo::geometryText() const
{
    SettingsMap geometry;
    geometry.put(keys::Hash, m_geometryHash);
    // Only the name after the last slash is written, because readGeometry puts the data folder in
    // front again. A file that does not exist is not named.
    if (m_structureFileExists)
        geometry.put(keys::FileName, m_structureFile.mid(m_structureFile.lastIndexOf(QLatin1Char('/')) + 1));
    geometry.put(keys::NX, m_nx);
    geometry.put(keys::NY, m_ny);
    geometry.put(keys::NZ, m_nz);
    geometry.put(keys::UseBoxels, m_useBoxels ? 1 : 0);
    if (m_useBoxels) {
        geometry.put(keys::BoxelLength[0], m_boxelLengthX);
        geometry.put(keys::BoxelLength[1], m_boxelLengthY);
        geometry.put(keys::BoxelLength[2], m_boxelLengthZ);
    } else {
        geometry.put(keys::VoxelLength, m_voxelLength);
    }
    return alignedMapText(geometry);
}

// Puts the blocks together in memory and writes them to m_fileName, which read and setFromPage
// set. The description stands before the geometry and the maps, and descriptionProblem relies on
// that order.
bool ResultInfo::write(QString& errorText)
{
    QString text = QStringLiteral("<Header>\n") + m_header.toText() + QStringLiteral("</Header>\n\n");
    text += QStringLiteral("<Command>\n  ") + m_commandName + QStringLiteral("\n</Command>\n\n");
    text += QStringLiteral("<Description>\n") + m_description + QStringLiteral("\n</Description>\n\n");
    if (m_hasGeometry)
        text += QStringLiteral("<Geometry>\n") + geometryText() + QStringLiteral("</Geometry>\n\n");
    else if (m_geometryHash != 0)
        // An older file knows only its hash; rewriting it must not lose that.
        text += QStringLiteral("<GeomHash>\n  ") + QString::number(m_geometryHash) + QStringLiteral("\n</GeomHash>\n\n");
    text += mapBlock(QStringLiteral("InputMap"), m_inputMap);
    text += mapBlock(QStringLiteral("ResultMap"), m_resultMap);
    // An empty parameter or post-processing map gets no block; read turns a missing block back
    // into an empty map.
    if (hasKeys(m_parameterMap))
        text += mapBlock(QStringLiteral("ParameterMap"), m_parameterMap);
    text += mapBlock(QStringLiteral("LogMap"), m_logMap);
    if (hasKeys(m_postProcessingMap))
        text += mapBlock(QStringLiteral("PostProcessingMap"), m_postProcessingMap);
    text += QStringLiteral("<ResultInfoPage>\n") + m_infoPage.trimmed() + QStringLiteral("\n</ResultInfoPage>\n");

    // Written beside the target and renamed over it only when complete, so a
    // failed write never destroys the previous result file.
    ReplacementFile file(m_fileName);
    if (!file.write(text.toUtf8()) || !file.commit()) {
        errorText = file.errorString();
        return false;
    }
    return true;
}

void ResultInfo::readHeader(const QString& text)
{
    const QString headerContent = blockContent(text, QStringLiteral("Header"));
    if (!headerContent.isEmpty()) {
        m_header.parse(headerContent);
        return;
    }
    // Files of older releases carry date, version and revision as single tags.
    m_header = FileHeader();
    // The old tags supply creation date, release number and revision; the release text and build
    // date stay those of the running program. A missing tag gives an invalid date, UnknownRelease
    // or revision 0.
    m_header.setCreationDate(
        QLocale::c().toDate(blockContent(text, QStringLiteral("Date")).trimmed(), QStringLiteral("dd.MM.yyyy")));
    m_header.setReleaseNumber(
        parseRelease(blockContent(text, QStringLiteral("TessaroVersion")).trimmed().toStdString()));
    m_header.setRevision(blockContent(text, QStringLiteral("TessaroRevision")).trimmed().toInt(nullptr, 10));
}

// Needs m_dataFolder to be set, since the structure file's path is built from it.
void ResultInfo::readGeometry(const QString& content)
{
    SettingsMap geometry;
    geometry.readString(content, false);
    m_geometryHash = geometry.getInt(keys::Hash);
    m_nx = geometry.getInt(keys::NX);
    m_ny = geometry.getInt(keys::NY);
    m_nz = geometry.getInt(keys::NZ);
    // Any value but 1 selects the single voxel length; the lengths not read keep the zeros that
    // read gave them.
    m_useBoxels = geometry.getInt(keys::UseBoxels) == 1;
    if (m_useBoxels) {
        m_boxelLengthX = geometry.getDouble(keys::BoxelLength[0]);
        m_boxelLengthY = geometry.getDouble(keys::BoxelLength[1]);
        m_boxelLengthZ = geometry.getDouble(keys::BoxelLength[2]);
    } else {
        m_voxelLength = geometry.getDouble(keys::VoxelLength);
    }
    m_hasGeometry = true;
    if (geometry.contains(keys::FileName)) {
        m_structureFile = m_dataFolder + QLatin1Char('/') + geometry.getString(keys::FileName);
        m_structureFileExists = QFileInfo::exists(m_structureFile);
    }
}

// Fills the record from one file. When the path is no file or cannot be opened, only m_fileName
// and m_valid change and older content stays, so callers must look at m_valid before they use the
// record.
void ResultInfo::read(const QString& filePath)
{
    const QFileInfo info(filePath);
    m_fileName = info.absoluteFilePath();
    QFile file(m_fileName);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_valid = false;
        return;
    }
    const QString text = withoutComments(QString::fromUtf8(file.readAll()));
    file.close();
    m_valid = true;

    // The data folder stands beside the file and drops just the last suffix: "/work/run.1.txt" has
    // "/work/run.1".
    m_dataFolder = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
    m_dataFolderExists = QFileInfo(m_dataFolder).isDir();

    // A record read twice must not keep what the first file held.
    m_geometryHash = 0;
    m_nx = m_ny = m_nz = 0;
    m_voxelLength = m_boxelLengthX = m_boxelLengthY = m_boxelLengthZ = 0.0;
    m_useBoxels = false;
    m_hasGeometry = false;
    m_structureFile.clear();
    m_structureFileExists = false;

    readHeader(text);
    m_infoPage = blockContent(text, QStringLiteral("ResultInfoPage")).trimmed();
    m_commandName = blockContent(text, QStringLiteral("Command")).trimmed();
    m_description = blockContent(text, QStringLiteral("Description")).trimmed();

    // A missing or empty Geometry block falls back to the bare hash tag; m_hasGeometry then stays
    // false, and write puts a nonzero hash back the same way.
    const QString geometryContent = blockContent(text, QStringLiteral("Geometry"));
    if (!geometryContent.isEmpty())
        readGeometry(geometryContent);
    else
        m_geometryHash = blockContent(text, QStringLiteral("GeomHash")).trimmed().toInt(nullptr, 10);

    const std::pair<const char*, SettingsMap*> maps[] = {{"InputMap", &m_inputMap},
                                                         {"ResultMap", &m_resultMap},
                                                         {"ParameterMap", &m_parameterMap},
                                                         {"LogMap", &m_logMap},
                                                         {"PostProcessingMap", &m_postProcessingMap}};
    // Every map is emptied first, so a block the file lacks leaves an empty map and not the one of
    // an earlier file.
    for (const auto& [name, map] : maps) {
        resetMap(*map);
        // A syntax error keeps what was read before it; the file stays valid.
        map->readString(blockContent(text, QString::fromLatin1(name)), false);
    }

    // Runs after the maps are read, as the name may come from the result map. A name in the
    // Geometry block wins; this one counts only when that gave none.
    if (m_structureFile.isEmpty() && m_resultMap.contains(keys::StructureFile)) {
        m_structureFile = m_dataFolder + QLatin1Char('/') + m_resultMap.getString(keys::StructureFile);
        m_structureFileExists = QFileInfo::exists(m_structureFile);
    }
    computeVariantText();
}

// Builds the variant text for one command; for others it stays empty. Mode 1 with method "Classic"
// gives "Imbibition II - Classical Pore Morphology".
void ResultInfo::computeVariantText()
{
    m_variantText.clear();
    if (m_commandName != QLatin1String("Imbuvar:CapillaryPressure"))
        return;
    static const char* const modes[] = {"Imbibition I", "Imbibition II", "Imbibition III", "Drainage I",
                                        "Drainage II"};
    const int mode = m_inputMap.getInt(keys::Mode);
    // The range test guards the array access; a mode outside 0 to 4 adds no text, and neither does
    // a method not listed below.
    if (mode >= 0 && mode < 5)
        m_variantText = QString::fromLatin1(modes[mode]);
    if (m_inputMap.contains(keys::CurvatureMethod)) {
        const QString method = m_inputMap.getString(keys::CurvatureMethod);
        if (method == QLatin1String("TrueCurv"))
            m_variantText += QStringLiteral(" - True Curvature, SB");
        else if (method == QLatin1String("TrueCurv_PB"))
            m_variantText += QStringLiteral(" - True Curvature, PB");
        else if (method == QLatin1String("Classic"))
            m_variantText += QStringLiteral(" - Classical Pore Morphology");
    }
}

// Returns an empty string when the description can be stored, else a message for the first
// problem. Header and Command tags are not looked for: write puts those blocks before the
// description, so their first tags are found there.
QString ResultInfo::descriptionProblem(const QString& description)
{
    if (description.contains(QLatin1String("</Description>")))
        return QStringLiteral("The description must not contain '</Description>': it would end the description "
                              "there and the rest would be lost.");
    // Each block is found by its first tag in the file, so a tag of a block
    // that follows the description would be taken from the description.
    for (const char* block : {"Geometry", "GeomHash", "InputMap", "ResultMap", "ParameterMap", "LogMap",
                              "PostProcessingMap", "ResultInfoPage", "Description"}) {
        const QString name = QString::fromLatin1(block);
        for (const QString& tag : {QLatin1Char('<') + name + QLatin1Char('>'), QStringLiteral("</") + name + QLatin1Char('>')})
            if (description.contains(tag))
                return QStringLiteral("The description must not contain '") + tag
                       + QStringLiteral("': that tag marks a block of the result file.");
    }
    // An opening or closing block comment pairs with one anywhere in the file.
    const QString written = QStringLiteral("<Description>\n") + description + QStringLiteral("\n</Description>\n");
    if (description.contains(QLatin1String("/*")) || description.contains(QLatin1String("*/"))
        || blockContent(withoutComments(written), QStringLiteral("Description")).trimmed() != description.trimmed())
        return QStringLiteral("The description must not contain '//', '/*' or '*/': in a result file they start "
                              "or end comments, and the commented text would be lost.");
    return QString();
}

namespace {

// The map as the parameter block of a result file and back.
bool readBackParameterBlock(const SettingsMap& map, SettingsMap& back, QString& error)
{
    // Takes the steps of write and read for this one block, so the entries meet the same trimming,
    // comment removal and tag search as in a file.
    const QString text = withoutComments(mapBlock(QStringLiteral("ParameterMap"), map));
    if (back.readString(blockContent(text, QStringLiteral("ParameterMap")), false))
        return true;
    error = back.errorText().trimmed();
    return false;
}

QString entryText(const QString& key, const QString& value, const QString& unit)
{
    return QStringLiteral("key '") + key + QStringLiteral("', unit '") + unit + QStringLiteral("' and value '")
           + value + QLatin1Char('\'');
}

}  // namespace

// Returns an empty string when the entry reads back unchanged, else a message. An empty key is let
// through without a test.
QString ResultInfo::parameterEntryProblem(const QString& key, const QString& value, const QString& unit)
{
    if (key.isEmpty())
        return QString();
    const QString start = QStringLiteral("The parameter '") + key + QStringLiteral("' cannot be stored: ");
    for (const QChar c : key)
        if (c.isSpace())
            return start + QStringLiteral("a key must not contain blanks.");
    // Stored the way every map stores a value, then read back.
    SettingsMap map;
    map.put(key, value, unit);
    SettingsMap back;
    QString error;
    if (!readBackParameterBlock(map, back, error))
        return start + error;
    const QStringList keys = back.keys(true);
    const QString readKey = keys.isEmpty() ? QString() : keys.front();
    const QString readValue = back.getString(readKey);
    const QString readUnit = back.getUnit(readKey);
    // A value "a//b" loses everything from "//" on, so the comparison fails and the entry is
    // refused.
    if (keys.size() == 1 && readKey == key && readValue == value && readUnit == unit)
        return QString();
    return start + QStringLiteral("it would read back as ") + entryText(readKey, readValue, readUnit)
           + QStringLiteral(" (square brackets enclose the unit, '<' and '>' mark blocks, '//' and '/*' start "
                            "comments, double quotes are dropped and blanks at the ends or in runs are not kept).");
}

QString ResultInfo::parameterMapProblem(const SettingsMap& parameterMap)
{
    SettingsMap map = parameterMap;
    const QStringList keys = map.keys(true);
    for (const QString& key : keys) {
        const QString problem = parameterEntryProblem(key, map.getString(key), map.getUnit(key));
        if (!problem.isEmpty())
            return problem;
    }
    // Each entry reads back alone; together they must not clash either.
    SettingsMap back;
    QString error;
    if (!readBackParameterBlock(map, back, error))
        return QStringLiteral("The parameter map cannot be stored: ") + error;
    // The lists are compared in order, so a key that is lost, added or moved counts as a problem.
    if (back.keys(true) != keys)
        return QStringLiteral("The parameter map cannot be stored: its keys would read back as '")
               + back.keys(true).join(QStringLiteral("', '")) + QStringLiteral("'.");
    return QString();
}

// The check comes before read, so a refused description changes neither the record nor the file.
// When write fails, the record already holds the new description while the file keeps the old one;
// the error text is not passed on.
bool ResultInfo::updateDescription(const QString& filePath, const QString& description)
{
    if (!descriptionProblem(description).isEmpty())
        return false;
    read(filePath);
    if (!m_valid)
        return false;
    m_description = description;
    QString errorText;
    return write(errorText);
}

bool ResultInfo::updateParameterMap(const QString& filePath, const SettingsMap& parameterMap)
{
    // As with a description, a refusal at this point leaves record and file alone.
    if (!parameterMapProblem(parameterMap).isEmpty())
        return false;
    read(filePath);
    if (!m_valid)
        return false;
    m_parameterMap = parameterMap;
    QString errorText;
    return write(errorText);
}

// Replaces the two maps and the page; command, description, geometry, input, parameter and log map
// go back as they were read.
bool ResultInfo::updateResults(const QString& filePath, const SettingsMap& resultMap,
                               const SettingsMap& postProcessingMap, const QString& infoPage)
{
    read(filePath);
    if (!m_valid)
        return false;
    m_resultMap = resultMap;
    m_postProcessingMap = postProcessingMap;
    m_infoPage = infoPage;
    QString errorText;
    return write(errorText);
}

// Takes the existence flags from the page as they are; the disk is not looked at.
void ResultInfo::setFromPage(const ResultPage& page)
{
    m_fileName = page.resultFilePath;
    m_dataFolderExists = page.resultFolderExists;
    m_dataFolder = page.resultFolderPath;
    m_header = page.header;
    m_infoPage = page.resultInfoPage;
    m_commandName = page.commandName;
    m_description = page.description;
    m_geometryHash = page.hash;
    m_hasGeometry = page.geometryKnown;
    m_nx = page.nx;
    m_ny = page.ny;
    m_nz = page.nz;
    m_useBoxels = page.useBoxels;
    m_boxelLengthX = page.boxelLengthX;
    m_boxelLengthY = page.boxelLengthY;
    m_boxelLengthZ = page.boxelLengthZ;
    m_voxelLength = page.voxelLength;
    m_structureFileExists = page.structureFileExists;
    m_structureFile = page.structureFilePath;
    m_inputMap = page.inputMap;
    m_resultMap = page.resultMap;
    m_logMap = page.logMap;
    m_parameterMap = page.parameterMap;
    m_postProcessingMap = page.postProcessingMap;
}

// Leaves the paths, texts and maps alone. With the hash 0 and m_hasGeometry false, write puts out
// neither a Geometry nor a GeomHash block.
void ResultInfo::resetFlags()
{
    m_geometryHash = 0;
    m_valid = false;
    m_dataFolderExists = false;
    m_structureFileExists = false;
    m_hasGeometry = false;
}

}  // namespace tessaro
