#include "core/testsupport/TestDir.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tessaro::testing {

namespace {
std::filesystem::path g_testDir;
}

void setTestDir(const std::filesystem::path& dir) { g_testDir = dir; }

const std::filesystem::path& testDir() { return g_testDir; }

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write test file " + path.string());
}

}  // namespace tessaro::testing
