#pragma once

#include "modules/particles/ParticleSimulationInput.h"

#include <QString>

#include <cstdint>
#include <string>

namespace tessaro::tracker {

class Communicator;

// One process's tracking run. The constructor reads the deck and refuses a
// run whose "NumberOfProcesses" differs from the processes started; run
// loads the structure, the distance map and the fields of the own slab,
// hands every pending particle to the worker pool as one job, files the
// results and exchanges particles with the other processes until every
// particle has ended, then closes and sorts the result files. Every failure
// is an Error (a "stop" file in the project folder among them); the
// program's entry reports it.
class Tracker
{
public:
    // More types than any deck of the desktop application defines; a larger
    // count is a broken deck, refused before the types are allocated.
    static constexpr int maxParticleTypes = 10000;

    // Error with the settings map's messages when the deck cannot be read,
    // for a type count above maxParticleTypes, a value that is not finite or
    // not in its range (checkDeckValues), or with checkProcessCount's text.
    // Warns about keys the deck sets twice.
    Tracker(std::int32_t rank, std::int32_t processCount, QString inputFile);

    // Error "<requested> MPI processes are requested but <started> started\n".
    void checkProcessCount() const;

    // Collective: every process runs it with its own communicator. Returns 0.
    int run(Communicator& comm);

    std::int32_t rank = 0;
    std::int32_t processCount = 1;
    // Absolute, so that it still names the deck once the run has entered its
    // project folder.
    std::string deckPath;
    ParticleSimulationInput input;
};

// The run of both programs' entry: builds the Tracker, runs it, destroys it.
void runTracker(Communicator& comm, int rank, int processCount, const std::string& deckPath);

}  // namespace tessaro::tracker
