/*
 * Ends a failed run: the message is cut, sent to the logger and, from ranks other than 0, appended
 * to error.txt before abortRun stops the run.
 */
#include "tools/tracker/reportTrackerError.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/tracker/Communicator.h"
#include "tools/tracker/Error.h"

#include <cstdio>

namespace tessaro::tracker {

void reportTrackerError(Communicator& comm, const std::string& message)
{
    const std::string cut = message.substr(0, Error::maxLength);
    if (!comm.exchangesMessages()) {
        reportFatalError(cut + "\n");
        comm.abortRun(1);
        __builtin_unreachable();
    }
    const std::string text = "Proc " + std::to_string(comm.rank()) + ": " + cut;
    reportFatalError(text + "\n");
    // Rank 0 skips the append because its text already reaches error.txt through the logger; a
    // second write would double the line.
    if (comm.rank() != 0) {
        if (std::FILE* f = std::fopen("error.txt", "a")) {
            std::fputs(text.c_str(), f);
            std::fputc('\n', f);
            std::fclose(f);
        }
    }
    comm.abortRun(13);
    // abortRun does not return; the compiler cannot see that through the
    // virtual call.
    __builtin_unreachable();
}

}  // namespace tessaro::tracker
