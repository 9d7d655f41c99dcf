#pragma once

#include <string>

// File names of the solver's run: both '/' and '\' separate folders, and
// extensions are compared with letter case.
namespace tessaro::fft {

std::string toString(int value);
// The name after the last '/' and then after the last '\'.
std::string fileNameOf(const std::string& path);
// The text up to and including the last '/' (or, without one, the last '\').
std::string directoryOf(const std::string& path);
// The text after the last '.' of the last path component; the first
// character never counts, so ".pde" has no extension.
std::string extensionOf(const std::string& path);
std::string removeExtension(const std::string& path);
std::string baseNameOf(const std::string& path);
// The file name cut before its last '.', then "_<number>" unless withoutNumber,
// then "." and the extension. Folders are never cut.
std::string replaceExtension(const std::string& path, const std::string& extension, int number,
                             bool withoutNumber);
// As replaceExtension, with the load case's suffix "_xx", "_yy", "_zz", "_yz",
// "_xz", "_xy" or "_te" (load cases 0 to 6) before the number.
std::string loadCaseFileName(int loadCase, const std::string& path, const std::string& extension, int number,
                             bool withoutNumber);
// The path itself when it is absolute (a leading '/' or a ':' anywhere),
// otherwise folder + path as they are. A leading '/' counts too: on this
// platform it is the root, and joining would name another file.
std::string makeAbsolutePath(const std::string& folder, const std::string& path);
// Today in UTC as day.month-name.year, e.g. "5.Febuary.2017".
std::string dateOfToday();
// A readable file (not a folder).
bool fileExists(const std::string& path);
// Copies the bytes through a temporary that then replaces the target; false
// when the source cannot be read. A source and target that are one file are
// left alone; a target that cannot be written is a fatal input error "Could
// not copy <source> to <target>".
bool copyFile(const std::string& source, const std::string& target);

}  // namespace tessaro::fft
