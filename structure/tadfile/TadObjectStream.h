#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QFile;

namespace tessaro {

class BaseTAD;
class SettingsMap;

// The object blocks of an analytic-object file after its preamble, parsed
// ahead on worker threads and handed out in file order, so that a large file
// is never held whole: a reader thread cuts the text into chunks at the end
// of an object block, workers parse each chunk into its own settings map and
// build its objects, and the caller takes the objects chunk by chunk.
//
// A cut that lands inside a block or a comment shows as a syntax error of the
// chunk before it; that chunk is then parsed again together with the next
// ones, so the objects are those of one parse of the whole text.
class TadObjectStream
{
public:
    struct Object
    {
        std::unique_ptr<BaseTAD> object;  // null when it cannot be built
        QString reason;                   // the factory's text then
        unsigned materialID = 1;
    };

    // Reads the file from its current position; the file stays open and
    // unread by anyone else until the stream is destroyed. With
    // watchMaterials a constituent-materials block among the objects ends
    // the stream: the caller has taken the materials already.
    TadObjectStream(QFile& file, int workers, bool watchMaterials);
    ~TadObjectStream();
    TadObjectStream(const TadObjectStream&) = delete;
    TadObjectStream& operator=(const TadObjectStream&) = delete;

    // The objects of the next chunk by block number; false at the end of the
    // file or after a syntax error (then error() holds the parser's text; the
    // blocks before the broken line come with the last true).
    bool next(std::map<std::int64_t, Object>& objects);
    QString error() const { return m_error; }
    bool materialsFollow() const { return m_materialsFollow; }
    // The highest object block number seen so far.
    std::int64_t highest() const { return m_highest; }

private:
    struct Chunk
    {
        QByteArray text;
        bool claimed = false;
        bool parsed = false;
        bool ok = false;
        bool materials = false;
        QString error;
        std::map<std::int64_t, Object> objects;
    };

    void readText();
    void cutChunks();
    void work();
    void parse(Chunk& chunk) const;
    void parseUpToError(Chunk& chunk) const;
    void collect(SettingsMap& map, Chunk& chunk) const;

    QFile& m_file;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Chunk>> m_chunks;  // in file order
    bool m_endOfText = false;
    QString m_readFailure;
    bool m_stop = false;
    std::size_t m_maxChunks;
    QString m_error;
    std::int64_t m_highest = 0;
    bool m_failed = false;
    const bool m_watchMaterials;
    bool m_materialsFollow = false;
    std::thread m_reader;
    std::vector<std::thread> m_workers;
};

}  // namespace tessaro
