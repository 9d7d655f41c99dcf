#include "fuzz/FuzzSupport.h"

#include "core/TSUtilityLib/Logger.h"

#include <QByteArray>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace tessaro::fuzz {

namespace {

std::filesystem::path& scratchPath()
{
    static std::filesystem::path folder;
    return folder;
}

void removeScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(scratchPath(), ignored);
}

}  // namespace

void setUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    std::fflush(stdout);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    setExitOnError(false);
    setDebugToConsole(false);

    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessaro-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    scratchPath() = pattern;
    std::atexit(removeScratchFolder);
    // Readers write "error.txt" and logs into the working folder. The corpus
    // driver and scripts/fuzz.sh pass absolute paths, so nothing else moves.
    if (::chdir(pattern.c_str()) != 0) {
        std::perror("chdir");
        std::abort();
    }
    if (std::getenv("TESSARO_SETTINGS_DIR") == nullptr)
        ::setenv("TESSARO_SETTINGS_DIR", pattern.c_str(), 1);
}

QString scratchFolder()
{
    return QString::fromStdString(scratchPath().string());
}

QString inputFile(const std::uint8_t* data, std::size_t size, const char* suffix)
{
    return scratchFile(std::string("input.") + suffix, data, size);
}

QString scratchFile(const std::string& relative, const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path path = scratchPath() / relative;
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || (size > 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
    return QString::fromStdString(path.string());
}

}  // namespace tessaro::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tessaro::fuzz::setUp();
    return 0;
}
