#pragma once

#include <QStringList>

#include <vector>

namespace tessaro {

// A fixed list of choices with the key words written into parameter maps
// and the conversion of the base quantity: shown = offset + factor * base.
struct ValueChoices
{
    ValueChoices(QStringList texts, QStringList keywords, std::vector<double> factors,
                 std::vector<double> offsets = {});

    QStringList texts;
    QStringList keywords;
    std::vector<double> factors;
    std::vector<double> offsets;
};

// "NWP" keeps the non-wetting saturation s, "WP" shows 1 - s.
ValueChoices phaseChoices();
// Pa, cm of water ("cm H20", written with the digit zero) and psi.
ValueChoices pressureUnitChoices();
ValueChoices saturationUnitChoices();

}  // namespace tessaro
