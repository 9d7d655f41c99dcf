/*
 * Writes the current image to disk as bare voxel bytes, as a typed header followed by those bytes,
 * or as a stack of PNG slices. saveTrwImage closes its header file first and then lets
 * saveRawImage append the voxels, so both formats share one voxel order: x fastest, then y, then
 * z. Failures return false with `error` set, and whatever has been written by then stays on disk.
 */
#include "modules/imageprocessing/commands/ImageExport.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "core/results/BuildInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "modules/imageprocessing/GrayValueImage.h"

#include <QDateTime>
#include <QFile>
#include <QImage>

#include <cstdio>
#include <vector>

namespace tessaro {

namespace {

const char* const kSliceExportCancelled = "Save 2D-images was cancelled!";

QString cannotWrite(const QString& fileName)
{
    return QStringLiteral("The file '%1' cannot be written.").arg(fileName);
}

}  // namespace

// Writes slice by slice through one buffer, so the extra memory is a single z slice. With `append`
// the voxels go behind the existing content, which is how the header of a TRW file survives;
// otherwise an existing file is overwritten.
bool saveRawImage(const QString& fileName, bool append, QString& error)
{
    std::FILE* file = std::fopen(QFile::encodeName(fileName).constData(), append ? "a+b" : "wb");
    if (!file) {
        error = QStringLiteral("The file '%1' cannot be opened for writing.").arg(fileName);
        return false;
    }
    const int nx = GrayValueImage::nx(), ny = GrayValueImage::ny(), nz = GrayValueImage::nz();
    const bool wide = GrayValueImage::is16Bit();
    const std::size_t bytes = wide ? 2 : 1;
    std::vector<unsigned char> slice(static_cast<std::size_t>(nx) * ny * bytes);
    ProgressScope progress(QStringLiteral("Save Image"), nz);
    bool ok = true;
    for (int z = 0; z < nz && ok; ++z) {
        progress.value = z;
        ProgressData::instance().setValue(z);
        std::size_t i = 0;
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const std::uint16_t v = GrayValueImage::value(x, y, z);
                // The low byte goes first whatever the byte order of the machine: 0x1234 is stored
                // as 34 12.
                slice[i++] = static_cast<unsigned char>(v & 0xff);
                if (wide)
                    slice[i++] = static_cast<unsigned char>(v >> 8);  // little-endian
            }
        // A short write, for example on a full disk, ends the loop through its condition.
        ok = std::fwrite(slice.data(), 1, slice.size(), file) == slice.size();
    }
    // fclose stands on the left so that it runs even after a failed write. Its result counts too,
    // because buffered bytes may reach the disk only here.
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
        error = cannotWrite(fileName);
    return ok;
}

// The header describes exactly one image with one entry, and its extents and type must match the
// bytes appended after it, so both are taken from the same store.
bool saveTrwImage(const QString& fileName, const QString& imageName, QString& error)
{
    SettingsMap header;
    header.put(QStringLiteral("TufVersion"), "TRW1");
    header.put(QStringLiteral("DateOfCreation"),
               QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yy  hh:mm:ss")));
    header.put(QStringLiteral("TessaroEdition"), BuildInfo::releaseText());
    header.put(QStringLiteral("TessaroRevision"), BuildInfo::revision());
    header.put(QStringLiteral("TessaroPlatform"), BuildInfo::platform());
    header.put(QStringLiteral("NameOfCreator"), QString::fromStdString(userName()));
    header.put(QStringLiteral("Nx"), GrayValueImage::nx());
    header.put(QStringLiteral("Ny"), GrayValueImage::ny());
    header.put(QStringLiteral("Nz"), GrayValueImage::nz());
    header.put(QStringLiteral("VoxelLength"), GrayValueImage::voxelLength());
    header.put(QStringLiteral("NumberOfImages"), "1");
    header.put(QStringLiteral("NamesOfImages"), imageName);
    header.put(QStringLiteral("EntriesOfImages"), "1");
    header.put(QStringLiteral("Image1:Names"), imageName);
    header.put(QStringLiteral("Image1:Types"), GrayValueImage::is16Bit() ? "uint16" : "uint8");
    header.put(QStringLiteral("Image1:Grids"), "center");
    header.put(QStringLiteral("Image1:Units"), "grayval");
    // Checked before the file is opened, so an empty name gets its own message.
    if (fileName.isEmpty()) {
        error = QStringLiteral("no file-name given");
        return false;
    }
    {
        // The block ends the life of the header writer before the same file is opened again for
        // appending. The explicit close brings write errors to light while they can still be
        // reported.
        TufFile tuf(fileName);
        tuf.setHeader(header);
        if (!tuf.openTyped(TufFile::writeMode, "TRW1") || !tuf.close()) {
            error = cannotWrite(fileName) + QLatin1Char(' ') + QString::fromStdString(tuf.getErrorMessage());
            return false;
        }
    }
    return saveRawImage(fileName, true, error);
}

// Saves the slices `first` to `last`, 0-based and inclusive, across the given axis. Any direction
// other than "X" or "Y" is cut along z, yet its text still goes into the file names.
bool save2DImages(const QString& prefix, const QString& direction, int first, int last, QString& error)
{
    const int nx = GrayValueImage::nx(), ny = GrayValueImage::ny(), nz = GrayValueImage::nz();
    std::printf("dir: %s, size: (%d,%d,%d).\n", direction.toLocal8Bit().constData(), nx, ny, nz);
    std::fflush(stdout);
    const int axis = direction == QLatin1String("X") ? 0 : direction == QLatin1String("Y") ? 1 : 2;
    const int count = axis == 0 ? nx : axis == 1 ? ny : nz;
    // An x slice shows y across and z down, a y slice x across and z down, a z slice x across and
    // y down.
    const int width = axis == 0 ? ny : nx;
    const int height = axis == 2 ? ny : nz;
    // A range with first > last skips this check, and the loop below then writes nothing and
    // reports success.
    if (first <= last && (first < 0 || last >= count)) {
        error = QStringLiteral("The slices %1 to %2 do not lie within 0 to %3.").arg(first).arg(last).arg(count - 1);
        return false;
    }
    ProgressScope progress(QStringLiteral("Save 2D Images"), count);
    // Announced on the console first, then warned about inside the progress level.
    const bool wide = GrayValueImage::is16Bit();
    if (wide)
        messageBoxWarning(nullptr, QStringLiteral("Save 2D-Images"),
                          QStringLiteral("Attention 16bit data is sampled to 8bit in exported PNG stack!"), MsgOk, MsgOk);
    QImage image(width, height, QImage::Format_RGB32);
    for (int i = first; i <= last; ++i) {
        progress.value = i;
        ProgressData::instance().setValue(i);
        for (int row = 0; row < height; ++row) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
            for (int col = 0; col < width; ++col) {
                const int x = axis == 0 ? i : col, y = axis == 0 ? col : axis == 1 ? i : row, z = axis == 2 ? i : row;
                const std::uint16_t v = GrayValueImage::value(x, y, z);
                // Keeps the high byte of 16-bit data, with no stretching to the range in use:
                // 65535 becomes 255, but everything below 256 turns black.
                const int g = wide ? v >> 8 : v;
                line[col] = qRgba(g, g, g, 255);
            }
        }
        // Asked once per slice, before saving, so a cancel drops the slice just drawn and keeps
        // the files of the earlier ones.
        if (ProgressData::instance().isCancelled()) {
            error = QString::fromLatin1(kSliceExportCancelled);
            return false;
        }
        // File numbers are 1-based and padded to five digits, so they sort by name: prefix "a_",
        // direction "X" and i = 0 give a_X00001.png.
        const QString name = prefix + direction + QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0')) +
                             QStringLiteral(".png");
        if (!image.save(name, "PNG")) {
            error = cannotWrite(name);
            return false;
        }
    }
    // The scale covers all slices of the axis, so a partial range has to be moved to the end by
    // hand.
    ProgressData::instance().setValue(count);
    return true;
}

}  // namespace tessaro
