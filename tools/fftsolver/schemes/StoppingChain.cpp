/*
 * Marks each test that is not in use as done from the start, so iterate neither calls it nor waits
 * for it.
 */
#include "tools/fftsolver/schemes/StoppingChain.h"

namespace tessaro::fft {

StoppingChain::StoppingChain(bool useSimple, bool useDivergence, bool useStress, int intervalLength)
    : m_useSimple(useSimple)
    , m_useDivergence(useDivergence)
    , m_simpleDone(!useSimple)
    , m_divergenceDone(!useDivergence)
    , m_stressDone(!useStress)
    , m_interval(intervalLength)
{
}

}  // namespace tessaro::fft
