/*
 * Manages a container made of a text header of fixed length, then the image blocks, then the array
 * blocks. The header lives in the object's own key map, and block positions are not stored but
 * summed up from its counts, types and grids, which needs an empty key prefix. Writing reserves
 * the header space at open, goes to a replacement file and takes effect when close() commits it.
 * Reading checks counts and layout before the stream is handed out. Readers and writers are made
 * here, for an open file in the matching mode.
 */
#include "core/TSTufLib/TufFile.h"

#include "core/TSTufLib/TufArrayReader.h"
#include "core/TSTufLib/TufArrayWriter.h"
#include "core/TSTufLib/TufImageReader.h"
#include "core/TSTufLib/TufImageWriter.h"
#include "core/TSTufLib/TufKeys.h"
#include "core/TSUtilityLib/ReplacementFile.h"
#include "core/results/BuildInfo.h"
#include "core/settings/SettingsMap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <exception>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace tessaro {

namespace {

// The start of a file that is searched for the version and header length keys.
constexpr std::int32_t probeLength = 512;
// Assumed when a header does not state its length.
constexpr std::int32_t defaultHeaderLength = 8192;
// Stands for a size that overflowed. It lies above INT64_MAX, so checkLayout() and seekTo() both
// refuse it as a position.
constexpr std::uint64_t saturated = UINT64_MAX;

// "%a %b %d %Y %H:%M:%S" with the C locale's names, whatever locale the
// program has set.
std::string creationDate()
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char text[64];
    std::snprintf(text, sizeof(text), "%s %s %02d %04d %02d:%02d:%02d", days[t.tm_wday % 7], months[t.tm_mon % 12],
                  t.tm_mday, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::string trimmed(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    // The cast matters because isspace() is undefined for negative char values, which bytes above
    // 127 may be.
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

// A saturated sum stays saturated however much is added later, so a chain of calls needs one test
// at its end.
std::uint64_t addSaturated(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t r;
    return __builtin_add_overflow(a, b, &r) ? saturated : r;
}

// Unlike in a sum, a later factor of 0 turns a saturated product back into 0, which is right for a
// block without elements.
std::uint64_t mulSaturated(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t r;
    return __builtin_mul_overflow(a, b, &r) ? saturated : r;
}

// Reads from a fixed offset without filling the stream's large buffer, which
// the following seek to the data would only throw away again.
std::size_t readAt(std::FILE* stream, char* data, std::size_t length, off_t offset)
{
    // pread() neither uses nor moves the stream position, so the caller has to seek before it
    // reads through the stream.
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = ::pread(::fileno(stream), data + got, length - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        // End of file and a read error both end the loop, and the caller sees only a short count.
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

// Builds the full key of one block's entry, the same form that a reader gets by pushing kind and
// index as prefix. It is meant for lookups under an empty prefix.
std::string indexKey(const char* kind, std::int64_t index, const char* key)
{
    return std::string(kind) + std::to_string(index) + ":" + key;
}

}  // namespace

TufFile::TufFile(const QString& path) : fileName(path)
{
    // Needed for writing only, since opening a file for reading clears the map first.
    putDefaultHeader();
}

TufFile::TufFile(const std::string& path) : TufFile(QFile::decodeName(QByteArray::fromStdString(path))) {}

TufFile::TufFile(const char* path) : TufFile(std::string(path ? path : "")) {}

TufFile::TufFile(const std::wstring& path) : TufFile(QString::fromStdWString(path)) {}

TufFile::~TufFile()
{
    if (!isOpen)
        return;
    // A file left open by an exception is incomplete: keep the old target.
    if (mode == writeMode && std::uncaught_exceptions() > uncaughtAtOpen) {
        discardWrite();
        return;
    }
    try {
        close();
    } catch (...) {
        discardWrite();
    }
}

void TufFile::putDefaultHeader()
{
    // These two keys come first because entries keep their insertion order and both must lie
    // within the first 512 bytes, where opening looks for them. Their real values follow from
    // setVersion() and from opening for writing.
    put(TufKeys::TufVersion, "NONE");
    put(TufKeys::HeaderLength, "NONE");
    put(TufKeys::DateOfCreation, creationDate());
    const char* edition = BuildInfo::releaseText();
    if (edition && *edition)
        put(TufKeys::TessaroEdition, edition);
    const char* revision = BuildInfo::revision();
    if (revision && *revision)
        put(TufKeys::TessaroRevision, revision);
    const char* platform = BuildInfo::platform();
    if (platform && *platform)
        put(TufKeys::TessaroPlatform, platform);
}

std::string TufFile::pathText() const
{
    return QFile::encodeName(fileName).toStdString();
}

// Accepts plain decimal digits only: a sign, a blank, an empty text or null is refused, and value
// is then left unchanged. max must be at least 9, or the subtraction in the overflow test would
// wrap.
bool TufFile::parseCount(const char* text, std::uint64_t max, std::uint64_t& value)
{
    if (!text || !*text)
        return false;
    std::uint64_t v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        const auto digit = static_cast<std::uint64_t>(*p - '0');
        // Tested before multiplying, so v cannot overflow. With max 2147483647 and v 214748364, a
        // digit 7 passes, while for 8 the limit drops to 214748363 and the text is refused.
        if (v > (max - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

std::FILE* TufFile::open(std::int32_t openMode)
{
    // A second open is refused without disturbing the file already open.
    if (isOpen) {
        errorMessage = "File '" + pathText() + "' is already open.";
        return nullptr;
    }
    if (openMode == writeMode)
        return openForWriting();
    if (openMode == readMode)
        return openForReading();
    errorMessage = "TufFile::open(): invalid mode " + std::to_string(openMode) + " for file '" + pathText() + "'.";
    return nullptr;
}

std::FILE* TufFile::openForWriting()
{
    mode = writeMode;
    headerDirty = false;
    std::string text;
    toString(text);
    // The 32 extra bytes leave room for the length number that replaces its placeholder. A reserve
    // of 1000 and a text of 500 bytes need 1532 bytes, so 3 blocks or 1536 bytes. Using double
    // keeps a very large reserve from overflowing before the range test.
    const double blocks = std::ceil((static_cast<double>(headerReserve) + static_cast<double>(text.size()) + 32.0)
                                    / 512.0);
    const double length = 512.0 * blocks;
    // The lower bound catches a negative reserve that outweighs the text.
    if (length > INT32_MAX || length < 512.0) {
        errorMessage = "TufFile::open(): Specified header length is too short!";
        return nullptr;
    }
    headerLength = static_cast<std::int32_t>(length);
    put(TufKeys::HeaderLength, headerLength);
    // The text is made again because the put has changed it, and only this version tells whether
    // the header fits.
    toString(text);
    if (text.size() >= static_cast<std::size_t>(headerLength)) {
        errorMessage = "TufFile::open(): Specified header length is too short!";
        return nullptr;
    }
    // Blanks fill the reserved space and a zero byte ends it, so exactly headerLength bytes are
    // written and the first block starts right behind them.
    text.resize(static_cast<std::size_t>(headerLength) - 1, ' ');
    text.push_back('\0');

    // Written beside the target and renamed over it by close().
    replacement = std::make_unique<ReplacementFile>(fileName);
    file = replacement->stream();
    if (!file) {
        replacement.reset();
        errorMessage = "Could not open file '" + pathText() + "' for writing.";
        return nullptr;
    }
    streamBuffer = std::make_unique_for_overwrite<char[]>(streamBufferSize);
    // The buffer has to be in place before the first write to the stream.
    std::setvbuf(file, streamBuffer.get(), _IOFBF, streamBufferSize);
    isOpen = true;
    uncaughtAtOpen = std::uncaught_exceptions();
    // Written at once, even though close() may replace it, so that the data that follows lands
    // behind the header.
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
        discardWrite();
        errorMessage = "Could not write the header of file '" + pathText() + "'.";
        return nullptr;
    }
    return file;
}

std::FILE* TufFile::openForReading()
{
    mode = readMode;
    headerDirty = false;
    const std::string path = pathText();
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (!stream) {
        // Must be read directly after fopen(), since later calls may change errno.
        if (errno == ENOENT)
            errorMessage = "File '" + path + "' not found.";
        else
            errorMessage = "File' " + path + "' found, but could not be opened for reading.";
        return nullptr;
    }
    auto buffer = std::make_unique_for_overwrite<char[]>(streamBufferSize);
    std::setvbuf(stream, buffer.get(), _IOFBF, streamBufferSize);
    const std::string notTuf = "File' " + path + "' is not a TUF file.";
    // Closes the stream while its buffer still exists. The members for the open stream are not set
    // yet, so a refused file leaves the object closed.
    auto refuse = [&]() -> std::FILE* {
        std::fclose(stream);
        errorMessage = notTuf;
        return nullptr;
    };

    struct stat st;
    if (::fstat(::fileno(stream), &st) != 0)
        return refuse();
    fileSize = static_cast<std::uint64_t>(st.st_size);

    char probe[probeLength];
    const std::size_t probed = readAt(stream, probe, sizeof(probe), 0);
    // The probe may end in the middle of a line, so its entries serve only to find the header
    // length and are dropped before the full read. Clearing also empties the prefix, without which
    // the key lookups would miss.
    clear();
    readBuffer(probe, static_cast<std::int32_t>(probed), true);
    std::uint64_t length = defaultHeaderLength;
    if (const char* value = get(TufKeys::HeaderLength, nullptr)) {
        // A stated length must lie inside the file; only the assumed length
        // of a header without the key may reach beyond a short file, whose
        // missing bytes then read as zero bytes.
        if (!parseCount(value, INT32_MAX, length) || length == 0 || length > fileSize)
            return refuse();
    }
    headerLength = static_cast<std::int32_t>(length);

    // Bytes missing at the end (a file that shrank meanwhile) stay zero.
    std::vector<char> header(static_cast<std::size_t>(length), '\0');
    readAt(stream, header.data(), header.size(), 0);
    clear();
    readBuffer(header.data(), headerLength, true);
    // The header was read without moving the stream, so it is placed at the first block here.
    if (::fseeko(stream, headerLength, SEEK_SET) != 0)
        return refuse();

    const char* tag = get(TufKeys::TufVersion, nullptr);
    std::string problem;
    // The name of the offending key stays in problem and does not reach the error message.
    if (!tag || !checkLayout(problem))
        return refuse();
    versionTag = tag;
    // Stream and buffer are taken over together and only now, after the last check that can refuse
    // the file.
    file = stream;
    streamBuffer = std::move(buffer);
    isOpen = true;
    return file;
}

// Checks that the header's numbers parse and that the blocks they describe end at a valid file
// position. Missing keys are accepted, and the end is not compared with the real file size. The
// entries must have been read and the prefix must be empty.
bool TufFile::checkLayout(std::string& problem)
{
    std::uint64_t value = 0;
    if (const char* v = get(TufKeys::HeaderLength, nullptr)) {
        if (!parseCount(v, INT32_MAX, value) || value != static_cast<std::uint64_t>(headerLength)) {
            problem = "HeaderLength";
            return false;
        }
    }
    // A count beyond the number of header lines cannot describe real blocks.
    const std::uint64_t entryCount = getEntries().size();
    // Bounding the count by the header entries also bounds the loops below: a short header that
    // claims two billion images is refused at once.
    std::uint64_t images = 0;
    if (const char* v = get(TufKeys::NumberOfImages, nullptr)) {
        if (!parseCount(v, INT32_MAX, images) || images > entryCount) {
            problem = TufKeys::NumberOfImages;
            return false;
        }
    }
    std::uint64_t arrays = 0;
    if (const char* v = get(TufKeys::NumberOfArrays, nullptr)) {
        if (!parseCount(v, INT32_MAX, arrays) || arrays > entryCount) {
            problem = TufKeys::NumberOfArrays;
            return false;
        }
    }
    // Validated here so that a malformed number is reported under its own key, not as an oversized
    // layout.
    for (const char* key : {TufKeys::Nx, TufKeys::Ny, TufKeys::Nz}) {
        if (const char* v = get(key, nullptr)) {
            if (!parseCount(v, INT64_MAX, value)) {
                problem = key;
                return false;
            }
        }
    }
    // Adds up the blocks in file order, starting behind the header. One saturated block size is
    // enough to fail the test at the end.
    std::uint64_t end = static_cast<std::uint64_t>(headerLength);
    for (std::uint64_t i = 1; i <= images; ++i)
        end = addSaturated(end, imageBlockSize(static_cast<std::int32_t>(i)));
    for (std::uint64_t j = 1; j <= arrays; ++j) {
        // The column count does not enter the size, which follows from the types, but a malformed
        // one is refused all the same.
        for (const char* key : {TufKeys::NumberOfRows, TufKeys::NumberOfColumns}) {
            if (const char* v = get(indexKey(TufKeys::Array, static_cast<std::int64_t>(j), key).c_str(), nullptr)) {
                if (!parseCount(v, INT32_MAX, value)) {
                    problem = indexKey(TufKeys::Array, static_cast<std::int64_t>(j), key);
                    return false;
                }
            }
        }
        end = addSaturated(end, arrayByteSize(static_cast<std::int32_t>(j)));
    }
    // Every block offset must be a valid 64-bit file position.
    if (end > static_cast<std::uint64_t>(INT64_MAX)) {
        problem = "layout";
        return false;
    }
    return true;
}

std::FILE* TufFile::openTyped(std::int32_t openMode, const std::string& tag)
{
    // The tag has to be in the map before open(), which writes the header.
    if (openMode == writeMode)
        setVersion(tag);
    std::FILE* stream = open(openMode);
    if (stream && openMode == readMode && versionTag != tag) {
        errorMessage = "'" + pathText() + "' is not a " + tag + " file.";
        // Closing in read mode does not touch errorMessage, so the text set above survives.
        close();
        return nullptr;
    }
    return stream;
}

// Reports I/O failures by false and errorMessage, but throws when the header has outgrown its
// reserved space. After that throw the file is still open, and the destructor discards it. Closing
// a file that is not open succeeds.
bool TufFile::close()
{
    if (!isOpen)
        return true;
    if (mode != writeMode) {
        releaseStream();
        return true;
    }
    if (headerDirty) {
        std::string text;
        toString(text);
        // Equality fails too, because the last byte is needed for the zero byte.
        if (text.size() >= static_cast<std::size_t>(headerLength))
            throw std::runtime_error("TufFile::open(): Specified header length is too short!");
        text.resize(static_cast<std::size_t>(headerLength) - 1, ' ');
        text.push_back('\0');
        // The header is rewritten in place at its old length, since the first block follows it
        // directly.
        if (std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
            // Saved first, because discarding the file may change errno.
            const int error = errno;
            discardWrite();
            errorMessage = "Could not write file '" + pathText() + "': " + std::strerror(error);
            return false;
        }
    }
    return finishWrite();
}

bool TufFile::finishWrite()
{
    const bool committed = replacement->commit();
    // Has to be fetched before the replacement is destroyed in the next step.
    const int error = replacement->error();
    replacement.reset();
    file = nullptr;
    streamBuffer.reset();
    isOpen = false;
    // The file counts as closed even when the commit failed, so the caller cannot simply call
    // close() again to retry.
    if (!committed) {
        errorMessage = "Could not write file '" + pathText() + "': " + std::strerror(error);
        return false;
    }
    return true;
}

void TufFile::discardWrite()
{
    // The stream goes before the buffer it uses.
    replacement.reset();
    file = nullptr;
    streamBuffer.reset();
    isOpen = false;
}

void TufFile::releaseStream()
{
    // The stream must be closed before its buffer is freed below.
    if (file)
        std::fclose(file);
    file = nullptr;
    streamBuffer.reset();
    isOpen = false;
}

std::FILE* TufFile::getFile() const
{
    return isOpen ? file : nullptr;
}

std::string TufFile::getErrorMessage() const
{
    return errorMessage;
}

void TufFile::setVersion(const std::string& tag)
{
    versionTag = tag;
    put(TufKeys::TufVersion, tag);
}

// Sets spare bytes on top of the header text present at open, not the final length. It has an
// effect only on a later opening for writing.
void TufFile::setHeaderLength(std::int32_t reserve)
{
    headerReserve = reserve;
}

void TufFile::setHeader(const StringMap& source)
{
    merge(source, "");
    // The header on disk is already written at this point, so close() has to write it again.
    if (isOpen)
        headerDirty = true;
}

void TufFile::setHeader(SettingsMap& source)
{
    const QString prefix = source.currentPrefix();
    // With the caller's prefix in place, keys and lookups would be relative to it. It is put back
    // after the loop.
    source.resetPrefix();
    StringMap values;
    for (const QString& path : source.keys(true))
        values.put(path.toUtf8().constData(), source.getString(path).toUtf8().constData());
    source.setPrefix(prefix);
    setHeader(values);
}

// Gives 0 for an unknown name, where TufConvert::getTypeIdx() would throw, so such a column adds
// nothing to a record.
std::uint64_t TufFile::typeSize(const std::string& name)
{
    for (std::uint64_t i = 0; TufConvert::typeNames[i][0] != '\0'; ++i) {
        if (name == TufConvert::typeNames[i])
            return TufConvert::getTypeSize(i);
    }
    return 0;
}

// Two float columns on 10 x 10 x 10 voxels take 8 * 1000 = 8000 bytes, or 8 * 1331 = 10648 on
// corners. The prefix is emptied as a side effect, because the dimension keys are file-wide and
// the other keys are built in full.
std::uint64_t TufFile::imageBlockSize(std::int32_t index)
{
    setPrefix("");
    std::uint64_t n[3] = {0, 0, 0};
    const char* keys[3] = {TufKeys::Nx, TufKeys::Ny, TufKeys::Nz};
    for (int k = 0; k < 3; ++k) {
        if (const char* v = get(keys[k], nullptr)) {
            if (!parseCount(v, INT64_MAX, n[k]))
                return saturated;
        }
    }
    const std::vector<std::string> types = getStringVector(indexKey(TufKeys::Image, index, TufKeys::Types).c_str(), {});
    const std::vector<std::string> grids = getStringVector(indexKey(TufKeys::Image, index, TufKeys::Grids).c_str(), {});
    // The first grid decides for the whole image. This must agree with setArrayDims(), or the
    // following blocks would be looked for in the wrong place.
    if (!grids.empty() && grids.front() == "corner") {
        for (std::uint64_t& c : n)
            c = addSaturated(c, 1);
    }
    std::uint64_t record = 0;
    for (const std::string& t : types)
        record = addSaturated(record, typeSize(trimmed(t)));
    return mulSaturated(mulSaturated(mulSaturated(record, n[0]), n[1]), n[2]);
}

std::uint64_t TufFile::imageByteSize(std::int32_t index)
{
    return imageBlockSize(index);
}

// Rows times the packed record: 100 rows of a double and an int32 take 100 * 12 = 1200 bytes.
// Unlike imageBlockSize() it does not empty the prefix itself, so the caller must have done so.
std::uint64_t TufFile::arrayByteSize(std::int32_t index)
{
    std::uint64_t rows = 0;
    if (const char* v = get(indexKey(TufKeys::Array, index, TufKeys::NumberOfRows).c_str(), nullptr)) {
        if (!parseCount(v, INT32_MAX, rows))
            return saturated;
    }
    std::uint64_t record = 0;
    for (const std::string& t : getStringVector(indexKey(TufKeys::Array, index, TufKeys::Types).c_str(), {}))
        record = addSaturated(record, typeSize(trimmed(t)));
    return mulSaturated(rows, record);
}

// Positions count from 1, as in the header keys, and the first of several equal names wins. Blanks
// around the wanted name are ignored.
std::int32_t TufFile::imageIndex(const std::string& name)
{
    const std::string wanted = trimmed(name);
    const std::vector<std::string> names = getStringVector(TufKeys::NamesOfImages, {});
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == wanted)
            return static_cast<std::int32_t>(i + 1);
    }
    errorMessage = "Image '" + name + "'not included in file.";
    return -1;
}

std::int32_t TufFile::arrayIndex(const std::string& name)
{
    const std::string wanted = trimmed(name);
    const std::vector<std::string> names = getStringVector(TufKeys::NamesOfArrays, {});
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == wanted)
            return static_cast<std::int32_t>(i + 1);
    }
    // Unlike imageIndex(), a miss leaves errorMessage unchanged.
    return -1;
}

std::FILE* TufFile::seekTo(std::uint64_t offset, const std::string& what)
{
    if (!isOpen || !file) {
        errorMessage = "File '" + pathText() + "' is not open.";
        return nullptr;
    }
    // A saturated offset is stopped here, before the cast to off_t could turn it negative.
    if (offset > static_cast<std::uint64_t>(INT64_MAX)
        || ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) {
        errorMessage = "Could not position file '" + pathText() + "' at " + what + ".";
        return nullptr;
    }
    return file;
}

std::FILE* TufFile::seekToImage(std::int32_t index)
{
    // Image 1 starts right behind the header, and each later one behind the summed sizes of those
    // before it. The index is not checked against the image count.
    std::uint64_t offset = static_cast<std::uint64_t>(headerLength);
    for (std::int32_t c = 1; c < index; ++c)
        offset = addSaturated(offset, imageBlockSize(c));
    setPrefix("");
    return seekTo(offset, "image " + std::to_string(index));
}

std::FILE* TufFile::seekToImage(const std::string& name)
{
    const std::int32_t index = imageIndex(name);
    return index < 0 ? nullptr : seekToImage(index);
}

std::FILE* TufFile::seekToArray(std::int32_t index)
{
    setPrefix("");
    std::uint64_t offset = static_cast<std::uint64_t>(headerLength);
    // Arrays follow all images, so every image block is skipped before the arrays in front of the
    // wanted one.
    const std::int32_t images = getLong(TufKeys::NumberOfImages, 0);
    for (std::int32_t c = 1; c <= images; ++c)
        offset = addSaturated(offset, imageBlockSize(c));
    for (std::int32_t c = 1; c < index; ++c)
        offset = addSaturated(offset, arrayByteSize(c));
    return seekTo(offset, "array " + std::to_string(index));
}

bool TufFile::isTufFile(const QString& path)
{
    std::FILE* stream = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!stream)
        return false;
    char probe[probeLength];
    const std::size_t got = std::fread(probe, 1, sizeof(probe), stream);
    std::fclose(stream);
    // Files below 512 bytes never qualify. Those written here pass, because their header alone
    // fills at least one block of that size.
    if (got < sizeof(probe))
        return false;
    StringMap header;
    // Stops at the first zero byte, so binary data behind a short header is not parsed as lines.
    header.readBuffer(probe, static_cast<std::int32_t>(strnlen(probe, sizeof(probe))), true);
    return header.contains(TufKeys::TufVersion);
}

bool TufFile::isTufFile(const std::string& path)
{
    return isTufFile(QFile::decodeName(QByteArray::fromStdString(path)));
}

bool TufFile::isTufFile(const char* path)
{
    return isTufFile(std::string(path ? path : ""));
}

bool TufFile::isTufFile(const std::wstring& path)
{
    return isTufFile(QString::fromStdWString(path));
}

std::shared_ptr<TufImageReader> TufFile::makeImageReader(const std::string& name,
                                                         std::vector<TufStructArray> userArrays)
{
    // The open mode is checked in the overload called below, after the name has been found.
    const std::int32_t index = imageIndex(name);
    if (index < 0)
        throw std::runtime_error("TufFile::makeImageReader(): Image " + name + " not found in TUF file!");
    return makeImageReader(index, std::move(userArrays));
}

std::shared_ptr<TufImageReader> TufFile::makeImageReader(std::int32_t index, std::vector<TufStructArray> userArrays)
{
    if (!isOpen || mode != readMode)
        throw std::runtime_error("TufFile::makeImageReader(): file is not open for reading!");
    // An index the header does not describe would be read from missing keys.
    if (index < 1 || index > getLong(TufKeys::NumberOfImages, 0))
        throw std::runtime_error("TufFile::makeImageReader(): Image " + std::to_string(index)
                                 + " not found in TUF file!");
    // The reader keeps a reference to this object, so the file must outlive it.
    auto reader = std::make_shared<TufImageReader>(*this, static_cast<std::uint64_t>(index), std::move(userArrays));
    // A separate call because init() is virtual, and a base class constructor would not reach the
    // overrides.
    reader->init();
    return reader;
}

std::shared_ptr<TufArrayReader> TufFile::makeArrayReader(const std::string& name,
                                                         std::vector<TufStructArray> userArrays)
{
    // Checked before the name, so that a closed file is not reported as a missing array.
    if (!isOpen || mode != readMode)
        throw std::runtime_error("TufFile::makeArrayReader(): file is not open for reading!");
    const std::int32_t index = arrayIndex(name);
    if (index < 0)
        throw std::runtime_error("TufFile::makeArrayReader(): Array " + name + " not found in TUF file!");
    auto reader = std::make_shared<TufArrayReader>(*this, static_cast<std::uint64_t>(index), std::move(userArrays));
    reader->init();
    return reader;
}

std::shared_ptr<TufImageWriter> TufFile::makeImageWriter(const std::string& name,
                                                         std::vector<TufStructArray> userArrays, std::uint64_t nx,
                                                         std::uint64_t ny, std::uint64_t nz,
                                                         const std::vector<std::string>& grids,
                                                         bool oneRecordPerElement)
{
    if (!isOpen || mode != writeMode)
        throw std::runtime_error("TufFile::makeImageWriter(): file is not open for writing!");
    // Array positions are computed behind all images, so an image added after an array would shift
    // them. The index leaves 1 as soon as one array writer has been made.
    if (nextArrayIndex != 1)
        throw std::runtime_error("TufFile::makeImageWriter(): must write arrays after all images have been written!");
    auto writer = std::make_shared<TufImageWriter>(*this, name, static_cast<std::uint64_t>(nextImageIndex),
                                                   std::move(userArrays), nx, ny, nz, grids, oneRecordPerElement);
    writer->init();
    // Counted only once the writer exists, so that a refused writer leaves no
    // gap in the image numbering.
    ++nextImageIndex;
    return writer;
}

std::shared_ptr<TufArrayWriter> TufFile::makeArrayWriter(const std::string& name,
                                                         std::vector<TufStructArray> userArrays)
{
    if (!isOpen || mode != writeMode)
        throw std::runtime_error("TufFile::makeArrayWriter(): file is not open for writing!");
    auto writer = std::make_shared<TufArrayWriter>(*this, name, static_cast<std::uint64_t>(nextArrayIndex),
                                                   std::move(userArrays));
    writer->init();
    // Raised after init(), so an array writer that throws does not use up a number or block
    // further images.
    ++nextArrayIndex;
    return writer;
}

}  // namespace tessaro
