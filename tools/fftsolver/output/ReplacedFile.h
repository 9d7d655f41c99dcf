#pragma once

#include <string>

namespace tessaro::fft {

// A result file is written to a temporary beside its name and renamed over
// the name once it is whole: a run killed or stopped half-way leaves the
// previous file whole (or none), never an empty or cut one under the name.
// The temporary's name is fixed, so the next write of the same file takes
// over what a killed run left.

// The target (a symbolic link followed) with ".tmp" appended; the target
// itself when it exists and is no regular file (a device such as /dev/null
// is written in place, and replacing it is a no-op).
std::string temporaryFileName(const std::string& target);
// Renames the temporary over the target and notes the target as replaced
// by this process; false (the temporary removed) when the rename fails.
bool replaceByTemporary(const std::string& target);
// Removes the temporary of the target, if any.
void discardTemporary(const std::string& target);
// Whether this process has replaced the target (any spelling of its path).
bool replacedByThisRun(const std::string& target);

}  // namespace tessaro::fft
