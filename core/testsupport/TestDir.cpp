#include "core/testsupport/TestDir.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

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

int runInPrivateTestDir(const std::function<int()>& runTests)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tessaro-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        perror("mkdtemp");
        return 2;
    }
    const std::filesystem::path dir = pattern;
    std::filesystem::create_directories(dir / "settings");
    setenv("TESSARO_SETTINGS_DIR", (dir / "settings").c_str(), 1);
    // Every mpirun a test starts keeps its session files here: test
    // processes that start theirs at once would otherwise race over one
    // shared session folder in /tmp, which one removes while another
    // creates it.
    std::filesystem::create_directories(dir / "mpi");
    setenv("OMPI_MCA_orte_tmpdir_base", (dir / "mpi").c_str(), 1);
    if (chdir(dir.c_str()) != 0) {
        perror("chdir");
        return 2;
    }
    setTestDir(dir);

    const int rc = runTests();

    if (!std::getenv("TESSARO_KEEP_TEST_DIR")) {
        std::error_code ec;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
        std::filesystem::remove_all(dir, ec);
    }
    return rc;
}

}  // namespace tessaro::testing
