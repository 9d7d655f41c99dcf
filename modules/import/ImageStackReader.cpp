#include "modules/import/ImageStackReader.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ParallelProgress.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "modules/import/StackImageFile.h"
#include "structure/files/Histogram.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG16.h"
#include "structure/grid/VG8.h"

#include <cstdint>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <atomic>

namespace tessaro {

ImageStackReader::ImageStackReader(int mode, bool allFiles, const QString& fileName, int first, int last,
                                   int cutStartX, int cutStartY, int cutLengthX, int cutLengthY,
                                   std::vector<std::uint32_t> thresholds, std::vector<std::int32_t> materialIDs)
    : m_mode(mode), m_allFiles(allFiles), m_fileName(fileName), m_first(first), m_last(last),
      m_cutStartX(cutStartX), m_cutStartY(cutStartY), m_cutLengthX(cutLengthX), m_cutLengthY(cutLengthY),
      m_thresholds(std::move(thresholds)), m_materialIDs(std::move(materialIDs)),
      m_histogram(std::make_unique<Histogram>())
{
}

ImageStackReader::ImageStackReader(bool allFiles, int first, int last, int cutStartX, int cutStartY,
                                   int cutLengthX, int cutLengthY, const QString& fileName)
    : ImageStackReader(HistogramMode, allFiles, fileName, first, last, cutStartX, cutStartY, cutLengthX,
                       cutLengthY, {}, {})
{
}

ImageStackReader::~ImageStackReader() = default;

QStringList ImageStackReader::fileNames()
{
    QStringList names;
    if (m_allFiles) {
        const QFileInfo info(m_fileName);
        const QString folder = info.absolutePath();
        const QString filter = QStringLiteral("*.") + info.suffix();
        // Qt's default listing order: by name, ignoring case.
        const QStringList entries =
            QDir(folder).entryList({filter}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        logDebug("Folder:          %s.\n", qPrintable(folder));
        logDebug("Suffix:          %s.\n", qPrintable(filter));
        logDebug("Number of files: %d.\n", int(entries.size()));
        for (const QString& entry : entries)
            names.append(folder + QLatin1Char('/') + entry);
        m_first = 0;
        m_last = int(entries.size()) - 1;
        return names;
    }
    const int digits = int(m_fileName.count(QLatin1Char('#')));
    if (digits == 0) {
        m_first = 0;
        m_last = 0;
        return {m_fileName};
    }
    for (int i = m_first; i <= m_last; ++i) {
        const QString number = QStringLiteral("%1").arg(i, digits, 10, QLatin1Char('0'));
        QString name;
        for (int c = 0; c < m_fileName.size(); ++c) {
            if (m_fileName[c] != QLatin1Char('#')) {
                name += m_fileName[c];
                continue;
            }
            name += number;
            while (c + 1 < m_fileName.size() && m_fileName[c + 1] == QLatin1Char('#'))
                ++c;
        }
        names.append(name);
    }
    return names;
}

std::int32_t ImageStackReader::materialOf(std::uint32_t value) const
{
    const std::size_t n = m_thresholds.size();
    auto idAt = [this](std::size_t k) { return k < m_materialIDs.size() ? m_materialIDs[k] : 0; };
    if (n == 0)
        return idAt(0);
    if (value > m_thresholds[n - 1])
        return idAt(n);
    const std::size_t searched = m_materialIDs.empty() ? 0 : std::min(n, m_materialIDs.size() - 1);
    for (std::size_t k = 0; k < searched; ++k)
        if (m_thresholds[k] >= value)
            return idAt(k);
    return idAt(n);
}

std::unique_ptr<VG> ImageStackReader::takeStructure()
{
    return std::move(m_structure);
}

std::unique_ptr<VG8> ImageStackReader::takeGrid8()
{
    return std::move(m_grid8);
}

std::unique_ptr<VG16> ImageStackReader::takeGrid16()
{
    return std::move(m_grid16);
}

bool ImageStackReader::read(QString& error)
{
    m_structure.reset();
    m_grid8.reset();
    m_grid16.reset();
    const QStringList files = fileNames();
    auto fail = [&](const QString& text) {
        error = text;
        m_structure.reset();
        m_grid8.reset();
        m_grid16.reset();
        return false;
    };
    if (files.isEmpty())
        return fail(QStringLiteral("No files found to read.\n"));
    StackImageFile image;
    if (!image.open(files.front()))
        return fail(QStringLiteral("Could not read file '") + files.front() + QStringLiteral("'."));
    const int width = image.width(), height = image.height(), depth = image.bitDepth();
    const int x0 = m_cutStartX - 1, y0 = m_cutStartY - 1;
    if (m_cutStartX < 1 || m_cutStartY < 1 || m_cutLengthX < 1 || m_cutLengthY < 1 ||
        std::int64_t(x0) + m_cutLengthX > width || std::int64_t(y0) + m_cutLengthY > height)
        return fail(QStringLiteral("Cutting length out of range"));
    const int nz = int(files.size());
    if (m_mode == StructureMode) {
        m_structure = std::make_unique<VG>();
        m_structure->resize(m_cutLengthX, m_cutLengthY, nz);
    } else if (m_mode == GrayValueMode) {
        if (depth == 16)
            m_grid16 = std::make_unique<VG16>(m_cutLengthX, m_cutLengthY, nz);
        else
            m_grid8 = std::make_unique<VG8>(m_cutLengthX, m_cutLengthY, nz);
    }

    // Slices are read on all threads, each with its own file reader; a
    // failure is reported for the first image in stack order that fails, as
    // a serial read would. Histograms are counted on one thread (the
    // histogram has no merge).
    enum Failure : int { NoFailure = 0, SizeDiffers, DepthDiffers, ReadFailed };
    std::vector<int> failures(std::size_t(nz), NoFailure);
    std::atomic<int> firstFailure{nz};
    const bool parallel = m_mode != HistogramMode;
    ParallelProgress progress(QStringLiteral("Importing Images"), nz);
#pragma omp parallel if (parallel)
    {
        StackImageFile slice;
#pragma omp for schedule(dynamic, 1)
        for (int i = 0; i < nz; ++i) {
            progress.tick();
            if (progress.cancelled || i > firstFailure.load(std::memory_order_relaxed))
                continue;
            int failure = NoFailure;
            if (!slice.open(files[i]) || slice.width() != width || slice.height() != height)
                failure = SizeDiffers;
            else if (slice.bitDepth() != depth)
                failure = DepthDiffers;
            else {
                slice.setCrop(x0, y0, m_cutLengthX, m_cutLengthY);
                if (!slice.readPixels())
                    failure = ReadFailed;
            }
            if (failure != NoFailure) {
                failures[std::size_t(i)] = failure;
                int seen = firstFailure.load(std::memory_order_relaxed);
                while (i < seen && !firstFailure.compare_exchange_weak(seen, i, std::memory_order_relaxed)) {
                }
                continue;
            }
            copySlice(slice, i, depth);
        }
    }
    const int failed = firstFailure.load();
    if (failed < nz) {
        const QString& path = files[failed];
        switch (failures[std::size_t(failed)]) {
        case SizeDiffers:
            return fail(QStringLiteral("Inconsistent input image sizes. Image ") + path +
                        QStringLiteral(" has different image size than first image.\n"));
        case DepthDiffers:
            return fail(QStringLiteral("Inconsistent input image bit depths. Image ") + path +
                        QStringLiteral(" has different bit depth than first image.\n"));
        default:
            return fail(QStringLiteral("Could not read file '") + path + QStringLiteral("'."));
        }
    }
    // Only the main thread's ticks look at the flag, and it may have taken
    // none after the cancel: the last look is here.
    if (progress.cancelled || isProgressCancelled())
        return fail(QStringLiteral("Cancelled."));
    return true;
}

void ImageStackReader::copySlice(const StackImageFile& slice, int z, int depth)
{
    const int lx = m_cutLengthX, ly = m_cutLengthY;
    for (int y = 0; y < ly; ++y) {
        if (m_grid16 && slice.isTiff16()) {
            std::copy_n(slice.row16(y), lx, m_grid16->data() + m_grid16->index(0, y, z));
            continue;
        }
        for (int x = 0; x < lx; ++x) {
            const std::uint32_t v = slice.value(x, y);
            if (m_mode == StructureMode)
                // Whole planes per thread: no byte of the packed grid is shared.
                m_structure->set(x, y, z, static_cast<unsigned char>(materialOf(v)));
            else if (m_grid16)
                m_grid16->set(x, y, z, static_cast<unsigned short>(v));
            else if (m_grid8)
                m_grid8->set(x, y, z, static_cast<unsigned char>(v));
            else
                // 16-bit images count by their high byte into the 256 bins.
                m_histogram->add(depth == 16 ? v >> 8 : v);
        }
    }
}

bool checkImageStack(ImageStackReader& reader, int cutStartX, int cutStartY, int cutLengthX, int cutLengthY,
                     QString& error)
{
    const QStringList files = reader.fileNames();
    if (files.isEmpty()) {
        error = QStringLiteral("No files found to read.\n");
        return false;
    }
    ProgressScope progress(QStringLiteral("Testing Image stack files..."), files.size());
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    std::int64_t count = 0;
    for (const QString& path : files) {
        const QFileInfo info(path);
        const QString suffix = info.suffix();
        const QByteArray lower = suffix.toLower().toLatin1();
        if (!formats.contains(lower) && lower != "tiff") {
            error = suffix + QStringLiteral(" files not supported.");
            for (const QByteArray& format : formats)
                logDebug("%s\n", format.constData());
            return false;
        }
        if (!info.exists()) {
            error = QStringLiteral("Could not find file '") + path + QStringLiteral("'.");
            return false;
        }
        if (!info.isReadable()) {
            error = QStringLiteral("No permission to read the file '") + path + QStringLiteral("'.");
            return false;
        }
        advanceProgress(count);
        if (isProgressCancelled()) {
            error = QStringLiteral("Importing cancelled by user.");
            return false;
        }
    }
    const QSize size = QImageReader(files.front()).size();
    const int extent[2] = {size.width(), size.height()};
    const int start[2] = {cutStartX, cutStartY};
    const int length[2] = {cutLengthX, cutLengthY};
    for (int a = 0; a < 2; ++a) {
        if (start[a] < 1 || start[a] > extent[a]) {
            error = QStringLiteral("Cutting start out of range");
            return false;
        }
        // In 64 bits: a length near the int range would overflow into the extent.
        if (std::int64_t(start[a]) - 1 + length[a] > extent[a]) {
            error = QStringLiteral("Cutting length out of range");
            return false;
        }
    }
    return true;
}

}  // namespace tessaro
