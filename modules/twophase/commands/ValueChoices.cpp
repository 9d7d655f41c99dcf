/*
 * Converts a base quantity into the unit or phase named by a key word, whose position in the key
 * word list also selects the factor, the offset and the shown text. The lists must therefore share
 * one order.
 */
#include "modules/twophase/commands/ValueChoices.h"

namespace tessaro {

ValueChoices::ValueChoices(QStringList t, QStringList k, std::vector<double> f, std::vector<double> o)
    : factors(std::move(f))
    , offsets(std::move(o))
    , m_texts(std::move(t))
    , m_keywords(std::move(k))
{
    if (offsets.empty())
        offsets.assign(factors.size(), 0.0);
}

std::pair<double, double> ValueChoices::factorAndOffset(const QString& keyword) const
{
    const qsizetype i = m_keywords.indexOf(keyword);
    if (i < 0 || std::size_t(i) >= factors.size())
        return {1.0, 0.0};
    // offsets is public and can be shorter than factors, so it gets its own range check.
    const double offset = std::size_t(i) < offsets.size() ? offsets[std::size_t(i)] : 0.0;
    return {factors[std::size_t(i)], offset};
}

double ValueChoices::convert(const QString& keyword, double value) const
{
    const auto [factor, offset] = factorAndOffset(keyword);
    return value * factor + offset;
}

QString ValueChoices::label(const QString& keyword) const
{
    return m_texts.value(m_keywords.indexOf(keyword));
}

ValueChoices phaseChoices()
{
    // For WP a saturation of 0.3 becomes -1 * 0.3 + 1 = 0.7.
    return ValueChoices({"Non-Wetting Saturation", "Wetting Saturation"}, {"NWP", "WP"}, {1.0, -1.0}, {0.0, 1.0});
}

ValueChoices pressureUnitChoices()
{
    // 1000 Pa become about 10.2 cm of water or 0.145 psi.
    return ValueChoices({"Pa", "cm H20", "psi"}, {"PA", "CMH20", "PSI"},
                        {1.0, 0.010197162129779282, 0.0001450376807894691});
}

ValueChoices saturationUnitChoices()
{
    return ValueChoices({"1", "%"}, {"1", "%"}, {1.0, 100.0});
}

}  // namespace tessaro
