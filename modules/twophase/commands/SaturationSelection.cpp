/*
 * Chooses the saturations to compute from a manual list, equal spacing or the rows of a stored
 * curve. read and setResultFile load the inputs, updateSaturations derives the list from mode,
 * count and rows, and matchRows pairs its entries with their nearest rows. The members are public,
 * so after a direct change to mode or count updateSaturations must be called again. Both must be
 * set before setResultFile, which derives the list at once.
 */
#include "modules/twophase/commands/SaturationSelection.h"

#include "core/results/ResultInfo.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// A name's position is its Mode value, so the order must follow the enum.
const QStringList& saturationModeNames()
{
    static const QStringList names{QStringLiteral("ALL"), QStringLiteral("GUESS"), QStringLiteral("MANUAL")};
    return names;
}

// Ascending by saturation, the first row of each saturation kept.
std::vector<SaturationSelection::Row> sortedUniqueRows(std::vector<SaturationSelection::Row> rows)
{
    // The sort has to be stable: std::unique keeps the first of equal neighbours, which is the
    // first in file order only if equal saturations keep their order. Rows (0.3, 100) and (0.3,
    // 150) leave (0.3, 100).
    std::stable_sort(rows.begin(), rows.end(),
                     [](const SaturationSelection::Row& a, const SaturationSelection::Row& b) {
                         return a.first < b.first;
                     });
    rows.erase(std::unique(rows.begin(), rows.end(),
                           [](const SaturationSelection::Row& a, const SaturationSelection::Row& b) {
                               return a.first == b.first;
                           }),
               rows.end());
    return rows;
}

}  // namespace

void SaturationSelection::read(SettingsMap& map, int release)
{
    fromFile = map.getBool(QStringLiteral("FromFile"), false);
    if (release >= Release2015) {
        // An unknown word gives -1, which matches no mode and leaves the list underived.
        mode = int(saturationModeNames().indexOf(map.getString(QStringLiteral("SaturationMode"), QStringLiteral("GUESS"))));
        count = mode == Guess ? map.getInt(QStringLiteral("Saturations"), 5) : 5;
        if (mode == Manual)
            saturations = map.getDoubleVector(QStringLiteral("Saturation"));
    } else {
        mode = Manual;
        saturations = map.getDoubleVector(QStringLiteral("Saturation"));
    }
    // An empty file name turns fromFile off again inside setResultFile.
    if (fromFile)
        setResultFile(map.getString(QStringLiteral("SaturationResultFile"), QString()));
    updateSaturations();
}

void SaturationSelection::write(SettingsMap& map) const
{
    map.put(QStringLiteral("FromFile"), fromFile);
    if (fromFile)
        map.put(QStringLiteral("SaturationResultFile"), resultFile);
    map.put(QStringLiteral("SaturationMode"), saturationModeNames().value(mode));
    // "Saturations" is the number of guesses, "Saturation" the manual list; the keys differ in one
    // letter.
    if (mode == Guess)
        map.put(QStringLiteral("Saturations"), count);
    if (mode == Manual)
        map.put(QStringLiteral("Saturation"), saturations);
}

std::vector<double> SaturationSelection::readResultVector(const QString& file, const QString& key)
{
    ResultInfo info(file);
    if (!info.isValid())
        return {};
    SettingsMap results = info.getResultMap();
    if (!results.contains(key))
        return {};
    return results.getDoubleVector(key);
}

void SaturationSelection::setResultFile(const QString& name)
{
    // Cleared first, so a file without a curve does not keep the rows of the previous one.
    rowsFinite.clear();
    rowsAll.clear();
    if (name.isEmpty()) {
        fromFile = false;
        resultFile.clear();
        chosenWettingFluid.clear();
        chosenNonWettingFluid.clear();
        updateSaturations();
        return;
    }
    fromFile = true;
    resultFile = name;
    const std::vector<double> s = readResultVector(name, QStringLiteral("Saturation"));
    const std::vector<double> p = readResultVector(name, QStringLiteral("Pressure"));
    std::vector<Row> all;
    std::vector<Row> finite;
    // Pairing ends with the shorter vector, so a missing key gives no rows.
    for (std::size_t i = 0; i < std::min(s.size(), p.size()); ++i) {
        all.emplace_back(s[i], p[i]);
        if (std::isfinite(p[i]))
            finite.emplace_back(s[i], p[i]);
    }
    // The finite rows are filtered before duplicates go. If the first row at 0.3 has infinite
    // pressure and the second has 150, rowsAll keeps the infinite one while rowsFinite still gets
    // (0.3, 150).
    rowsAll = sortedUniqueRows(std::move(all));
    rowsFinite = sortedUniqueRows(std::move(finite));

    ResultInfo info(name);
    SettingsMap input = info.getInputMap();
    if (info.isValid() && input.contains(QStringLiteral("Mode"))) {
        const int fileMode = input.getInt(QStringLiteral("Mode"), 0);
        drainage = fileMode == 3 || fileMode == 4;
        chosenWettingFluid =
            input.getString(QStringLiteral("ConstituentMaterials:ChosenWettingFluid:Fluid"), QString());
        chosenNonWettingFluid =
            input.getString(QStringLiteral("ConstituentMaterials:ChosenNonWettingFluid:Fluid"), QString());
    } else {
        // Without a readable mode drainage is assumed, and the fluid names of an earlier file are
        // dropped.
        drainage = true;
        chosenWettingFluid.clear();
        chosenNonWettingFluid.clear();
    }
    updateSaturations();
}

void SaturationSelection::setSaturations(std::vector<double> list)
{
    std::sort(list.begin(), list.end());
    saturations = std::move(list);
    updateSaturations();
}

// Manual, an unknown mode and All without finite rows leave the list alone, but the matched rows
// are refreshed in every case.
void SaturationSelection::updateSaturations()
{
    const bool fileRows = fromFile && !rowsFinite.empty();
    if (mode == Guess && fileRows) {
        // Greedy: each pick splits the widest remaining gap between taken
        // rows (the end rows count as taken and are never picked).
        saturations.clear();
        const int n = int(rowsFinite.size()) - 1;
        std::vector<bool> taken(rowsFinite.size(), false);
        for (int c = 0; c < count; ++c) {
            // With fewer than three rows nothing lies between the ends, and the list stays empty.
            if (n <= 1)
                break;
            int best = -1;
            double bestScore = 0.0;
            for (int i = 1; i < n; ++i) {
                if (taken[std::size_t(i)])
                    continue;
                // j and k become the nearest taken rows above and below i, or the end rows if none
                // is taken on that side.
                int j = n;
                for (int t = i + 1; t < n; ++t)
                    if (taken[std::size_t(t)]) {
                        j = t;
                        break;
                    }
                int k = 0;
                for (int t = i - 1; t > 0; --t)
                    if (taken[std::size_t(t)]) {
                        k = t;
                        break;
                    }
                const double si = rowsFinite[std::size_t(i)].first;
                // The product of the two gaps favours rows near the middle of a wide gap. Squaring
                // keeps the ranking, because neither gap is negative in ascending rows.
                const double score = std::pow((rowsFinite[std::size_t(j)].first - si) *
                                                  (si - rowsFinite[std::size_t(k)].first),
                                              2);
                // Equal scores go to the higher row. Rows 0, 0.25, 0.5, 0.75, 1 with count 2 pick
                // 0.5 first; then 0.25 and 0.75 tie, and 0.75 is taken.
                if (best < 0 || score >= bestScore) {
                    best = i;
                    bestScore = score;
                }
            }
            // Reached when count exceeds the inner rows: five rows yield at most three picks.
            if (best < 0)
                break;
            saturations.push_back(rowsFinite[std::size_t(best)].first);
            taken[std::size_t(best)] = true;
        }
        std::sort(saturations.begin(), saturations.end());
    } else if (mode == Guess) {
        saturations.clear();
        // The ends 0 and 1 are left out: count 3 gives 0.25, 0.5 and 0.75.
        for (int i = 0; i < count; ++i)
            saturations.push_back(double(i + 1) / double(count + 1));
    } else if (mode == All && fileRows) {
        saturations.clear();
        for (const Row& row : rowsFinite)
            saturations.push_back(row.first);
    }
    matchRows();
}

void SaturationSelection::matchRows()
{
    matchedRows.clear();
    if (!fromFile || rowsFinite.empty())
        return;
    // matchedRows runs parallel to saturations and may hold a row twice; a tie goes to the lower
    // row.
    for (double s : saturations) {
        std::size_t nearest = 0;
        for (std::size_t r = 1; r < rowsFinite.size(); ++r)
            if (std::abs(rowsFinite[r].first - s) < std::abs(rowsFinite[nearest].first - s))
                nearest = r;
        matchedRows.push_back(rowsFinite[nearest]);
    }
}

}  // namespace tessaro
