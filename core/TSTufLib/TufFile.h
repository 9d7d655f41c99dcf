#pragma once

#include "core/TSTufLib/StringMap.h"
#include "core/TSTufLib/TufStructArray.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tessaro {

class ReplacementFile;
class SettingsMap;
class TufImageReader;
class TufArrayReader;
class TufImageWriter;
class TufArrayWriter;

// A TUF container: a text header (this object's own StringMap entries, padded
// to HeaderLength bytes, a multiple of 512) followed by the little-endian data
// of its images and then of its arrays.
//
// Writing goes to a temporary file beside the target, which close() renames
// over it only when every write succeeded, so a failed write never destroys
// an existing file. Reading checks the header's structural keys before any of
// them drives a seek or an allocation.
class TufFile : public StringMap
{
public:
    static constexpr std::int32_t writeMode = 0;
    static constexpr std::int32_t readMode = 1;
    // Size of every stream buffer: the chunked transfers reach the disk in
    // large pieces.
    static constexpr std::size_t streamBufferSize = 16u * 1024u * 1024u;

    explicit TufFile(const QString& path);
    // An 8-bit path in the encoding of file names of the platform.
    explicit TufFile(const std::string& path);
    explicit TufFile(const char* path);
    explicit TufFile(const std::wstring& path);
    // Closes an open file; a file still being written while an exception
    // unwinds the stack is discarded, and the target keeps its old content.
    ~TufFile() override;
    TufFile(const TufFile&) = delete;
    TufFile& operator=(const TufFile&) = delete;

    // Null on failure, with the reason in getErrorMessage().
    std::FILE* open(std::int32_t mode);
    // Write: sets the type tag first. Read: refuses a file of another tag.
    std::FILE* openTyped(std::int32_t mode, const std::string& tag);
    // False, with the reason in getErrorMessage(), when the file could not be
    // completed; the target then keeps its previous content. Throws when the
    // header no longer fits its reserved length (the file then stays open).
    bool close();
    std::FILE* getFile() const;
    std::string getErrorMessage() const;

    void setVersion(const std::string& tag);
    // Bytes kept free in the header area for keys added after open.
    void setHeaderLength(std::int32_t reserve);
    void setHeader(const StringMap& source);
    void setHeader(SettingsMap& source);

    // 0 for a name that is not an element type.
    static std::uint64_t typeSize(const std::string& name);
    std::uint64_t imageByteSize(std::int32_t index);
    std::uint64_t arrayByteSize(std::int32_t index);
    std::int32_t imageIndex(const std::string& name);
    std::int32_t arrayIndex(const std::string& name);
    // The stream at the start of the block; null when it cannot be positioned.
    std::FILE* seekToImage(std::int32_t index);
    std::FILE* seekToImage(const std::string& name);
    std::FILE* seekToArray(std::int32_t index);

    static bool isTufFile(const QString& path);
    static bool isTufFile(const std::string& path);
    static bool isTufFile(const char* path);
    static bool isTufFile(const std::wstring& path);

    std::shared_ptr<TufImageReader> makeImageReader(const std::string& name, std::vector<TufStructArray> userArrays);
    std::shared_ptr<TufImageReader> makeImageReader(std::int32_t index, std::vector<TufStructArray> userArrays);
    std::shared_ptr<TufArrayReader> makeArrayReader(const std::string& name, std::vector<TufStructArray> userArrays);
    std::shared_ptr<TufImageWriter> makeImageWriter(const std::string& name, std::vector<TufStructArray> userArrays,
                                                    std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
                                                    const std::vector<std::string>& grids,
                                                    bool oneRecordPerElement);
    std::shared_ptr<TufArrayWriter> makeArrayWriter(const std::string& name, std::vector<TufStructArray> userArrays);

    const QString& getFileName() const { return fileName; }
    std::int32_t getHeaderLength() const { return headerLength; }
    const std::string& getVersionTag() const { return versionTag; }
    bool isOpened() const { return isOpen; }
    std::int32_t getMode() const { return mode; }

    // Strict reading of a structural count: decimal digits only, at most max.
    static bool parseCount(const char* text, std::uint64_t max, std::uint64_t& value);

private:
    friend class TufReaderBase;
    friend class TufWriterBase;

    void putDefaultHeader();
    std::string pathText() const;
    std::FILE* openForWriting();
    std::FILE* openForReading();
    bool checkLayout(std::string& problem);
    std::uint64_t imageBlockSize(std::int32_t index);
    std::FILE* seekTo(std::uint64_t offset, const std::string& what);
    void discardWrite();
    bool finishWrite();
    void releaseStream();

    std::int32_t headerLength = 0;
    std::string versionTag;
    std::int32_t headerReserve = 0;
    bool headerDirty = false;
    std::FILE* file = nullptr;
    std::string errorMessage;
    std::int32_t mode = -1;
    bool isOpen = false;
    QString fileName;
    std::int64_t nextArrayIndex = 1;
    std::int64_t nextImageIndex = 1;

    // Size of a file opened for reading: no block may reach beyond it.
    std::uint64_t fileSize = 0;
    // The temporary file being written, renamed over the target on close.
    std::unique_ptr<ReplacementFile> replacement;
    int uncaughtAtOpen = 0;
    std::unique_ptr<char[]> streamBuffer;
};

}  // namespace tessaro
