#pragma once

#include "core/TSTufLib/TufBase.h"

namespace tessaro {

class StringMap;

// Chunked writing of the caller's records at the stream's current position,
// converted to the file's element types, and the header entry of the block.
class TufWriterBase : public TufBase
{
public:
    ~TufWriterBase() override;

    // Appends count elements. Column by column, all elements go in one call.
    void write(std::uint64_t count, const PointerList& pointers, const ProgressCallback& callback = {});
    void write(std::uint64_t count, PointerList&& pointers, const ProgressCallback& callback = {});
    // Adds the block's description to the file's header; after the last write
    // and before the next writer starts.
    void updateFileHeader(std::uint64_t count);
    void updateFileHeader();

protected:
    // oneRecordPerElement: one packed file record holding every column;
    // otherwise one file array (and one sub-block) per column.
    TufWriterBase(TufFile& file, const std::string& name, std::uint64_t index, std::vector<TufStructArray> userArrays,
                  bool oneRecordPerElement);

    virtual void addAdditionalHeaderFields(StringMap& header, const std::string& prefix, std::uint64_t count) = 0;
    std::vector<std::string> fileFieldNames() const;

    std::string name;
    bool hasWritten = false;
    std::uint64_t rowsWritten = 0;

private:
    void writeChunks(std::uint64_t count, const ProgressCallback& callback);
};

}  // namespace tessaro
