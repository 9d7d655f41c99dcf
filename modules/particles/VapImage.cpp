/*
 * Streams one named image of a "VAP1" container to a caller as floats. The header is read first
 * and offered to accept, so the caller can size its storage or refuse; only then are type and byte
 * size checked and the data read in chunks. Each chunk goes to store in ascending voxel order,
 * either from an internal buffer or from the address that target supplied.
 */
#include "modules/particles/VapImage.h"

#include "core/TSTufLib/TufFile.h"
#include "core/errors/CmdError.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace tessaro {

namespace {

// Largest extent that the 32-bit nx, ny and nz can hold.
constexpr std::int64_t kMaxExtent = std::numeric_limits<std::int32_t>::max();

// Keys have the form "Image2:Types" for image 2; an entry that is absent or has no values gives an
// empty string.
std::string firstEntry(TufFile& container, std::int32_t image, const char* key)
{
    const std::string full = "Image" + std::to_string(image) + ":" + key;
    const std::vector<std::string> entries = container.getStringVector(full.c_str(), {});
    return entries.empty() ? std::string() : entries.front();
}

bool openImage(TufFile& container, const char* image, VapImage& out, std::int32_t& index, QString& message)
{
    if (container.openTyped(TufFile::readMode, "VAP1") == nullptr) {
        message = QString::fromStdString(container.getErrorMessage());
        return false;
    }
    // The fallback -1 is outside the accepted range, so an absent extent is refused by the same
    // check as a negative one.
    const std::int64_t n[3] = {container.getInt64("Nx", -1), container.getInt64("Ny", -1),
                               container.getInt64("Nz", -1)};
    for (const std::int64_t v : n) {
        if (v < 0 || v > kMaxExtent) {
            message = fileReadErrorText(container.getFileName(),
                                        QString("extents %1 x %2 x %3").arg(n[0]).arg(n[1]).arg(n[2]),
                                        "non-negative 32-bit counts Nx, Ny and Nz");
            return false;
        }
    }
    out.nx = static_cast<std::int32_t>(n[0]);
    out.ny = static_cast<std::int32_t>(n[1]);
    out.nz = static_cast<std::int32_t>(n[2]);
    // A negative index is not a failure here: the function still returns true, and read() handles
    // the missing image after the extents are known.
    index = container.imageIndex(image);
    if (index >= 0) {
        out.type = firstEntry(container, index, "Types");
        out.grid = firstEntry(container, index, "Grids");
    }
    return true;
}

}  // namespace

bool VapImage::read(const QString& fileName, const char* image, std::int32_t components, const Accept& accept,
                    const Store& store, QString& message, const Target& target)
{
    TufFile container(fileName);
    VapImage info;
    std::int32_t index = -1;
    if (!openImage(container, image, info, index, message))
        return false;
    if (index < 0) {
        // The caller still sees the extents: a grid keeps them on this
        // failure as on every later one.
        const QString missing = QString::fromStdString(container.getErrorMessage());
        // The answer is ignored and message is overwritten afterwards, since accept may have put
        // its own text there. The container's error text was saved before the call.
        accept(info, message);
        message = missing;
        return false;
    }
    if (!accept(info, message))
        return false;
    // Checked again because accept may let another type pass, and the value size below depends on
    // it.
    if (info.type != "double" && info.type != "float") {
        message = QString("%1 is neither float or double.").arg(image);
        return false;
    }
    const bool isDouble = info.type == "double";
    const std::uint64_t valueSize = isDouble ? sizeof(double) : sizeof(float);
    const std::int64_t count = static_cast<std::int64_t>(info.nx) * info.ny * info.nz;
    const std::uint64_t expected = static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(components) * valueSize;
    // The container's own record of the image size must cover the grid
    // before the data drive the reads.
    if (container.imageByteSize(index) < expected) {
        message = fileReadErrorText(fileName, QString("%1 bytes of image '%2'").arg(container.imageByteSize(index)).arg(image),
                                    QString("%1 bytes for %2 x %3 x %4 values").arg(expected).arg(info.nx).arg(info.ny).arg(info.nz));
        return false;
    }
    std::FILE* in = container.seekToImage(index);
    if (in == nullptr) {
        message = QString::fromStdString(container.getErrorMessage());
        return false;
    }
    // Chunks of whole voxels, converted to float as they come.
    constexpr std::int64_t kChunkVoxels = 1 << 16;
    std::vector<double> doubles;
    // Sized for the largest chunk: with 3 components and at least 65536 voxels that is 196608
    // floats. A smaller image takes only what it needs.
    std::vector<float> floats(static_cast<std::size_t>(std::min(count, kChunkVoxels) * components));
    if (isDouble)
        doubles.resize(floats.size());
    // 100000 voxels are read as 65536 and then 34464. An image with no voxels skips the loop, so
    // store is never called and the read succeeds.
    for (std::int64_t first = 0; first < count; first += kChunkVoxels) {
        const std::int64_t n = std::min(kChunkVoxels, count - first);
        const std::size_t values = static_cast<std::size_t>(n * components);
        // Only float data can go straight to the target; doubles need the conversion below and
        // therefore stay in the buffers.
        float* const into = !isDouble && target ? target(first, n) : floats.data();
        const std::size_t got = isDouble ? std::fread(doubles.data(), sizeof(double), values, in)
                                         : std::fread(into, sizeof(float), values, in);
        if (got != values) {
            // Values read are divided by components, so the reported position counts whole voxels.
            message = fileReadErrorText(fileName, QString("the data of image '%1' end at voxel %2").arg(image).arg(first + static_cast<std::int64_t>(got) / components),
                                        QString("%1 voxels").arg(count));
            return false;
        }
        if (isDouble)
            std::transform(doubles.begin(), doubles.begin() + static_cast<std::ptrdiff_t>(values), floats.begin(),
                           [](double v) { return static_cast<float>(v); });
        store(first, into, n);
    }
    container.close();
    return true;
}

}  // namespace tessaro
