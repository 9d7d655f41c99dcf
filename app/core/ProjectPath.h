#pragma once

#include <QString>

namespace tessaro {

// The macro-recording option "UseRelativePath": recorded paths inside the
// project folder become relative to it.
extern bool useRelativeMacroPaths;

// Makes path absolute (against the current folder) and, when the option is on
// and the path was given absolute, relative to the project folder if it lies
// inside it. Whole path components are compared, so "/a/proj2/x" is not
// inside "/a/proj".
void toProjectRelativePath(QString& path);

}  // namespace tessaro
