/*
 * Holds the checks and the chunk bookkeeping that readers and writers have in common. User arrays
 * point at the caller's records, while the file arrays all point into one shared chunk buffer. The
 * chunk count and the progress report must use the same unit of work, or the percentage would be
 * wrong.
 */
#include "core/TSTufLib/TufBase.h"

#include "core/TSTufLib/TUFOperationCancelled.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace tessaro {

TufBase::TufBase(TufFile& tufFile, std::uint64_t imageOrArrayIndex, std::vector<TufStructArray> arrays)
    : file(tufFile), index(imageOrArrayIndex), userArrays(std::move(arrays))
{
}

TufBase::~TufBase() = default;

void TufBase::init()
{
    checkForDuplicateFields(userArrays);
}

void TufBase::setArrayPointers(const PointerList& pointers)
{
    // Checked before the first assignment, so a list of the wrong length leaves the old pointers
    // untouched.
    if (pointers.size() != userArrays.size())
        throw std::runtime_error("TufBase::setArrayPointers(): Number of pointers given ("
                                 + std::to_string(pointers.size()) + ") does not match number of arrays"
                                 + std::to_string(userArrays.size()) + "!");
    for (std::size_t i = 0; i < pointers.size(); ++i)
        userArrays[i].setData(pointers[i]);
}

void TufBase::setArrayPointers(PointerList&& pointers)
{
    // Moving into a named local empties the caller's list and makes the next call pick the const
    // overload instead of this one again.
    const PointerList taken = std::move(pointers);
    setArrayPointers(taken);
}

void TufBase::checkForDuplicateFields(const std::vector<TufStructArray>& arrays)
{
    std::set<std::string> names;
    for (const TufStructArray& a : arrays) {
        for (const std::string& name : a.getFieldNames()) {
            // insert() reports false for a name already present, whether it came from the same
            // struct array or an earlier one.
            if (!names.insert(name).second)
                throw std::runtime_error("TufBase::checkForDuplicateFields(): Found duplicate field '" + name + "'!");
        }
    }
}

void TufBase::setArrayDims(const Dims& voxels, const std::vector<std::string>& grids, Dims& elements)
{
    if (grids.empty())
        throw std::runtime_error("TufImageReaderBase::setArrayDims(): empty 'grids' specification in TUF file");
    // Centered and staggered images keep these counts, so only the corner case below has to change
    // them.
    elements = voxels;
    // A staggered vector: one value per voxel face, one element per voxel.
    if (grids.size() == 3 && grids[0] == "left"
        && ((grids[1] == "bottom" && grids[2] == "front") || (grids[1] == "front" && grids[2] == "bottom")))
        return;
    bool allEqual = true;
    for (const std::string& g : grids)
        allEqual = allEqual && g == grids.front();
    if (allEqual && grids.front() == "center")
        return;
    // Corners enclose the voxels, so each axis has one more: 4 x 4 x 2 voxels give 5 x 5 x 3
    // elements.
    if (allEqual && grids.front() == "corner") {
        for (std::uint64_t& n : elements)
            ++n;
        return;
    }
    std::string list;
    for (std::size_t i = 0; i < grids.size(); ++i) {
        if (i)
            list += ", ";
        list += grids[i];
    }
    throw std::runtime_error("TufBase::setArrayDims(): Unsupported grid type combination: " + list);
}

void TufBase::allocateBuffer(std::uint64_t rows)
{
    std::uint64_t widest = 0;
    for (const TufStructArray& a : fileArrays)
        widest = std::max(widest, a.getStructSize());
    // With 32768 rows and records of 12 and 8 bytes this takes 393216 bytes. The buffer holds a
    // chunk of one file array at a time, since all of them start at the same address.
    buffer.assign(static_cast<std::size_t>(rows * widest), 0);
    // Must follow the assign(), which may move the storage.
    for (TufStructArray& a : fileArrays)
        a.setData(buffer.data());
}

std::uint64_t TufBase::chunkCount(std::uint64_t elements) const
{
    // Counted over all file arrays together, as the progress percentage is.
    const std::uint64_t records = elements * fileArrays.size();
    // Rounds up: 40000 elements in two file arrays are 80000 records, which make 3 chunks of
    // 32768.
    return (records + chunkRows - 1) / chunkRows;
}

std::uint64_t TufBase::fileColumnCount() const
{
    std::uint64_t columns = 0;
    for (const TufStructArray& a : fileArrays)
        columns += a.fieldCount();
    return columns;
}

bool TufBase::isPlainCopy() const
{
    if (userArrays.size() != 1 || fileArrays.size() != 1)
        return false;
    const TufStructArray& user = userArrays.front();
    const TufStructArray& fileSide = fileArrays.front();
    // A user record with padding fails here: a float followed by a double usually takes 16 bytes,
    // but 12 when packed.
    if (!user.getData() || user.getStructSize() != fileSide.getStructSize())
        return false;
    // File arrays are packed, so their columns cover every byte of a record.
    for (std::size_t i = 0; i < fileSide.fieldCount(); ++i) {
        const TufStructArray::Field& f = fileSide.field(i);
        const TufStructArray::Field* partner = nullptr;
        // Partners are found by name, so the order of the user's fields does not matter, only
        // their offsets.
        for (std::size_t j = 0; j < user.fieldCount() && !partner; ++j) {
            if (user.field(j).name == f.name)
                partner = &user.field(j);
        }
        if (!partner || partner->type != f.type || partner->structOffset != f.structOffset || partner->unit != f.unit)
            return false;
    }
    return true;
}

void TufBase::reportProgress(const ProgressCallback& callback, std::uint64_t& done, std::uint64_t chunks)
{
    if (!callback)
        return;
    // Taken before done is raised, so four chunks report 0, 25, 50 and 75, and a further call
    // reports 100. Zero chunks count as complete, which also avoids a division by zero.
    const std::uint64_t percent = chunks ? 100 * done / chunks : 100;
    ++done;
    if (!callback(percent))
        throw TUFOperationCancelled();
}

}  // namespace tessaro
