#pragma once

#include <condition_variable>
#include <cstddef>
#include <ios>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::fft {

// The stream buffer of BufferedFile: two buffers of 1 MiB; a full one goes
// to a thread of its own that writes it to the file while the writer fills
// the other, so that computing the values and the file system's copy of
// them overlap. Small files (one buffer) are written by the caller alone.
class OverlappedFileBuffer : public std::streambuf
{
public:
    static constexpr std::size_t bufferBytes = std::size_t(1) << 20;

    OverlappedFileBuffer();
    ~OverlappedFileBuffer() override;
    OverlappedFileBuffer(const OverlappedFileBuffer&) = delete;
    OverlappedFileBuffer& operator=(const OverlappedFileBuffer&) = delete;

    // Creates the file's temporary (ReplacedFile.h); false when it cannot be
    // opened.
    bool open(const std::string& name);
    bool isOpen() const { return m_fd >= 0; }
    // Writes what is left, closes and renames the temporary over the name;
    // false (the temporary removed, the name untouched) when any write, the
    // close or the rename failed. A buffer destroyed open discards its file.
    bool close();

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    // Hands the filled part of the current buffer on and switches buffers.
    bool handOver();
    // Waits until the writing thread has written the buffer it holds.
    void waitForWriter();
    void writerLoop();
    bool writeAll(const char* bytes, std::size_t count);

    int m_fd = -1;
    std::string m_target;
    std::vector<char> m_buffers[2];
    int m_current = 0;
    std::thread m_writer;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    const char* m_pending = nullptr;
    std::size_t m_pendingBytes = 0;
    bool m_busy = false;
    bool m_quit = false;
    bool m_failed = false;
};

// A binary output file whose writes reach the disk in pieces of 1 MiB,
// written by a thread of the file while the writer computes the next ones.
// The operations the writers use of a file stream: open, is_open, the
// stream's write and text output, close, fail (set by failed writes when
// the file closes).
class BufferedFile : public std::ostream
{
public:
    BufferedFile();
    explicit BufferedFile(const std::string& name);
    ~BufferedFile() override;
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;

    // The mode is always binary output that truncates the file.
    void open(const std::string& name, std::ios::openmode mode = std::ios::out | std::ios::binary | std::ios::trunc);
    bool is_open() const { return m_buffer.isOpen(); }
    void close();

private:
    OverlappedFileBuffer m_buffer;
};

}  // namespace tessaro::fft
