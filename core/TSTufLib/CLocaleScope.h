#pragma once

#include <locale.h>

namespace tessaro {

// Makes the C locale the calling thread's locale for its lifetime, so that
// printf and strtod write and read a '.' whatever locale the program set.
class CLocaleScope
{
public:
    CLocaleScope();
    ~CLocaleScope();
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

    // The process-wide C locale object, for the *_l functions.
    static locale_t locale();

private:
    locale_t m_previous;
};

}  // namespace tessaro
