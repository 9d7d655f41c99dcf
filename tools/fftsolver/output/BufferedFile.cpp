/*
 * Writes an output stream to a temporary file through two alternating buffers and gives the file
 * its final name only when closing succeeds. A full buffer goes through overflow and handOver to a
 * thread started at the first handover, while the caller fills the other one. Both sides meet over
 * the pending pointer, the busy flag and the failure flag, under one mutex and one condition
 * variable. A write that fails on the thread is remembered and reported by a later sync or close.
 */
#include "tools/fftsolver/output/BufferedFile.h"

#include "tools/fftsolver/output/ReplacedFile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace tessaro::fft {

OverlappedFileBuffer::OverlappedFileBuffer()
{
    for (std::vector<char>& b : m_buffers)
        b.resize(bufferBytes);
    setp(m_buffers[0].data(), m_buffers[0].data() + bufferBytes);
}

OverlappedFileBuffer::~OverlappedFileBuffer()
{
    // Not closed: a writer left by an exception; its half file never takes
    // the name.
    if (m_fd >= 0) {
        // The thread uses the descriptor without the lock, so it must be idle before the
        // descriptor is closed.
        waitForWriter();
        ::close(m_fd);
        m_fd = -1;
        discardTemporary(m_target);
    }
    if (m_writer.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_writer.join();
    }
}

bool OverlappedFileBuffer::open(const std::string& name)
{
    if (m_fd >= 0)
        return false;
    m_target = name;
    m_fd = ::open(temporaryFileName(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    m_failed = false;
    m_current = 0;
    setp(m_buffers[0].data(), m_buffers[0].data() + bufferBytes);
    return m_fd >= 0;
}

bool OverlappedFileBuffer::writeAll(const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t n = ::write(m_fd, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

void OverlappedFileBuffer::writerLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this] { return m_quit || m_pending != nullptr; });
        // A pending block is written even when quitting; the thread ends only with nothing left to
        // write.
        if (m_pending == nullptr)
            return;
        const char* bytes = m_pending;
        const std::size_t count = m_pendingBytes;
        lock.unlock();
        const bool ok = writeAll(bytes, count);
        lock.lock();
        m_failed = m_failed || !ok;
        m_pending = nullptr;
        m_busy = false;
        // One condition variable serves both directions, so all waiters are woken and each checks
        // its own predicate.
        m_wake.notify_all();
    }
}

void OverlappedFileBuffer::waitForWriter()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait(lock, [this] { return !m_busy; });
}

bool OverlappedFileBuffer::handOver()
{
    if (m_fd < 0)
        return false;
    const std::size_t count = static_cast<std::size_t>(pptr() - pbase());
    // The other buffer is refilled next: its bytes must be out first.
    waitForWriter();
    if (count > 0) {
        if (!m_writer.joinable())
            m_writer = std::thread([this] { writerLoop(); });
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Only the pointer is passed: the bytes stay in place until a later handOver or sync
            // has waited for them.
            m_pending = pbase();
            m_pendingBytes = count;
            m_busy = true;
        }
        m_wake.notify_all();
        m_current ^= 1;
    }
    setp(m_buffers[m_current].data(), m_buffers[m_current].data() + bufferBytes);
    return true;
}

OverlappedFileBuffer::int_type OverlappedFileBuffer::overflow(int_type c)
{
    if (!handOver())
        return traits_type::eof();
    // The character that found no room opens the fresh buffer; eof means there is none to store.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int OverlappedFileBuffer::sync()
{
    if (m_fd < 0)
        return -1;
    // A buffer that is all the file is written here, without the thread.
    const std::size_t count = static_cast<std::size_t>(pptr() - pbase());
    // Earlier blocks go first, otherwise this tail would land before them in the file.
    waitForWriter();
    bool ok = writeAll(pbase(), count);
    setp(m_buffers[m_current].data(), m_buffers[m_current].data() + bufferBytes);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failed = m_failed || !ok;
    // The flag stays set until the next open, so an earlier failure of the thread also fails this
    // call.
    return m_failed ? -1 : 0;
}

bool OverlappedFileBuffer::close()
{
    if (m_fd < 0)
        return false;
    bool ok = sync() == 0;
    // The descriptor is closed even when sync has failed.
    ok = ::close(m_fd) == 0 && ok;
    m_fd = -1;
    if (!ok) {
        discardTemporary(m_target);
        return false;
    }
    return replaceByTemporary(m_target);
}

BufferedFile::BufferedFile()
    : std::ostream(&m_buffer)
{
}

BufferedFile::BufferedFile(const std::string& name)
    : BufferedFile()
{
    open(name);
}

BufferedFile::~BufferedFile() = default;

void BufferedFile::open(const std::string& name, std::ios::openmode)
{
    if (m_buffer.open(name))
        clear();
    else
        setstate(std::ios::failbit);
}

void BufferedFile::close()
{
    if (!m_buffer.close())
        setstate(std::ios::failbit);
}

}  // namespace tessaro::fft
