#pragma once

namespace tessaro {

// The thread count of every parallel algorithm, set by the preferences
// command. Never below 1; 1 until the preferences are applied.
int getNumberOfThreads();
// Values below 1 are stored as 1.
void setNumberOfThreads(int count);

}  // namespace tessaro
