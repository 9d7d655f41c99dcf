#pragma once

#include <QString>

#include <vector>

class QWidget;

namespace tessaro {

class DistributionTableWidget;

// How the distribution editors turn typed texts into numbers.
namespace tablereading {

// The text as a number; 0 when it is none.
double numberOrZero(const QString& text);
// Truncated toward zero and clamped to the int range (NaN gives 0), so no
// typed text can overflow the conversion.
int truncatedInt(double value);
// (probability, value) of every row whose first two cells both hold numbers,
// in row order; other rows are skipped.
void readPairs(const DistributionTableWidget& table, std::vector<double>& first, std::vector<double>& second);
// At least one probability and a sum strictly within 1e-6 of 1.
bool sumsToOne(const std::vector<double>& probabilities);
// sumsToOne, else false after the warning "Percentages do not add up to 1"
// over parent.
bool probabilitiesAddUp(QWidget* parent, const std::vector<double>& probabilities);
// readPairs of a (probability, value) table, then probabilitiesAddUp.
bool readProbabilityTable(QWidget* parent, const DistributionTableWidget& table, std::vector<double>& probabilities,
                          std::vector<double>& values);

}  // namespace tablereading

}  // namespace tessaro
