/*
 * Measures fibre thickness by turning the selected materials into the pore space of a scratch copy
 * and running the geometric pore size analysis on it. The result map is the shared channel:
 * computeDistribution fills it with three parallel vectors, one entry per diameter bin, and
 * writeReport reads them and adds the mean and the deviation. The run therefore computes first,
 * builds the plot and the report next, and writes the file last.
 */
#include "modules/statistics/commands/FiberDiameterEstimatorCmd.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "modules/poreanalysis/commands/GeometricPSD.h"
#include "modules/statistics/commands/FiberOrientationMath.h"
#include "structure/grid/ops/VGOperations.h"
#include "structure/grid/VG.h"

#include <array>
#include <cmath>
#include <vector>

namespace tessaro {

// Solid is the selection that stands until readParameters replaces it.
FiberDiameterEstimatorCmd::FiberDiameterEstimatorCmd()
{
    m_selection.analyzeMode = QStringLiteral("Solid");
}

bool FiberDiameterEstimatorCmd::readParameters(SettingsMap& map)
{
    setResultFileName(map.getString(QStringLiteral("ResultFileName")));
    // For releases before 2015 the selection is not read from the block, and the one already held
    // stays in force.
    if (getRelease() >= Release2015)
        m_selection.read(map, getRelease());
    return true;
}

bool FiberDiameterEstimatorCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("ResultFileName"), getResultFileName(), QString());
    m_selection.write(map);
    return true;
}

bool FiberDiameterEstimatorCmd::checkPreconditions()
{
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("You need a structure in memory to do this.");
        return false;
    }
    return true;
}

bool FiberDiameterEstimatorCmd::checkParameters()
{
    return m_selection.check(m_errorMessage);
}

// Works on a copy, so the structure in memory keeps its material IDs. Returns false before the
// costly analysis when the marking leaves one phase, and resultMap is then untouched.
bool FiberDiameterEstimatorCmd::computeDistribution(SettingsMap& resultMap)
{
    PoreSizeParameters options;
    options.binSize = 1.0;
    options.writeStructureFiles = false;
    options.fractions = {10.0, 50.0, 90.0};
    options.filledPoreID = 15;

    // The fibres become the pore space: flagged IDs 0, everything else 1.
    const VG& structure = *TS::instance().getVG();
    // One flag per material ID 0 to 15, the same index that markOtherMaterials takes from the low
    // four bits of a voxel.
    std::array<bool, 16> flagged{};
    m_selection.selectionMask(flagged.data());
    VG copy(structure);
    markOtherMaterials(VGOperations(true), copy, flagged);
    // The material list has to agree with the marking: ID 0, now the fibres, is declared pore, and
    // ID 1 keeps the default material.
    std::vector<ConstituentMaterial> materials(16);
    materials[0].setPore();

    // Share of voxels that carry a selected material. At 0 there is no fibre to measure; at 1
    // there is no background left to bound one.
    const double f0 = copy.volumeFraction(0);
    if (f0 == 0.0) {
        m_errorMessage = QStringLiteral("'Material to Analyze' not found in the current structure.");
        return false;
    }
    if (f0 == 1.0) {
        m_errorMessage = QStringLiteral("The current structure contains only the 'Material to Analyze'.");
        return false;
    }
    SettingsMap distribution;
    computeGeometricPSD(options, distribution, copy, TS::instance().getVoxelLength(), materials);
    // The analysis names its vectors for pores; they are stored again under fibre names, which
    // writeReport and run look up.
    resultMap.put(QStringLiteral("MinFiberDiameter"), distribution.getDoubleVector(QStringLiteral("MinDiameter")),
                  QStringLiteral("m"));
    resultMap.put(QStringLiteral("MaxFiberDiameter"), distribution.getDoubleVector(QStringLiteral("MaxDiameter")),
                  QStringLiteral("m"));
    resultMap.put(QStringLiteral("FiberDiameterVolumeFraction"),
                  distribution.getDoubleVector(QStringLiteral("VolumeFraction")), QStringLiteral("1"));
    return true;
}

QString FiberDiameterEstimatorCmd::writeReport(SettingsMap& resultMap)
{
    const std::vector<double> lower = resultMap.getDoubleVector(QStringLiteral("MinFiberDiameter"));
    const std::vector<double> upper = resultMap.getDoubleVector(QStringLiteral("MaxFiberDiameter"));
    const std::vector<double> fraction = resultMap.getDoubleVector(QStringLiteral("FiberDiameterVolumeFraction"));
    // The shortest of the three vectors sets the bin count, so the loops below stay in range if
    // one is shorter or empty. Without bins the mean and deviation are 0 and the table has just
    // its heading.
    const std::size_t bins = std::min({lower.size(), upper.size(), fraction.size()});
    auto g6 = [](double v) { return QString::number(v, 'g', 6); };
    QStringList cells{QStringLiteral("Min. Diameter [m]"), QStringLiteral("Max. Diameter [m]"),
                      QStringLiteral("Volume Fraction [%]")};
    // The fractions weigh as they stand, without renormalisation.
    double mean = 0.0;
    for (std::size_t i = 0; i < bins; ++i)
        mean += (lower[i] + upper[i]) * 0.5 * fraction[i];
    double variance = 0.0;
    // Needs the finished mean, hence a second pass over the bins.
    for (std::size_t i = 0; i < bins; ++i) {
        const double c = (lower[i] + upper[i]) * 0.5;
        variance += (c - mean) * (c - mean) * fraction[i];
    }
    const double deviation = std::sqrt(variance);
    QString text = QStringLiteral("<h2>Average diameter: ") + g6(mean) + QStringLiteral(" m</h2>");
    text += QStringLiteral("<h2>Standard deviation: ") + g6(deviation) + QStringLiteral(" m</h2>");
    text += QStringLiteral("<p>\n");
    resultMap.put(QStringLiteral("AverageDiameter"), mean, QStringLiteral("m"));
    resultMap.put(QStringLiteral("StandardDeviation"), deviation, QStringLiteral("m"));
    for (std::size_t i = 0; i < bins; ++i)
        cells << g6(lower[i]) << g6(upper[i]) << g6(100.0 * fraction[i]);
    // Three cells to a row with the heading row counted in: 5 bins make 18 cells and 6 rows.
    text += makeHtmlTable(int(cells.size() / 3), 3, cells, false, 1, 5);
    text += QStringLiteral("</p>\n");
    return text;
}

bool FiberDiameterEstimatorCmd::run()
{
    SettingsMap result;
    if (!computeDistribution(result))
        return false;
    const std::vector<double> lower = result.getDoubleVector(QStringLiteral("MinFiberDiameter"));
    const std::vector<double> upper = result.getDoubleVector(QStringLiteral("MaxFiberDiameter"));
    const std::vector<double> fraction = result.getDoubleVector(QStringLiteral("FiberDiameterVolumeFraction"));
    // Bars are placed at the bin centres, the same midpoints that weigh the mean in the report.
    std::vector<double> centres;
    for (std::size_t i = 0; i < std::min(lower.size(), upper.size()); ++i)
        centres.push_back((lower[i] + upper[i]) * 0.5);

    SettingsMap plots;
    // Three nested blocks are opened from here, Plots, Plot1 and Graph1, and the closing pop(3)
    // leaves them together. Another push needs the pop count raised with it, and keys belong to
    // the block that is open when they are put.
    plots.push(QStringLiteral("Plots"));
    plots.put(QStringLiteral("NumberOfPlots"), QStringLiteral("1"));
    plots.push(QStringLiteral("Plot1"));
    plots.put(QStringLiteral("PlotTitle"), QStringLiteral("Fiber Diameter"));
    plots.put(QStringLiteral("XAxisLabel"), QStringLiteral("Fiber Diameter"));
    plots.put(QStringLiteral("YAxisLabel"), QStringLiteral("Volume Fraction"));
    plots.put(QStringLiteral("XAxisUnit"), QStringLiteral("m"));
    plots.put(QStringLiteral("YAxisUnit"), QStringLiteral("%"));
    plots.put(QStringLiteral("XAxisRange"), QStringLiteral("Auto"));
    plots.put(QStringLiteral("YAxisRange"), QStringLiteral("Auto"));
    plots.put(QStringLiteral("XAxisMinValue"), 0.0);
    plots.put(QStringLiteral("XAxisMaxValue"), 1.0);
    plots.put(QStringLiteral("YAxisMinValue"), 0.0);
    plots.put(QStringLiteral("YAxisMaxValue"), 1.0);
    plots.put(QStringLiteral("NumberOfGraphs"), QStringLiteral("1"));
    plots.push(QStringLiteral("Graph1"));
    plots.put(QStringLiteral("DrawStyle"), QStringLiteral("Bars"));
    plots.put(QStringLiteral("GraphTitle"), QStringLiteral("None"));
    plots.put(QStringLiteral("XValues"), centres);
    plots.put(QStringLiteral("YValues"), fraction);
    plots.pop(3);

    // Has to come before the result file is written, because this call also puts the average and
    // the deviation into result.
    const QString report = writeReport(result);
    return writeResultFileFull(result, nullptr, &plots, report);
}

}  // namespace tessaro
