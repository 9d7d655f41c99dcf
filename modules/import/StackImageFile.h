#pragma once

#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct tiff;

namespace tessaro {

// One image of a stack. 16-bit single-sample TIFF images are read through
// libtiff, every other image through Qt's image reader; colour pixels give
// the grey value (11 red + 16 green + 5 blue) / 32. A crop set before
// readPixels() limits the decoded part (Qt's clip rectangle) and the offsets
// of value().
class StackImageFile
{
public:
    StackImageFile();
    ~StackImageFile();
    StackImageFile(const StackImageFile&) = delete;
    StackImageFile& operator=(const StackImageFile&) = delete;

    // Width, height and bit depth of the file; false when no reader knows it.
    bool open(const QString& path);
    void setCrop(int x0, int y0, int width, int height);
    // False when the image (or a scanline of a 16-bit TIFF) cannot be read.
    bool readPixels();
    // Grey value at (x, y) of the crop.
    std::uint32_t value(int x, int y) const
    {
        if (m_tiff16)
            return m_samples[std::size_t(y + m_cropY) * std::size_t(m_width) + std::size_t(x + m_cropX)];
        const QRgb p = reinterpret_cast<const QRgb*>(m_image.constScanLine(y))[x];
        return (11u * std::uint32_t(qRed(p)) + 16u * std::uint32_t(qGreen(p)) + 5u * std::uint32_t(qBlue(p))) / 32u;
    }

    // Row y of the crop of a 16-bit TIFF image, cropWidth values.
    const std::uint16_t* row16(int y) const
    {
        return m_samples.data() + std::size_t(y + m_cropY) * std::size_t(m_width) + std::size_t(m_cropX);
    }

    const QString& fileName() const { return m_fileName; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int bitDepth() const { return m_bitDepth; }
    bool isTiff16() const { return m_tiff16; }

private:
    bool readTiff16();

    struct TiffCloser {
        void operator()(tiff* tif) const;
    };

    QString m_fileName;
    int m_width = 0;
    int m_height = 0;
    int m_bitDepth = 8;
    bool m_tiff16 = false;
    // Kept open from open() to readPixels(), so each image is opened once.
    std::unique_ptr<tiff, TiffCloser> m_tif;
    QImage m_image;
    QImageReader m_reader;
    std::vector<std::uint16_t> m_samples;
    int m_cropX = 0;
    int m_cropY = 0;
    int m_cropWidth = 0;
    int m_cropHeight = 0;
};

}  // namespace tessaro
