/*
 * Turns release texts into release numbers and back through one table whose index is the number.
 */
#include "core/results/Release.h"

#include <array>

namespace tessaro {

namespace {

// Must keep the order of the Release enum: "2017" stands at index 5, the value of Release2017.
constexpr std::array<const char*, 7> releaseNames = {"2012R1", "2012R2", "2013", "2014",
                                                     "2015",   "2017",   "2018"};

}  // namespace

int parseRelease(const std::string& text)
{
    if (text == "2016")
        return Release2017;
    for (std::size_t i = 0; i < releaseNames.size(); ++i) {
        if (text == releaseNames[i])
            return static_cast<int>(i);
    }
    return UnknownRelease;
}

std::string releaseName(int release)
{
    if (release < 0 || release >= static_cast<int>(releaseNames.size()))
        return "Unversioned";
    return releaseNames[static_cast<std::size_t>(release)];
}

}  // namespace tessaro
