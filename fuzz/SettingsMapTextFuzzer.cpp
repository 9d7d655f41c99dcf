// Settings-map text: every format with a trailing map (.tst, .t32, .tad,
// macros, decks, result files) reads through this parser.
#include "fuzz/FuzzSupport.h"

#include "core/settings/SettingsMap.h"

#include <QBuffer>
#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaro;
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        SettingsMap map;
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        if (!map.read(device, true))
            return 0;
        // What was read must write in every layout and read back.
        for (const bool nested : {false, true}) {
            for (const bool sorted : {false, true}) {
                SettingsMap copy;
                copy.readString(map.toText(nested, sorted), true);
            }
        }
        map.keys(true);
        map.collectAssignments();
    } catch (const SettingsMap::Exception&) {
    }
    return 0;
}
