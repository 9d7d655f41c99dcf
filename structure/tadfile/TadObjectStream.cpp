#include "structure/tadfile/TadObjectStream.h"

#include "core/settings/SettingsMap.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objectfactory/ObjectFactory.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cstring>
#include <limits>

namespace tessaro {

namespace {

// Lines per chunk before a cut is looked for: large enough that waking a
// worker costs little against its parse, small enough to keep memory low.
constexpr int chunkLines = 4096;
// Chunks parsed again together when a cut fell inside a block or comment.
constexpr int maxJoined = 4;

// The number of a top-level block "Object<n>" (no leading zero), else 0.
std::int64_t objectNumber(const QString& name)
{
    if (!name.startsWith(QLatin1String("Object")) || name.size() < 7 || name.size() > 16 ||
        name.at(6) == QLatin1Char('0'))
        return 0;
    std::int64_t n = 0;
    for (qsizetype k = 6; k < name.size(); ++k) {
        const QChar c = name.at(k);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

// A line that closes an object block: the usual place where no block and no
// comment is open. Whether it really is, the parse of the chunk tells.
bool closesObjectBlock(const char* line, std::size_t length)
{
    std::size_t k = 0;
    while (k < length && (line[k] == ' ' || line[k] == '\t'))
        ++k;
    return length - k >= 8 && std::memcmp(line + k, "</Object", 8) == 0;
}

QString chunkErrorText(QString text)
{
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

}  // namespace

TadObjectStream::TadObjectStream(QFile& file, int workers, bool watchMaterials)
    : m_file(file), m_maxChunks(std::size_t(std::max(workers, 1)) * 4 + 4), m_watchMaterials(watchMaterials)
{
    m_reader = std::thread([this] { readText(); });
    for (int k = 0; k < std::max(workers, 1); ++k)
        m_workers.emplace_back([this] { work(); });
}

TadObjectStream::~TadObjectStream()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_reader.join();
    for (std::thread& t : m_workers)
        t.join();
}

void TadObjectStream::readText()
{
    try {
        cutChunks();
    } catch (const std::exception& e) {
        // Out of memory: the objects read so far still come; the rest fails.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_readFailure = QString::fromUtf8(e.what());
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_endOfText = true;
    m_changed.notify_all();
}

void TadObjectStream::cutChunks()
{
    QByteArray current;
    int lines = 0;
    QByteArray pending;  // bytes after the last line end read
    const auto push = [this](QByteArray text) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stop || m_chunks.size() < m_maxChunks; });
        if (m_stop)
            return false;
        auto chunk = std::make_shared<Chunk>();
        chunk->text = std::move(text);
        m_chunks.push_back(std::move(chunk));
        m_changed.notify_all();
        return true;
    };
    bool running = true;
    while (running) {
        const QByteArray block = m_file.read(1 << 20);
        const bool end = block.isEmpty();
        pending += block;
        qsizetype start = 0;
        for (;;) {
            const qsizetype lineEnd = pending.indexOf('\n', start);
            if (lineEnd < 0)
                break;
            ++lines;
            const bool cut = lines >= chunkLines && closesObjectBlock(pending.constData() + start,
                                                                      std::size_t(lineEnd - start));
            current.append(pending.constData() + start, lineEnd + 1 - start);
            start = lineEnd + 1;
            if (cut) {
                if (!push(std::move(current))) {
                    running = false;
                    break;
                }
                current = QByteArray();
                lines = 0;
            }
        }
        pending.remove(0, start);
        if (end && running) {
            current += pending;  // a last line without its line end
            if (!current.isEmpty())
                push(std::move(current));
            running = false;
        }
    }
}

void TadObjectStream::work()
{
    for (;;) {
        std::shared_ptr<Chunk> chunk;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [&] {
                if (m_stop)
                    return true;
                for (const auto& c : m_chunks)
                    if (!c->claimed) {
                        chunk = c;
                        return true;
                    }
                return false;
            });
            if (m_stop)
                return;
            chunk->claimed = true;
        }
        parse(*chunk);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            chunk->parsed = true;
        }
        m_changed.notify_all();
    }
}

void TadObjectStream::collect(SettingsMap& map, Chunk& chunk) const
{
    chunk.materials = chunk.materials || (m_watchMaterials && map.contains(QStringLiteral("ConstituentMaterials")));
    for (const QString& name : map.childNames(false)) {
        const std::int64_t number = objectNumber(name);
        if (number == 0)
            continue;
        Object o;
        map.push(name);
        o.object = createTAD(map, o.reason);
        map.clearError();
        for (const char* key : {"Color", "Material", "MaterialID"}) {
            if (map.contains(QLatin1String(key)))
                o.materialID = map.getUInt(QLatin1String(key));
        }
        map.pop(1);
        map.clearError();
        chunk.objects[number] = std::move(o);
    }
}

void TadObjectStream::parse(Chunk& chunk) const
{
    try {
        QString text = QString::fromUtf8(chunk.text);
        QTextStream stream(&text);
        SettingsMap map;
        chunk.ok = map.readBlock(stream, std::numeric_limits<int>::max());
        if (!chunk.ok) {
            chunk.error = chunkErrorText(map.errorText());
            return;
        }
        collect(map, chunk);
    } catch (const std::exception& e) {
        chunk.ok = false;
        chunk.objects.clear();
        chunk.error = QString::fromUtf8(e.what());
    }
}

void TadObjectStream::parseUpToError(Chunk& chunk) const
{
    // Each piece ends at the first line where no block is open: one block,
    // whole; the piece with the error is left out.
    QString text = QString::fromUtf8(chunk.text);
    QTextStream stream(&text);
    while (!stream.atEnd()) {
        SettingsMap piece;
        if (!piece.readBlock(stream, 1))
            break;
        collect(piece, chunk);
    }
}

bool TadObjectStream::next(std::map<std::int64_t, Object>& objects)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_failed)
        return false;
    m_changed.wait(lock, [this] { return (!m_chunks.empty() && m_chunks.front()->parsed) ||
                                         (m_chunks.empty() && m_endOfText); });
    if (m_chunks.empty()) {
        if (!m_readFailure.isEmpty()) {
            m_failed = true;
            m_error = m_readFailure;
        }
        return false;
    }
    std::shared_ptr<Chunk> chunk = m_chunks.front();
    m_chunks.pop_front();
    m_changed.notify_all();
    if (!chunk->ok) {
        // Parse again with the following chunks until the text before the
        // next cut holds whole blocks, or give up with the parser's text.
        auto joined = std::make_shared<Chunk>();
        joined->text = chunk->text;
        joined->error = chunk->error;
        for (int k = 0; k < maxJoined && !joined->ok; ++k) {
            m_changed.wait(lock, [this] { return !m_chunks.empty() || m_endOfText; });
            if (m_chunks.empty())
                break;
            joined->text += m_chunks.front()->text;
            m_chunks.pop_front();
            m_changed.notify_all();
            lock.unlock();
            joined->objects.clear();
            parse(*joined);
            lock.lock();
        }
        m_failed = !joined->ok;
        if (m_failed) {
            // The blocks before the broken line still read.
            m_error = joined->error;
            joined->objects.clear();
            lock.unlock();
            try {
                parseUpToError(*joined);
            } catch (const std::exception&) {
                joined->objects.clear();
            }
            lock.lock();
        }
        chunk = joined;
    }
    if (chunk->materials) {
        m_failed = true;
        m_materialsFollow = true;
        return false;
    }
    if (m_failed && chunk->objects.empty())
        return false;
    lock.unlock();
    for (auto& [number, o] : chunk->objects) {
        m_highest = std::max(m_highest, number);
        objects[number] = std::move(o);
    }
    return true;
}

}  // namespace tessaro
