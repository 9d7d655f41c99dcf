/*
 * Defines fixed choice lists for phases, pressures and saturations, each entry with its text, key
 * word and linear conversion.
 */
#include "gui/results/postprocessing/ValueChoices.h"

namespace tessaro {

ValueChoices::ValueChoices(QStringList t, QStringList k, std::vector<double> f, std::vector<double> o)
    : texts(std::move(t))
    , keywords(std::move(k))
    , factors(std::move(f))
    , offsets(std::move(o))
{
    // Tests the members, since the parameters were moved from. Without offsets, one zero per
    // factor is filled in.
    if (offsets.empty())
        offsets.assign(factors.size(), 0.0);
}

ValueChoices phaseChoices()
{
    // A saturation of 0.3 shows as 0 + 1 * 0.3 = 0.3 for "NWP" and as 1 - 0.3 = 0.7 for "WP".
    return ValueChoices({"Non-Wetting Saturation", "Wetting Saturation"}, {"NWP", "WP"}, {1.0, -1.0}, {0.0, 1.0});
}

ValueChoices pressureUnitChoices()
{
    // Factors per pascal: 100000 Pa give about 14.5 psi.
    return ValueChoices({"Pa", "cm H20", "psi"}, {"PA", "CMH20", "PSI"},
                        {1.0, 0.010197162129779282, 0.0001450376807894691});
}

ValueChoices saturationUnitChoices()
{
    return ValueChoices({"1", "%"}, {"1", "%"}, {1.0, 100.0});
}

}  // namespace tessaro
