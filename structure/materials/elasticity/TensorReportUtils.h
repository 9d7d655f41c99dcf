#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tessaro {

// Small helpers of the elasticity reports.

// "#FF0000" above 0.1, "#DBA901" above 0.01, else (also NaN) "#00C000", by |x|.
QString errorColor(double x);
// Mean of the column over the rows; the population standard deviation
// (divisor n) in deviation. Rows too short for the column count 0.
double columnMeanAndDeviation(std::vector<std::vector<double>> rows, std::size_t column, double& deviation);
// The components times scale, 'g' with 5 digits: in "Large" mode the nine
// values of a 3x3 tensor (row by row) in the order 11, 22, 33, 23, 13, 12, 32,
// 31, 21, otherwise the first six (a Voigt vector). Missing values count 0.
QStringList tensorToStrings(QString mode, std::vector<double> values, double scale);
// The transposed 3x3 tensor, row by row.
std::vector<double> transposeTensor9(std::vector<double> values);

}  // namespace tessaro
