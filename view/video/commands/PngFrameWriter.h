#pragma once

#include <QString>

#include <cstddef>
#include <vector>

class QImage;

namespace tessaro {

// Writes the intermediate frames of a video as PNG files in less than half
// the time QImage::save takes at the same zlib level (1) on one thread, and
// in a fraction of it on several: Qt's writer leaves libpng to try every
// filter on every row. The files stay lossless: 8-bit RGB, or RGBA when the
// image has an alpha channel (premultiplied pixels are stored unpremultiplied,
// as Qt's writer stores them). Rows go through filter None, which compresses
// rendered frames with their flat backgrounds better than Sub or Up at level
// 1 and costs nothing. The rows are deflated in strips of at least 128 KiB on
// all threads; each strip but the last ends with a sync flush, which ends it
// on a byte boundary, so the strips joined are one zlib stream. Images with
// more than 8 bits a channel go through Qt's writer, which keeps their depth.
// The buffers are kept from frame to frame. Main thread only.
class PngFrameWriter
{
public:
    // False when the image is null or the file cannot be written.
    bool write(const QImage& image, const QString& path);

private:
    struct Strip
    {
        std::vector<unsigned char> rows;
        // Kept at its bound: only the first deflatedSize bytes are the strip.
        std::vector<unsigned char> deflated;
        std::size_t deflatedSize = 0;
        unsigned long adler = 0;
        unsigned long crc = 0;
        bool ok = false;
    };
    std::vector<Strip> m_strips;
};

}  // namespace tessaro
