#pragma once

#include <QString>

namespace tessaro {

class MacroFile;

// Puts the built-in defaults of a macro's variables into the settings store,
// in both blocks the macro commands read: "Tessaro:ExecuteMacro:<id>:<Key>"
// and "Tessaro:VaryMacro:<id>:<Key>" with "Value" and "Variation" NONE. The
// built-in defaults always receive them; the start-up and current settings
// only when one of the block's keys is missing in either, and then all of
// them, so that a macro never runs on a mix of old and new values. Each
// missing execute key is logged at debug level.
void initMacroDefaults(const MacroFile& macro, const QString& path);

}  // namespace tessaro
