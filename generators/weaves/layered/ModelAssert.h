#pragma once

#include <stdexcept>
#include <string>

namespace tessaro::Textavo::NewWeave {

// The layered weave's consistency checks: a logic error "Assert failed in
// file" + unit name + ":" + line + ": " + condition. They also guard input
// (layers without threads, matrix sizes of a parameter block), so they stay
// on in every build.
[[noreturn]] inline void failAssert(const char* unit, int line, const char* condition)
{
    throw std::logic_error(std::string("Assert failed in file") + unit + ":" + std::to_string(line) + ": " + condition);
}

}  // namespace tessaro::Textavo::NewWeave

#define NEWWEAVE_ASSERT(unit, cond)                                                                   \
    do {                                                                                             \
        if (!(cond))                                                                                 \
            ::tessaro::Textavo::NewWeave::failAssert(unit, __LINE__, #cond);                         \
    } while (false)
