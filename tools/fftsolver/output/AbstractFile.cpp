/*
 * Puts 32-bit values out as four bytes in a chosen order, and keeps a fixed-size memory sink that
 * appends each write at its current position. The shifts work on the value, not on its storage, so
 * the host's byte order does not matter.
 */
#include "tools/fftsolver/output/AbstractFile.h"

#include "tools/fftsolver/output/MemoryFile.h"

#include <bit>
#include <cassert>
#include <cstring>

namespace tessaro::fft {

void encodeWord32(std::uint32_t value, char* bytes, bool bigEndian)
{
    for (int i = 0; i < 4; ++i) {
        // For 0x01020304 the first byte is 01 with bigEndian, 04 without.
        const int shift = bigEndian ? 8 * (3 - i) : 8 * i;
        bytes[i] = static_cast<char>((value >> shift) & 0xffu);
    }
}

void writeInt32(std::int32_t value, AbstractFile& file, bool bigEndian)
{
    char bytes[4];
    encodeWord32(static_cast<std::uint32_t>(value), bytes, bigEndian);
    file.write(bytes, 4);
}

void writeFloat32(float value, AbstractFile& file, bool bigEndian)
{
    char bytes[4];
    encodeWord32(std::bit_cast<std::uint32_t>(value), bytes, bigEndian);
    file.write(bytes, 4);
}

MemoryFile::MemoryFile(const std::string& name, std::size_t size)
    : m_name(name)
    , m_bytes(size)
{
}

void MemoryFile::write(const char* bytes, std::size_t count)
{
    assert(m_position + count <= m_bytes.size());
    std::memcpy(m_bytes.data() + m_position, bytes, count);
    m_position += count;
}

}  // namespace tessaro::fft
