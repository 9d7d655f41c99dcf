#pragma once

namespace tessaro::packer {

struct PackerSettings;

// Reads the deck, then the size distribution it names, into s. True when
// the deck could not be read. Every error goes through logError, so the run
// ends there unless exit on error is off.
bool readInput(PackerSettings& s, const char* deckName);

// The sphere packer program: reads the deck named by the first argument,
// packs (pack mode 0) or piles (pack mode 1) the spheres of its size
// distribution and writes the result files. Returns the exit code: 0 for a
// finished, stopped or early-terminated run, 1 after a fatal error (written
// to standard error, the log and "error.txt").
int runSpherePacker(int argc, char** argv);

} // namespace tessaro::packer
