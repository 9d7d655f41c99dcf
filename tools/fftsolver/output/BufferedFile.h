#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace tessaro::fft {

// A binary output file with a 1 MiB buffer, so that the writers' row-sized
// writes reach the disk in large pieces.
class BufferedFile : public std::ofstream
{
public:
    BufferedFile()
        : m_buffer(1 << 20)
    {
        rdbuf()->pubsetbuf(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
    }
    explicit BufferedFile(const std::string& name)
        : BufferedFile()
    {
        open(name, std::ios::out | std::ios::binary | std::ios::trunc);
    }
    // The stream flushes into the buffer when it closes: close while the
    // buffer still exists (a writer left by an exception closes here).
    ~BufferedFile()
    {
        if (is_open())
            close();
    }
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;

private:
    std::vector<char> m_buffer;
};

}  // namespace tessaro::fft
