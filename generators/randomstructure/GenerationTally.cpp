/*
 * Holds the measurements of a generation run one step deep, so that exactly the latest object can
 * be undone. start must come first; accept then moves the current values to the previous ones
 * before it stores the new.
 */
#include "generators/randomstructure/GenerationTally.h"

namespace tessaro {

void GenerationTally::start(double matrixDensity, double startGrammage)
{
    m_now = GenerationQuantities{0, 0.0, startGrammage, matrixDensity};
    m_before = m_now;
    m_fractions = {};
    m_previousFractions = {};
    m_counts = {};
    m_last = -1;
}

void GenerationTally::accept(int g, double svp, const std::array<double, 4>& fractions, double density,
                             double grammage)
{
    m_before = m_now;
    m_previousFractions = m_fractions;
    ++m_now.count;
    ++m_counts[static_cast<std::size_t>(g)];
    m_last = g;
    m_now.svp = svp;
    m_now.density = density;
    m_now.grammage = grammage;
    m_fractions = fractions;
}

bool GenerationTally::removeLastIfFarther(const QString& criterion, const QString& overlapMode,
                                          const GenerationTargets& target)
{
    if (m_last < 0 || !removeLastObject(criterion, overlapMode, m_now.count, m_now, m_before, target))
        return false;
    // m_last was checked against -1 above, so the index is valid. It keeps its value after the
    // removal, which lets the caller find the list to shorten through lastGenerator.
    --m_counts[static_cast<std::size_t>(m_last)];
    const std::int64_t count = m_now.count - 1;
    m_now = m_before;
    m_now.count = count;
    m_fractions = m_previousFractions;
    return true;
}

} // namespace tessaro
