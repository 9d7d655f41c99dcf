#pragma once

#include <filesystem>
#include <string>

namespace tessaro::testing {

// The temporary folder of the running test process. Every test executable's
// main creates it, makes it the working folder and points
// TESSARO_SETTINGS_DIR at its "settings" sub-folder, so no test writes into
// the source tree or a home folder.
const std::filesystem::path& testDir();

// Reads a whole file as bytes; an empty string when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// Writes bytes to a file, replacing it; throws std::runtime_error on failure.
void writeFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace tessaro::testing
