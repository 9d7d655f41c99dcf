#pragma once

#include "structure/grid/VGBase.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace tessaro {

class Histogram;
class VG;
class VG16;

// The reader and writer interface of every volume format. An object serves
// one file for one read or one write. Reading goes into a new structure grid
// (optionally a sub-box of the file) or streams every value into a histogram
// or a 16-bit grid; format readers deliver their values through setVoxel(),
// setRowX() and setColumnZ(), which clip to the sub-box and dispatch to the
// target. The object never owns the grids or histograms it reads into or
// writes from.
class VolumeFile
{
public:
    explicit VolumeFile(const QString& fileName);
    virtual ~VolumeFile();
    // The reader or writer for the file name's suffix (compared without
    // case); an unknown suffix, or none, gives the float-volume reader.
    static std::unique_ptr<VolumeFile> create(const QString& fileName);
    VolumeFile(const VolumeFile&) = delete;
    VolumeFile& operator=(const VolumeFile&) = delete;

    // nx, ny, nz of the file and, where the format has them, the voxel length
    // and materials. Formats without a header return false and keep the
    // extents given by setExtents().
    virtual bool readFileExtents(int& nx, int& ny, int& nz) = 0;
    // True when the values are material IDs, false for grey values that the
    // import maps to material IDs itself.
    virtual bool hasMaterialIDs() const = 0;
    // Reads the values into the attached grid or the stream target.
    virtual bool read() = 0;
    // Writes the attached grid with the voxel length.
    virtual bool write() = 0;

    const QString& fileName() const { return m_fileName; }
    double voxelLength() const { return m_voxelLength; }
    void setVoxelLength(double voxelLength) { m_voxelLength = voxelLength; }

    void setExtents(int nx, int ny, int nz);
    void setSubBox(int x0, int y0, int z0, int sx, int sy, int sz);
    // The attached grid's extents (0 without one); used by writers.
    void getExtents(int& nx, int& ny, int& nz) const;

    // The file, or its sub-box, as a new structure grid; none on failure.
    std::unique_ptr<VG> readVG();
    // The file's values, or those of its sub-box, as 16-bit values: bits 8 to
    // 23 of 32-bit sources, else the low 16 bits.
    std::unique_ptr<VG16> readVG16(int& sourceBits);
    // Every value streamed into a new histogram, returned also when the read
    // failed; lastReadSucceeded() tells.
    std::unique_ptr<Histogram> readHistogram();
    bool lastReadSucceeded() const { return m_lastReadSucceeded; }

    // Attaches the grid for the duration of write().
    bool writeStructure(const VGBase<unsigned char>& grid, double voxelLength);

    // Value delivery of the format readers, in file coordinates. Several
    // threads may deliver at once while they write different y-rows or
    // z-planes of a grid; a histogram takes one thread at a time.
    void setVoxel(int x, int y, int z, std::uint32_t value);
    void setRowX(int y, int z, const std::uint32_t* values, int firstX, int count);
    void setColumnZ(int x, int y, const std::uint32_t* values, int firstZ, int count);

protected:
    // True when the values go to the whole grid in file coordinates, so a
    // reader may take a faster path of its own.
    bool readsWholeFileIntoGrid() const;
    // Extents given by the caller for formats without a header: each at least
    // 1, the voxel count times the value width within 64 bits, and a sub-box
    // inside them. Logs what is wrong, naming the reader, and answers false.
    bool checkGivenExtents(const char* reader, int valueBytes) const;
    // The warning box of a reader, titled "Warning" with an Ok button: a real
    // box in window mode, its console form in the log otherwise.
    static void warn(const QString& text);

    QString m_fileName;
    double m_voxelLength = 1.0;
    int m_nx = 0;
    int m_ny = 0;
    int m_nz = 0;
    int m_x0 = 0;
    int m_y0 = 0;
    int m_z0 = 0;
    int m_sx = 0;
    int m_sy = 0;
    int m_sz = 0;
    bool m_to16Bit = false;
    bool m_stream = false;
    int m_sourceBits = 0;
    bool m_lastReadSucceeded = false;
    Histogram* m_histogram = nullptr;
    // A delivered value beyond the histogram's width (a reader that did not
    // size it for its values) fails the read instead of counting out of bounds.
    bool m_histogramOverflow = false;
    // The read target; a structure grid for every format.
    VG* m_grid = nullptr;
    const VGBase<unsigned char>* m_writeGrid = nullptr;
    VG16* m_grid16 = nullptr;
    bool m_subBoxSet = false;

private:
    bool subBoxUsable() const;
    void storeValue(int x, int y, int z, std::uint32_t value);
};

}  // namespace tessaro
