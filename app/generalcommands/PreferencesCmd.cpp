/*
 * Reads thread count, file-style switches, debug output and waiting behaviour from a macro and
 * applies them to the running process. What is taken from the map depends on the macro's release,
 * with fixed waiting values for older ones. readExpertSettings builds on switches that
 * readParameters has stored, so it has to come after it, and run applies the resulting fields.
 */
#include "app/generalcommands/PreferencesCmd.h"

#include "app/generalcommands/MapValues.h"
#include "core/startup/MessageBox.h"
#include "core/startup/NumberOfThreads.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "structure/tadfile/TadFile.h"

#include <omp.h>

namespace tessaro {

using namespace mapvalues;

bool PreferencesCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    specifyThreadNumber = flag(map, keys::SpecifyThreadNumber);
    numberOfThreads = integer(map, keys::NumberOfThreads);
    // From Release2017 on these two fields are left alone here, and readExpertSettings decides
    // them without using their old value.
    if (release < Release2017) {
        useXmlStyle = flag(map, QStringLiteral("Tad:UseXMLStyle"));
        useDiameter = flag(map, QStringLiteral("Tad:UseDiameter"));
    }
    debugToConsole = flag(map, QStringLiteral("IO:WriteDbgPrintfToConsole"));
    debugToLogFile = flag(map, QStringLiteral("IO:WriteDbgPrintfToLogfile"));
    // Release2015 itself takes the fixed branch: waiting on with 20 seconds, whatever the map
    // holds.
    if (release > Release2015) {
        useWaiting = flag(map, QStringLiteral("IO:UseWaitingTime"));
        waitingSeconds = integer(map, QStringLiteral("IO:WaitingTime"));
        keepStructure = flag(map, QStringLiteral("Undo:KeepStructure"));
    } else {
        useWaiting = true;
        waitingSeconds = 20;
        keepStructure = true;
    }
    return true;
}

bool PreferencesCmd::writeParameters(SettingsMap& map)
{
    map.put(keys::SpecifyThreadNumber, specifyThreadNumber);
    map.put(keys::NumberOfThreads, numberOfThreads);
    map.put(QStringLiteral("IO:WriteDbgPrintfToConsole"), debugToConsole);
    map.put(QStringLiteral("IO:WriteDbgPrintfToLogfile"), debugToLogFile);
    map.put(QStringLiteral("IO:UseWaitingTime"), useWaiting);
    map.put(QStringLiteral("IO:WaitingTime"), waitingSeconds);
    map.put(QStringLiteral("Undo:KeepStructure"), keepStructure);
    return true;
}

void PreferencesCmd::readExpertSettings(SettingsMap& map)
{
    // Old parameter sets carry the switches in their "Tad" block; the expert
    // settings still have the last word.
    const bool fromOldBlock = getRelease() < Release2017;
    // The second argument is the value for a missing key: an older macro with the switch off stays
    // off, a newer one gets true, and a stored false wins in both cases.
    useXmlStyle = map.getBool(keys::UseXMLStyle, fromOldBlock ? useXmlStyle : true);
    useDiameter = map.getBool(keys::UseDiameter, fromOldBlock ? useDiameter : true);
}

bool PreferencesCmd::run()
{
    int threads = 0;
    if (specifyThreadNumber) {
        threads = numberOfThreads;
        logDebug("Set number of threads to %d.\n", threads);
    } else {
        threads = static_cast<int>(processorCount());
        logDebug("Automatic: Set number of threads to %d.\n", threads);
    }
    setNumberOfThreads(threads);
    // OpenMP gets the count as getNumberOfThreads reports it, so this line has to follow
    // setNumberOfThreads.
    omp_set_num_threads(getNumberOfThreads());
    TadFile::setUseXMLStyle(useXmlStyle);
    TadFile::setUseDiameter(useDiameter);
    setDebugToConsole(debugToConsole);
    setDebugToFile(debugToLogFile);
    useWaitingTime = useWaiting;
    waitingTime = waitingSeconds;
    return true;
}

}  // namespace tessaro
