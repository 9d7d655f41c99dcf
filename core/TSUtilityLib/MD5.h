#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessaro {

// The MD5 message digest of RFC 1321 with an incremental interface:
// init (or construct), update any number of times, finalize once, then read
// the digest. Misuse is reported on standard error and changes nothing.
class MD5
{
public:
    MD5();

    void init();
    void update(const unsigned char* input, std::uint32_t length);
    void finalize();

    // 16 bytes; empty before finalize.
    std::vector<unsigned char> raw_digest() const;
    // 32 lowercase hexadecimal characters; empty before finalize.
    std::string hex_digest() const;

private:
    void transform(const unsigned char block[64]);

    std::uint32_t m_state[4];
    std::uint32_t m_count[2]; // message length in bits, low word first
    unsigned char m_buffer[64];
    unsigned char m_digest[16];
    bool m_finalized;
};

} // namespace tessaro
