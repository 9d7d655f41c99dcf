#pragma once

#include <string>

namespace tessaro::fft {

// The deck's folder: the path up to and including its last '/', else its
// last '\', else empty.
std::string deckFolderOf(const std::string& deckPath);
// A deck name in the deck's folder; a name starting with '/' as it is.
std::string inDeckFolder(const std::string& folder, const std::string& name);

// The analytic-approximation solver: argv[1] is the deck. Reads the deck,
// the material table and the analytic-object file, and appends the
// requested estimates to the effective matrix file. Returns the exit code:
// 0 at the normal end (refused estimates included), 1 for a wrong argument
// count, a missing deck key, a deck value or material the estimates cannot
// use (AnalyticInputChecks.h), a failed material check, an effective matrix
// file that cannot be opened, a reader error or exhausted memory, and the
// deck reader's code for a deck it cannot open or parse (255 for XML).
int runAnalyticProgram(int argc, char** argv);

}  // namespace tessaro::fft
