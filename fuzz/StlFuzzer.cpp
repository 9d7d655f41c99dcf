// STL files, ASCII or binary: the triangle soup reader, then the indexed
// surface that merges corners and pairs the edges of the same file.
#include "fuzz/FuzzSupport.h"

#include "structure/mesh/STLmesh.h"
#include "structure/mesh/STMesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaro;
    const QString path = fuzz::inputFile(data, size, "stl");
    STLmesh<float> soup;
    if (!soup.readSTL(path))
        return 0;
    soup.computeBoundingBox();
    STMesh<double> surface;
    surface.readSTL(path, true, true, 1e-9);
    return 0;
}
