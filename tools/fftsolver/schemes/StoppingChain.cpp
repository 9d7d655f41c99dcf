#include "tools/fftsolver/schemes/StoppingChain.h"

#include <algorithm>

namespace tessaro::fft {

StoppingChain::StoppingChain(bool useSimple, bool useDivergence, bool useStress, int intervalLength)
    : m_useSimple(useSimple)
    , m_useDivergence(useDivergence)
    , m_simpleDone(!useSimple)
    , m_divergenceDone(!useDivergence)
    , m_stressDone(!useStress)
    , m_interval(std::max(1, intervalLength))
{
}

}  // namespace tessaro::fft
