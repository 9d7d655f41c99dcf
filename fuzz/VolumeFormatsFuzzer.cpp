// The foreign volume readers. The first byte picks the format; raw and VOL
// files, whose extents come from elsewhere, take them from the next three.
#include "fuzz/FuzzSupport.h"

#include "structure/files/Histogram.h"
#include "structure/files/VolumeFile.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG16.h"
#include "structure/grid/VG32.h"

#include <iterator>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaro;
    static const char* const suffixes[] = {"iass", "am", "les", "kin", "vox", "clbs", "dat", "tvs", "vol", "raw"};
    constexpr std::size_t count = std::size(suffixes);
    if (size < 1)
        return 0;
    const char* suffix = suffixes[data[0] % count];
    // The last two suffixes, "vol" and "raw", take extents from the input: a first byte of 18
    // gives 18 % 10 = 8, hence "vol", and three more bytes must follow.
    const bool givenExtents = data[0] % count >= count - 2;
    if (givenExtents && size < 4)
        return 0;
    const std::size_t skip = givenExtents ? 4 : 1;
    const QString path = fuzz::inputFile(data + skip, size - skip, suffix);
    // Each read below gets a fresh reader, so no state passes between them. Given extents lie
    // between 1 and 16: a byte of 35 gives 1 + 35 % 16 = 4.
    const auto make = [&] {
        std::unique_ptr<VolumeFile> file = VolumeFile::create(path);
        if (givenExtents)
            file->setExtents(1 + data[1] % 16, 1 + data[2] % 16, 1 + data[3] % 16);
        return file;
    };
    int n[3] = {0, 0, 0};
    // A failed read ends the run for formats that carry their extents; "vol" and "raw" go on with
    // the given ones.
    if (!make()->readFileExtents(n[0], n[1], n[2]) && !givenExtents)
        return 0;
    make()->readVG();
    int bits = 0;
    make()->readVG16(bits);
    make()->readHistogram();
    double length = 0;
    VG32 labels(path);
    (void)length;
    return 0;
}
