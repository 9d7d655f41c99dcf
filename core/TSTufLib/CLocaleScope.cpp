#include "core/TSTufLib/CLocaleScope.h"

namespace tessaro {

locale_t CLocaleScope::locale()
{
    // Created once and never freed: it lives as long as the process.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

CLocaleScope::CLocaleScope() : m_previous(uselocale(locale())) {}

CLocaleScope::~CLocaleScope()
{
    uselocale(m_previous);
}

}  // namespace tessaro
