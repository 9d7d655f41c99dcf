#pragma once

#include "tools/generators/foam/FoamParameters.h"

namespace tessaro::foam {

// Reads the deck into p: changes into ProjectDirectory, opens the log, prints
// the banner and reads the keys; values that do not convert are 0, false or
// empty and are left to checkFoamParameters. An unreadable deck or a negative
// inlet or outlet is fatal (logError).
void readFoamDeck(const char* deckName, FoamParameters& p);
// The first failed check is fatal with its message.
void checkFoamParameters(const FoamParameters& p);

// The foam generator program: reads the deck named by the first argument and
// writes the foam's analytic-object file and, for a random foam,
// "results.txt". Returns the exit code: 0 after a complete run, 1 after an
// error (standard error, the log and "error.txt").
int runFoamGenerator(int argc, char** argv);

}  // namespace tessaro::foam
