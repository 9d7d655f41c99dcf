/*
 * Writes a short text header with the extents and the data file's name, then passes the grid to a
 * separate VolumeFileRAW for the voxels.
 */
#include "structure/files/VolumeFileStreamLinesTVS.h"

#include "structure/files/open/AtomicFileWriter.h"

namespace tessaro {

// "flow.tvs" gives "flow.raw"; a name under three characters gives just "raw".
QString VolumeFileStreamLinesTVS::dataFileName(const QString& headerName)
{
    return headerName.left(std::max<qsizetype>(0, headerName.size() - 3)) + QStringLiteral("raw");
}

bool VolumeFileStreamLinesTVS::write()
{
    int nx = 0;
    int ny = 0;
    int nz = 0;
    getExtents(nx, ny, nz);
    if (nx < 1 || ny < 1 || nz < 1)
        return false;
    const QString dataName = dataFileName(m_fileName);
    AtomicFileWriter header(m_fileName, QStringLiteral("w"));
    if (!header.stream())
        return false;
    std::fprintf(header.stream(), "NX %i\nNY %i\nNZ %i\nBITPRECISION 16\nRAWFILE %s\n", nx, ny, nz,
                 dataName.toUtf8().constData());
    // The header is in place before the voxels are written, so only a true result means both files
    // are complete.
    if (!header.commit())
        return false;
    VolumeFileRAW data(dataName);
    return data.writeStructure(*m_writeGrid, m_voxelLength);
}

}  // namespace tessaro
