/*
 * Sorts one struct array of a container through temporary files on disk. sortRows takes the
 * array's offset and row count from the header, writes sorted runs, merges them in groups until
 * one merge can take the rest, and builds a full copy that is renamed over the container.
 * sortResultArray chooses the row type and comparison for it, and sortAndPlaceResult applies it to
 * a file beside the target before moving that file into place. Stream turns failed reads and
 * writes into Error, and TemporaryFiles deletes what is left when a sort ends.
 */
#include "tools/tracker/sortResultArray.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/ReplacementFile.h"
#include "tools/tracker/ParticlePositionRow.h"
#include "tools/tracker/Error.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace tessaro::tracker {

namespace {

constexpr std::size_t streamBufferBytes = 16u * 1024u * 1024u;
constexpr std::size_t smallestRunStreamBytes = 64u * 1024u;
// The merge writes a block once it holds more rows than this.
constexpr std::size_t outputBlockRows = 1024;

// Part of each temporary name: two sorts in one process share the process id, and this number
// keeps their files apart.
std::atomic<std::uint64_t> sortCalls{0};

// Empty when errno is 0. Callers set errno to 0 before the operation, otherwise the reason of an
// older failure could end up in the message.
std::string systemReason()
{
    return errno != 0 ? std::string(" (") + std::strerror(errno) + ")" : std::string();
}

// A stdio stream with its own buffer; closed without a check when dropped on
// an error path, explicitly and checked on the good one.
class Stream
{
public:
    Stream(const std::string& name, const char* mode, std::size_t bufferBytes) : m_name(name)
    {
        errno = 0;
        m_file = std::fopen(name.c_str(), mode);
        if (!m_file)
            throw Error("Could not open file '" + name + "'" + systemReason() + ".");
        m_buffer.reset(new char[bufferBytes]);
        // setvbuf has to come before the first read or write. The buffer must outlive the open
        // file, which holds because the destructor body closes the file before the members are
        // destroyed.
        std::setvbuf(m_file, m_buffer.get(), _IOFBF, bufferBytes);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream()
    {
        if (m_file)
            std::fclose(m_file);
    }

    void seek(std::uint64_t offset)
    {
        if (::fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) != 0)
            throw Error("Could not position file '" + m_name + "' at byte " + std::to_string(offset) + ".");
    }
    // Leaves the position at the end of the file, so a caller has to seek before it reads.
    std::uint64_t size()
    {
        if (::fseeko(m_file, 0, SEEK_END) != 0)
            throw Error("Could not position file '" + m_name + "' at its end.");
        const off_t end = ::ftello(m_file);
        if (end < 0)
            throw Error("Could not find the size of file '" + m_name + "'.");
        return static_cast<std::uint64_t>(end);
    }
    void read(void* data, std::size_t bytes)
    {
        if (bytes > 0 && std::fread(data, 1, bytes, m_file) != bytes)
            throw Error("Error while reading file '" + m_name + "'.");
    }
    // False at the clean end of the file, before any byte of a row.
    bool readRow(void* data, std::size_t bytes)
    {
        const std::size_t got = std::fread(data, 1, bytes, m_file);
        if (got == bytes)
            return true;
        if (got == 0 && std::feof(m_file))
            return false;
        // Reached on a read error and also when the file ends inside a row, for example after 40
        // of 104 bytes.
        throw Error("Error while reading file '" + m_name + "'.");
    }
    void write(const void* data, std::size_t bytes)
    {
        errno = 0;
        if (bytes > 0 && std::fwrite(data, 1, bytes, m_file) != bytes)
            throw Error("Error while writing file '" + m_name + "'" + systemReason() + ".");
    }
    void close()
    {
        errno = 0;
        std::FILE* f = m_file;
        // Cleared before anything can throw, so that the destructor does not close the same file a
        // second time.
        m_file = nullptr;
        // The flush brings out errors of rows that were still in the buffer, such as a full disk,
        // while the stream can still be asked about them.
        if (std::fflush(f) != 0 || std::ferror(f) != 0) {
            // Taken before fclose, which may overwrite errno.
            const std::string reason = systemReason();
            std::fclose(f);
            throw Error("Error while writing file '" + m_name + "'" + reason + ".");
        }
        if (std::fclose(f) != 0)
            throw Error("Error while closing file '" + m_name + "'" + systemReason() + ".");
    }
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
    std::FILE* m_file = nullptr;
    std::unique_ptr<char[]> m_buffer;
};

// Names of the files a sort made; every one that is still there goes when
// the sort ends, by success or by an exception.
class TemporaryFiles
{
public:
    // Process 4711 gets the stem sorttmp_4711_0 in its first sort, and the first file is then
    // sorttmp_4711_0_000000.
    explicit TemporaryFiles(std::filesystem::path folder)
        : m_folder(std::move(folder)), m_stem("sorttmp_" + std::to_string(::getpid()) + "_" + std::to_string(sortCalls++))
    {
    }
    TemporaryFiles(const TemporaryFiles&) = delete;
    TemporaryFiles& operator=(const TemporaryFiles&) = delete;
    ~TemporaryFiles()
    {
        for (const std::string& name : m_names)
            std::remove(name.c_str());
    }

    std::string makeName()
    {
        char number[32];
        // Numbers are never reused: a removed run's name may still be wanted.
        std::snprintf(number, sizeof number, "_%06llu", static_cast<unsigned long long>(m_next++));
        // The name is listed before the file exists, so a file whose writing breaks off halfway is
        // removed as well.
        m_names.push_back((m_folder / (m_stem + number)).string());
        return m_names.back();
    }
    void removeNow(const std::string& name)
    {
        std::remove(name.c_str());
        m_names.erase(std::remove(m_names.begin(), m_names.end(), name), m_names.end());
    }
    // Drops the name without touching the disk, for a file that has been renamed to its final
    // place.
    void forget(const std::string& name)
    {
        m_names.erase(std::remove(m_names.begin(), m_names.end(), name), m_names.end());
    }

private:
    std::filesystem::path m_folder;
    std::string m_stem;
    std::vector<std::string> m_names;
    std::uint64_t m_next = 0;
};

// Merges sorted run files into out; among equal heads the earlier run wins.
template <typename Row, typename Less>
void mergeRuns(const std::vector<std::string>& runs, Stream& out, Less less)
{
    // The runs share 16 MiB of read buffer: 64 runs get 256 KiB each, and beyond 256 runs the
    // floor of 64 KiB applies. runs must not be empty because of the division; sortRows calls this
    // only with at least one row, hence one run.
    const std::size_t bufferBytes = std::max(smallestRunStreamBytes, streamBufferBytes / runs.size());
    std::vector<std::unique_ptr<Stream>> files;
    std::vector<Row> heads;
    for (const std::string& name : runs) {
        auto s = std::make_unique<Stream>(name, "rb", bufferBytes);
        Row row;
        // heads[i] is the next unwritten row of files[i]. The two vectors grow and shrink
        // together, and a run without rows enters neither.
        if (s->readRow(&row, sizeof(Row))) {
            heads.push_back(row);
            files.push_back(std::move(s));
        }
    }
    std::vector<Row> block;
    // A block is written as soon as it holds 1025 rows, so this capacity is enough and push_back
    // does not reallocate.
    block.reserve(outputBlockRows + 1);
    while (!heads.empty()) {
        std::size_t chosen = 0;
        // The strict comparison replaces the choice only for a smaller row: heads 5, 3, 3 give
        // index 1.
        for (std::size_t i = 1; i < heads.size(); ++i)
            if (less(heads[i], heads[chosen]))
                chosen = i;
        block.push_back(heads[chosen]);
        // The chosen row is already copied into block, so its slot can take the next row of the
        // same run.
        if (!files[chosen]->readRow(&heads[chosen], sizeof(Row))) {
            // erase keeps the remaining runs in their order, which the preference for the earlier
            // run among equal rows depends on.
            heads.erase(heads.begin() + static_cast<std::ptrdiff_t>(chosen));
            files.erase(files.begin() + static_cast<std::ptrdiff_t>(chosen));
        }
        if (heads.empty() || block.size() > outputBlockRows) {
            out.write(block.data(), block.size() * sizeof(Row));
            block.clear();
        }
    }
}

void copyBytes(Stream& from, Stream& to, std::uint64_t bytes)
{
    // At most 1 MiB per piece. With zero bytes the chunk is empty and the loop does not run, as
    // when the array ends the file.
    std::vector<char> chunk(std::min<std::uint64_t>(bytes, 1u << 20));
    while (bytes > 0) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, chunk.size()));
        from.read(chunk.data(), piece);
        to.write(chunk.data(), piece);
        bytes -= piece;
    }
}

template <typename Row, typename Less>
void sortRows(const std::string& path, const std::string& tag, std::int32_t arrayNumber, std::size_t runBufferBytes,
              Less less)
{
    std::int64_t count = 0;
    std::uint64_t offset = 0;
    {
        // The container is open only inside this block; afterwards the file is handled as plain
        // bytes through source.
        TufFile container(path);
        if (!container.openTyped(TufFile::readMode, tag))
            throw Error(container.getErrorMessage());
        const std::string key = "Array" + std::to_string(arrayNumber) + ":NumberOfRows";
        count = container.getInt64(key.c_str(), 0);
        if (count <= 0)
            return;
        std::FILE* at = container.seekToArray(arrayNumber);
        // A null handle becomes -1 as well, so a failed seek and a failed ftello end in the same
        // error.
        const off_t position = at ? ::ftello(at) : -1;
        if (position < 0)
            throw Error(container.getErrorMessage());
        offset = static_cast<std::uint64_t>(position);
        container.close();
    }

    const auto rows = static_cast<std::uint64_t>(count);
    const std::uint64_t arrayBytes = rows * sizeof(Row);
    Stream source(path, "rb", streamBufferBytes);
    const std::uint64_t fileBytes = source.size();
    // The first test keeps fileBytes - offset from wrapping, the second catches an overflow of
    // rows * sizeof(Row). Example: offset 4096 in a file of 5000 bytes leaves 904 bytes, too few
    // for ten rows of 104 bytes.
    if (offset > fileBytes || arrayBytes / sizeof(Row) != rows || fileBytes - offset < arrayBytes)
        throw Error("File '" + path + "' holds fewer rows than its header states (" + std::to_string(rows) + ").");

    // The copy has to lie in the container's folder because a rename does not cross file systems.
    // A bare file name has an empty parent path, which becomes the current folder.
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    TemporaryFiles temporaries(folder.empty() ? std::filesystem::path(".") : folder);

    // Sorted runs, each closed once written so that few files are open.
    const std::uint64_t perRun = std::max<std::uint64_t>(1, runBufferBytes / sizeof(Row));
    std::vector<std::string> runs;
    {
        // Sized for the smaller of a run and the whole array, and released at the end of this
        // block before the merging starts.
        std::vector<Row> buffer(static_cast<std::size_t>(std::min(perRun, rows)));
        source.seek(offset);
        // Ten rows with perRun 4 give runs of 4, 4 and 2 rows. perRun is at least 1, so the loop
        // advances even when the run size is below one row.
        for (std::uint64_t start = 0; start < rows; start += perRun) {
            const auto n = static_cast<std::size_t>(std::min(perRun, rows - start));
            source.read(buffer.data(), n * sizeof(Row));
            // std::sort promises no order among equal rows of one run; the merge only settles ties
            // between different runs.
            std::sort(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n), less);
            Stream run(temporaries.makeName(), "wb", streamBufferBytes);
            run.write(buffer.data(), n * sizeof(Row));
            run.close();
            runs.push_back(run.name());
        }
    }

    // Passes over groups of runs until one merge can take them all.
    while (runs.size() > sortMaxOpenRuns) {
        // With 200 runs one pass forms groups of 64, 64, 64 and 8 and leaves 4 runs; 5000 runs
        // become 79 and then 2. Groups are taken in order, so earlier rows stay in earlier runs.
        std::vector<std::string> next;
        for (std::size_t first = 0; first < runs.size(); first += sortMaxOpenRuns) {
            const std::size_t last = std::min(runs.size(), first + sortMaxOpenRuns);
            const std::vector<std::string> group(runs.begin() + static_cast<std::ptrdiff_t>(first),
                                                 runs.begin() + static_cast<std::ptrdiff_t>(last));
            Stream merged(temporaries.makeName(), "wb", streamBufferBytes);
            mergeRuns<Row>(group, merged, less);
            merged.close();
            next.push_back(merged.name());
            // The group's streams were closed when mergeRuns returned. Removing the files now
            // rather than at the end limits the disk space a pass needs.
            for (const std::string& name : group)
                temporaries.removeNow(name);
        }
        runs.swap(next);
    }

    // The sorted container is a copy beside the old one until it is complete.
    const std::string copyName = temporaries.makeName();
    {
        Stream copy(copyName, "wb", streamBufferBytes);
        source.seek(0);
        copyBytes(source, copy, offset);
        mergeRuns<Row>(runs, copy, less);
        // The runs together hold exactly arrayBytes, so the bytes behind the array land at their
        // old offsets and positions stored in the header stay right.
        source.seek(offset + arrayBytes);
        copyBytes(source, copy, fileBytes - offset - arrayBytes);
        // The checked close comes before the rename, so a copy that could not be written out
        // completely does not replace the container.
        copy.close();
    }
    std::error_code failure;
    std::filesystem::rename(copyName, path, failure);
    if (failure)
        throw Error("Could not replace file '" + path + "' by its sorted copy: " + failure.message() + ".");
    temporaries.forget(copyName);
}

}  // namespace

namespace {

// The row types here must match those in the switch of sortResultArray, or sortRunRows would
// report a different run length than the sort uses.
std::size_t rowBytes(ResultRowKind kind)
{
    switch (kind) {
    case ResultRowKind::ParticleWithNormals:
        return sizeof(ParticlePositionRow);
    case ResultRowKind::ParticleWithoutNormals:
        return sizeof(ParticlePositionRowNoNormal);
    case ResultRowKind::CollisionCounts:
        return sizeof(CollisionCountRow);
    case ResultRowKind::Trajectory:
        return sizeof(TrajectoryRow);
    case ResultRowKind::TrajectoryWithMultiplicity:
        return sizeof(TrajectoryRowWithMultiplicity);
    }
    // Reached only for a value outside the enumeration; 1 keeps the division in sortRunRows
    // defined.
    return 1;
}

std::size_t defaultRunBytes(ResultRowKind kind)
{
    const bool trajectory = kind == ResultRowKind::Trajectory || kind == ResultRowKind::TrajectoryWithMultiplicity;
    return trajectory ? trajectorySortRunBufferBytes : sortRunBufferBytes;
}

}  // namespace

// 268435440 / 104 gives 2581110 rows with normals; 268435456 / 29 gives 9256395 trajectory rows.
std::uint64_t sortRunRows(ResultRowKind kind)
{
    return defaultRunBytes(kind) / rowBytes(kind);
}

void sortResultArray(const std::string& path, const std::string& tag, std::int32_t arrayNumber, ResultRowKind kind,
                     std::size_t runBufferBytes)
{
    if (runBufferBytes == 0)
        runBufferBytes = defaultRunBytes(kind);
    // kind must fit the stored array, because row size and order are taken from it alone.
    switch (kind) {
    case ResultRowKind::ParticleWithNormals:
        sortRows<ParticlePositionRow>(path, tag, arrayNumber, runBufferBytes,
                                      particleRowLess<ParticlePositionRow>);
        return;
    case ResultRowKind::ParticleWithoutNormals:
        sortRows<ParticlePositionRowNoNormal>(path, tag, arrayNumber, runBufferBytes,
                                              particleRowLess<ParticlePositionRowNoNormal>);
        return;
    case ResultRowKind::CollisionCounts:
        sortRows<CollisionCountRow>(path, tag, arrayNumber, runBufferBytes, collisionCountRowLess);
        return;
    case ResultRowKind::Trajectory:
        sortRows<TrajectoryRow>(path, tag, arrayNumber, runBufferBytes, particleRowLess<TrajectoryRow>);
        return;
    case ResultRowKind::TrajectoryWithMultiplicity:
        sortRows<TrajectoryRowWithMultiplicity>(path, tag, arrayNumber, runBufferBytes,
                                                particleRowLess<TrajectoryRowWithMultiplicity>);
        return;
    }
}

// Target out.res in process 4711 gives out.res.tmp4711_unsorted.
std::string unsortedResultName(const std::string& target)
{
    return target + ".tmp" + std::to_string(::getpid()) + "_unsorted";
}

// Call this before the new result is created. The word passed on must stay the ending that
// unsortedResultName appends.
std::string beginUnsortedResult(const std::string& target)
{
    ReplacementFile::removeStaleTemporaries(QString::fromStdString(target), QStringLiteral("unsorted"));
    return unsortedResultName(target);
}

void sortAndPlaceResult(const std::string& unsorted, const std::string& target, const std::string& tag,
                        std::int32_t arrayNumber, ResultRowKind kind)
{
    namespace fs = std::filesystem;
    try {
        sortResultArray(unsorted, tag, arrayNumber, kind);
        std::error_code ec;
        fs::path place(target);
        // Renaming onto a link would replace the link itself, so the place it points to is used. A
        // relative link counts from its own folder: out/last pointing to run7.res gives
        // out/run7.res.
        if (fs::is_symlink(place, ec)) {
            const fs::path link = fs::read_symlink(place, ec);
            if (!ec)
                place = link.is_absolute() ? link : place.parent_path() / link;
        }
        const fs::file_status old = fs::status(place, ec);
        // Copied before the rename, so the result carries the old permissions when it appears. A
        // failure here does not stop the placing, since ec is not looked at afterwards.
        if (!ec && fs::is_regular_file(old))
            fs::permissions(unsorted, old.permissions(), ec);
        std::error_code failure;
        fs::rename(unsorted, place, failure);
        if (failure)
            throw Error("Could not replace file '" + target + "' by the new result: " + failure.message() + ".");
    } catch (const std::exception& error) {
        // The rename is the last step that can fail, so target is still untouched here.
        std::remove(unsorted.c_str());
        throw Error("The result file '" + target + "' was not written, its previous content is kept: " +
                    error.what());
    }
}

}  // namespace tessaro::tracker
