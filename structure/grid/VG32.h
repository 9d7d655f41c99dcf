#pragma once

#include "structure/grid/PlainVoxelGrid.h"

#include <QString>

#include <functional>

namespace tessaro {

// Grid of 32-bit unsigned values: the object labels of the voxelizer and of
// the object analyses.
class VG32 : public PlainVoxelGrid<unsigned int>
{
public:
    // All values 0; throws std::runtime_error when the values cannot be allocated.
    VG32(std::int64_t nx, std::int64_t ny, std::int64_t nz);
    explicit VG32(const VGBase<unsigned int>& other);
    VG32(const VG32& other);
    // Reads the text label format (see writeLesFile). A file that cannot be
    // opened or whose header does not give three extents of at least 1 gives a
    // grid without data (extents 0); a file that ends early leaves the unread
    // voxels 0.
    explicit VG32(const QString& lesFileName);
    // Reads a label file (.t32). The voxel length becomes the file's
    // VoxelLength (0 when its map text lacks the key) and is left alone when
    // the file has no map text. A file that cannot be opened or whose header
    // is wrong gives a grid without data; a file that ends early keeps the
    // values read so far. Defined with the label file code (tessaro_files).
    VG32(const QString& t32FileName, double& voxelLength);

    bool contains(int x, int y, int z) const
    {
        return x >= 0 && x < m_nx && y >= 0 && y < m_ny && z >= 0 && z < m_nz;
    }

    // As PlainVoxelGrid::writeLesFile, with a progress level over x.
    bool writeLesFile(const QString& fileName) const;
    // Writes the grid as a label file (.t32), replacing the target only when
    // the whole file was written; false without data. Defined with the label
    // file code (tessaro_files).
    bool writeT32File(const QString& fileName, double voxelLength) const;
    // Writes the grid as a text label file (.leS, as writeLesFile; left out
    // when lesFileName is empty) and as a label file (.t32) from one walk over
    // its z-columns, each replacing its target only when it was written whole.
    // Returns the name of the file that failed, empty when every file was
    // written; without data, the first file's name. whileSyncing, when given,
    // runs on the calling thread while both files are synced to the disk (it
    // is skipped when a write failed before); an exception from it passes on
    // once the syncs are done. Defined with the label file code
    // (tessaro_files).
    QString writeLabelFiles(const QString& lesFileName, const QString& t32FileName, double voxelLength,
                            const std::function<void()>& whileSyncing = {}) const;
};

}  // namespace tessaro
