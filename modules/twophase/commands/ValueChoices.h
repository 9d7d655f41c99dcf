#pragma once

#include <QStringList>

#include <utility>
#include <vector>

namespace tessaro {

// A fixed list of choices with the key words written into parameter maps
// and the conversion of the base quantity: shown = offset + factor * base.
class ValueChoices
{
public:
    ValueChoices(QStringList texts, QStringList keywords, std::vector<double> factors,
                 std::vector<double> offsets = {});

    // (factor, offset) of the choice with this key word (exact, letter case
    // counts); (1, 0) when no choice has it, so an unknown word converts
    // nothing.
    std::pair<double, double> factorAndOffset(const QString& keyword) const;
    // value * factor + offset of the key word's choice.
    double convert(const QString& keyword, double value) const;
    // The shown text of the key word's choice; empty when no choice has it.
    QString label(const QString& keyword) const;

    // Copies: a caller that edits its list leaves the choices as they are.
    QStringList texts() const { return m_texts; }
    QStringList keywords() const { return m_keywords; }

    std::vector<double> factors;
    std::vector<double> offsets;

private:
    QStringList m_texts;
    QStringList m_keywords;
};

// "NWP" keeps the non-wetting saturation s, "WP" shows 1 - s.
ValueChoices phaseChoices();
// Pa, cm of water ("cm H20", written with the digit zero) and psi.
ValueChoices pressureUnitChoices();
ValueChoices saturationUnitChoices();

}  // namespace tessaro
