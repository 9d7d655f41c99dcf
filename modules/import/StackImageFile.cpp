#include "modules/import/StackImageFile.h"

#include "core/TSUtilityLib/Logger.h"

#include <QFileInfo>

#include <tiffio.h>

#include <algorithm>
#include <memory>

namespace tessaro {

namespace {

TIFF* openTiff(const QString& path)
{
    // libtiff's own warnings on unknown tags would flood the log of a stack.
    // The handler is process-wide: set once, not by every reading thread.
    static const bool quiet = [] {
        TIFFSetWarningHandler(nullptr);
        return true;
    }();
    (void)quiet;
    return TIFFOpen(QFile::encodeName(path).constData(), "r");
}

}  // namespace

void StackImageFile::TiffCloser::operator()(tiff* tif) const
{
    TIFFClose(tif);
}

StackImageFile::StackImageFile() = default;
StackImageFile::~StackImageFile() = default;

bool StackImageFile::open(const QString& path)
{
    m_fileName = path;
    m_tiff16 = false;
    m_tif.reset();
    m_image = QImage();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff")) {
        if (TIFF* opened = openTiff(path)) {
            std::unique_ptr<tiff, TiffCloser> tif(opened);
            std::uint32_t width = 0, height = 0;
            std::uint16_t bps = 0, spp = 1, photometric = 0, format = SAMPLEFORMAT_UINT;
            TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
            TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
            TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bps);
            TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &spp);
            TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
            TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLEFORMAT, &format);
            logDebug("TIFF: width: %d, height: %d, bps: %d, spp: %d\n", int(width), int(height), int(bps), int(spp));
            logDebug("photometric interpretation is %u\n", unsigned(photometric));
            logDebug("sample format is %u\n", unsigned(format));
            if (bps == 16 && spp == 1) {
                m_width = int(width);
                m_height = int(height);
                m_bitDepth = 16;
                m_tiff16 = true;
                m_tif = std::move(tif);
                return m_width > 0 && m_height > 0;
            }
        }
    }
    m_reader.setFileName(path);
    const QSize size = m_reader.size();
    m_width = size.width();
    m_height = size.height();
    m_bitDepth = 8;
    return size.isValid();
}

void StackImageFile::setCrop(int x0, int y0, int width, int height)
{
    m_cropX = x0;
    m_cropY = y0;
    m_cropWidth = width;
    m_cropHeight = height;
}

bool StackImageFile::readPixels()
{
    if (m_tiff16)
        return readTiff16();
    m_reader.setFileName(m_fileName);
    m_reader.setClipRect(QRect(m_cropX, m_cropY, m_cropWidth, m_cropHeight));
    QImage image;
    if (!m_reader.read(&image))
        return false;
    m_image = image.convertToFormat(QImage::Format_RGB32);
    return m_image.width() >= m_cropWidth && m_image.height() >= m_cropHeight;
}

bool StackImageFile::readTiff16()
{
    // Scanlines are read once, from the top: compressed strips allow no other order.
    std::unique_ptr<tiff, TiffCloser> tif = std::move(m_tif);
    if (!tif)
        tif.reset(openTiff(m_fileName));
    if (!tif)
        return false;
    // Rows are stored as they decode: a small file that claims a huge image
    // fails at its first missing row instead of allocating the claim.
    m_samples.clear();
    const tmsize_t lineSize = TIFFScanlineSize(tif.get());
    if (lineSize < tmsize_t(m_width) * 2)
        return false;
    const bool direct = lineSize == tmsize_t(m_width) * 2;
    std::vector<std::uint16_t> line(direct ? 0 : std::size_t(lineSize + 1) / 2);
    const int lastRow = m_cropHeight > 0 ? std::min(m_height, m_cropY + m_cropHeight) : m_height;
    for (int y = 0; y < lastRow; ++y) {
        m_samples.resize(std::size_t(y + 1) * std::size_t(m_width));
        std::uint16_t* target = m_samples.data() + std::ptrdiff_t(y) * m_width;
        // A failed scanline would leave values that look like data.
        if (TIFFReadScanline(tif.get(), direct ? target : line.data(), std::uint32_t(y), 0) < 0)
            return false;
        if (!direct)
            std::copy(line.begin(), line.begin() + m_width, target);
    }
    return true;
}

}  // namespace tessaro
