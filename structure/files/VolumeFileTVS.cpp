/*
 * Writes the volume as a text header and two binary companions, all named from the header's name.
 * write() finishes the header first, then the colour table, then the packed image, each through
 * its own AtomicFileWriter. The three commits are separate, so a false return can come after the
 * header or the colours have already been replaced.
 */
#include "structure/files/VolumeFileTVS.h"

#include "structure/files/StructureFileFormat.h"
#include "structure/files/open/AtomicFileWriter.h"

#include <cstring>
#include <vector>

namespace tessaro {

namespace {

// "a.xyz" with 'c' gives "a.xyc"; an empty name comes back empty, since it has no last position to
// write to.
QString withLastCharacter(const QString& name, QChar c)
{
    QString result = name;
    if (!result.isEmpty())
        result[result.size() - 1] = c;
    return result;
}

bool writeFloat(std::FILE* file, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return StructureFileFormat::writeUInt32(file, bits);
}

}  // namespace

QString VolumeFileTVS::colorFileName(const QString& headerName)
{
    return withLastCharacter(headerName, QLatin1Char('c'));
}

QString VolumeFileTVS::imageFileName(const QString& headerName)
{
    return withLastCharacter(headerName, QLatin1Char('i'));
}

bool VolumeFileTVS::write()
{
    int nx = 0;
    int ny = 0;
    int nz = 0;
    getExtents(nx, ny, nz);
    if (nx < 1 || ny < 1 || nz < 1)
        return false;
    const QString colorName = colorFileName(m_fileName);
    const QString imageName = imageFileName(m_fileName);

    AtomicFileWriter header(m_fileName, QStringLiteral("w"));
    if (!header.stream())
        return false;
    // The companion names carry whatever folder m_fileName has. The toUtf8() temporaries live
    // until the whole call ends, so their pointers stay valid for fprintf.
    std::fprintf(header.stream(), "NX %i\nNY %i\nNZ %i\nBITPRECISION 4\nTVCFILE %s\nTVIFILE %s\n", nx, ny, nz,
                 colorName.toUtf8().constData(), imageName.toUtf8().constData());
    if (!header.commit())
        return false;

    AtomicFileWriter colors(colorName, QStringLiteral("wb"));
    if (!colors.stream())
        return false;
    for (int id = 0; id < 16; ++id) {
        // Divided by 256, not 255, as the viewer of these files expects.
        for (int channel = 0; channel < 3; ++channel)
            if (!writeFloat(colors.stream(), float(m_colors[id][channel]) / 256.0f))
                return false;
        // Material 0 is fully transparent, all others fully opaque.
        if (!writeFloat(colors.stream(), id == 0 ? 0.0f : 1.0f))
            return false;
    }
    if (!colors.commit())
        return false;

    AtomicFileWriter image(imageName, QStringLiteral("wb"));
    if (!image.stream())
        return false;
    // Two voxels a byte over the whole x-fastest sequence, so a byte may hold
    // the end of one row and the start of the next.
    std::vector<unsigned char> bytes;
    // A row gives at most (nx + 1) / 2 bytes, counting a voxel carried over from the row before.
    bytes.reserve(static_cast<std::size_t>(nx) / 2 + 2);
    // These two outlive the row loops. With nx = 3, IDs 1, 2, 3 give byte 0x21 and leave 3
    // pending; a next row starting with 4 then gives 0x43.
    unsigned char pending = 0;
    bool half = false;
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y) {
            bytes.clear();
            for (int x = 0; x < nx; ++x) {
                const unsigned char id = m_writeGrid->get(x, y, z) & 0x0F;
                if (half) {
                    bytes.push_back(static_cast<unsigned char>(pending | (id << 4)));
                    half = false;
                } else {
                    pending = id;
                    half = true;
                }
            }
            if (std::fwrite(bytes.data(), 1, bytes.size(), image.stream()) != bytes.size())
                return false;
        }
    // An odd voxel count leaves one ID over, written with an empty high half.
    if (half && std::fwrite(&pending, 1, 1, image.stream()) != 1)
        return false;
    return image.commit();
}

}  // namespace tessaro
