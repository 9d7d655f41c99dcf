// Structure files (.tst): run data and the trailing map, through every target.
#include "fuzz/FuzzSupport.h"

#include "structure/files/Histogram.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG16.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaro;
    const QString path = fuzz::inputFile(data, size, "tst");
    int n[3] = {0, 0, 0};
    if (!VolumeFileTST(path).readFileExtents(n[0], n[1], n[2]))
        return 0;
    VolumeFileTST(path).readVG();
    int bits = 0;
    VolumeFileTST(path).readVG16(bits);
    VolumeFileTST(path).readHistogram();
    // A sub-box takes the row-by-row path.
    VolumeFileTST box(path);
    box.setSubBox(n[0] / 2, 0, 0, (n[0] + 1) / 2, n[1], n[2]);
    box.readVG();
    return 0;
}
