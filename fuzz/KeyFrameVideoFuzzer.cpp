// The key-frame video settings: the command's parameters with its key
// frames and resolution, the frames completed one from the other, and the
// property descriptors of an interpolation map held in the same text.
#include "fuzz/FuzzSupport.h"

#include "core/settings/SettingsMap.h"
#include "view/video/InterpolationDescription.h"
#include "view/video/commands/KeyFrameVideoCMD.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaro;
    SettingsMap map;
    map.readFile(fuzz::inputFile(data, size, "tps"));
    map.clearError();
    map.resetPrefix();
    const QString block = QStringLiteral("Emitrex:KeyFrameVideoCMD");
    if (map.contains(block))
        map.push(block);
    KeyFrameVideoCMD video;
    video.readParameters(map);
    video.completeKeyFrames();
    map.resetPrefix();
    const QString descriptors = QStringLiteral("InterpolationMap");
    if (!map.contains(descriptors))
        return 0;
    map.push(descriptors);
    for (const QString& key : map.keys(false)) {
        try {
            const InterpolationDescription description(map.getString(key), key);
            (void)description.componentNames();
        } catch (const std::runtime_error&) {
        }
    }
    return 0;
}
