#pragma once

#include <string>

namespace tessaro {

// Release numbers of the product line. Readers compare a file's release with
// PresentRelease to decide whether they understand it.
enum Release : int
{
    UnknownRelease = -1,
    Release2012R1 = 0,
    Release2012R2 = 1,
    Release2013 = 2,
    Release2014 = 3,
    Release2015 = 4,
    Release2017 = 5,
    Release2018 = 6,
    PresentRelease = Release2017
};

// The number of a release text; the whole text must match, case included.
// "2016" was never a release of its own and reads as 2017; any other text
// gives UnknownRelease.
int parseRelease(const std::string& text);

// The text of a release number; "Unversioned" for every other number.
std::string releaseName(int release);

}  // namespace tessaro
