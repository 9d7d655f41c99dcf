#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tessaro {

// Reads unsigned decimal numbers and characters from a text stream without
// fixed buffers: a number that does not fit 32 bits is refused, not wrapped.
class TextScanner
{
public:
    explicit TextScanner(std::FILE* file) : m_file(file) {}

    int get() { return getc_unlocked(m_file); }
    // Skips whitespace, then reads the digits of one number; false at the
    // end of the file, at a character that starts no number, or on overflow.
    bool readUnsigned(std::uint32_t& value);
    // Skips whitespace, then reads up to 64 characters of non-whitespace; the
    // rest of a longer word is skipped. Empty at the end of the file.
    std::string readToken();
    // Skips to the character after the next line feed; false at the end of the file.
    bool skipLine();

private:
    std::FILE* m_file;
};

}  // namespace tessaro
