#pragma once

#include "core/TSUtilityLib/RunFilePaths.h"

#include <string>
#include <vector>

namespace tessaro::Ramix {

// One file of a run and the deck key that names it (derived names carry
// the key of the name they come from).
struct RunFile {
    std::string key;
    std::string path;
};

using tessaro::insideFolder;
using tessaro::sameFile;

// Every file the run writes, checked before any of them is opened: it must
// lie inside the run folder and must be neither the deck, nor an input,
// nor a file that another key writes. The first that fails is the fatal
// error naming its key.
void checkRunFileNames(const std::string& deckPath, const std::string& runFolder, const std::vector<RunFile>& inputs,
                       const std::vector<RunFile>& outputs);

}  // namespace tessaro::Ramix
