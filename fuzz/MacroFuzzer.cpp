// Macro files: tags, header, variables and the expansion of the command text.
#include "fuzz/FuzzSupport.h"

#include "app/commands/CmdError.h"
#include "app/macros/MacroFile.h"
#include "core/settings/SettingsMap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaro;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        MacroFile macro;
        macro.fromString(text);
        macro.expandWithDefaults();
    } catch (const CmdError&) {  // FileReadError and the expansion's refusals
    } catch (const SettingsMap::Exception&) {
    }
    return 0;
}
