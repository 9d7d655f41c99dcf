#pragma once

#include <QString>

#include <cstdio>

namespace tessaro {

// Opens a file through Qt's file layer, which handles names with any Unicode
// characters, and returns a standard stream on the same file, or nullptr when
// the file cannot be opened. The mode is a standard stream mode ("rb", "wb",
// "r", "w", "a+", ...). The caller closes the stream with fclose.
std::FILE* openFile(const QString& name, const QString& mode);

}  // namespace tessaro
