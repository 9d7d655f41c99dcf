/*
 * Takes path strings apart and builds new ones, and tests and copies files. The string functions
 * never look at the disk and accept both slash and backslash as separators. Two helpers find the
 * dot of an extension under slightly different rules: extensionDot serves reading and removing an
 * extension, cutBeforeLastDot the building of output names.
 */
#include "tools/fftsolver/input/FileNames.h"

#include "tools/fftsolver/input/FatalInputError.h"

#include <array>
#include <ctime>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace tessaro::fft {
namespace {

constexpr std::array<const char*, 12> kMonths{"January", "Febuary", "March",     "April",   "May",      "June",
                                              "July",    "August",  "September", "October", "November", "December"};

// Position of the '.' of the extension, or npos.
std::size_t extensionDot(const std::string& path)
{
    // Also keeps size() - 1 below from wrapping round for an empty path.
    if (path.size() < 2)
        return std::string::npos;
    // Stops at index 1, so a dot that opens the whole path, as in ".cfg", starts no extension.
    for (std::size_t i = path.size() - 1; i >= 1; --i) {
        if (path[i] == '/' || path[i] == '\\')
            return std::string::npos;
        if (path[i] == '.')
            return i;
    }
    return std::string::npos;
}

// The path without the text from the last '.' of its file name on.
std::string cutBeforeLastDot(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // A dot in a folder name does not count: "out.d/run" has its dot at 3, before the name starts
    // at 6, and stays whole. Unlike in extensionDot, a dot at index 0 does count, so ".cfg"
    // becomes empty.
    if (dot == std::string::npos || dot < nameStart)
        return path;
    return path.substr(0, dot);
}

}  // namespace

std::string toString(int value)
{
    return std::to_string(value);
}

std::string fileNameOf(const std::string& path)
{
    std::string name = path;
    // Cutting at the slash and then at the backslash leaves a name free of both, also for mixed
    // paths.
    if (const std::size_t slash = name.rfind('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const std::size_t back = name.rfind('\\'); back != std::string::npos)
        name.erase(0, back + 1);
    return name;
}

std::string directoryOf(const std::string& path)
{
    // The separator stays on the result, so a file name can be appended directly. A path without
    // one gives an empty string.
    if (const std::size_t slash = path.rfind('/'); slash != std::string::npos)
        return path.substr(0, slash + 1);
    if (const std::size_t back = path.rfind('\\'); back != std::string::npos)
        return path.substr(0, back + 1);
    return {};
}

std::string extensionOf(const std::string& path)
{
    // An empty result means either no extension or a path that ends with its dot.
    const std::size_t dot = extensionDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string removeExtension(const std::string& path)
{
    const std::size_t dot = extensionDot(path);
    return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string baseNameOf(const std::string& path)
{
    return removeExtension(fileNameOf(path));
}

std::string replaceExtension(const std::string& path, const std::string& extension, int number, bool withoutNumber)
{
    // "res/run.xml" with "vti" and 3 gives "res/run_3.vti", or "res/run.vti" without the number.
    const std::string base = cutBeforeLastDot(path);
    return withoutNumber ? base + "." + extension : base + "_" + toString(number) + "." + extension;
}

std::string loadCaseFileName(int loadCase, const std::string& path, const std::string& extension, int number,
                             bool withoutNumber)
{
    static constexpr std::array<const char*, 7> suffixes{"_xx", "_yy", "_zz", "_yz", "_xz", "_xy", "_te"};
    // Must come before the table is indexed, since a negative number would turn into a huge index
    // in the cast.
    if (loadCase < 0 || loadCase > 6)
        fatalInputError("Load case " + toString(loadCase) + " has no file name suffix (0 to 6 have)");
    // Load case 3 of "run.xml" with "vti" and number 2 gives "run_yz_2.vti".
    const std::string base = cutBeforeLastDot(path) + suffixes[static_cast<std::size_t>(loadCase)];
    return withoutNumber ? base + "." + extension : base + "_" + toString(number) + "." + extension;
}

std::string makeAbsolutePath(const std::string& folder, const std::string& path)
{
    // A colon anywhere, as after a drive letter, makes the path count as absolute. Otherwise the
    // two parts are joined as they are, so the folder has to end with its separator.
    if (path.find(':') != std::string::npos || (!path.empty() && path[0] == '/'))
        return path;
    return folder + path;
}

std::string dateOfToday()
{
    // The day is that of UTC, not of the local time zone, and is written without a leading zero.
    // tm_mon counts from 0, which fits the table, and tm_year from 1900.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    return std::to_string(utc.tm_mday) + "." + kMonths[static_cast<std::size_t>(utc.tm_mon)] + "."
           + std::to_string(utc.tm_year + 1900);
}

bool fileExists(const std::string& path)
{
    // The error code keeps a failed query from throwing. A folder gives false, and so does a file
    // that can not be opened for reading.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary);
    return in.good();
}

bool copyFile(const std::string& source, const std::string& target)
{
    if (source == target)
        return true;
    // A source that can not be opened is the one case that returns false; failures after this
    // point are fatal errors.
    std::ifstream in(source, std::ios::binary);
    if (!in)
        return false;
    // Two names of one file: opening the target would truncate the source.
    std::error_code ec;
    if (std::filesystem::equivalent(source, target, ec) && !ec)
        return true;
    // Through a temporary beside the target: a copy that fails half-way
    // never leaves a cut target behind. The temporary is the process's own,
    // since every process of a run may stage the same file at once.
    const std::string temporary = target + ".copying." + std::to_string(getpid());
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out)
        fatalInputError("Could not copy " + source + " to " + target);
    // Inserting a buffer that yields no characters sets the failure bit, so without this test the
    // copy of an empty file would count as failed.
    if (in.peek() != std::ifstream::traits_type::eof())
        out << in.rdbuf();
    // Closing writes out what is still buffered, so a full disk may show only now. The state is
    // therefore checked after it and before the rename.
    out.close();
    if (out)
        std::filesystem::rename(temporary, target, ec);
    if (!out || ec) {
        // A separate code, as a failed clean-up must not hide the error that is reported next.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        fatalInputError("Could not copy " + source + " to " + target);
    }
    return true;
}

}  // namespace tessaro::fft
