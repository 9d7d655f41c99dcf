/*
 * Turns elasticity results into report material: a colour for an error, statistics of a table
 * column, and formatted or transposed tensor components, each computed from the arguments alone
 * with no shared state.
 */
#include "structure/materials/elasticity/TensorReportUtils.h"

#include <cmath>

namespace tessaro {

QString errorColor(double x)
{
    const double a = std::fabs(x);
    if (a > 0.1)
        return QStringLiteral("#FF0000");
    if (a > 0.01)
        return QStringLiteral("#DBA901");
    return QStringLiteral("#00C000");
}

double columnMeanAndDeviation(std::vector<std::vector<double>> rows, std::size_t column, double& deviation)
{
    const auto value = [&](const std::vector<double>& row) { return column < row.size() ? row[column] : 0.0; };
    const double n = double(rows.size());
    double sum = 0.0;
    for (const auto& row : rows)
        sum += value(row);
    const double mean = sum / n;
    double squares = 0.0;
    for (const auto& row : rows)
        squares += (value(row) - mean) * (value(row) - mean);
    deviation = std::sqrt(squares / n);
    return mean;
}

QStringList tensorToStrings(QString mode, std::vector<double> values, double scale)
{
    // Each entry is 3 * (row - 1) + column - 1 in the row-by-row tensor, so component 23 is read
    // from 3 + 2 = 5 and component 32 from 6 + 1 = 7.
    static const int large[9] = {0, 4, 8, 5, 2, 1, 7, 6, 3};
    static const int small[6] = {0, 1, 2, 3, 4, 5};
    const bool isLarge = mode == QLatin1String("Large");
    const int* order = isLarge ? large : small;
    const int count = isLarge ? 9 : 6;
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        const std::size_t k = std::size_t(order[i]);
        texts << QString::number((k < values.size() ? values[k] : 0.0) * scale, 'g', 5);
    }
    return texts;
}

std::vector<double> transposeTensor9(std::vector<double> values)
{
    // Pads a short input with zeros and drops values past the ninth, so the fixed indices below
    // exist.
    values.resize(9, 0.0);
    return {values[0], values[3], values[6], values[1], values[4], values[7], values[2], values[5], values[8]};
}

}  // namespace tessaro
