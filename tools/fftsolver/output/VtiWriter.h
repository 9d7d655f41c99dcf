#pragma once

#include "tools/fftsolver/output/DataWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace tessaro::fft {

// VTK XML image data: base + ".vti", or, when one file's appended data would
// pass 2^31 - 2 bytes, pieces base + "_<i>.vti" tied together by the master
// base + ".pvti". All values sit in one appended raw block per piece file,
// plain or zlib-compressed (zstream), little-endian unless set otherwise,
// 32-bit size words.
//
// Voxel data go to CellData. Point data (one layer more per axis) go to
// PointData; pieces of point data share their boundary layer, as VTK reads
// point extents, so each piece "a b" holds the points a to b.
class VtiWriter : public DataWriter
{
public:
    VtiWriter(const std::string& fileName, bool compressed, bool pointData, std::uint64_t nx, std::uint64_t ny,
              std::uint64_t nz);

    // "UInt8", "Int32" or "Float32"; an unknown code throws
    // std::invalid_argument "Invalid type specified".
    static std::string typeName(int typeCode);

    // Bytes of appended data one piece file may hold: 2^31 - 2, which keeps
    // the format's 32-bit words and offsets valid. Tests lower it to split
    // small grids.
    void setPieceByteLimit(std::uint64_t bytes) { m_pieceByteLimit = bytes; }

    // Little-endian unless cleared: then every count and value is written
    // byte-reversed and the header says "BigEndian".
    void setLittleEndian(bool little) { m_littleEndian = little; }

    // The pieces of the output grid as cell ranges (point data add the
    // shared layer when they are written).
    std::vector<Extent> pieceExtents() const;
    // The names of the files a write creates: the pieces, then the master.
    std::vector<std::string> fileNames() const;

protected:
    void write() override;

private:
    friend class DataWriter;

    std::string pieceText(const Extent& piece, const std::vector<std::uint64_t>& offsets) const;
    Extent valueExtent(const Extent& piece) const;
    // The ".pvti" master; only a split grid has one.
    void writeMaster(const std::vector<Extent>& pieces) const;
    void writePvti(const std::vector<Extent>& pieces, const std::vector<std::string>& names) const;
    std::string base() const;
    const char* byteOrder() const;

    bool m_compressed;
    bool m_pointData;
    bool m_littleEndian = true;
    std::uint64_t m_pieceByteLimit = 2147483646;
};

}  // namespace tessaro::fft
