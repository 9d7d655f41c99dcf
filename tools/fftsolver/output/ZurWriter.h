#pragma once

#include "tools/fftsolver/output/DataWriter.h"

namespace tessaro::fft {

// Solution fields as a TUF container with the type tag "zur1": a header of
// TUF keys written here line by line (key padded to 16 characters), its own
// byte length in "HeaderLength", then every field's values as little-endian
// 32-bit floats over the output grid, x fastest. Only floating-point fields.
class ZurWriter : public DataWriter
{
public:
    ZurWriter(const std::string& fileName, double voxelLength, std::uint64_t nx, std::uint64_t ny,
              std::uint64_t nz);

    // "float" for the floating-point codes 2 to 4; others throw.
    static std::string typeName(int typeCode);
    // "scalar", "vector", "tensor" (6 or 9) or empty.
    static std::string meaning(std::size_t components);

    std::uint64_t headerLength() const { return m_headerLength; }

protected:
    void write() override;

private:
    double m_voxelLength;
    std::uint64_t m_headerLength = 0;
};

}  // namespace tessaro::fft
