#pragma once

#include <cstddef>
#include <cstdint>

namespace tessaro::fft {

// A byte sink of the field writers: a file, a compressed stream or a slice
// buffer in memory.
class AbstractFile
{
public:
    virtual ~AbstractFile() = default;
    virtual void write(const char* bytes, std::size_t count) = 0;
};

// The 4 bytes of the value, least significant first unless bigEndian.
void writeInt32(std::int32_t value, AbstractFile& file, bool bigEndian);
void writeFloat32(float value, AbstractFile& file, bool bigEndian);

// The same byte orders into a plain buffer of 4 bytes.
void encodeWord32(std::uint32_t value, char* bytes, bool bigEndian);

}  // namespace tessaro::fft
