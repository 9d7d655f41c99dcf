#pragma once

#include <filesystem>
#include <string>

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

// Why a file cannot be written under name, found out before a run spends
// its time: the reason (as strerror gives it) when name is a folder or when
// its folder takes no new file (missing, read-only, a regular file); empty
// when it can be written. Leaves nothing behind.
std::string writeProblem(const std::filesystem::path& name);

// The files a run's deck names (the deck, its inputs, its outputs), kept for
// the whole process: what a program does of its own accord, without a name
// from the deck, leaves them alone: the "error.txt" of a failure is not
// written over one, the clean-up of stale temporaries does not remove one.
// A relative name is made absolute against the current folder when kept, so
// a later change of folder does not move it. Empty names are ignored.
void keepRunFile(const std::filesystem::path& name);
// Whether name denotes a kept file (as sameFile).
bool isKeptRunFile(const std::filesystem::path& name);
// Forgets every kept file (for tests that run several programs in one process).
void clearKeptRunFiles();

}  // namespace tessaro
