// Probing a chosen file: generic headers through the volume-file readers,
// .vgi description files, the .rek, .vox and TRW headers read directly, and
// .txm files converted to TRW by the installation's conversion script.
#include "modules/import/panels/IngrevoVolGUI.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/macros/MacroFile.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "structure/files/VolumeFile.h"
#include "structure/files/VolumeFileAM.h"
#include "structure/files/VolumeFileASCII.h"
#include "structure/files/VolumeFileIASS.h"

#include <QComboBox>
#include <QPushButton>
#include <QFile>
#include <QImageReader>
#include <QSpinBox>
#include <QTextStream>

#include <cstring>
#include <memory>

namespace tessaro {

namespace {

const QString vgiReadError = QStringLiteral("Read Error");

// The text after the first '=' with surrounding blanks removed; false without one.
bool vgiValue(const QString& line, QString& value)
{
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    value = line.mid(eq + 1).trimmed();
    return true;
}

// After a key was handled, later tests see only the text after its '='.
QString vgiRest(const QString& line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.mid(eq + 1);
}

// Little-endian reads from a byte buffer; no alignment is assumed.
std::int16_t rekInt16(const QByteArray& bytes, int offset)
{
    const auto lo = std::uint8_t(bytes[offset]);
    const auto hi = std::uint8_t(bytes[offset + 1]);
    return std::int16_t(std::uint16_t(lo | (hi << 8)));
}

float rekFloat(const QByteArray& bytes, int offset)
{
    std::uint32_t bits = 0;
    for (int k = 3; k >= 0; --k)
        bits = (bits << 8) | std::uint8_t(bytes[offset + k]);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

bool IngrevoVolGUI::readHeaderInfo(VolFileType kind, std::array<std::uint32_t, 3>& extents, double& voxelLength)
{
    const QString path = m_fileInfo.filePath();
    if (kind == VolFileType::Image) {
        QImageReader reader(path);
        const QSize size = reader.size();
        if (!size.isValid())
            return false;
        extents = {std::uint32_t(size.width()), std::uint32_t(size.height()), 1u};
        return true;
    }
    const std::unique_ptr<VolumeFile> reader = VolumeFile::create(path);
    if (!reader)
        return false;
    int nx = 0, ny = 0, nz = 0;
    const bool sizeKnown = reader->readFileExtents(nx, ny, nz) && nx >= 0 && ny >= 0 && nz >= 0;
    if (sizeKnown)
        extents = {std::uint32_t(nx), std::uint32_t(ny), std::uint32_t(nz)};
    switch (kind) {
    case VolFileType::Am: {
        // Asked with warnings: the user is told when the three spacings differ
        // and their mean is offered.
        auto* am = dynamic_cast<VolumeFileAM*>(reader.get());
        double h = 0.0;
        if (am && am->readVoxelLength(h) && h > 0.0)
            voxelLength = h;
        break;
    }
    // The reader's own length is its default of 1 m until a header sets
    // it: text and IASS files are asked whether they carry one.
    case VolFileType::Iass: {
        auto* iass = dynamic_cast<VolumeFileIASS*>(reader.get());
        double h = 0.0;
        if (iass && iass->readVoxelLength(h) && h > 0.0)
            voxelLength = h;
        break;
    }
    case VolFileType::Les: {
        // Three lengths answer false with the first delivered: it is taken.
        auto* text = dynamic_cast<VolumeFileASCII*>(reader.get());
        double h = 0.0;
        if (text) {
            text->readVoxelLength(h);
            if (h > 0.0)
                voxelLength = h;
        }
        break;
    }
    case VolFileType::Tst:
    case VolFileType::T32:
        if (reader->voxelLength() > 0.0)
            voxelLength = reader->voxelLength();
        break;
    default:
        break;
    }
    return sizeKnown;
}

bool IngrevoVolGUI::readVgiFile(VgiInfo& info)
{
    logDebug("vgi-file \n");
    QFile file(m_fileInfo.filePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        messageBoxWarning(this, QStringLiteral("Open Failed"), QStringLiteral("Error in opening .vgi file"));
        return false;
    }
    QStringList lines;
    {
        QTextStream in(&file);
        in.setEncoding(QStringConverter::Utf8);
        while (!in.atEnd())
            lines << in.readLine();
    }
    const auto warn = [this](const QString& text) { messageBoxWarning(this, vgiReadError, text); };
    bool countGiven = false;
    int announced = 0;
    double resolution = 0.0;
    QString unit;
    QString dataName;

    // A list of integers; the count check and failing parts warn per key.
    const auto readUIntList = [&](const QString& value, const char* key, std::vector<std::uint32_t>& out) {
        const QStringList parts = value.split(QLatin1Char(' '));
        const QString bad = QStringLiteral("Not able to read %1 from vgi file!").arg(QLatin1String(key));
        if (parts.size() != 3)
            warn(bad);
        for (const QString& p : parts) {
            bool ok = false;
            const uint v = p.toUInt(&ok, 10);
            if (ok)
                out.push_back(v);
            else
                warn(bad);
        }
    };

    for (QString line : lines) {
        QString value;
        if (line.startsWith(QLatin1String("NumberOfThresholds"))) {
            if (!vgiValue(line, value)) {
                warn(QStringLiteral("Equal sign (NumberOfThresholds) missing in vgi file!"));
            } else {
                bool ok = false;
                announced = value.split(QLatin1Char(' ')).first().toInt(&ok, 10);
                if (!ok)
                    warn(QStringLiteral("Not able to read NumberOfThresholds from vgi file!"));
                countGiven = true;
                line = vgiRest(line);
            }
        }
        if (line.startsWith(QLatin1String("Thresholds"))) {
            if (!vgiValue(line, value)) {
                warn(QStringLiteral("Equal sign (Thresholds) missing in vgi file!"));
            } else {
                for (const QString& p : value.split(QLatin1Char(' '))) {
                    bool ok = false;
                    info.thresholds.push_back(p.toDouble(&ok));
                    if (!ok)
                        warn(QStringLiteral("Not able to read Thresholds from vgi file!"));
                }
                line = vgiRest(line);
            }
        }
        if (line.startsWith(QLatin1String("RegionOfInterestStart"))) {
            if (!vgiValue(line, value)) {
                warn(QStringLiteral("Equal sign (RegionOfInterestStart) missing in vgi file!"));
            } else {
                readUIntList(value, "RegionOfInterestStart", info.roiStart);
                line = vgiRest(line);
            }
        }
        if (line.startsWith(QLatin1String("RegionOfInterestEnd"))) {
            if (!vgiValue(line, value)) {
                warn(QStringLiteral("Equal sign (RegionOfInterestEnd) missing in vgi file!"));
            } else {
                readUIntList(value, "RegionOfInterestEnd", info.roiEnd);
                line = vgiRest(line);
            }
        }
        if (line.startsWith(QLatin1String("size"))) {
            if (!vgiValue(line, value)) {
                warn(QStringLiteral("Equal sign (size) missing in vgi file!"));
                return false;
            }
            const QStringList parts = value.split(QLatin1Char(' '));
            // Only the first three parts are extents.
            bool ok = parts.size() >= 3;
            for (int a = 0; ok && a < 3; ++a)
                info.extents[std::size_t(a)] = parts[a].toUInt(&ok, 10);
            if (!ok) {
                warn(QStringLiteral("Not able to read file dimensions from file!"));
                return false;
            }
            line = vgiRest(line);
        }
        if (line.startsWith(QLatin1String("datatype"))) {
            if (vgiValue(line, value)) {
                info.dataType = value;
                line = vgiRest(line);
            }
        }
        if (line.startsWith(QLatin1String("resolution"))) {
            if (!vgiValue(line, value)) {
                warn(QStringLiteral("Equal sign (resolution) missing in vgi file"));
                return false;
            }
            bool ok = false;
            resolution = value.split(QLatin1Char(' ')).first().toDouble(&ok);
            if (!ok) {
                warn(QStringLiteral("Not able to read resolution from file!"));
                return false;
            }
            line = vgiRest(line);
        }
        if (line.startsWith(QLatin1String("unit"))) {
            if (!vgiValue(line, value)) {
                warn(QStringLiteral("Equal sign (unit) missing in vgi file"));
                return false;
            }
            unit = value;
            line = vgiRest(line);
        }
        const QString end = line.trimmed();
        if (end.endsWith(QLatin1String(".raw")) || end.endsWith(QLatin1String(".vol")) ||
            end.endsWith(QLatin1String(".leS")) || end.endsWith(QLatin1String(".tst"))) {
            if (!vgiValue(line, value)) {
                warn(QStringLiteral("Equal sign (filename) missing in vgi file"));
                return false;
            }
            dataName = value;
        }
    }

    if (countGiven) {
        info.hasThresholds = announced == int(info.thresholds.size());
        if (!info.hasThresholds)
            warn(QStringLiteral("Number of Thresholds and given Thresholds differ in vgi file!"));
    } else {
        info.hasThresholds = !info.thresholds.empty();
    }
    info.hasRoi = info.roiStart.size() == 3 && info.roiEnd.size() == 3;

    // A .vgi without a data file would take its own folder as the data.
    if (dataName.isEmpty()) {
        warn(QStringLiteral("Not able to read the data file name from vgi file!"));
        return false;
    }
    const QFileInfo dataInfo(dataName);
    const QString candidates[] = {dataName, m_fileInfo.absolutePath() + QLatin1Char('/') + dataInfo.fileName(),
                                  dataInfo.fileName(),
                                  m_fileInfo.completeBaseName() + QLatin1Char('.') + dataInfo.suffix()};
    QString found;
    for (const QString& c : candidates)
        if (QFileInfo(c).isFile()) {
            found = c;
            break;
        }
    if (found.isEmpty()) {
        if (messageBoxQuestion(nullptr, QStringLiteral("Ingrevo"),
                               QStringLiteral("Did not find the corresponding file in the current directory.\nDo "
                                              "you want to search in other directories?"),
                               MsgOk | MsgCancel, MsgCancel) != MsgOk)
            return false;
        const QString chosen = selectFile(QStringLiteral("Choose File Name"),
                                          QStringLiteral("3D Volume data (*.") + dataInfo.suffix() + QLatin1Char(')'),
                                          nullptr, this, m_fileInfo.absolutePath());
        if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
            return false;
        found = chosen;
    }
    m_fileInfo = QFileInfo(found);

    // Without a resolution the length is 0 whatever the unit; a missing or
    // unknown unit is still reported.
    const QString micro = QString(QChar(0x00B5)) + QLatin1Char('m');
    if (unit == micro || unit == QLatin1String("?m") || unit == QLatin1String("um"))
        info.voxelLength = resolution * 1e-6;
    else if (unit == QLatin1String("mm"))
        info.voxelLength = resolution * 0.001;
    else if (unit == QLatin1String("m"))
        info.voxelLength = resolution;
    else {
        info.voxelLength = resolution;
        messageBoxWarning(nullptr, QStringLiteral("Ingrevo"),
                          QStringLiteral("Found unit '") + unit + QStringLiteral("' in file, which is neither '") +
                              micro + QStringLiteral("' or 'mm' or 'm'.\nAdjust voxel length value"));
    }
    return true;
}

void IngrevoVolGUI::applyVgi(VgiInfo& info, std::array<std::uint32_t, 3>& extents, double& voxelLength,
                             bool& sizeKnown)
{
    logDebug("The vgi data-type: %s.\n", qPrintable(info.dataType));
    m_format->setCurrentIndex(info.dataType == QLatin1String("int") ? 1 : 0);
    if (info.hasThresholds) {
        QString values;
        for (double t : info.thresholds)
            values += QString::number(t) + QLatin1Char(' ');
        logMessage("Threshold values from vgi-file: %s\n", qPrintable(values));
    }
    if (info.hasRoi) {
        logMessage("Domain start from vgi-file: (%u, %u, %u)\n", info.roiStart[0], info.roiStart[1], info.roiStart[2]);
        logMessage("Domain end from vgi-file:   (%u, %u, %u)\n", info.roiEnd[0], info.roiEnd[1], info.roiEnd[2]);
        for (std::size_t a = 0; a < 3; ++a) {
            const std::uint32_t n = info.extents[a];
            std::uint32_t& start = info.roiStart[a];
            std::uint32_t& end = info.roiEnd[a];
            if (start == 0) {
                start = 1;
                end += 1;
            }
            const auto inconsistent = [this] {
                messageBoxWarning(this, QStringLiteral("VGI File Error"),
                                  QStringLiteral("Area of interest is not consistent."));
            };
            if (start < 1 || start > n) {
                inconsistent();
                start = 1;
            }
            if (end < 1 || end > n) {
                inconsistent();
                end = n;
            }
            if (start > end) {
                inconsistent();
                start = 1;
                end = n;
            }
        }
    }
    m_kind = fileTypeOf(m_fileInfo.suffix());
    extents = info.extents;
    voxelLength = info.voxelLength;
    if (m_kind == VolFileType::Tst || m_kind == VolFileType::Les) {
        std::array<std::uint32_t, 3> dataExtents{0, 0, 0};
        double dataLength = info.voxelLength;
        if (readHeaderInfo(m_kind, dataExtents, dataLength)) {
            if (m_kind == VolFileType::Les)
                dataLength = info.voxelLength;
            if (dataLength != info.voxelLength || dataExtents != info.extents) {
                messageBoxWarning(nullptr, QStringLiteral("Ingrevo"),
                                  QStringLiteral("Size of structure or voxel length given in .vgi file differs\nfrom "
                                                 "size found in file."));
                extents = dataExtents;
                voxelLength = dataLength;
            }
        }
    }
    sizeKnown = true;
    if (info.hasThresholds) {
        SettingsMap& map = SettingsStore::instance().current;
        map.push(QStringLiteral("Ingrevo:Threshold"));
        map.put(QStringLiteral("ThresholdValue"), info.thresholds);
        std::vector<std::int32_t> ids;
        for (std::size_t k = 0; k <= info.thresholds.size(); ++k)
            ids.push_back(std::int32_t(k));
        map.put(QStringLiteral("ThresholdMaterialID"), ids);
        map.pop(QStringLiteral("Ingrevo:Threshold"));
    }
}

void IngrevoVolGUI::readRekHeader()
{
    logMessage("rekFile %s: read data\n", qPrintable(m_fileInfo.filePath()));
    QFile file(m_fileInfo.filePath());
    if (!file.open(QIODevice::ReadOnly)) {
        messageBoxWarning(this, vgiReadError, QStringLiteral("Can not read size from *.rek file!"));
        return;
    }
    const qint64 size = file.size();
    if (size <= 2048) {
        m_headerSize->setValue(0);
        messageBoxWarning(this, vgiReadError, QStringLiteral("Can not read size from *.rek file!"));
        return;
    }
    const QByteArray header = file.read(2048);
    if (header.size() < 2048) {
        messageBoxWarning(this, vgiReadError, QStringLiteral("Can not read size from *.rek file!"));
        return;
    }
    const int nx = rekInt16(header, 0), ny = rekInt16(header, 2), nz = rekInt16(header, 6);
    const qint64 voxels = qint64(nx) * ny * nz;
    if (nx <= 0 || ny <= 0 || nz <= 0 || (size != 2048 + voxels && size != 2048 + 2 * voxels)) {
        logMessage("Can not read size from *.rek file!\n");
        messageBoxWarning(this, vgiReadError, QStringLiteral("Can not read size from *.rek file, give the size manually!"));
    } else {
        logMessage("NX = %d, NY = %d, NZ = %d\n", nx, ny, nz);
        const int n[3] = {nx, ny, nz};
        for (int a = 0; a < 3; ++a) {
            m_extent[std::size_t(a)]->setValue(n[a]);
            m_extent[std::size_t(a)]->setEnabled(false);
        }
    }
    const float len1 = rekFloat(header, 584), len2 = rekFloat(header, 588);
    logMessage("len1: %f, len2: %f\n", double(len1), double(len2));
    m_voxelLength = double(len1) * 1e-6;
    showVoxelLength();
}

void IngrevoVolGUI::readVoxHeader()
{
    QFile file(m_fileInfo.filePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        messageBoxWarning(this, vgiReadError, QStringLiteral("Can not read size from *.vox file!"));
        return;
    }
    QTextStream in(&file);
    in.readLine();
    double d[3] = {0, 0, 0};
    qint64 n[3] = {0, 0, 0};
    in >> d[0] >> d[1] >> d[2] >> n[0] >> n[1] >> n[2];
    if (in.status() != QTextStream::Ok || n[0] <= 0 || n[1] <= 0 || n[2] <= 0 || n[0] > 2147483647 ||
        n[1] > 2147483647 || n[2] > 2147483647) {
        messageBoxWarning(this, vgiReadError, QStringLiteral("Can not read size from *.vox file!"));
        return;
    }
    logMessage("dx = %lf, dy = %lf, dz = %lf\n", d[0], d[1], d[2]);
    logMessage("NX = %d, NY = %d, NZ = %d\n", int(n[0]), int(n[1]), int(n[2]));
    m_voxelLength = d[0] / 1000.0;
    for (int a = 0; a < 3; ++a) {
        m_extent[std::size_t(a)]->setValue(int(n[a]));
        m_extent[std::size_t(a)]->setEnabled(false);
    }
    showVoxelLength();
}

void IngrevoVolGUI::readTxmFile()
{
    const QString txmPath = m_fileInfo.filePath();
    logMessage("The txm-file name is: %s.\n", qPrintable(txmPath));
    messageBoxInformation(nullptr, QStringLiteral("Ingrevo"),
                          QStringLiteral("At the moment this is not a direct import of the *.txm file.\nThe file is "
                                         "converted to *.trw and placed next to the original file.Using import/load "
                                         "the converted *.trw-file is loaded."));

    // No converter ships with the program: the installation provides the
    // script, which writes <base>_Converted.trw beside the .txm file.
    const QString script = getInstallationFolder() + QStringLiteral("/Python/tsmodules/ImportTXM.py");
    const QString commandName = QStringLiteral("Tessaro:ExecutePython");
    SettingsMap& map = SettingsStore::instance().current;
    map.resetPrefix();
    map.push(commandName);
    map.put(QStringLiteral("FileName"), script);
    map.push(makeIdentifierFromFileName(script));
    map.put(QStringLiteral("TXMPath"), m_fileInfo.absoluteFilePath());
    map.resetPrefix();

    const std::unique_ptr<Cmd> convert = createCmd(commandName);
    if (!convert || !runCommand(*convert)) {
        messageBoxWarning(nullptr, QStringLiteral("Ingrevo-Vol"),
                          QStringLiteral("The import of ") + txmPath +
                              QStringLiteral(" failed!\nCould not convert from *.txm to *.trw format!"));
        return;
    }
    m_convertedFileName =
        m_fileInfo.absolutePath() + QLatin1Char('/') + m_fileInfo.baseName() + QStringLiteral("_Converted.trw");
    logMessage("The trw-file name is: %s.\n", qPrintable(m_convertedFileName));
    readTrwHeader(m_convertedFileName);
}

void IngrevoVolGUI::readTrwHeader(const QString& path)
{
    TufFile container(path);
    if (!container.open(TufFile::readMode)) {
        messageBoxCritical(nullptr, QStringLiteral("Ingrevo"), QStringLiteral("Could not open file!"));
        return;
    }
    const char* const keys[3] = {"Nx", "Ny", "Nz"};
    for (int a = 0; a < 3; ++a) {
        m_extent[std::size_t(a)]->setValue(container.getLong(keys[a], 0));
        m_extent[std::size_t(a)]->setEnabled(false);
    }
    m_headerSize->setValue(container.getLong("HeaderLength", 0));
    m_voxelLength = container.getDouble("VoxelLength", m_voxelLength);
    showVoxelLength();
}

}  // namespace tessaro
