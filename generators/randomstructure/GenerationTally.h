#pragma once

#include "generators/randomstructure/TadCreateRules.h"

#include <array>
#include <cstdint>

namespace tessaro {

// The stopping quantities and realized fractions of a generation run with
// their values before the last placed object, so that the last object can be
// taken back when it overshot the target.
class GenerationTally {
public:
    void start(double matrixDensity, double startGrammage);

    // Records a placed object of generator g with the quantities measured
    // after it; the values before it become the previous ones.
    void accept(int g, double svp, const std::array<double, 4>& fractions, double density, double grammage);

    // Applies the remove-last-object rule; true when the last object was
    // taken back and the previous values restored.
    bool removeLastIfFarther(const QString& criterion, const QString& overlapMode, const GenerationTargets& target);

    const GenerationQuantities& now() const { return m_now; }
    const GenerationQuantities& before() const { return m_before; }
    const std::array<double, 4>& fractions() const { return m_fractions; }
    const std::array<std::int64_t, 4>& generatorCounts() const { return m_counts; }
    int lastGenerator() const { return m_last; }

private:
    GenerationQuantities m_now;
    GenerationQuantities m_before;
    std::array<double, 4> m_fractions{};
    std::array<double, 4> m_previousFractions{};
    std::array<std::int64_t, 4> m_counts{};
    int m_last = -1;
};

} // namespace tessaro
