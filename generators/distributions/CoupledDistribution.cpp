/*
 * Keeps a list of probabilities beside up to ten value columns and draws whole rows from it, so
 * values that belong together stay together. One random number picks the row through the
 * probabilities, and that row's entry of each column is appended to the output. The lists may
 * differ in length; rowCount() gives the usable length, and both draw() and check() build on it.
 */
#include "generators/distributions/CoupledDistribution.h"

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "generators/distributions/ValueDistribution.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// Keys count from 1 while columns counts from 0, hence the k - 1 in write().
QString valueKey(int k)
{
    return QStringLiteral("Value") + QString::number(k);
}

}  // namespace

bool CoupledDistribution::read(SettingsMap& map)
{
    columns.clear();
    probabilities = map.getDoubleVector(keys::Probability);
    // Reading stops at the first missing key: with Value1 and Value3 present, only Value1 is
    // loaded.
    for (int k = 1; k <= MaxColumns && map.contains(valueKey(k)); ++k)
        columns.push_back(map.getDoubleVector(valueKey(k)));
    distribution::normalizeProbabilities(probabilities);
    return true;
}

bool CoupledDistribution::write(SettingsMap& map) const
{
    map.put(keys::Probability, probabilities, QString());
    for (int k = 1; k <= columnCount() && k <= MaxColumns; ++k)
        map.put(valueKey(k), columns[std::size_t(k - 1)], QString());
    return true;
}

// The output is appended to, not cleared. One random number is consumed even if no row results, in
// which case the size of out stays unchanged.
void CoupledDistribution::draw(std::vector<double>& out) const
{
    // Rows beyond the shortest column are never drawn.
    const int row = distribution::tableIndex(probabilities, std::size_t(rowCount()), randomUniform(0.0, 1.0));
    if (row < 0)
        return;
    for (const std::vector<double>& column : columns)
        out.push_back(column[std::size_t(row)]);
}

// Three probabilities with columns of 3 and 2 entries give 2 rows. Without columns there are no
// rows, whatever the probabilities.
int CoupledDistribution::rowCount() const
{
    if (columns.empty())
        return 0;
    std::size_t n = probabilities.size();
    for (const std::vector<double>& column : columns)
        n = std::min(n, column.size());
    return static_cast<int>(n);
}

// An empty column contributes 0.0 to keep the results aligned with the columns. The whole column
// counts, including rows that are never drawn.
void CoupledDistribution::minValues(std::vector<double>& out) const
{
    for (const std::vector<double>& column : columns)
        out.push_back(column.empty() ? 0.0 : *std::min_element(column.begin(), column.end()));
}

void CoupledDistribution::maxValues(std::vector<double>& out) const
{
    for (const std::vector<double>& column : columns)
        out.push_back(column.empty() ? 0.0 : *std::max_element(column.begin(), column.end()));
}

// Replaces v by factor * v^exponent, so factor 2 and exponent 3 turn 3 into 54. A column number
// out of range changes nothing.
void CoupledDistribution::transform(double factor, double exponent, int column)
{
    std::vector<double>* list = nullptr;
    if (column == 0)
        list = &probabilities;
    else if (column >= 1 && column <= columnCount())
        list = &columns[std::size_t(column - 1)];
    if (!list)
        return;
    for (double& v : *list)
        v = factor * std::pow(v, exponent);
}

// An empty column fails too, because minValues() reports 0.0 for it.
bool CoupledDistribution::checkPositive(QString& message) const
{
    std::vector<double> lows;
    minValues(lows);
    for (double v : lows) {
        if (v <= 0.0) {
            message = QStringLiteral("variable must always be positive");
            return false;
        }
    }
    return true;
}

bool CoupledDistribution::check(const QString& name, QString& message) const
{
    // The row count comes first, so a table without columns is reported as empty before its
    // probabilities are examined.
    QString problem = rowCount() == 0 ? QStringLiteral("The probability table must not be empty")
                                      : distribution::probabilityProblem(probabilities);
    if (problem.isEmpty())
        return true;
    message = name + QStringLiteral(": ") + problem;
    return false;
}

void CoupledDistribution::setTable(const std::vector<double>& p, const std::vector<std::vector<double>>& c)
{
    probabilities = p;
    columns = c;
    // Columns beyond the limit are dropped, since read() and write() handle no more than
    // MaxColumns.
    if (columns.size() > std::size_t(MaxColumns))
        columns.resize(MaxColumns);
}

}  // namespace tessaro
