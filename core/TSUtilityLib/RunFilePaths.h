#pragma once

#include <filesystem>

namespace tessaro {

// The two path tests behind every console program's check of the names a run
// writes (against its deck, its inputs and its run folder).

// Whether two names denote one file: the same path once "." and ".." and the
// links of their existing parts are resolved, or two links to one existing
// file.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether name lies below folder once "." and ".." are resolved, read as
// written or with the links resolved (a run folder reached through a link and
// a name spelled through the same link are both inside). The folder itself is
// not inside.
bool insideFolder(const std::filesystem::path& name, const std::filesystem::path& folder);

}  // namespace tessaro
