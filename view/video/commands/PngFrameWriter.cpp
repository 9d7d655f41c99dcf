#include "view/video/commands/PngFrameWriter.h"

#include <QFile>
#include <QImage>

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace tessaro {

namespace {

// A strip holds at least this much filtered row data: deflate starts each
// strip with an empty window, so a strip of four 32 KiB windows loses well
// under 1 % of the size.
constexpr std::size_t minimumStripBytes = 128 * 1024;

// Qt maps quality 80 to zlib level 1.
constexpr int qtPngQuality = 80;

// Formats whose channels have more than 8 bits; Qt's writer keeps what it
// can of them.
bool deeperThan8Bits(QImage::Format format)
{
    switch (format) {
    case QImage::Format_BGR30:
    case QImage::Format_A2BGR30_Premultiplied:
    case QImage::Format_RGB30:
    case QImage::Format_A2RGB30_Premultiplied:
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        return true;
    default:
        return false;
    }
}

void putBigEndian(unsigned char* at, unsigned long value)
{
    at[0] = static_cast<unsigned char>(value >> 24);
    at[1] = static_cast<unsigned char>(value >> 16);
    at[2] = static_cast<unsigned char>(value >> 8);
    at[3] = static_cast<unsigned char>(value);
}

// crc32_z restarts at 0 when given no data, so empty data is skipped.
unsigned long crcOf(unsigned long crc, const unsigned char* data, std::size_t size)
{
    return size == 0 ? crc : crc32_z(crc, data, size);
}

// A row of 0xAARRGGBB pixels as R, G, B (and A) bytes; returns the end.
unsigned char* copyRgb(const QRgb* pixel, int width, unsigned char* out)
{
    for (int x = 0; x < width; ++x, out += 3) {
        out[0] = static_cast<unsigned char>(pixel[x] >> 16);
        out[1] = static_cast<unsigned char>(pixel[x] >> 8);
        out[2] = static_cast<unsigned char>(pixel[x]);
    }
    return out;
}

unsigned char* copyRgba(const QRgb* pixel, int width, unsigned char* out)
{
    for (int x = 0; x < width; ++x, out += 4) {
        out[0] = static_cast<unsigned char>(pixel[x] >> 16);
        out[1] = static_cast<unsigned char>(pixel[x] >> 8);
        out[2] = static_cast<unsigned char>(pixel[x]);
        out[3] = static_cast<unsigned char>(pixel[x] >> 24);
    }
    return out;
}

bool writeBytes(QFile& file, const void* data, std::size_t size)
{
    return file.write(static_cast<const char*>(data), qint64(size)) == qint64(size);
}

bool writeChunk(QFile& file, const char* type, const unsigned char* data, std::size_t size)
{
    unsigned char head[8];
    putBigEndian(head, static_cast<unsigned long>(size));
    std::memcpy(head + 4, type, 4);
    unsigned char crc[4];
    putBigEndian(crc, crcOf(crcOf(0, head + 4, 4), data, size));
    return writeBytes(file, head, 8) && writeBytes(file, data, size) && writeBytes(file, crc, 4);
}

}  // namespace

bool PngFrameWriter::write(const QImage& image, const QString& path)
{
    if (image.isNull())
        return false;
    if (deeperThan8Bits(image.format()))
        return image.save(path, "PNG", qtPngQuality);

    const bool alpha = image.hasAlphaChannel();
    // Rendered frames are RGB32 already: their bytes are reordered on the
    // threads below, not in one more pass here.
    const QImage source = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int width = source.width();
    const int height = source.height();
    const std::size_t channels = alpha ? 4 : 3;
    const std::size_t pixelBytes = std::size_t(width) * channels;
    const std::size_t rowBytes = 1 + pixelBytes;
    const int rowsPerStrip = int(std::min<std::size_t>(
        std::size_t(height), std::max<std::size_t>(1, (minimumStripBytes + rowBytes - 1) / rowBytes)));
    const int stripCount = (height + rowsPerStrip - 1) / rowsPerStrip;
    m_strips.resize(std::size_t(stripCount));
    for (int s = 0; s < stripCount; ++s) {
        const std::size_t rows = std::size_t(std::min(rowsPerStrip, height - s * rowsPerStrip));
        Strip& strip = m_strips[std::size_t(s)];
        strip.rows.resize(rows * rowBytes);
        // Room for stored blocks at worst, and the sync flush's empty block.
        strip.deflated.resize(compressBound(uLong(strip.rows.size())) + 64);
    }

    // The first strip's chunk starts with the zlib header (deflate, 32 KiB
    // window, level 1 flagged as fastest); the last one ends with the Adler-32
    // of all filtered rows, added below once every strip's sum is known.
    static const unsigned char zlibHead[2] = {0x78, 0x01};
    const unsigned char idat[4] = {'I', 'D', 'A', 'T'};

    // zlib and the copies neither throw nor allocate beyond deflate's own
    // state, whose failure marks the strip.
#pragma omp parallel for schedule(dynamic, 1) if (stripCount > 1)
    for (int s = 0; s < stripCount; ++s) {
        Strip& strip = m_strips[std::size_t(s)];
        strip.ok = false;
        const int firstRow = s * rowsPerStrip;
        const int rows = int(strip.rows.size() / rowBytes);
        unsigned char* out = strip.rows.data();
        for (int y = firstRow; y < firstRow + rows; ++y) {
            *out++ = 0;  // filter None
            const QRgb* pixel = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            if (alpha)
                out = copyRgba(pixel, width, out);
            else
                out = copyRgb(pixel, width, out);
        }
        strip.adler = adler32_z(adler32_z(0, nullptr, 0), strip.rows.data(), strip.rows.size());

        z_stream stream{};
        if (deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            continue;
        const bool last = s == stripCount - 1;
        stream.next_in = strip.rows.data();
        stream.avail_in = uInt(strip.rows.size());
        stream.next_out = strip.deflated.data();
        stream.avail_out = uInt(strip.deflated.size());
        const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
        // A sync flush is complete when deflate leaves output room over.
        const bool done = last ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0 && stream.avail_out > 0;
        const std::size_t size = strip.deflated.size() - stream.avail_out;
        deflateEnd(&stream);
        if (!done)
            continue;
        strip.deflatedSize = size;
        unsigned long crc = crcOf(0, idat, 4);
        if (s == 0)
            crc = crcOf(crc, zlibHead, 2);
        strip.crc = crcOf(crc, strip.deflated.data(), size);
        strip.ok = true;
    }

    unsigned long adler = m_strips[0].adler;
    for (int s = 1; s < stripCount; ++s)
        adler = adler32_combine(adler, m_strips[std::size_t(s)].adler, z_off_t(m_strips[std::size_t(s)].rows.size()));
    unsigned char adlerBytes[4];
    putBigEndian(adlerBytes, adler);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    unsigned char header[13];
    putBigEndian(header, static_cast<unsigned long>(width));
    putBigEndian(header + 4, static_cast<unsigned long>(height));
    header[8] = 8;                // bits a channel
    header[9] = alpha ? 6 : 2;    // RGBA or RGB
    header[10] = 0;               // deflate
    header[11] = 0;               // adaptive filtering, each row names its filter
    header[12] = 0;               // not interlaced
    if (!writeBytes(file, signature, 8) || !writeChunk(file, "IHDR", header, 13))
        return false;
    // One IDAT chunk a strip: the chunks' data joined is the zlib stream.
    for (int s = 0; s < stripCount; ++s) {
        const Strip& strip = m_strips[std::size_t(s)];
        const bool first = s == 0;
        const bool last = s == stripCount - 1;
        const std::size_t size = strip.deflatedSize + (first ? 2 : 0) + (last ? 4 : 0);
        if (!strip.ok || size > 0x7fffffffu)
            return false;
        unsigned char head[8];
        putBigEndian(head, static_cast<unsigned long>(size));
        std::memcpy(head + 4, idat, 4);
        unsigned char crc[4];
        putBigEndian(crc, last ? crcOf(strip.crc, adlerBytes, 4) : strip.crc);
        if (!writeBytes(file, head, 8) || (first && !writeBytes(file, zlibHead, 2)) ||
            !writeBytes(file, strip.deflated.data(), strip.deflatedSize) ||
            (last && !writeBytes(file, adlerBytes, 4)) || !writeBytes(file, crc, 4))
            return false;
    }
    if (!writeChunk(file, "IEND", nullptr, 0))
        return false;
    return file.flush() && file.error() == QFileDevice::NoError;
}

}  // namespace tessaro
