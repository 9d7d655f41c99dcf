#pragma once

// Where a test finds the trees it was built from. The paths come from one
// generated unit of the build tree (TestPaths.cpp.in), not from each test's
// compile command, so that a clone in another folder reuses the compiler
// cache for every test unit. Each test target sees these through its compile
// definitions: TESSARO_SOURCE_DIR, TESSARO_BINARY_DIR and the programs it
// runs, named by their place in the build tree.
namespace tessaro::testpaths {

const char* sourceDir();
const char* binaryDir();
// binaryDir() + "/" + relative; the text lives as long as the process.
const char* builtPath(const char* relative);

}  // namespace tessaro::testpaths
