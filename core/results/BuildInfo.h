#pragma once

namespace tessaro {

// Texts fixed when the program is built. They go into file headers, the log
// file header, the about box and TUF container headers, so their forms
// belong to those formats.
class BuildInfo
{
public:
    // The text of the present release, "2017".
    static const char* releaseText();
    // Source revision number in decimal digits; empty when the build has none.
    static const char* revision();
    // Date of the build as the compiler writes it: "Oct 20 2017", with a blank
    // before a one-digit day ("Oct  5 2017").
    static const char* buildDate();
    // "64 bit Linux".
    static const char* platform();
};

}  // namespace tessaro
