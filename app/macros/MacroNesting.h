#pragma once

#include <QString>

namespace tessaro {

// Marks a macro as being checked or run for as long as the object lives. A
// macro that runs itself, directly or through other macros, would otherwise
// parse itself again at every level until the stack overflows; the second
// mark of the same file raises CmdError naming the chain instead.
class MacroNesting
{
public:
    // Throws CmdError when the macro is already marked on this thread.
    explicit MacroNesting(const QString& macroPath);
    ~MacroNesting();
    MacroNesting(const MacroNesting&) = delete;
    MacroNesting& operator=(const MacroNesting&) = delete;
};

}  // namespace tessaro
