#include "modules/import/StackImageFile.h"

#include "core/TSUtilityLib/Logger.h"

#include <QFileInfo>

#include <tiffio.h>

#include <memory>

namespace tessaro {

namespace {

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

TiffHandle openTiff(const QString& path)
{
    // libtiff's own warnings on unknown tags would flood the log of a stack.
    TIFFSetWarningHandler(nullptr);
    return TiffHandle(TIFFOpen(QFile::encodeName(path).constData(), "r"));
}

}  // namespace

bool StackImageFile::open(const QString& path)
{
    m_fileName = path;
    m_tiff16 = false;
    m_image = QImage();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff")) {
        if (TiffHandle tif = openTiff(path)) {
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
    m_samples.assign(std::size_t(m_width) * std::size_t(m_height), 0);
    TiffHandle tif = openTiff(m_fileName);
    if (!tif)
        return false;
    const tmsize_t lineSize = TIFFScanlineSize(tif.get());
    if (lineSize < tmsize_t(m_width) * 2)
        return false;
    std::vector<std::uint16_t> line(std::size_t(lineSize + 1) / 2);
    for (int y = 0; y < m_height; ++y) {
        // A failed scanline would leave zeros that look like data.
        if (TIFFReadScanline(tif.get(), line.data(), std::uint32_t(y), 0) < 0)
            return false;
        std::copy(line.begin(), line.begin() + m_width, m_samples.begin() + std::ptrdiff_t(y) * m_width);
    }
    return true;
}

}  // namespace tessaro
