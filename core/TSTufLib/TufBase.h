#pragma once

#include "core/TSTufLib/TufStructArray.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tessaro {

class TufFile;

// State and checks shared by the readers and writers of TUF images and arrays:
// the caller's record descriptions (user arrays), the file-side descriptions
// (file arrays, pointing into the chunk buffer) and the chunk buffer.
class TufBase
{
public:
    // One address of a first record per user array, in order.
    using PointerList = std::vector<void*>;
    // Receives the percentage done (0 to 100); false cancels the transfer.
    using ProgressCallback = std::function<bool(std::uint64_t)>;
    using Dims = std::array<std::uint64_t, 3>;

    static constexpr std::uint64_t defaultChunkRows = 32768;

    virtual void init();
    virtual ~TufBase();
    virtual std::string kind() const = 0;

    TufBase(const TufBase&) = delete;
    TufBase& operator=(const TufBase&) = delete;

    void setArrayPointers(const PointerList& pointers);
    void setArrayPointers(PointerList&& pointers);

    // Column names must be unique across all given struct arrays.
    static void checkForDuplicateFields(const std::vector<TufStructArray>& arrays);
    // The element grid of an image from its voxel counts and grid positions.
    static void setArrayDims(const Dims& voxels, const std::vector<std::string>& grids, Dims& elements);

    const std::vector<TufStructArray>& getUserArrays() const { return userArrays; }
    const std::vector<TufStructArray>& getFileArrays() const { return fileArrays; }

protected:
    TufBase(TufFile& file, std::uint64_t index, std::vector<TufStructArray> userArrays);

    // A chunk of rows records of the widest file array; every file array
    // points at its start.
    void allocateBuffer(std::uint64_t rows);
    // Calls the callback, when there is one, with the share of chunks done.
    static void reportProgress(const ProgressCallback& callback, std::uint64_t& done, std::uint64_t chunks);
    // True when converting between the one user array and the one file array
    // is a plain copy of whole records: every file column has a partner of the
    // same type, offset and unit, and the records have the same size. The
    // bytes can then move between the stream and the caller's records
    // directly, without the chunk buffer.
    bool isPlainCopy() const;
    std::uint64_t chunkCount(std::uint64_t elements) const;
    std::uint64_t fileColumnCount() const;

    std::uint64_t chunkRows = defaultChunkRows;
    TufFile& file;
    std::uint64_t index;
    std::vector<TufStructArray> userArrays;
    std::vector<TufStructArray> fileArrays;
    std::vector<unsigned char> buffer;
};

}  // namespace tessaro
