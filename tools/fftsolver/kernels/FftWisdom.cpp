/*
 * Carries the FFT library's accumulated plans from one run to the next in a text file per host.
 * The path comes from the environment and the host name, loading merges the file into the
 * library's process-wide wisdom, and saving exports that wisdom again. Loading has to precede plan
 * creation, since wisdom serves only plans made after it. Failures come back as an empty path or
 * false.
 */
#include "tools/fftsolver/kernels/FftWisdom.h"

#include "tools/fftsolver/kernels/FftPlans.h"

#include <fftw3.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace tessaro::fft {

namespace {

namespace fs = std::filesystem;

fs::path settingsFolder()
{
    const char* root = std::getenv("TESSARO_SETTINGS_DIR");
    if (root && *root)
        return fs::path(root);
    const char* home = std::getenv("HOME");
    // The empty path passes through fftWisdomFile as an empty string, for which loading and saving
    // both return false.
    if (!home || !*home)
        return {};
    return fs::path(home) / ".config" / "Tessaro2017";
}

// Letters, digits, '-' and '.' of the host name; anything else becomes '_',
// so that a host name never leaves the folder.
std::string hostName()
{
    // The last byte is withheld from gethostname and stays zero, so a name that fills the buffer
    // is still terminated.
    char name[256] = {};
    if (gethostname(name, sizeof(name) - 1) != 0 || !name[0])
        return "unknown";
    std::string safe(name);
    for (char& c : safe)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.')
            c = '_';
    // A name of dots alone passes the character filter above, so it is replaced here.
    if (safe.find_first_not_of('.') == std::string::npos)
        safe = "unknown";
    return safe;
}

}  // namespace

std::string fftWisdomFile()
{
    const fs::path folder = settingsFolder();
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error))
        return {};
    return (folder / ("FftWisdom_" + hostName() + ".txt")).string();
}

bool loadFftWisdom(const std::string& path)
{
    if (path.empty() || !initFftThreads())
        return false;
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return false;
    // On a malformed file the library keeps the wisdom it had.
    return fftw_import_wisdom_from_filename(path.c_str()) != 0;
}

bool saveFftWisdom(const std::string& path)
{
    if (path.empty())
        return false;
    const std::unique_ptr<char, decltype(&std::free)> text(fftw_export_wisdom_to_string(), &std::free);
    if (!text)
        return false;
    // The process id keeps two runs that save at once from writing into one temporary.
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out)
        return false;
    const std::size_t size = std::strlen(text.get());
    const bool written = std::fwrite(text.get(), 1, size, out) == size;
    // fclose writes out what is still buffered, so a full disk may show only here; the old file is
    // replaced only when both results hold.
    const bool closed = std::fclose(out) == 0;
    std::error_code error;
    if (!written || !closed) {
        fs::remove(temporary, error);
        return false;
    }
    fs::rename(temporary, path, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

void limitPlanningTime(double seconds)
{
    fftw_set_timelimit(seconds);
}

}  // namespace tessaro::fft
