#pragma once

namespace tessaro::fft {

// The whole run of the FFT solver program: argv[1] is the deck. Reads the
// deck and the structure, builds the material table, decides what has to be
// solved and writes the step's effective matrices, then the runtime report.
// Returns the exit code: 0 for a normal end, 1 for a fatal error (its
// message on standard error, copied into the run folder's error file), 255
// for a deck the XML reader refuses.
int runSolverProgram(int argc, char** argv);

}  // namespace tessaro::fft
