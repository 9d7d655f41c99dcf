/*
 * Stores a material's measurements as four packed arrays behind a text header and reads them back.
 * Writing sorts the entries by kind into byte buffers, counts the rows and only then builds the
 * header that announces them. Reading compares each array's size with its row count, checks the
 * links between curve points and thicknesses, and rebuilds the entries in a local list that
 * reaches the caller at the end. Both directions rely on the same array order and record sizes.
 */
#include "modules/acoustics/MaterialFile.h"

#include "core/errors/CmdError.h"
#include "core/settings/SettingsMap.h"
#include "core/TSTufLib/TufFile.h"

#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace tessaro::Sonivar {

namespace {

// The order is that of the buffers data[0] to data[3] and of Array1 to Array4 in the header. The
// reader looks for the last name at index 3.
const char* const snvNames = "MeasuredAbsorptionThicknesses,MeasuredAbsorptionCurves,MeasuredFlowResistivities,"
                             "MeasuredFlowVelocities";

// Bytes per row of the four arrays.
const std::size_t snvRecordSizes[4] = {8, 16, 16, 24};

// Copies the value's bytes in the machine's own byte order. Appending field by field instead of
// whole structs keeps padding out of the records.
template <class T>
void appendField(std::vector<unsigned char>& bytes, T value)
{
    unsigned char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// memcpy() works at any offset, whereas a cast pointer would need an aligned one. The caller keeps
// offset + sizeof(T) within the buffer.
template <class T>
T fieldAt(const std::vector<unsigned char>& bytes, std::size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// Six significant digits without trailing zeros: 2.5 gives "2.5mm", or "2.5mm (predicted)".
QString snvEntryName(double thickness, bool predicted)
{
    return QString::number(thickness, 'g', 6) + (predicted ? QStringLiteral("mm (predicted)") : QStringLiteral("mm"));
}

}  // namespace

void writeMaterialFile(const QString& fileName, const VliessDataList& entries, int grammage, int density)
{
    std::vector<unsigned char> data[4];
    std::size_t rows[4] = {0, 0, 0, 0};
    // Index of the current measured entry among the measured ones, which is also its row in the
    // first array. The curve points carry it as their link to the thickness.
    std::int32_t measured = 0;
    for (const VliessDataPtr& entry : entries) {
        switch (entry->kind) {
        case VliessData::Measured:
            appendField(data[0], entry->thickness);
            ++rows[0];
            for (const AbsorptionPoint& point : entry->curve) {
                appendField(data[1], measured);
                // The file holds whole frequencies, so a fraction is cut off: 1000.7 is stored as
                // 1000.
                appendField(data[1], static_cast<std::int32_t>(point[0]));
                appendField(data[1], point[1]);
                ++rows[1];
            }
            // Raised even if the curve is empty, because the thickness row was written all the
            // same.
            ++measured;
            break;
        case VliessData::FlowResistivity:
            appendField(data[2], entry->thickness);
            appendField(data[2], entry->flowResistivity());
            ++rows[2];
            break;
        case VliessData::FlowVelocity:
            appendField(data[3], entry->thickness);
            appendField(data[3], entry->pressureDifference);
            appendField(data[3], entry->flowVelocity);
            ++rows[3];
            break;
        // Other kinds are left out without an error and count in no row total.
        default:
            break;
        }
    }

    // Built after the loop, since the row counts are known only then. Column counts and types have
    // to describe the bytes appended above.
    SettingsMap header;
    header.put(QStringLiteral("Material:Grammage"), grammage);
    header.put(QStringLiteral("Material:Density"), density);
    header.put(QStringLiteral("NamesOfArrays"), QString::fromLatin1(snvNames));
    header.put(QStringLiteral("NumberOfArrays"), 4);
    const auto rowCount = [&](int a) { return static_cast<unsigned long long>(rows[a]); };
    header.put(QStringLiteral("Array1:NumberOfColumns"), 1);
    header.put(QStringLiteral("Array1:NumberOfRows"), rowCount(0));
    header.put(QStringLiteral("Array1:ColumnNames"), QStringLiteral("Thickness"));
    header.put(QStringLiteral("Array1:Types"), QStringLiteral("double"));
    header.put(QStringLiteral("Array1:Units"), QStringLiteral("mm"));
    header.put(QStringLiteral("Array2:NumberOfColumns"), 3);
    header.put(QStringLiteral("Array2:NumberOfRows"), rowCount(1));
    header.put(QStringLiteral("Array2:ColumnNames"), QStringLiteral("ThicknessId,Frequency,Absorption"));
    header.put(QStringLiteral("Array2:Types"), QStringLiteral("int32,int32,double"));
    header.put(QStringLiteral("Array2:Units"), QStringLiteral("1,1/s,%"));
    header.put(QStringLiteral("Array3:NumberOfColumns"), 2);
    header.put(QStringLiteral("Array3:NumberOfRows"), rowCount(2));
    header.put(QStringLiteral("Array3:ColumnNames"), QStringLiteral("Thickness,Sigma"));
    header.put(QStringLiteral("Array3:Types"), QStringLiteral("double,double"));
    header.put(QStringLiteral("Array3:Units"), QStringLiteral("mm,kg/(m^3s)"));
    header.put(QStringLiteral("Array4:NumberOfColumns"), 3);
    header.put(QStringLiteral("Array4:NumberOfRows"), rowCount(3));
    header.put(QStringLiteral("Array4:ColumnNames"), QStringLiteral("Thickness,DeltaP,FlowVel"));
    header.put(QStringLiteral("Array4:Types"), QStringLiteral("double,double,double"));
    header.put(QStringLiteral("Array4:Units"), QStringLiteral("mm,Pa,mm/s"));

    TufFile tuf(fileName);
    tuf.setHeader(header);
    std::FILE* out = tuf.openTyped(TufFile::writeMode, "SNV2");
    if (!out)
        throw FileWriteError(QStringLiteral("Could not write the material file '") + fileName + QStringLiteral("': ") +
                             QString::fromStdString(tuf.getErrorMessage()));
    // Written in array order without separators, so a reader finds an array from the sizes of
    // those before it. Empty buffers are skipped, as their data() may be null.
    for (const std::vector<unsigned char>& bytes : data)
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
            throw FileWriteError(QStringLiteral("Could not write the material file '") + fileName +
                                 QLatin1Char('\''));
    // Buffered output can still fail when it is flushed, so the file counts as written only once
    // close() succeeds.
    if (!tuf.close())
        throw FileWriteError(QStringLiteral("Could not write the material file '") + fileName + QStringLiteral("': ") +
                             QString::fromStdString(tuf.getErrorMessage()));
}

// Works on local data up to the last lines, so each return of false leaves the caller's list and
// figures as they were.
bool readMaterialFile(const QString& fileName, VliessDataList& entries, int& grammage, int& density,
                      const std::vector<int>& frequencies)
{
    TufFile tuf(fileName);
    // The container checks the announced counts against the file size
    // before anything is read.
    if (!tuf.open(TufFile::readMode))
        return false;
    const QStringList names = QString::fromLatin1(tuf.get("NamesOfArrays", "")).split(QLatin1Char(','));
    // Files whose fourth array is not the flow measurements, or is absent, are read with three
    // arrays. data[3] then stays empty and its loop below makes no entries.
    const int arrays = names.indexOf(QStringLiteral("MeasuredFlowVelocities")) == 3 ? 4 : 3;
    std::vector<unsigned char> data[4];
    for (int a = 0; a < arrays; ++a) {
        const std::uint64_t size = tuf.arrayByteSize(a + 1);
        const std::string rowsKey = "Array" + std::to_string(a + 1) + ":NumberOfRows";
        const std::uint64_t rows = std::uint64_t(tuf.getLong(rowsKey.c_str(), 0));
        // A record layout other than this format's cannot be read field by field.
        if (size != rows * snvRecordSizes[a])
            return false;
        data[a].resize(size);
        if (size == 0)
            continue;
        std::FILE* in = tuf.seekToArray(a + 1);
        if (!in || std::fread(data[a].data(), 1, size, in) != size)
            return false;
    }
    const std::int32_t fileGrammage = tuf.getLong("Material:Grammage", 0);
    const std::int32_t fileDensity = tuf.getLong("Material:Density", 0);
    tuf.close();

    const std::size_t thicknessRows = data[0].size() / 8;
    std::map<std::int32_t, AbsorptionCurve> curves;
    std::int32_t largest = -1;
    for (std::size_t r = 0; r < data[1].size() / 16; ++r) {
        const std::int32_t id = fieldAt<std::int32_t>(data[1], 16 * r);
        // The id indexes the thickness array further down, so one outside 0 to thicknessRows - 1
        // rejects the whole file.
        if (id < 0 || std::size_t(id) >= thicknessRows)
            return false;
        // Grouping by id means the points of one curve need not be adjacent; within a curve they
        // keep their file order.
        curves[id].push_back({double(fieldAt<std::int32_t>(data[1], 16 * r + 4)), fieldAt<double>(data[1], 16 * r + 8)});
        largest = std::max(largest, id);
    }

    VliessDataList read;
    for (std::size_t r = 0; r < data[2].size() / 16; ++r) {
        auto entry = std::make_shared<VliessData>();
        entry->kind = VliessData::FlowResistivity;
        entry->thickness = fieldAt<double>(data[2], 16 * r);
        entry->storedFlowResistivity = fieldAt<double>(data[2], 16 * r + 8);
        // predictCurve() is given nothing but the frequencies, so the kind and the measured values
        // have to be set before it.
        entry->predictCurve(frequencies);
        entry->name = snvEntryName(entry->thickness, true);
        read.push_back(entry);
    }
    for (std::size_t r = 0; r < data[3].size() / 24; ++r) {
        auto entry = std::make_shared<VliessData>();
        entry->kind = VliessData::FlowVelocity;
        entry->thickness = fieldAt<double>(data[3], 24 * r);
        entry->pressureDifference = fieldAt<double>(data[3], 24 * r + 8);
        entry->flowVelocity = fieldAt<double>(data[3], 24 * r + 16);
        entry->predictCurve(frequencies);
        entry->name = snvEntryName(entry->thickness, true);
        read.push_back(entry);
    }
    // One entry per thickness row up to the largest id that has points. With ids 0 and 2 in use,
    // largest is 2 and row 1 becomes an entry with an empty curve, since curves[i] creates what is
    // missing. Without any point, largest stays -1 and the loop does not run.
    for (std::int32_t i = 0; i <= largest; ++i) {
        auto entry = std::make_shared<VliessData>();
        entry->kind = VliessData::Measured;
        entry->thickness = fieldAt<double>(data[0], 8 * std::size_t(i));
        entry->curve = curves[i];
        entry->name = snvEntryName(entry->thickness, false);
        read.push_back(entry);
    }
    grammage = fileGrammage;
    density = fileDensity;
    entries.insert(entries.end(), read.begin(), read.end());
    return true;
}

}  // namespace tessaro::Sonivar
