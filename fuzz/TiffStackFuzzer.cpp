// Image stacks: the bytes as one TIFF image, read whole as a slice (libtiff
// for 16 bits, Qt's reader otherwise), then as a one-image stack into a
// structure and into a grey-value grid. The stack's grid is sized by the cut
// the user asks for, so the cut is at most 64 x 64 pixels here.
#include "fuzz/FuzzSupport.h"

#include "modules/import/ImageStackReader.h"
#include "modules/import/StackImageFile.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG16.h"
#include "structure/grid/VG8.h"

#include <QString>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaro;
    const QString path = fuzz::inputFile(data, size, "tif");
    int width = 0;
    int height = 0;
    {
        StackImageFile slice;
        if (!slice.open(path))
            return 0;
        width = slice.width();
        height = slice.height();
        if (width <= 0 || height <= 0 || slice.bitDepth() <= 0)
            return 0;
        if (slice.readPixels())
            (void)slice.value(width - 1, height - 1);
    }
    QString error;
    const int cutX = std::min(width, 64);
    const int cutY = std::min(height, 64);
    ImageStackReader structure(ImageStackReader::StructureMode, false, path, 1, 1, 1, 1, cutX, cutY, {127, 255},
                               {0, 1});
    if (structure.read(error))
        structure.takeStructure();
    ImageStackReader grey(ImageStackReader::GrayValueMode, false, path, 1, 1, 1, 1, cutX, cutY, {}, {});
    if (grey.read(error)) {
        grey.takeGrid8();
        grey.takeGrid16();
    }
    return 0;
}
