#pragma once

#include <string>
#include <vector>

namespace tessaro::Ramix {

// One file of a run and the deck key that names it (derived names carry
// the key of the name they come from).
struct RunFile {
    std::string key;
    std::string path;
};

// Whether the two names denote one file: the same path once "." and ".."
// and the links of their existing parts are resolved, or two links to one
// file.
bool sameFile(const std::string& a, const std::string& b);

// Whether the path lies below the folder, read as written or with the
// links resolved (a folder reached through a link and a name spelled
// through the same link are both inside). The folder itself is not inside.
bool insideFolder(const std::string& path, const std::string& folder);

// Every file the run writes, checked before any of them is opened: it must
// lie inside the run folder and must be neither the deck, nor an input,
// nor a file that another key writes. The first that fails is the fatal
// error naming its key.
void checkRunFileNames(const std::string& deckPath, const std::string& runFolder, const std::vector<RunFile>& inputs,
                       const std::vector<RunFile>& outputs);

}  // namespace tessaro::Ramix
