/*
 * Returns constant texts about the build: revision and date come from macros, release and platform
 * are literals here.
 */
#include "core/results/BuildInfo.h"

#include "core/results/BuildInfoValues.h"

namespace tessaro {

const char* BuildInfo::releaseText()
{
    return "2017";
}

const char* BuildInfo::revision()
{
    return TESSARO_BUILD_REVISION;
}

const char* BuildInfo::buildDate()
{
    return TESSARO_BUILD_DATE;
}

const char* BuildInfo::platform()
{
    return "64 bit Linux";
}

}  // namespace tessaro
