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

std::filesystem::path& scratchFolder()
{
    static std::filesystem::path folder;
    return folder;
}

void removeScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(scratchFolder(), ignored);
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
    scratchFolder() = pattern;
    std::atexit(removeScratchFolder);
    if (std::getenv("TESSARO_SETTINGS_DIR") == nullptr)
        ::setenv("TESSARO_SETTINGS_DIR", pattern.c_str(), 1);
}

QString inputFile(const std::uint8_t* data, std::size_t size, const char* suffix)
{
    const std::filesystem::path path = scratchFolder() / (std::string("input.") + suffix);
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
