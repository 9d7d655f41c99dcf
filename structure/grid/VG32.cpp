#include "structure/grid/VG32.h"

#include "core/TSUtilityLib/Logger.h"
#include "structure/files/open/OpenFile.h"

#include <QByteArray>

#include <climits>
#include <cstdio>
#include <memory>

namespace tessaro {

namespace {

constexpr const char* kVG32ClassName = "VG32::VG32()";

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

VG32::VG32(std::int64_t nx, std::int64_t ny, std::int64_t nz) : PlainVoxelGrid(kVG32ClassName, nx, ny, nz) {}

VG32::VG32(const VGBase<unsigned int>& other) : PlainVoxelGrid(kVG32ClassName, other) {}

VG32::VG32(const VG32& other) : PlainVoxelGrid(kVG32ClassName, static_cast<const VGBase<unsigned int>&>(other)) {}

VG32::VG32(const QString& lesFileName) : PlainVoxelGrid(kVG32ClassName)
{
    std::unique_ptr<std::FILE, FileCloser> file(openFile(lesFileName, QStringLiteral("r")));
    if (!file)
        return;
    unsigned int nx = 0;
    unsigned int ny = 0;
    unsigned int nz = 0;
    const QByteArray name = lesFileName.toUtf8();
    if (std::fscanf(file.get(), "%u %u %u%*[\n ]", &nx, &ny, &nz) != 3) {
        logMessage("VG32::VG32(): '%s' does not begin with the three extents nx ny nz.\n", name.constData());
        return;
    }
    // The extents come from outside: the grid is indexed with int coordinates,
    // so each must lie in 1 .. INT_MAX, and the voxel count must fit 64 bits.
    std::int64_t count = 0;
    if (nx < 1 || ny < 1 || nz < 1 || nx > INT_MAX || ny > INT_MAX || nz > INT_MAX ||
        __builtin_mul_overflow(std::int64_t(nx) * ny, std::int64_t(nz) * sizeof(unsigned int), &count)) {
        logMessage("VG32::VG32(): invalid geometry size (%u, %u, %u) in '%s'\n", nx, ny, nz, name.constData());
        return;
    }
    // Every value takes a digit and a separator (the last one may end the
    // file). A short file leaves its unread voxels 0; but one far too short
    // for a large declared grid is refused before the grid is allocated, so
    // that a few bytes cannot claim gigabytes.
    constexpr std::int64_t smallGrid = std::int64_t(1) << 20;
    const long header = std::ftell(file.get());
    std::fseek(file.get(), 0, SEEK_END);
    const long size = std::ftell(file.get());
    if (header < 0 || size < header || std::fseek(file.get(), header, SEEK_SET) != 0 ||
        (count / std::int64_t(sizeof(unsigned int)) > smallGrid &&
         count / std::int64_t(sizeof(unsigned int)) > (std::int64_t(size - header) + 1) / 2)) {
        logMessage("VG32::VG32(): '%s' is too short for its geometry size (%u, %u, %u).\n", name.constData(), nx, ny,
                   nz);
        return;
    }
    allocate(nx, ny, nz, true);
    logDebug("Geometry size = (%ld, %ld, %ld)\n", static_cast<long>(m_nx), static_cast<long>(m_ny),
             static_cast<long>(m_nz));

    unsigned int* values = m_data.get();
    const std::int64_t planeSize = m_nx * m_ny;
    for (std::int64_t x = 0; x < m_nx; ++x)
        for (std::int64_t y = 0; y < m_ny; ++y) {
            unsigned int* row = values + y * m_nx + x;
            for (std::int64_t z = 0; z < m_nz; ++z) {
                unsigned int v;
                if (std::fscanf(file.get(), "%u", &v) != 1) {
                    // The values read so far stay; the rest of the grid is 0.
                    logMessage("VG32::VG32(): '%s' ends or holds no number at voxel (%lld, %lld, %lld).\n",
                               name.constData(), static_cast<long long>(x), static_cast<long long>(y),
                               static_cast<long long>(z));
                    return;
                }
                row[z * planeSize] = v;
            }
        }
}

bool VG32::writeLesFile(const QString& fileName) const
{
    return writeLes(fileName, true);
}

}  // namespace tessaro
