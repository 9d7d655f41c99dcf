/*
 * Copies a table of 16 pore flags and answers from the copy. It also holds the single explicit
 * instantiation of the predicate templates.
 */
#include "structure/grid/predicates/Functor.h"

#include <algorithm>
#include <cassert>

namespace tessaro {

IsPore::IsPore(const unsigned char (&poreFlags)[MaterialCount])
{
    std::copy(poreFlags, poreFlags + MaterialCount, m_poreFlags);
}

bool IsPore::test(unsigned char value) const
{
    assert(value < MaterialCount);
    return m_poreFlags[value & (MaterialCount - 1)] == 0;
}

// These lines pair with the extern template lines of the header; one declared there but absent
// here can leave unresolved symbols at link time.
template class Functor<unsigned char>;
template class Functor<short>;
template class Functor<unsigned int>;
template class Equals<unsigned char>;
template class UnEqual<short>;
template class UnEqual<unsigned char>;
template class GreaterThan<unsigned int>;
template class NonZero<unsigned char>;
template class NonZero<unsigned int>;
template class Zero<unsigned char>;

}  // namespace tessaro
