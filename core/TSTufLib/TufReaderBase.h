#pragma once

#include "core/TSTufLib/TufBase.h"

#include <cstdio>

namespace tessaro {

// Chunked reading of one image or array block into the caller's records.
// Readers of one file share its stream: the reader created last is the one
// positioned at its block.
class TufReaderBase : public TufBase
{
public:
    // Checks the user arrays, reads the block's description from the header,
    // positions the stream at the block and allocates the chunk buffer.
    void init() override;
    ~TufReaderBase() override;
    virtual std::uint64_t numberOfElements() const = 0;

    // Reads up to count elements following those read before; the number read.
    std::uint64_t read(std::uint64_t count, const ProgressCallback& callback = {});
    std::uint64_t read(const PointerList& pointers, const ProgressCallback& callback = {});
    std::uint64_t read(PointerList&& pointers, const ProgressCallback& callback = {});
    std::uint64_t read(std::uint64_t count, const PointerList& pointers);
    std::uint64_t read(std::uint64_t count, PointerList&& pointers);

protected:
    TufReaderBase(TufFile& file, std::uint64_t index, std::vector<TufStructArray> userArrays);

    virtual void readHeaderFields() = 0;
    virtual std::FILE* seekToData() = 0;
    // The file arrays from the header's lists, then the mandatory check.
    void makeFileStructArrays(bool oneRecordPerElement, const std::vector<std::string>& names,
                              const std::vector<std::string>& types, const std::vector<std::string>& units);

    std::uint64_t remaining = 0;
    bool hasRead = false;

private:
    std::string truncatedMessage() const;

    // File position of the block's first byte.
    std::uint64_t blockStart = 0;
};

}  // namespace tessaro
