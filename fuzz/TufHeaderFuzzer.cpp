// TUF containers: the text header and the block table it describes.
#include "fuzz/FuzzSupport.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSTufLib/TufFile.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaro;
    const QString path = fuzz::inputFile(data, size, "tuf");
    try {
        TufFile::isTufFile(path);
        TufFile file(path);
        // Input that does not open in read mode ends the run before a block is asked for.
        if (!file.open(TufFile::readMode))
            return 0;
        // The indices 0 to 7 are asked for whatever the header declares, so indices beyond a
        // shorter table are reached too.
        for (std::int32_t i = 0; i < 8; ++i) {
            file.imageByteSize(i);
            file.arrayByteSize(i);
            file.seekToImage(i);
            file.seekToArray(i);
        }
        file.close();
    } catch (const std::runtime_error&) {  // the TUF layer's refusals
    } catch (const StringMap::KeyNotFound&) {
    }
    return 0;
}
