#pragma once

#include <QString>

#include <vector>

namespace tessaro {

class SettingsMap;

// A table of rows drawn together: row i is probability i with entry i of
// every value column (for example the three semi-axes of an ellipsoid).
class CoupledDistribution
{
public:
    static constexpr int MaxColumns = 10;

    bool read(SettingsMap& map);
    bool write(SettingsMap& map) const;

    // Appends one value per column; nothing when no row is reached.
    void draw(std::vector<double>& out) const;

    int rowCount() const;
    int columnCount() const { return static_cast<int>(columns.size()); }
    void minValues(std::vector<double>& out) const;
    void maxValues(std::vector<double>& out) const;
    // Column 0 is the probability list, k >= 1 value column k.
    void transform(double factor, double exponent, int column);
    bool checkPositive(QString& message) const;
    // Probabilities non-negative with a positive sum, at least one row.
    bool check(const QString& name, QString& message) const;
    void setTable(const std::vector<double>& probabilities, const std::vector<std::vector<double>>& columns);

    std::vector<double> probabilities;
    std::vector<std::vector<double>> columns;
};

}  // namespace tessaro
