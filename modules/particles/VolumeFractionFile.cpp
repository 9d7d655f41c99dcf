/*
 * Stores and loads a voxel field of fractions as a TUF container, header first and raw values
 * after it. Both directions move the data in slices of at most kSliceElements values straight
 * through the FILE handle the container opens, and both report failure by throwing. The reader
 * compares the stored extents with the caller's before it touches the output array, and it also
 * accepts data stored as doubles.
 */
#include "modules/particles/VolumeFractionFile.h"

#include "core/TSTufLib/TufFile.h"
#include "core/errors/CmdError.h"
#include "core/settings/SettingsMap.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tessaro {

void VolumeFractionFile::write(const QString& fileName, std::int32_t nx, std::int32_t ny, std::int32_t nz,
                               double voxelLength, const float* fractions)
{
    SettingsMap header;
    header.put("Nx", nx);
    header.put("Ny", ny);
    header.put("Nz", nz);
    header.put("VoxelLength", voxelLength);
    header.put("NumberOfImages", 1);
    header.put("NamesOfImages", "Volume Fractions");
    header.put("EntriesOfImages", "1");
    // Keys put from here to pop carry the Image1 prefix, so the reader finds the value type under
    // "Image1:Types".
    header.push("Image1");
    header.put("Names", "Fraction");
    header.put("Types", "float");
    header.put("Units", "1");
    header.put("Grids", "center");
    header.pop(1);

    TufFile container(fileName);
    container.setHeader(header);
    std::FILE* out = container.openTyped(TufFile::writeMode, "TVF1");
    if (out == nullptr)
        throw CmdError(QString::fromStdString(container.getErrorMessage()));
    // The cast makes the whole product 64-bit. An edge of 2048 voxels already gives 8589934592
    // values, too many for 32 bits.
    const std::int64_t count = static_cast<std::int64_t>(nx) * ny * nz;
    // The last slice takes the remainder: 2500000 values go out as 1048576, 1048576 and 402848. A
    // count of zero writes the header alone.
    for (std::int64_t first = 0; first < count; first += kSliceElements) {
        const auto n = static_cast<std::size_t>(std::min(kSliceElements, count - first));
        if (std::fwrite(fractions + first, sizeof(float), n, out) != n)
            throw FileWriteError(fileWriteErrorText(fileName, QString("%1 of %2 fractions written.").arg(first).arg(count)));
    }
    // Buffered output can still fail at this point, after every fwrite has succeeded, so the
    // result of closing counts as part of the write.
    if (!container.close())
        throw FileWriteError(fileWriteErrorText(fileName, QString::fromStdString(container.getErrorMessage())));
}

// The caller provides room for nx·ny·nz floats. If the data end early, the slices read before the
// exception stay in the array.
void VolumeFractionFile::read(const QString& fileName, std::int32_t nx, std::int32_t ny, std::int32_t nz,
                              float* fractions)
{
    TufFile container(fileName);
    std::FILE* in = container.openTyped(TufFile::readMode, "TVF1");
    if (in == nullptr)
        throw FileOpenError(fileOpenErrorText(fileName, QString::fromStdString(container.getErrorMessage())));
    // A missing key yields -1, which then fails the comparison like any other wrong extent.
    const std::int64_t n[3] = {container.getInt64("Nx", -1), container.getInt64("Ny", -1),
                               container.getInt64("Nz", -1)};
    if (n[0] != nx || n[1] != ny || n[2] != nz)
        throw FileReadError(fileReadErrorText(
            fileName, QString("found nx=%1 ny=%2 nz=%3 in file, but expected nx=%5 ny=%6 nz=%7.")
                          .arg(n[0])
                          .arg(n[1])
                          .arg(n[2])
                          .arg(nx)
                          .arg(ny)
                          .arg(nz)));
    const std::int64_t count = static_cast<std::int64_t>(nx) * ny * nz;
    // Without a type entry the values are taken as 32-bit floats; only "double" as the first entry
    // selects the other branch.
    const std::vector<std::string> types = container.getStringVector("Image1:Types", {});
    const bool isDouble = !types.empty() && types.front() == "double";
    const auto shortData = [&](std::int64_t got) {
        return FileReadError(fileReadErrorText(
            fileName, QString("The data end after %1 of %2 fractions.").arg(got).arg(count)));
    };
    // Doubles need a buffer of their own, since they are twice as wide as the output elements. It
    // never holds more than one slice, so the extra memory stays at 8 MiB.
    if (isDouble) {
        std::vector<double> slice;
        for (std::int64_t first = 0; first < count; first += kSliceElements) {
            const auto len = static_cast<std::size_t>(std::min(kSliceElements, count - first));
            slice.resize(len);
            const std::size_t got = std::fread(slice.data(), sizeof(double), len, in);
            // The count reported is the full slices before this one plus the complete values of
            // the short one.
            if (got != len)
                throw shortData(first + static_cast<std::int64_t>(got));
            std::transform(slice.begin(), slice.end(), fractions + first, [](double v) { return static_cast<float>(v); });
        }
    } else {
        for (std::int64_t first = 0; first < count; first += kSliceElements) {
            const auto len = static_cast<std::size_t>(std::min(kSliceElements, count - first));
            const std::size_t got = std::fread(fractions + first, sizeof(float), len, in);
            if (got != len)
                throw shortData(first + static_cast<std::int64_t>(got));
        }
    }
    container.close();
}

}  // namespace tessaro
