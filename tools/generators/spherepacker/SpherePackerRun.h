#pragma once

namespace tessaro::packer {

// The sphere packer program: reads the deck named by the first argument,
// packs (pack mode 0) or piles (pack mode 1) the spheres of its size
// distribution and writes the result files. Returns the exit code: 0 for a
// finished, stopped or early-terminated run, 1 after a fatal error (written
// to standard error, the log and "error.txt").
int runSpherePacker(int argc, char** argv);

} // namespace tessaro::packer
