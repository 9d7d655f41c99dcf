#pragma once

#include "tools/fftsolver/images/TrackingAllocator.h"
#include "tools/fftsolver/output/AbstractFile.h"

#include <string>
#include <vector>

namespace tessaro::fft {

// A fixed-size byte buffer with a fill position: the slice buffer of the
// resampling writers. The owner sizes it for one slice and resets the position;
// writes past the size are a programming error (asserted in debug builds).
// Its bytes count in the field storage's memory figure while it lives.
class MemoryFile : public AbstractFile
{
public:
    MemoryFile(const std::string& name, std::size_t size);

    void write(const char* bytes, std::size_t count) override;

    const std::string& name() const { return m_name; }
    char* data() { return m_bytes.data(); }
    std::size_t size() const { return m_bytes.size(); }
    std::size_t position() const { return m_position; }
    void reset() { m_position = 0; }

private:
    std::string m_name;
    std::vector<char, TrackingAllocator<char>> m_bytes;
    std::size_t m_position = 0;
};

}  // namespace tessaro::fft
