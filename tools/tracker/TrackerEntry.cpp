#include "tools/tracker/TrackerEntry.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/RunFilePaths.h"
#include "core/TSUtilityLib/Timer.h"
#include "core/settings/SettingsMap.h"
#include "tools/tracker/Communicator.h"
#include "tools/tracker/Error.h"
#include "tools/tracker/StepStatistics.h"
#include "tools/tracker/reportTrackerError.h"

#include <QFile>

#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

namespace tessaro::tracker {

namespace {

// Each run's log holds that run only, as with the other programs: every
// process empties its own file, in place, so that a link or the file's
// permissions stay. A deck of that very name is left as it is.
void startLogAnew(const char* deck)
{
    const std::string name = LoggerPriv::instance().logFileName();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(name, ec) || (deck && sameFile(name, deck)))
        return;
    if (std::FILE* log = std::fopen(name.c_str(), "wb"))
        std::fclose(log);
}

// The key of the deck's input that names the stop file, which the entry
// deletes as a leftover before the deck is read; empty when none does.
std::string inputNamedStop(const char* deck)
{
    SettingsMap map;
    if (!map.readFile(QString::fromLocal8Bit(deck), true))
        return {};
    for (const char* key : {"GeometryFileName", "InitialParticlesFileName", "MomentsFileName", "DerozuvFileName",
                            "VolumeFractionFileName", "ParticleMotionUDFFileName"}) {
        const QString name = map.getString(QLatin1String(key));
        if (!name.isEmpty() && sameFile(QFile::encodeName(name).toStdString(), "stop"))
            return key;
    }
    return {};
}

}  // namespace

int runTrackerEntry(int argc, char** argv, Communicator& comm, const TrackerRun& run)
{
    const int rank = comm.rank();
    setLogRank(rank);
    setLogFile("Tracker.log");
    setDebugToConsole(true);
    setDebugToFile(true);
    setExitOnError(false);
    const char* deck = argc == 2 ? argv[1] : nullptr;
    if (deck)
        keepRunFile(deck);
    startLogAnew(deck);

    if (argc != 2) {
        logMessage("\nTracker: wrong number of arguments.\n  syntax: Tracker <input file>\n");
        return 2;
    }
    // The leftover stop file is deleted below and "error.txt" replaced by a
    // failure: a deck of either name would be lost.
    if (sameFile(deck, "stop") || sameFile(deck, "error.txt")) {
        std::error_code ec;
        reportTrackerError(comm, "The deck " + std::filesystem::absolute(deck, ec).string() + " is the " +
                                     (sameFile(deck, "stop") ? "stop file of the run folder"
                                                             : "run's error report error.txt") +
                                     "; a deck of another name is expected.");
    }
    if (rank == 0) {
        std::error_code ignored;
        if (std::filesystem::exists("stop", ignored)) {
            if (const std::string key = inputNamedStop(deck); !key.empty())
                reportTrackerError(comm, "Input file 'stop' (" + key +
                                             ") is the stop file of the run folder; a file of another name is "
                                             "expected.");
            std::filesystem::remove("stop", ignored);
        }
    }
    Timer::addRecord(QStringLiteral("<no description>"));

    // The report is made outside the handlers, so that the handler's own
    // allocations are not what a bad_alloc report depends on.
    std::string failure;
    bool failed = true;
    try {
        run(comm, rank, comm.size(), argv[1]);
        failed = false;
    } catch (const Error& error) {
        failure = error.what();
    } catch (const std::bad_alloc&) {
        failure = "Could not allocate enough memory.";
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (const StringMap::KeyNotFound& missing) {
        // A file's header without a key its reader needs.
        failure = missing.message;
    } catch (...) {
        failure = "unknown error";
    }
    if (failed)
        reportTrackerError(comm, failure);

    logDebug("Time needed:  %1.2e s\n", Timer::elapsedSeconds());
    printStepReport(comm);
    logMessage("<LogMap>\n");
    printLogMap(comm);
    logMessage("</LogMap>\n");
    return 0;
}

}  // namespace tessaro::tracker
