/*
 * Reads grey-value volumes whose extents, bit depth and data position come from a text header and
 * the file length. parseHeader() does this for both readFileExtents() and readVoxelLength() and
 * leaves m_sourceBits, m_voxelLength and m_headerLength behind. read() does not parse the text
 * again: it seeks to m_headerLength and derives the value width from m_sourceBits, so it relies on
 * an earlier header pass. It then takes the data one x-slab at a time and stores raw grey values
 * when m_stream is set, otherwise material IDs found through the thresholds.
 */
#include "structure/files/VolumeFileIASS.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/files/Histogram.h"
#include "structure/files/StructureFileFormat.h"
#include "structure/files/TextScanner.h"
#include "structure/files/open/OpenFile.h"

#include <QByteArray>
#include <QList>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace tessaro {

namespace {

using FilePtr = StructureFileFormat::FilePtr;

// strncmp() stops at the end of a shorter line, so a bare "#" simply does not match.
bool startsWith(const char* line, const char* prefix)
{
    return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

VolumeFileIASS::VolumeFileIASS(const QString& fileName) : VolumeFile(fileName) {}

// Class k is the pair thresholds[k], materials[k]; read() uses only as many classes as the shorter
// list has.
void VolumeFileIASS::setThresholds(std::vector<std::uint32_t> thresholds, std::vector<std::uint32_t> materials)
{
    m_thresholds = std::move(thresholds);
    m_materials = std::move(materials);
}

// The extents and m_headerLength change only on success. m_sourceBits, m_voxelLength and dx are
// set as soon as their lines are met, so they can be new even when the result is false.
bool VolumeFileIASS::parseHeader(int& nx, int& ny, int& nz, bool& spacingFound, double& dx)
{
    FilePtr file(openFile(m_fileName, QStringLiteral("r")));
    if (!file)
        return false;
    // The first line is passed over unexamined; a "# TYPE:" there would not count.
    TextScanner(file.get()).skipLine();
    logDebug("parsing .iass file header\n");
    const QByteArray name = m_fileName.toUtf8();
    char line[256] = "";
    double spacing[3] = {0, 0, 0};
    spacingFound = false;
    // The loop leaves the first line without "#" in the buffer, and the extents are parsed from
    // it. A blank line ends it too and is then refused for want of numbers.
    do {
        if (!std::fgets(line, sizeof line, file.get()))
            return false;
        logDebug("%s", line);
        if (startsWith(line, "# TYPE:")) {
            // "# TYPE: GREY_16" splits into "TYPE:" and "GREY_16"; without the blank after the
            // colon there is one word and the file is refused.
            const QList<QByteArray> words = QByteArray(line + 1).simplified().split(' ');
            if (words.size() < 2 || !words[0].startsWith("TYPE:"))
                logMessage("could not parse IASS file. Unsupported type supported. '# TYPE: GREY_<8|16>' expected\n");
            if (words.size() >= 2 && words[1].startsWith("GREY_8")) {
                m_sourceBits = 8;
            } else if (words.size() >= 2 && words[1].startsWith("GREY_16")) {
                m_sourceBits = 16;
            } else {
                logMessage("unsupported bit depth of IASS file. 'GREY_<8|16>' expected\n");
                return false;
            }
        } else if (startsWith(line, "# SPACING:")) {
            // One number is enough: the first becomes the voxel length, the other two are only
            // logged.
            if (std::sscanf(line, "# SPACING: %lf %lf %lf", &spacing[0], &spacing[1], &spacing[2]) >= 1) {
                m_voxelLength = spacing[0];
                dx = spacing[0];
                spacingFound = true;
            }
        }
    } while (line[0] == '#');

    // strtoll instead of "%d": a number beyond int is then refused, not undefined.
    long long n[3] = {0, 0, 0};
    const char* p = line;
    bool numbers = true;
    // Each pass starts where the last number ended. No digits leave end at p, so "100 200" fails
    // on the third pass.
    for (long long& v : n) {
        char* end = nullptr;
        v = std::strtoll(p, &end, 10);
        numbers = numbers && end != p;
        p = end;
    }
    std::int64_t voxels = 0;
    // The INT_MAX limits are tested first, so n[0] * n[1] stays below 2^62 and only the product
    // with n[2] needs the overflow check.
    if (!numbers || n[0] < 1 || n[1] < 1 || n[2] < 1 || n[0] > INT_MAX || n[1] > INT_MAX || n[2] > INT_MAX ||
        __builtin_mul_overflow(std::int64_t(n[0]) * n[1], std::int64_t(n[2]), &voxels)) {
        logMessage("iassFile %s: impossible extents in the line '%s'\n", name.constData(),
                   QByteArray(line).trimmed().constData());
        return false;
    }
    const std::int64_t textEnd = ::ftello(file.get());
    const std::int64_t size = StructureFileFormat::fileSize(file.get());
    // The data fill the end of the file. With the width known the header is
    // what precedes them; the reduction by N alone would misjudge a header
    // longer than N values.
    const int width = m_sourceBits == 16 ? 2 : m_sourceBits == 8 ? 1 : 0;
    // Example: 10 x 10 x 10 values of 16 bits in a file of 2060 bytes give 2060 - 2 * 1000 = 60
    // header bytes.
    std::int64_t header = size - std::int64_t(std::max(width, 1)) * voxels;
    // Without a known width, whole multiples of the voxel count are taken off: 2060 bytes and 1000
    // voxels give 1060, then 60.
    if (width == 0)
        while (header > voxels)
            header -= voxels;
    if (header < 0) {
        logMessage("iassFile %s: %lld values do not fit the file of %lld bytes\n", name.constData(),
                   static_cast<long long>(voxels), static_cast<long long>(size));
        return false;
    }
    // A cut file would otherwise take the end of its header text for voxels.
    if (width != 0 && header < textEnd) {
        logMessage("iassFile %s: the file of %lld bytes is cut short: a header of %lld bytes and %lld values of "
                   "%d bytes need %lld bytes\n",
                   name.constData(), static_cast<long long>(size), static_cast<long long>(textEnd),
                   static_cast<long long>(voxels), width, static_cast<long long>(textEnd + width * voxels));
        return false;
    }
    m_headerLength = header;
    nx = int(n[0]);
    ny = int(n[1]);
    nz = int(n[2]);
    logDebug("iassFile %s: dx = %le, dy = %le, dz = %le\n", name.constData(), spacing[0], spacing[1], spacing[2]);
    logDebug("iassFile %s: nx =  %d, ny =  %d, nz =  %d\n", name.constData(), nx, ny, nz);
    logDebug("iassFile %s: header length = %ld\n", name.constData(), static_cast<long>(m_headerLength));
    return true;
}

bool VolumeFileIASS::readFileExtents(int& nx, int& ny, int& nz)
{
    bool spacingFound = false;
    double dx = 0;
    return parseHeader(nx, ny, nz, spacingFound, dx);
}

bool VolumeFileIASS::readVoxelLength(double& length)
{
    int n[3];
    bool spacingFound = false;
    double dx = 0;
    const bool ok = parseHeader(n[0], n[1], n[2], spacingFound, dx);
    // Set even if the extents were refused afterwards; the return value tells whether the whole
    // header was good.
    if (spacingFound)
        length = dx;
    return ok;
}

bool VolumeFileIASS::read()
{
    const QByteArray name = m_fileName.toUtf8();
    logDebug("'VolumeFileIASS: start reading .iass file\n");
    logDebug("iassFile %s: nx =  %d, ny =  %d, nz =  %d\n", name.constData(), m_nx, m_ny, m_nz);
    logDebug("iassFile %s: sx =  %d, sy =  %d, sz =  %d\n", name.constData(), m_x0, m_y0, m_z0);
    logDebug("iassFile %s: lx =  %d, ly =  %d, lz =  %d\n", name.constData(), m_sx, m_sy, m_sz);
    FilePtr file(openFile(m_fileName, QStringLiteral("rb")));
    if (!file)
        return false;
    if (m_nx < 1 || m_ny < 1 || m_nz < 1)
        return false;
    logDebug("reading IASS file, skipping header length: %d\n", static_cast<int>(m_headerLength));
    if (::fseeko(file.get(), m_headerLength, SEEK_SET) != 0)
        return false;
    const int w = m_sourceBits == 16 ? 2 : m_sourceBits == 8 ? 1 : 0;
    // 16-bit grey values take the 16-bit table: the default one has 256 bins.
    if (m_stream && !m_to16Bit && w == 2 && !m_histogram->setHistogramSize(16))
        return false;
    // One slab is the y-z plane of a single x, the slowest index in the file.
    const std::int64_t slabValues = std::int64_t(m_ny) * m_nz;

    ProgressScope progress(QStringLiteral("Reading file."), m_nx);
    ProgressData& state = ProgressData::instance();
    std::vector<unsigned char> slab(static_cast<std::size_t>(slabValues * std::max(w, 1)));
    // Rows of one slab go to different voxels, so threads may share a slab;
    // a histogram takes one value at a time and is filled by one thread.
    const bool parallel = !(m_stream && !m_to16Bit);
    // The loop covers the whole file width, not just the sub-box: the stream advances only by
    // reading, so slabs before the box are read and dropped. A short slab outside the box fails
    // the read too.
    for (int x = 0; x < m_nx; ++x) {
        state.setValue(x);
        if (state.isCancelled())
            return false;
        // An unknown width reads nothing, so the first slab already counts as short and read()
        // returns false.
        const std::size_t got = w == 0 ? 0 : std::fread(slab.data(), std::size_t(w), std::size_t(slabValues), file.get());
        if (std::int64_t(got) < slabValues) {
            logDebug("'VolumeFileIASS: error reading value from file\n");
            logDebug("'VolumeFileIASS: reading of %d values expected, read %d\n", int(slabValues), int(got));
            logDebug("'VolumeFileIASS: current position: x = %d, y = 0, z = 0\n", x);
            return false;
        }
        if (x < m_x0 || x - m_x0 >= m_sx)
            continue;
        const std::size_t classes = std::min(m_thresholds.size(), m_materials.size());
        // A return cannot leave an OpenMP loop, so the threads raise this flag and it is tested
        // after the slab.
        bool refused = false;
#pragma omp parallel for schedule(dynamic, 1) if (parallel) reduction(|| : refused)
        for (int y = m_y0; y < std::min(m_ny, m_y0 + m_sy); ++y) {
            for (int z = m_z0; z < std::min(m_nz, m_z0 + m_sz); ++z) {
                // With m_nz = 10, y = 2 and z = 3 give i = 23, which is bytes 46 and 47 of a
                // 16-bit slab, low byte first.
                const std::size_t i = std::size_t(y) * std::size_t(m_nz) + std::size_t(z);
                const std::uint32_t v = w == 2 ? std::uint32_t(slab[2 * i]) | (std::uint32_t(slab[2 * i + 1]) << 8)
                                               : std::uint32_t(slab[i]);
                if (m_stream) {
                    setVoxel(x, y, z, v);
                    continue;
                }
                // A value in no class keeps what the grid held.
                for (std::size_t k = 0; k < classes; ++k)
                    if (m_thresholds[k] >= v) {
                        // The first matching class wins: with thresholds 100, 255 and materials 0,
                        // 1 the value 100 gets 0 and 101 gets 1.
                        if (m_materials[k] > 15)
                            refused = true;
                        else
                            setVoxel(x, y, z, m_materials[k]);
                        break;
                    }
            }
        }
        // Voxels already stored, in this slab and earlier ones, stay in the grid.
        if (refused) {
            logMessage("VolumeFileIASS: a threshold class of '%s' gives no material ID (0 to 15).\n", name.constData());
            return false;
        }
    }
    return true;
}

}  // namespace tessaro
