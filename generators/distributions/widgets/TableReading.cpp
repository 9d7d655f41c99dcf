/*
 * Turns typed texts into numbers and checks probability tables for the distribution editors. For a
 * table, readPairs collects the usable rows, then probabilitiesAddUp tests their sum and is the
 * one step that talks to the user.
 */
#include "generators/distributions/widgets/TableReading.h"

#include "core/startup/MessageBox.h"
#include "generators/distributions/widgets/DistributionTableWidget.h"

#include <cmath>
#include <limits>

namespace tessaro::tablereading {

double numberOrZero(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

int truncatedInt(double value)
{
    // NaN compares false with both limits below and would reach the cast, which is undefined for
    // it. Otherwise 3.9 gives 3, -3.9 gives -3 and 1e12 the largest int.
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    if (t <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (t >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(t);
}

void readPairs(const DistributionTableWidget& table, std::vector<double>& first, std::vector<double>& second)
{
    first.clear();
    second.clear();
    for (int r = 0; r < table.numberOfRows; ++r) {
        bool ok = false;
        const double a = table.getCellText(r, 0).toDouble(&ok);
        if (!ok)
            continue;
        const double b = table.getCellText(r, 1).toDouble(&ok);
        if (!ok)
            continue;
        // Stored only once both cells have parsed, so the vectors stay equally long and an index
        // names the same row in both.
        first.push_back(a);
        second.push_back(b);
    }
}

bool sumsToOne(const std::vector<double>& probabilities)
{
    if (probabilities.empty())
        return false;
    double sum = 0.0;
    for (double p : probabilities)
        sum += p;
    // The tolerance absorbs rounding in the sum. Three times 0.33 gives 0.99 and fails; a NaN sum
    // fails both comparisons.
    return sum > 0.999999 && sum < 1.000001;
}

bool probabilitiesAddUp(QWidget* parent, const std::vector<double>& probabilities)
{
    if (sumsToOne(probabilities))
        return true;
    messageBoxWarning(parent, QStringLiteral("Probabilitiy Distribution"),
                      QStringLiteral("Percentages do not add up to 1"));
    return false;
}

bool readProbabilityTable(QWidget* parent, const DistributionTableWidget& table, std::vector<double>& probabilities,
                          std::vector<double>& values)
{
    // Overwrites both vectors even when the check then fails, so a caller should pass temporaries.
    readPairs(table, probabilities, values);
    return probabilitiesAddUp(parent, probabilities);
}

}  // namespace tessaro::tablereading
