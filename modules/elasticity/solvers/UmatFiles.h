#pragma once

#include <QString>

namespace tessaro {

class KestraneSolver;

// Finds the source file of every material ID whose current law is a user
// material ("UMAT") and copies it into the current (working) folder, where
// the solver compiles it. Returns whether a user material is in use (any ID,
// with voxels or not). Every missing or uncopyable file is collected before
// CmdError is thrown with all of them.
bool findAndCopyUmatFiles(const KestraneSolver& solver);

// The three look-ups of a relative name: 0 found (and present in the working
// folder), 1 found but the copy failed, 2 not found. On 0 the information
// line is appended to info.
int findUmatInMaterialDataBase(int id, const QString& fileName, QString& info);
int findUmatInProjectFolder(const QString& projectFolder, int id, const QString& fileName, QString& info);
int findUmatInUmatFolder(int id, const QString& fileName, QString& info);

}  // namespace tessaro
