// The information page of a filter-element result: why the run ended, flow
// solves that missed their accuracy, the batches, the time points and the
// particle balance per type.

#include "modules/filtration/commands/PleatLifeTimeCmd.h"

#include "core/text/TextFormat.h"
#include "modules/filtration/commands/LifeTimeBlocks.h"

namespace tessaro {

namespace {

// A missing key gives an empty cell, not a 0 that could pass for a result. The factor converts the
// unit before rounding to the given number of significant digits: 0.01234 with factor 1000 and 3
// digits gives "12.3".
QString plNumber(SettingsMap& map, const QString& key, int digits, double factor = 1.0)
{
    return map.contains(key) ? QString::number(map.getDouble(key) * factor, 'g', digits) : QString();
}

// Expects a stored fraction: 0.98765 comes out as "98.8 %".
QString plPercent(SettingsMap& map, const QString& key)
{
    return map.contains(key) ? QString::number(map.getDouble(key) * 100.0, 'g', 3) + " %" : QString();
}

// Entry t of a per-type list; a missing entry gives an empty cell.
QString plEntry(SettingsMap& map, const QString& key, std::size_t t, bool percent)
{
    if (!map.contains(key))
        return QString();
    const std::vector<double> values = map.getDoubleVector(key);
    if (t >= values.size())
        return QString();
    if (percent)
        return QString::number(values[t] * 100.0, 'g', 3) + " %";
    // Counts are held as doubles. The cast prints plain whole digits, which htmlReport() relies on
    // when it adds two of these cells with toLongLong().
    return QString::number(static_cast<long long>(values[t]));
}

}  // namespace

// Blocks are read by pushing their name on the map and popping it afterwards, so the map cannot be
// const, and each push needs its pop before the next block name is tested. A table is one flat
// list of cells, heading first, handed over with its row and column counts.
QString PleatLifeTimeCmd::htmlReport(SettingsMap& results) const
{
    QString page;
    if (results.contains("StoppingCriterion")) {
        // The position is the criterion number that run() stores, so a new stopping reason needs a
        // new entry here and a wider range check below.
        static const char* const reasons[] = {"final time reached.", "desired pressure drop reached.",
                                              "in-flow region filled.", "suspension empty."};
        const int c = results.getInt("StoppingCriterion");
        page += "<h4> Simulation finished: </h4>\n";
        page += c >= 0 && c <= 3 ? reasons[c] : "unknown.";
    } else {
        // A fresh run puts the criterion just before its last rewrite, so the pages written
        // between batches take this branch.
        page += "Simulation unfinished.";
    }
    page += "<br>\n";

    QStringList missed;
    for (int k = 0; results.contains(lifetime::timeBlock(k)); ++k) {
        results.push(lifetime::timeBlock(k));
        // Time points without the key are not counted as missed.
        if (results.contains("FlowAccuracyReached") && !results.getBool("FlowAccuracyReached"))
            missed << QString::number(k);
        results.pop(1);
    }
    if (!missed.isEmpty()) {
        page += "<br>\n";
        page += "<b>!!!!!!!!!!!!!!!!!!!!!!!!! W A R N I N G  !!!!!!!!!!!!!!!!!!!!!!!!!!</b><br>\n";
        page += "Requested accuracy was not reached in flow calculation at time step" + missed.join(", ")
                + ". <br>\n";
        page += "<b>" + QString(70, '!') + "</b><br>\n";
    }

    page += "<h3> Results </h3>\n";
    QStringList cells{"Batch",
                      QStringLiteral("Deposited Dust [g/m<sup>2</sup>]"),
                      "Volume Added [Voxels]",
                      "Volume Loss [%]",
                      "Filter Efficiency by Count [%]",
                      "Filter Efficiency by Weight [%]"};
    // The heading is the first row. Two batches give 3 rows and 18 cells; each pass must add
    // exactly six cells or the later rows shift.
    int rows = 1;
    for (int j = 1; results.contains(lifetime::batchBlock(j)); ++j, ++rows) {
        results.push(lifetime::batchBlock(j));
        // The deposit is stored in kg/m^2, and the factor 1000 turns it into grams: 0.0123 is
        // shown as 12.3.
        cells << QString::number(j) << plNumber(results, "DepositedDust", 3, 1000.0)
              << plNumber(results, "VolumeAdded", 4) << plPercent(results, "VolumeLoss")
              << plPercent(results, "FilterEfficiencyCount") << plPercent(results, "FilterEfficiencyWeight");
        results.pop(1);
    }
    page += makeHtmlTable(rows, 6, cells, false, 1, 5);
    page += "<br>\n";

    cells = QStringList{"Time Step", "Time [s]", QStringLiteral("Total Deposited Dust [g/m<sup>2</sup>]"),
                        "PressureDrop [Pa]"};
    rows = 1;
    // Time points count from 0, the start of the run, while batches count from 1; batch j leads
    // from time point j - 1 to j.
    for (int k = 0; results.contains(lifetime::timeBlock(k)); ++k, ++rows) {
        results.push(lifetime::timeBlock(k));
        cells << QString::number(k) << plNumber(results, "Time", 4)
              << plNumber(results, "TotalDepositedDust", 3, 1000.0) << plNumber(results, "PressureDrop", 4);
        results.pop(1);
    }
    page += makeHtmlTable(rows, 4, cells, false, 1, 5);
    page += "<br>\n";

    page += "<h3> Filter Efficiencies per Particle Type </h3>\n";
    for (std::size_t t = 0; t < particleDistribution.types.size(); ++t) {
        // Types are numbered from 1 on the page but from 0 in the lists. The radius is in metres:
        // 5e-7 becomes a diameter of 1 micrometre.
        page += QString("<h3> Type %1 (Diameter %2 &mu;m) </h3>\n")
                    .arg(t + 1)
                    .arg(QString::number(particleDistribution.types[t].radius * 2.0 * 1000000.0, 'g', 6));
        cells = QStringList{"Batch",     "Efficiency [%]", "Simulated Particles",       "From Inflow",
                            "From Prev. Batch", "Deposited", "Time-Out (to Next Batch)", "Outflow"};
        rows = 1;
        for (int j = 1; results.contains(lifetime::batchBlock(j)); ++j, ++rows) {
            results.push(lifetime::batchBlock(j));
            QString simulated;
            const QString media = plEntry(results, "NoOfInMediaParticles", t, false);
            const QString inflow = plEntry(results, "NoOfInflowParticles", t, false);
            // The total needs both parts, so it stays empty if either is missing. With 20
            // particles from the previous batch and 100 from the inflow it is 120.
            if (!media.isEmpty() && !inflow.isEmpty())
                simulated = QString::number(media.toLongLong() + inflow.toLongLong());
            cells << QString::number(j) << plEntry(results, "FilterEfficiencyPerType", t, true) << simulated << inflow
                  << media << plEntry(results, "NoOfDepositedParticles", t, false)
                  << plEntry(results, "NoOfTimeoutParticles", t, false)
                  << plEntry(results, "NoOfOutflowParticles", t, false);
            results.pop(1);
        }
        page += makeHtmlTable(rows, 8, cells, false, 1, 5);
        page += "<br>\n";
    }
    return page;
}

}  // namespace tessaro
