#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace tessaro {

class SettingsMap;

// Which non-wetting saturations a relative property command computes: equally
// spaced guesses, a manual list, or rows of the curve stored by a capillary
// pressure or dynamic saturation run (the "WettingParameters" block). Setting
// the result file reads its curve at once.
class SaturationSelection
{
public:
    // (saturation, pressure)
    using Row = std::pair<double, double>;
    enum Mode
    {
        All = 0,
        Guess = 1,
        Manual = 2
    };

    void read(SettingsMap& map, int release);
    void write(SettingsMap& map) const;
    // Empty: no file. Otherwise reads the "Saturation"/"Pressure" rows, the
    // mode (drainage or not) and the two chosen fluid names of the file.
    void setResultFile(const QString& name);
    // The list sorted; it stays only where updateSaturations keeps it
    // (MANUAL, or ALL without file rows).
    void setSaturations(std::vector<double> list);
    void updateSaturations();
    void matchRows();
    // The doubles under key in the result map of a result file; empty when
    // the file is not a valid result file or lacks the key.
    static std::vector<double> readResultVector(const QString& file, const QString& key);

    // Finite pressures only, ascending, one row per saturation.
    std::vector<Row> rowsFinite;
    std::vector<Row> rowsAll;
    std::vector<Row> matchedRows;
    std::vector<double> saturations;
    bool drainage = true;
    QString chosenWettingFluid;
    QString chosenNonWettingFluid;
    // 0 ALL, 1 GUESS, 2 MANUAL, -1 another word.
    int mode = Guess;
    bool fromFile = false;
    int count = 5;
    QString resultFile;
};

}  // namespace tessaro
