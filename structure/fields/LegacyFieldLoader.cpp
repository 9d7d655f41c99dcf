/*
 * Turns binary and text files of voxel data into VolumeField objects. A loader opens its file in a
 * Stream, has checkCounts validate the voxel counts and store them in cmd, and tests the announced
 * amount of data against the file size. Then it reads the values and puts the field into slot 0 of
 * the host; moments are returned in a list instead. The stream position is shared state: reading a
 * header leaves it at the first value, so these steps cannot be reordered. Failures return early,
 * and those that go through report leave a text in cmd.errorText.
 */
#include "structure/fields/LegacyFieldLoader.h"

#include "structure/fields/FieldFileLimits.h"
#include "structure/fields/FieldValues.h"
#include "structure/fields/VolumeField.h"
#include "structure/fields/VolumeFieldLoad.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "structure/files/open/OpenFile.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tessaro {

namespace {

// Closes the stream on every way out.
struct Stream
{
    // Null after a failed open, and after loadHhtFile has closed the stream itself; the destructor
    // then does nothing.
    std::FILE* f;
    explicit Stream(std::FILE* file) : f(file) {}
    ~Stream()
    {
        if (f)
            std::fclose(f);
    }
    // A copy would hold the same pointer and close the stream a second time.
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
};

// Asks the descriptor, so the read position does not move. The -1 of a failure is below every
// needed size and ends in checkSize's message.
std::int64_t sizeOf(std::FILE* f)
{
    struct stat st;
    if (::fstat(::fileno(f), &st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

// Replaces an earlier errorText and stops nothing: the caller has to return by itself. loadRawFile
// also uses it to leave a message and load all the same.
void report(VolumeFieldLoadParameters& cmd, const QString& fileName, const QString& text)
{
    cmd.errorText = QStringLiteral("File '") + fileName + QStringLiteral("': ") + text;
    logDebug("%s\n", qPrintable(cmd.errorText));
}

// Counts in 1..65535 each, as the command holds them in 16 bits.
bool checkCounts(VolumeFieldLoadParameters& cmd, const QString& fileName, std::int64_t nx, std::int64_t ny,
                 std::int64_t nz)
{
    // Tested in 64 bits before the casts below, which would turn 65537 into 1. cmd changes only
    // when all three counts pass.
    for (std::int64_t n : {nx, ny, nz}) {
        if (n < 1 || n > detail::maxFieldExtent) {
            report(cmd, fileName, QStringLiteral("voxel counts %1 x %2 x %3 are not between 1 and 65535.")
                                      .arg(nx).arg(ny).arg(nz));
            return false;
        }
    }
    cmd.nx = static_cast<std::uint16_t>(nx);
    cmd.ny = static_cast<std::uint16_t>(ny);
    cmd.nz = static_cast<std::uint16_t>(nz);
    return true;
}

// Only a shortfall fails. Surplus bytes must pass, because the callers ask for the narrowest
// layout and tell the wider one from the size afterwards.
bool checkSize(VolumeFieldLoadParameters& cmd, const QString& fileName, std::int64_t size, std::int64_t needed)
{
    if (size >= needed)
        return true;
    report(cmd, fileName, QStringLiteral("the file holds %1 bytes, its header announces %2.").arg(size).arg(needed));
    return false;
}

// Needs the counts checkCounts has put into cmd. An existing structure is kept whatever its size.
void domainStep(const VolumeFieldLoadParameters& cmd, VolumeFieldHost& host)
{
    if (!host.structure())
        host.createEmptyStructure(cmd.nx, cmd.ny, cmd.nz, 1e-6);
}

// The 6-byte header of moment and old volume-fraction files.
bool readShortHeader(VolumeFieldLoadParameters& cmd, const QString& fileName, std::FILE* f, std::int64_t& n)
{
    std::uint16_t counts[3];
    if (std::fread(counts, sizeof(std::uint16_t), 3, f) != 3) {
        report(cmd, fileName, QStringLiteral("the file is too short for its header."));
        return false;
    }
    if (!checkCounts(cmd, fileName, counts[0], counts[1], counts[2]))
        return false;
    // The first factor is widened so that the product is formed in 64 bits: 65535 cubed is about
    // 2.8e14.
    n = std::int64_t(counts[0]) * counts[1] * counts[2];
    return true;
}

// T is the type in the file. The record starts with p, but fields takes u, v, w, the norm and then
// p. With a = 2 and b = 10 the record (1, 3, 4, 0) gives 6, 8, 0, 10 and 10.
template <class T>
void readMomentRecords(std::FILE* f, std::int64_t n, float a, float b, VolumeFieldList& fields)
{
    // 16384 records at a time bound the buffer to 65536 elements however large the grid is.
    constexpr std::int64_t block = 1 << 14;
    std::vector<T> buffer(static_cast<std::size_t>(4 * std::min(block, n)));
    for (std::int64_t start = 0; start < n; start += block) {
        const std::int64_t m = std::min(block, n - start);
        const std::size_t got = std::fread(buffer.data(), sizeof(T), static_cast<std::size_t>(4 * m), f);
        // After a short read the rest of the buffer would still hold the previous block's records;
        // zeroed, the missing ones become 0.
        std::memset(static_cast<void*>(buffer.data() + got), 0, (static_cast<std::size_t>(4 * m) - got) * sizeof(T));
        for (std::int64_t r = 0; r < m; ++r) {
            const T p = buffer[4 * r];
            const T u = buffer[4 * r + 1];
            const T v = buffer[4 * r + 2];
            const T w = buffer[4 * r + 3];
            // Scaled in the records' precision, rounded to float once.
            const T sa = a;
            const T sb = b;
            const float out[5] = {static_cast<float>(sa * u), static_cast<float>(sa * v), static_cast<float>(sa * w),
                                  static_cast<float>(sa * std::sqrt(u * u + v * v + w * w)),
                                  static_cast<float>(sb * p)};
            const std::int64_t i = start + r;
            for (int j = 0; j < 5; ++j) {
                VolumeField& field = *fields[j];
                field.values[i] = out[j];
                // Starting from the first value instead of 0 keeps an all-positive field from
                // reporting a minimum of 0.
                if (i == 0) {
                    field.min = out[j];
                    field.max = out[j];
                } else {
                    field.min = std::min(field.min, out[j]);
                    field.max = std::max(field.max, out[j]);
                }
            }
        }
    }
}

// Strips the end only, so that markers match with either kind of line end. Leading blanks stay and
// make a line differ.
std::string trimmedLine(const char* line)
{
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

// Reads lines until one equals text (line ends ignored); false at the end of
// the file. Long lines arrive in pieces, which never equal a short marker.
bool skipToLine(std::FILE* f, const char* text)
{
    // Room for 200 characters and the terminator. On success the stream stands behind the marker
    // line, where the caller reads on.
    char line[201];
    while (std::fgets(line, sizeof(line), f)) {
        if (trimmedLine(line) == text)
            return true;
    }
    return false;
}

}  // namespace

void loadScalarFieldFile(VolumeFieldLoadParameters& cmd, VolumeFieldHost& host, const QString& fileName)
{
    if (fileName.isEmpty())
        return;
    Stream file(openFile(fileName, QStringLiteral("rb")));
    if (!file.f)
        return;
    // One byte more than is read, so that the text ends in a zero for fromLatin1.
    char header[513] = {};
    if (std::fread(header, 1, 512, file.f) != 512) {
        report(cmd, fileName, QStringLiteral("the file is too short for its 512-byte header."));
        return;
    }
    SettingsMap map;
    map.readString(QString::fromLatin1(header));
    // Another version loads nothing and leaves errorText as it was.
    if (map.getInt(QStringLiteral("TSC_VERSION")) != 1)
        return;
    const std::int64_t nx = map.getInt(QStringLiteral("NX"));
    const std::int64_t ny = map.getInt(QStringLiteral("NY"));
    const std::int64_t nz = map.getInt(QStringLiteral("NZ"));
    // checkCounts has to run first: it bounds the factors, so the product fits 64 bits. A grid of
    // 2 x 3 x 4 needs 512 + 96 = 608 bytes.
    if (!checkCounts(cmd, fileName, nx, ny, nz) || !checkSize(cmd, fileName, sizeOf(file.f), 512 + 4 * nx * ny * nz))
        return;
    auto field = std::make_unique<VolumeField>(cmd.nx, cmd.ny, cmd.nz, VolumeField::CENTERED);
    // The range is the one the header states; it is not computed from the values.
    field->min = static_cast<float>(map.getDouble(QStringLiteral("MINIMAL_VALUE")));
    field->max = static_cast<float>(map.getDouble(QStringLiteral("MAXIMAL_VALUE")));
    if (std::fread(field->values.get(), sizeof(float), static_cast<std::size_t>(field->count), file.f)
        != static_cast<std::size_t>(field->count)) {
        report(cmd, fileName, QStringLiteral("the values could not be read."));
        return;
    }
    field->setName(QStringLiteral("TSC"));
    // Comes after the read, so a file that fails creates no structure in the host.
    domainStep(cmd, host);
    host.setVolumeField(std::move(field), 0);
}

void loadHhtFile(VolumeFieldLoadParameters& cmd, VolumeFieldHost& host, const QString& fileName)
{
    if (fileName.isEmpty())
        return;
    Stream file(openFile(fileName, QStringLiteral("rb")));
    if (!file.f)
        return;
    char header[251] = {};
    const std::size_t got = std::fread(header, 1, 250, file.f);
    // Tested before the length, so that a TUF container shorter than 250 bytes still reaches its
    // loader.
    if (std::strstr(header, "TufVersion")) {
        std::fclose(file.f);
        // Keeps ~Stream from closing the stream again.
        file.f = nullptr;
        loadGenericTufFieldFile(cmd, host, fileName);
        return;
    }
    if (got != 250) {
        report(cmd, fileName, QStringLiteral("the file is too short for its 250-byte header."));
        return;
    }
    char word[250];
    unsigned int counts[3] = {0, 0, 0};
    // The leading word is not used but must be there, or sscanf does not reach 4 items. The width
    // 249 leaves room for the terminator.
    if (std::sscanf(header, "%249s nx=%u ny=%u nz=%u", word, &counts[0], &counts[1], &counts[2]) != 4) {
        report(cmd, fileName, QStringLiteral("the header does not give nx, ny and nz."));
        return;
    }
    if (!checkCounts(cmd, fileName, counts[0], counts[1], counts[2]))
        return;
    const std::int64_t n = std::int64_t(cmd.nx) * cmd.ny * cmd.nz;
    if (!checkSize(cmd, fileName, sizeOf(file.f), 250 + 8 * n))
        return;
    auto field = std::make_unique<VolumeField>(cmd.nx, cmd.ny, cmd.nz, VolumeField::CENTERED);
    readRawValues<double>(*field, file.f, n, false);
    field->setName(cmd.fieldNames[0]);
    domainStep(cmd, host);
    host.setVolumeField(std::move(field), 0);
}

bool loadMomentFile(VolumeFieldLoadParameters& cmd, VolumeFieldHost& /*host*/, const QString& fileName,
                    VolumeFieldList& fields)
{
    // Filled only at the very end, so a false result comes with an empty list.
    fields.clear();
    Stream file(openFile(fileName, QStringLiteral("rb")));
    if (!file.f)
        return false;
    const std::int64_t size = sizeOf(file.f);
    std::int64_t n = 0;
    if (!readShortHeader(cmd, fileName, file.f, n) || !checkSize(cmd, fileName, size, 6 + 16 * n))
        return false;
    VolumeFieldList result;
    for (int j = 0; j < 5; ++j)
        result.push_back(std::make_unique<VolumeField>(cmd.nx, cmd.ny, cmd.nz, VolumeField::CENTERED));
    // For 2 x 2 x 2 voxels n is 8: a file of 6 + 256 = 262 bytes holds doubles; any other length
    // from 6 + 128 = 134 bytes up is read as floats.
    if (32 * n == size - 6) {
        readMomentRecords<double>(file.f, n, cmd.velocityScale, cmd.pressureScale, result);
    } else {
        logDebug("Moments file with float values detected.\n");
        readMomentRecords<float>(file.f, n, cmd.velocityScale, cmd.pressureScale, result);
    }
    const float means[3] = {result[0]->mean(), result[1]->mean(), result[2]->mean()};
    int hi = 0;
    int lo = 0;
    for (int j = 1; j < 3; ++j) {
        if (means[j] > means[hi])
            hi = j;
        if (means[j] < means[lo])
            lo = j;
    }
    // 0, 1, 2 stand for flow along x, y, z and 3, 4, 5 for the opposite sense. Means of 0.1, -0.5
    // and 0.2 give hi = 2 and lo = 1; 0.5 exceeds 0.2, so the result is 1 + 3 = 4. A tie also
    // takes lo + 3.
    const int direction = std::fabs(means[hi]) > std::fabs(means[lo]) ? hi : lo + 3;
    for (int j = 0; j < 3; ++j)
        result[j]->setMainDirection(direction);
    // The lists in cmd are read by position: velocity components at 0 to 2, the norm at 3, the
    // pressure at 4.
    for (int j = 0; j < 5; ++j) {
        result[j]->setName(cmd.fieldNames[j]);
        result[j]->setUnit(cmd.units[j]);
        result[j]->setComponent(cmd.componentKinds[j]);
    }
    fields = std::move(result);
    return true;
}

void loadVolumeFractionBinFile(VolumeFieldLoadParameters& cmd, VolumeFieldHost& host, const QString& fileName)
{
    if (fileName.isEmpty())
        return;
    Stream file(openFile(fileName, QStringLiteral("rb")));
    if (!file.f)
        return;
    const std::int64_t size = sizeOf(file.f);
    std::int64_t n = 0;
    if (!readShortHeader(cmd, fileName, file.f, n) || !checkSize(cmd, fileName, size, 6 + 4 * n))
        return;
    auto field = std::make_unique<VolumeField>(cmd.nx, cmd.ny, cmd.nz, VolumeField::CENTERED);
    // With n = 8 a file of 70 bytes holds doubles; any other accepted length is read as floats.
    if (8 * n == size - 6)
        readRawValues<double>(*field, file.f, n, true);
    else
        readRawValues<float>(*field, file.f, n, true);
    field->setName(QStringLiteral("VolumeFraction"));
    domainStep(cmd, host);
    host.setVolumeField(std::move(field), 0);
}

void loadRawFile(VolumeFieldLoadParameters& cmd, VolumeFieldHost& host, const QString& fileName, bool rawFlag)
{
    if (fileName.isEmpty())
        return;
    Stream file(openFile(fileName, QStringLiteral("rb")));
    if (!file.f)
        return;
    // The counts come from the parameters: they must make a grid.
    if (!checkCounts(cmd, fileName, cmd.nx, cmd.ny, cmd.nz))
        return;
    const std::int64_t size = sizeOf(file.f);
    // Also catches a size of -1, and keeps the difference size - headerSize below from becoming
    // negative.
    if (cmd.headerSize < 0 || cmd.headerSize > size) {
        report(cmd, fileName, QStringLiteral("the header size %1 lies outside the file of %2 bytes.")
                                  .arg(cmd.headerSize).arg(size));
        return;
    }
    const std::int64_t n = std::int64_t(cmd.nx) * cmd.ny * cmd.nz;
    // Not even one byte per value: the counts do not describe this file.
    if (!checkSize(cmd, fileName, size, cmd.headerSize + n))
        return;
    domainStep(cmd, host);
    std::fseek(file.f, cmd.headerSize, SEEK_SET);
    // Whole bytes per value, the remainder dropped: 8 voxels, a 4-byte header and a 23-byte file
    // give 19 / 8 = 2. The checks above ensure that n and w are at least 1.
    const std::int64_t w = (size - cmd.headerSize) / n;
    logDebug("Expected raw file size (without header) is %ld\n", static_cast<long>(n));
    auto field = std::make_unique<VolumeField>(cmd.nx, cmd.ny, cmd.nz, VolumeField::CENTERED);
    if (rawFlag) {
        field->setName(QStringLiteral("RAW"));
        if (w == 1)
            readRawValues<std::uint8_t>(*field, file.f, n, false);
        else if (w == 2)
            readRawValues<std::uint16_t>(*field, file.f, n, false);
        else if (w == 4)
            readRawValues<std::uint32_t>(*field, file.f, n, false);
    } else {
        field->setName(QStringLiteral("VOL"));
        // Only a message: the field is still read and set, with 0 for the values past the end of
        // the file.
        if (w < 4)
            report(cmd, fileName, QStringLiteral("the file holds fewer than %1 float values.").arg(n));
        readRawValues<float>(*field, file.f, n, false);
    }
    field->computeDisplayRange();
    host.setVolumeField(std::move(field), 0);
}

void loadElementResultFile(VolumeFieldLoadParameters& cmd, VolumeFieldHost& host, const QString& fileName)
{
    if (fileName.isEmpty())
        return;
    // "part.res" becomes "part.in"; the ".res" file itself is not opened.
    const QString inputName = fileName.chopped(3) + QStringLiteral("in");
    Stream file(openFile(inputName, QStringLiteral("r")));
    if (!file.f)
        return;
    const std::int64_t size = sizeOf(file.f);
    int unused = 0;
    unsigned int unusedCount = 0;
    unsigned short counts[3] = {0, 0, 0};
    float length = 0.0f;
    unsigned int nodes = 0;
    if (std::fscanf(file.f, "%d", &unused) != 1
        || std::fscanf(file.f, "%u %hu %hu %hu %f", &unusedCount, &counts[0], &counts[1], &counts[2], &length) != 5
        || std::fscanf(file.f, "%u", &nodes) != 1) {
        report(cmd, inputName, QStringLiteral("the header could not be read."));
        return;
    }
    if (!checkCounts(cmd, inputName, counts[0], counts[1], counts[2]))
        return;
    // Every node takes at least three numbers of the text.
    if (static_cast<std::int64_t>(nodes) > size || !(length > 0.0f)) {
        report(cmd, inputName, QStringLiteral("the node count or the voxel length is not valid."));
        return;
    }
    const float h = 1.0f / length;
    if (!skipToLine(file.f, "&gNDs")) {
        report(cmd, inputName, QStringLiteral("the node marker \"&gNDs\" is missing."));
        return;
    }
    auto field = std::make_unique<VolumeField>(cmd.nx, cmd.ny, cmd.nz, VolumeField::CENTERED);
    const double fx = cmd.nx;
    const double fy = cmd.ny;
    // Maps a node number to its value index; -1 marks a node outside the grid, whose value is
    // skipped later.
    std::vector<std::int64_t> index(nodes, -1);
    for (unsigned int m = 0; m < nodes; ++m) {
        double x = 0.0, y = 0.0, z = 0.0;
        if (std::fscanf(file.f, "%lf %lf %lf", &x, &y, &z) != 3) {
            report(cmd, inputName, QStringLiteral("node %1 of %2 could not be read.").arg(m).arg(nodes));
            return;
        }
        // Linear value index with x fastest, the coordinates divided by the voxel length. With nx
        // = ny = 10 and length 0.5, node (1, 0.5, 0) gives h = 2 and 10 + 2 = 12, which is voxel
        // (2, 1, 0).
        const double position = fx * fy * h * z + fx * h * y + h * x;
        // Positions outside the grid have no value index.
        if (position >= 0.0 && position < static_cast<double>(field->count))
            index[m] = static_cast<std::int64_t>(position);
    }
    // Searching from the top again makes the order of the two sections in the file irrelevant.
    std::rewind(file.f);
    if (!skipToLine(file.f, "ComponentNames \"Von Mises\"")) {
        report(cmd, inputName, QStringLiteral("the component names line is missing."));
        return;
    }
    char line[201];
    // Drops the one line between the marker and the values.
    if (!std::fgets(line, sizeof(line), file.f)) {
        report(cmd, inputName, QStringLiteral("the values are missing."));
        return;
    }
    bool first = true;
    for (unsigned int m = 0; m < nodes; ++m) {
        int node = 0;
        float value = 0.0f;
        if (std::fscanf(file.f, "%d %f", &node, &value) != 2) {
            report(cmd, inputName, QStringLiteral("value %1 of %2 could not be read.").arg(m).arg(nodes));
            return;
        }
        // Node numbers count from 0. Skipped values do not enter the range either.
        if (node < 0 || static_cast<unsigned int>(node) >= nodes || index[node] < 0)
            continue;
        field->values[index[node]] = value;
        if (first) {
            field->min = value;
            field->max = value;
            first = false;
        } else {
            field->min = std::min(field->min, value);
            field->max = std::max(field->max, value);
        }
    }
    field->setName(QStringLiteral("Res"));
    host.setVolumeField(std::move(field), 0);
}

}  // namespace tessaro
