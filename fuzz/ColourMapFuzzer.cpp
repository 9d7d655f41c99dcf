// Colour maps: a settings text read as a colour transfer function and as
// the colour bar settings of the 2D and 3D views, of the release the first
// byte picks.
#include "fuzz/FuzzSupport.h"

#include "core/settings/SettingsMap.h"
#include "view/viewers/colormaps/ColorBarState.h"
#include "view/viewers/colormaps/ColorTransferFunction.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaro;
    if (size < 1)
        return 0;
    SettingsMap map;
    map.readFile(fuzz::inputFile(data + 1, size - 1, "tps"));
    map.clearError();
    map.resetPrefix();
    ColorTransferFunction function;
    function.read(map);
    SettingsMap written;
    function.write(written);
    for (int kind : {2, 3}) {
        map.resetPrefix();
        ColorBarState bar(kind);
        bar.read(map, data[0] % 8);
    }
    return 0;
}
