#pragma once

#include <filesystem>
#include <functional>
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

// The body of the test mains: creates the private folder described above,
// runs the tests in it and removes it afterwards (unless
// TESSARO_KEEP_TEST_DIR is set). Returns the tests' exit code, 2 when the
// folder cannot be made.
int runInPrivateTestDir(const std::function<int()>& runTests);

}  // namespace tessaro::testing
