#pragma once

#include <string>

namespace tessaro::Ramix {

// The run's whole-file outputs are written under a temporary name beside
// the target and renamed over it only when complete, so that a full disk,
// a size limit or a kill never leaves the target short and never loses the
// file a previous run wrote. The name is fixed (the file-name checks of the
// input stage list it); a temporary a killed run left is overwritten.
std::string temporaryNameOf(const std::string& target);

// Flushes the temporary to the disk and renames it over the target. When
// either fails, or when written is false, the temporary is removed, the
// target stays as it was and the result is false.
bool replaceWithTemporary(const std::string& temporary, const std::string& target, bool written = true);

}  // namespace tessaro::Ramix
