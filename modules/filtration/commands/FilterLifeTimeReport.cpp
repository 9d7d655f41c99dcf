// The information page of a life-time result: why the run ended, flow
// solves that missed their accuracy, efficiency per batch, pressure drop
// over time and the particle balance per type.

#include "modules/filtration/commands/FilterLifeTimeCmd.h"

#include "core/text/TextFormat.h"
#include "modules/filtration/FilterExperiment.h"
#include "modules/filtration/commands/LifeTimeBlocks.h"

#include <array>

namespace tessaro {

namespace {

// An absent key gives an empty text and not a missing cell, so a table row keeps its length. The
// factor converts units before rounding to the given significant digits: 0.01234 with factor 1000
// and 3 digits gives 12.3.
QString ltNumber(SettingsMap& map, const QString& key, int digits, double factor = 1.0)
{
    return map.contains(key) ? QString::number(map.getDouble(key) * factor, 'g', digits) : QString();
}

// The map holds fractions, the page shows percent with three significant digits: 0.98765 becomes
// 98.8 %. An absent key gives an empty cell.
QString ltPercent(SettingsMap& map, const QString& key)
{
    return map.contains(key) ? QString::number(map.getDouble(key) * 100.0, 'g', 3) + " %" : QString();
}

// Entry t of a list of the current block; absent entries read as 0.
double ltEntry(SettingsMap& map, const QString& key, std::size_t t)
{
    const std::vector<double> values = map.getDoubleVector(key);
    return t < values.size() ? values[t] : 0.0;
}

// The cast cuts off decimals, so 12.7 is shown as 12. The value must not be negative, since the
// target type is unsigned.
QString ltCount(double value)
{
    return QString::number(static_cast<unsigned long long>(value));
}

}  // namespace

// Builds the page from the result map and from the experiment, ghost switch and particle types of
// the command. run() also calls it between batches, so blocks and keys may still be missing. Each
// push has its pop, which leaves the map at the level the caller had.
QString FilterLifeTimeCmd::lifeTimeReport(SettingsMap& results) const
{
    QString page;
    if (results.contains("StoppingCriterion")) {
        // The order of the texts is the code that run() stores as criterion: 0 end time, 1
        // pressure drop, 2 in-flow region, 3 suspension, 4 flow rate decay. A new code needs a
        // text here and a wider range check below.
        static const char* const reasons[] = {"final time reached.", "desired pressure drop reached.",
                                              "in-flow region filled.", "suspension empty.",
                                              "maximal flow rate decay reached."};
        const int c = results.getInt("StoppingCriterion");
        page += "<h4> Simulation finished: </h4>\n";
        page += c >= 0 && c <= 4 ? reasons[c] : "unknown.";
    } else {
        // run() puts the criterion in only after its loop, so the pages a fresh run writes between
        // batches take this branch.
        page += "Simulation unfinished.";
    }
    page += "<br>\n";

    QStringList missed;
    for (int k = 0; results.contains(lifetime::timeBlock(k)); ++k) {
        results.push(lifetime::timeBlock(k));
        // A time point without the key is not a miss: the flow is solved only at some time points,
        // and a flow loaded from a file records no accuracy.
        if (results.contains("FlowAccuracyReached") && !results.getBool("FlowAccuracyReached"))
            missed << QString::number(k);
        results.pop(1);
    }
    if (!missed.isEmpty()) {
        page += "<br>\n";
        page += "<b>!!!!!!!!!!!!!!!!!!!!!!!!! W A R N I N G  !!!!!!!!!!!!!!!!!!!!!!!!!!</b><br>\n";
        page += "Requested accuracy was not reached in flow calculation at time step " + missed.join(", ")
                + ". <br>\n";
        page += "<b>" + QString(70, '!') + "</b><br>\n";
    }

    // Efficiency per batch.
    QStringList cells{"Batch",
                      QStringLiteral("Deposited Dust [g/m<sup>2</sup>]"),
                      "Volume Added [Voxels]",
                      "Volume Loss [%]",
                      "Filter Efficiency by Count [%]",
                      "Filter Efficiency by Weight [%]"};
    // Starts at 1 for the heading row and grows with each batch, so rows times columns matches the
    // number of cells handed to makeHtmlTable. The loop ends at the first batch number that has no
    // block.
    int rows = 1;
    for (int j = 1; results.contains(lifetime::batchBlock(j)); ++j, ++rows) {
        results.push(lifetime::batchBlock(j));
        // The factor 1000 turns the stored kg/m^2 into the g/m^2 of the heading.
        cells << QString::number(j) << ltNumber(results, "DepositedDust", 3, 1000.0)
              << ltNumber(results, "VolumeAdded", 4) << ltPercent(results, "VolumeLoss");
        for (const char* key : {"FilterEfficiencyCount", "FilterEfficiencyWeight"}) {
            QString cell = ltPercent(results, key);
            // The values with ghost particles lie in the nested block Virtual under the same keys.
            // They share the cell with the plain value, so the row stays at six cells.
            if (useGhostParticles)
                cell += " ( " + ltPercent(results, QString("Virtual:") + key) + " )";
            cells << cell;
        }
        results.pop(1);
    }
    page += "<h3> Filter Efficiency </h3>\n";
    if (useGhostParticles)
        page += "Remark: Efficiency results in brackets include ghost particles.<br>\n";
    page += makeHtmlTable(rows, 6, cells, false, 1, 5);
    page += "<br>\n";

    // Pressure drop (or flow) over time.
    const bool constantFlow = !experiment || experiment->isConstantFlow();
    // Three common columns plus the pressure drop, or plus velocity and flow rate if the flow is
    // not constant. The number has to fit the headings and the cells per row below. Without an
    // experiment the flow counts as constant.
    const int columns = constantFlow ? 4 : 5;
    cells = QStringList{"Time Step", "Time [s]", QStringLiteral("Total Deposited Dust [g/m<sup>2</sup>]")};
    if (constantFlow)
        cells << "Pressure Drop [Pa]";
    else
        cells << "Mean Velocity [m/s]" << "Mass Flow Rate [l/min]";
    rows = 1;
    for (int k = 0; results.contains(lifetime::timeBlock(k)); ++k, ++rows) {
        results.push(lifetime::timeBlock(k));
        cells << QString::number(k) << ltNumber(results, "Time", 4)
              << ltNumber(results, "TotalDepositedDust", 3, 1000.0);
        if (constantFlow)
            cells << ltNumber(results, "PressureDrop", 4);
        else
            cells << ltNumber(results, "MeanVelocity", 4) << ltNumber(results, "FlowRate", 4);
        results.pop(1);
    }
    page += "<h3> Pressure Drop </h3>\n";
    page += makeHtmlTable(rows, columns, cells, false, 1, 5);
    page += "<br>\n";

    // Particle balance per type.
    page += "<h3> Filter Efficiencies per Particle Type </h3>\n";
    // The code below addresses these by position: 0 is the efficiency, 1 deposited, 2 time-out, 3
    // outflow, 4 inflow and 5 in-media. Changing the order here means changing the column order
    // and the sums too.
    static const std::array<const char*, 6> keys{"FilterEfficiencyPerType", "NoOfDepositedParticles",
                                                 "NoOfTimeoutParticles",   "NoOfOutflowParticles",
                                                 "NoOfInflowParticles",    "NoOfInMediaParticles"};
    for (std::size_t t = 0; t < particleDistribution.types.size(); ++t) {
        cells = QStringList{"Batch",     "Efficiency [%]", "Simulated Particles",       "From Inflow",
                            "From Prev. Batch", "Deposited", "Time-Out (to Next Batch)", "Outflow"};
        bool marked = false;
        rows = 1;
        for (int j = 1; results.contains(lifetime::batchBlock(j)); ++j, ++rows) {
            results.push(lifetime::batchBlock(j));
            std::array<double, 6> real{};
            std::array<double, 6> virt{};
            for (std::size_t i = 0; i < keys.size(); ++i)
                real[i] = ltEntry(results, keys[i], t);
            bool differs = false;
            if (useGhostParticles) {
                for (std::size_t i = 0; i < keys.size(); ++i) {
                    virt[i] = ltEntry(results, QString("Virtual:") + keys[i], t);
                    // One differing value among the six is enough to print brackets in the whole
                    // row. The comparison is exact, and without ghost particles it is never made.
                    differs = differs || virt[i] != real[i];
                }
            }
            results.pop(1);
            // Columns: simulated = inflow + in-media, inflow, in-media,
            // deposited, time-out, outflow.
            const std::array<std::size_t, 5> order{4, 5, 1, 2, 3};
            cells << QString::number(j);
            if (!differs) {
                // Simulated particles are the new ones plus those still in the medium: 900 from
                // the inflow and 100 from the previous batch show as 1000.
                cells << QString::number(real[0] * 100.0, 'g', 3) + " %" << ltCount(real[4] + real[5]);
                for (const std::size_t i : order)
                    cells << ltCount(real[i]);
            } else {
                marked = true;
                cells << QString::number(real[0] * 100.0, 'g', 3) + " %" + " ( "
                             + QString::number(virt[0] * 100.0, 'g', 3) + " %" + " )"
                      << ltCount(real[4] + real[5]) + " ( " + ltCount(virt[4] + virt[5]) + " )";
                for (const std::size_t i : order)
                    cells << ltCount(real[i]) + " ( " + ltCount(virt[i]) + " )";
            }
        }
        // A radius of 0.5e-6 m gives the heading Diameter 1. The heading can only follow the loop,
        // because the remark after it depends on whether a row had brackets.
        const double diameter = 2.0 * particleDistribution.types[t].radius;
        page += QString("<h3> Type %1 - Diameter %2 &mu;m </h3>\n")
                    .arg(t + 1)
                    .arg(QString::number(diameter * 1e6, 'g', 6));
        if (marked)
            page += "Remark: Numbers in brackets include ghost particles.<br>\n";
        page += makeHtmlTable(rows, 8, cells, false, 1, 5);
        page += "<br>\n";
    }
    return page;
}

}  // namespace tessaro
