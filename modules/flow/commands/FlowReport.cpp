/*
 * Turns the outcome of a flow run into report text and plot data. The two append functions add
 * HTML to a report string that the caller owns, so the order of the calls is the order of the
 * text. The plot function gathers the directions that have a solver result file and passes them on
 * as one layered-pressure group and one convergence group, both written into the same map.
 */
#include "modules/flow/commands/FlowReport.h"

#include "core/results/plots/PlotData.h"
#include "core/results/plots/PlotGroup.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "modules/flow/commands/FlowCmdDetail.h"

#include <QStringList>

#include <vector>

namespace tessaro {

namespace {

using detail::g6;

}  // namespace

void appendAsymptoticEstimates(double pressureDrop, double meanVelocity, double permeability, QString& report)
{
    if (pressureDrop != 0.0)
        report += QStringLiteral("Asymptotic estimate of pressure: ") + g6(pressureDrop) + QStringLiteral(" Pa.<br>\n");
    if (meanVelocity != 0.0)
        report += QStringLiteral("Asymptotic estimate of average flow velocity: ") + g6(meanVelocity)
                  + QStringLiteral(" m/s.<br>\n");
    if (permeability != 0.0)
        report += QStringLiteral("Asymptotic estimate of permeability: ") + g6(permeability)
                  + QStringLiteral(" m^2.<br>\n");
}

void appendRunWarnings(const QString& stop, int notSaved, int diskClosingMarks, QString& report)
{
    // This opens a bold tag that it does not close, so each branch below has to end its text with
    // the closing tag.
    const QString warning = QStringLiteral("<b>!!!!!!!!!!!!!!!!!!!!!!!!! W A R N I N G  !!!!!!!!!!!!!!!!!!<br>\n");
    if (stop != QLatin1String("tolerance") && stop != QLatin1String("error bound"))
        report += warning + QStringLiteral("!!! Requested accuracy may not be reached!!!<br>\n") + QString(70, QLatin1Char('!'))
                  + QStringLiteral("</b><br>\n");
    // Both warnings can appear in one report. A positive value other than 2 gives the text without
    // a cause.
    if (notSaved > 0)
        report += warning
                  + (notSaved == 2 ? QStringLiteral("!!! Volume field .vap file is not written due to not enough disk !!!<br>\n")
                                   : QStringLiteral("!!! Volume field .vap file is not written !!!<br>\n"))
                  + QString(diskClosingMarks, QLatin1Char('!')) + QStringLiteral("</b><br>\n");
}

void writeFlowPlots(SettingsMap& results, const QString& resultFolder, SettingsMap& plots, LayeredSource layered)
{
    // These lists grow in step, so index i means the same direction in each of them. A skipped
    // direction leaves no gap: with results for X and Z, index 1 is Z.
    QStringList files;
    QStringList layeredTitles;
    QStringList convergenceTitles;
    std::vector<std::vector<double>> storedProfiles;
    for (const QString& letter : keys::AxisLetters) {
        const QString fileKey = keys::SolverResultFile + letter;
        if (!results.contains(fileKey))
            continue;
        // A missing profile still adds an empty vector, which keeps the profiles aligned with the
        // titles.
        const QString profileKey = keys::LayeredPressureValues + letter;
        // "NONE" stands for a direction without a profile.
        storedProfiles.push_back(results.contains(profileKey)
                                         && results.getString(profileKey) != QLatin1String("NONE")
                                     ? results.getDoubleVector(profileKey)
                                     : std::vector<double>());
        files << resultFolder + QLatin1Char('/') + results.getString(fileKey);
        layeredTitles << QStringLiteral("Layered Pressure ") + letter + QStringLiteral("-Direction");
        convergenceTitles << QStringLiteral("Convergence ") + letter + QStringLiteral("-Direction");
    }
    // The group gets its data from one source: either the file names here, or an empty file list
    // and the value lists set below.
    PlotGroup profiles(layered == LayeredSource::SolverFiles ? files : QStringList(), layeredTitles,
                       keys::LayeredPressureValues, QStringLiteral("Pressure"), QStringLiteral("Pa"));
    if (layered == LayeredSource::ResultMap)
        profiles.valueLists = storedProfiles;
    profiles.writePlots(plots);
    PlotData(files, convergenceTitles).writePlots(plots);
}

}  // namespace tessaro
