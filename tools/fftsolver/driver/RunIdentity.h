#pragma once

#include "tools/fftsolver/input/ParameterFile.h"

#include <string>
#include <vector>

namespace tessaro::fft {

class KeywordsElasticity;

// Two runs that write the same names would mix their restart states and
// results. A run therefore locks, for its whole life, one byte of the run
// folder's "runLock" file (runLockFileName) per name it writes: the restart
// stem, the stems of its result series, the effective-matrix and deformed
// geometry names and its stream copies, each byte at an offset hashed from
// the name's path. The locks are fcntl record locks, which the system drops
// when the process ends however it ends, so a killed run leaves no stale
// lock. A name another run holds is fatal before anything is opened,
// naming the key, the value, the lock file and the holder's process.
// Read from the deck alone: call it before the stream copies open.
void lockRunNames(const ParameterFile& deck);

// The identity of what a run computes: a SHA-256 over the deck's keys and
// values (without the keys that change only how the run goes: thread
// count, run-time limit, verbosity, stream copy names) and over the bytes
// of each input file (a missing one counts by its name). Hex digits.
std::string runIdentity(const ParameterFile& deck, const std::vector<std::string>& inputFiles);
// The files the run reads besides the deck, in the run folder: structure,
// material file, orientations, external force and saved law state, as far
// as the deck names them.
std::vector<std::string> runInputFiles(const KeywordsElasticity& keywords, const ParameterFile& deck);

// What the restart states beside the restart file belong to, kept in
// "<restart stem>.identity": the identity of the run that wrote them, the
// number of steps whose files that run completed and its state ("running",
// "finished" or "stopped"). Written through a temporary.
struct RunRecord
{
    bool present = false;
    std::string identity;
    int finishedSteps = 0;
    std::string status;
};
// Empty when the deck names no ".zuz" restart file (the run keeps no state).
std::string runRecordFileName(const KeywordsElasticity& keywords);
RunRecord readRunRecord(const std::string& path);
void writeRunRecord(const std::string& path, const RunRecord& record);

}  // namespace tessaro::fft
