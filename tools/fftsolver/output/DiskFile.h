#pragma once

#include "tools/fftsolver/output/AbstractFile.h"

namespace tessaro::fft {

// Forwards the writers' bytes to an open stream it does not own: an output
// file stream, or the compressed stream of the VTI writer.
template <class Stream>
class DiskFile : public AbstractFile
{
public:
    explicit DiskFile(Stream* stream)
        : m_stream(stream)
    {
    }

    void write(const char* bytes, std::size_t count) override
    {
        m_stream->write(bytes, static_cast<std::streamsize>(count));
    }

private:
    Stream* m_stream;
};

}  // namespace tessaro::fft
