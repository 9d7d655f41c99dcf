#pragma once

namespace tessaro::fft {

// How the tests of one solve are combined: the Simple, Divergence and Stress
// tests in use are passed one after the other, each checkIntervallLength
// times in a row, sharing one success counter. A length of 0 or less passes
// every test at its first call, whatever it reports.
class StoppingChain
{
public:
    StoppingChain(bool useSimple, bool useDivergence, bool useStress, int intervalLength);

    // Whether the Divergence test gets its set-up call before the loop.
    bool needsDivergenceSetup() const { return m_useSimple && m_useDivergence; }

    // One iteration's tests, each a callable returning whether it passed;
    // only the tests the chain asks for are called. True: the solve is done.
    template <typename Simple, typename Divergence, typename Stress>
    bool iterate(Simple&& simple, Divergence&& divergence, Stress&& stress)
    {
        if (!m_simpleDone) {
            count(simple());
            if (m_successes >= m_interval) {
                m_successes = 0;
                m_simpleDone = true;
            } else {
                return stressStep(stress);
            }
        }
        if (!m_divergenceDone) {
            count(divergence());
            if (m_successes >= m_interval) {
                m_successes = 0;
                m_divergenceDone = true;
                if (m_stressDone)
                    return finish();
            } else {
                return stressStep(stress);
            }
        }
        return stressStep(stress);
    }

    bool simpleDone() const { return m_simpleDone; }
    bool divergenceDone() const { return m_divergenceDone; }
    bool stressDone() const { return m_stressDone; }

private:
    void count(bool passed) { m_successes = passed ? m_successes + 1 : 0; }
    template <typename Stress>
    bool stressStep(Stress& stress)
    {
        if (!m_stressDone) {
            count(stress());
            if (m_successes < m_interval)
                return false;
            m_successes = 0;
        }
        return finish();
    }
    bool finish()
    {
        if (m_simpleDone && m_divergenceDone)
            return true;
        m_stressDone = true;
        return false;
    }

    bool m_useSimple;
    bool m_useDivergence;
    bool m_simpleDone;
    bool m_divergenceDone;
    bool m_stressDone;
    int m_interval;
    int m_successes = 0;
};

}  // namespace tessaro::fft
