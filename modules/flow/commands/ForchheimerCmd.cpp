/*
 * Fits the pressure drop as a*u + b*u^2 to measured points and uses the curve to predict a
 * velocity from a pressure drop or the reverse. The points come from typed pairs or from earlier
 * result files, and both routes end in the same two parallel vectors. A run collects the points,
 * refuses those that show no quadratic part, fits, predicts, and then writes results, plot and
 * report together. Parameters have to be read before the preconditions are checked, and the run
 * relies on that check for a positive flow area.
 */
#include "modules/flow/commands/ForchheimerCmd.h"

#include "core/numerics/Linear2x2.h"
#include "core/results/ResultInfo.h"
#include "core/results/plots/PlotBlock.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "core/TSUtilityLib/Logger.h"
#include "modules/flow/commands/FlowCmdDetail.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

using detail::g6;

// A list value as its comma-separated entries, empty entries kept.
QStringList entries(SettingsMap& map, const QString& key)
{
    // Quotes are dropped first, so a quoted list reads like a bare one. Blank text has to return
    // early because splitting it would give one empty entry instead of none. Inner gaps survive:
    // "1, ,3" gives three entries with the second empty, which is later reported as pair No. 2.
    QString text = map.getString(key, QString());
    text.remove(QLatin1Char('"'));
    if (text.trimmed().isEmpty())
        return {};
    QStringList parts = text.split(QLatin1Char(','));
    for (QString& part : parts)
        part = part.trimmed();
    return parts;
}

}  // namespace

ForchheimerCmd::ForchheimerCmd() = default;
ForchheimerCmd::~ForchheimerCmd() = default;

// Missing keys fall back to 0 or empty text and the read still succeeds; the values are judged
// later. The pairs stay as text here, so a bad entry can be quoted in the error message.
bool ForchheimerCmd::readParameters(SettingsMap& map)
{
    setResultFileName(map.getString(keys::FileName, QString()));
    m_pressureDifference = map.getDouble(keys::PressureDifference, 0.0);
    m_meanVelocity = map.getDouble(keys::MeanVelocity, 0.0);
    m_flowRate = map.getDouble(keys::FlowRate, 0.0);
    m_flowArea = map.getDouble(keys::FlowArea, 0.0);
    m_experiment = map.getString(keys::ExperimentIO, QString());
    m_inputType = map.getInt(keys::ForchheimInputType, 0);
    m_velocities = entries(map, keys::VelocityList);
    m_pressureDrops = entries(map, keys::PressureDropList);
    m_resultFiles = map.getStringList(keys::TsrList);
    return true;
}

// Uses the keys of readParameters. Joining with bare commas keeps empty entries in place, so
// entries() splits the text into the same list again.
bool ForchheimerCmd::writeParameters(SettingsMap& map)
{
    map.put(keys::FileName, getResultFileName());
    map.put(keys::PressureDifference, m_pressureDifference, QStringLiteral("Pa"));
    map.put(keys::MeanVelocity, m_meanVelocity, QStringLiteral("m/s"));
    map.put(keys::FlowRate, m_flowRate, QStringLiteral("l/min"));
    map.put(keys::FlowArea, m_flowArea, QStringLiteral("cm^2"));
    map.put(keys::ExperimentIO, m_experiment);
    map.put(keys::ForchheimInputType, m_inputType);
    map.put(keys::VelocityList, m_velocities.join(QLatin1Char(',')), QStringLiteral("m/s"));
    map.put(keys::PressureDropList, m_pressureDrops.join(QLatin1Char(',')), QStringLiteral("Pa"));
    map.put(keys::TsrList, m_resultFiles.join(QLatin1Char(',')));
    return true;
}

bool ForchheimerCmd::checkPreconditions()
{
    // Only the two input types the dialog offers have a least count; any
    // other type reads the result files without one.
    const qsizetype count = fromPairs() ? m_velocities.size() : m_inputType == 1 ? m_resultFiles.size() : 2;
    if (count < 2) {
        m_errorMessage = QStringLiteral("Not enough input for extrapolation.");
        return false;
    }
    // The flow rate becomes a velocity over the area.
    if (m_experiment == QLatin1String("FlowRate") && !(m_flowArea > 0.0)) {
        // The condition is written as a negated comparison so that a NaN area is refused along
        // with zero and negative ones.
        m_errorMessage = QStringLiteral("Flow area has to be > 0");
        return false;
    }
    return true;
}

// Least squares without a constant term, so the curve passes through the origin. The sums form the
// normal equations s2*a + s3*b = t1 and s3*a + s4*b = t2. For the points (1, 3) and (2, 10) they
// are 5a + 9b = 23 and 9a + 17b = 43, which gives a = 1 and b = 2. dp must have at least as many
// entries as u.
std::array<double, 2> ForchheimerCmd::fitCoefficients(const std::vector<double>& u, const std::vector<double>& dp)
{
    double s2 = 0.0, s3 = 0.0, s4 = 0.0, t1 = 0.0, t2 = 0.0;
    for (std::size_t i = 0; i < u.size(); ++i) {
        const double u2 = u[i] * u[i];
        s2 += u2;
        s3 += u[i] * u2;
        s4 += u2 * u2;
        t1 += u[i] * dp[i];
        t2 += u2 * dp[i];
    }
    return solveLinear2x2({s2, s3, s3, s4}, {t1, t2});
}

// On the fitted law dp/u equals a + b*u, so the ratio grows with velocity unless the quadratic
// part is negligible. Each point is compared with the slowest one, and the 1-based number of the
// first whose ratio nearly matches is returned, or 0 if there is none. The points (1, 3) and (2,
// 6.04) have ratios 3 and 3.02 and return 2; (1, 3) and (2, 10) have 3 and 5 and return 0.
int ForchheimerCmd::checkStokesRegion(const std::vector<double>& u, const std::vector<double>& dp)
{
    if (u.empty())
        return 0;
    const std::size_t m = std::size_t(std::min_element(u.begin(), u.end()) - u.begin());
    const double rm = dp[m] / u[m];
    for (std::size_t i = 0; i < u.size(); ++i) {
        if (i == m)
            continue;
        const double ri = dp[i] / u[i];
        // The limit below is an absolute difference of the ratios in Pa*s/m, not a relative one,
        // so its strictness depends on the size of the ratios.
        logMessage("P[i]/M1[i]=%e, P[iMin]/M1[iMin]=%e, diff=%e", ri, rm, ri - rm);
        if (std::fabs(ri - rm) < 0.05)
            return int(i) + 1;
    }
    return 0;
}

// Appends one entry to both vectors per point, so they stay equally long. On failure the error
// message is set and the vectors may already hold the earlier points, so the caller must not use
// them.
bool ForchheimerCmd::collectPoints(std::vector<double>& u, std::vector<double>& dp)
{
    if (fromPairs()) {
        if (m_velocities.size() != m_pressureDrops.size()) {
            m_errorMessage = QStringLiteral("The length of Velocity list is not equal to the length of Pressure list.");
            return false;
        }
        for (qsizetype i = 0; i < m_velocities.size(); ++i) {
            const QString number = QString::number(i + 1);
            // Tested before the conversion so that a gap gets its own message instead of being
            // reported as a bad number.
            if (m_velocities[i].isEmpty() || m_pressureDrops[i].isEmpty()) {
                m_errorMessage = QStringLiteral("Velocity/Pressure pair No. ") + number + QStringLiteral(" is incomplete.");
                return false;
            }
            bool velocityOk = false;
            bool pressureOk = false;
            const double v = m_velocities[i].toDouble(&velocityOk);
            const double p = m_pressureDrops[i].toDouble(&pressureOk);
            if (!velocityOk || !pressureOk) {
                m_errorMessage = QStringLiteral("Velocity/Pressure pair No. ") + number + QStringLiteral(" ('")
                                 + m_velocities[i] + QStringLiteral("', '") + m_pressureDrops[i]
                                 + QStringLiteral("') is not a pair of numbers.");
                return false;
            }
            u.push_back(v);
            dp.push_back(p);
        }
        return true;
    }

    static const char* const velocityKeys[3] = {"AverageVelocityX1", "AverageVelocityY2", "AverageVelocityZ3"};
    static const char* const pressureKeys[3] = {"PressureDropX", "PressureDropY", "PressureDropZ"};
    // Z is used when the first file enables no direction.
    int direction = 2;
    for (qsizetype f = 0; f < m_resultFiles.size(); ++f) {
        const QString& path = m_resultFiles[f];
        if (!QFileInfo::exists(path)) {
            m_errorMessage = QLatin1Char('\'') + path + QStringLiteral("' does not exist.");
            return false;
        }
        const ResultInfo info(path);
        SettingsMap results = info.getResultMap();
        // The first file decides the direction for the whole list, which keeps points of different
        // directions out of one fit. If several are enabled the last one wins: X and Y enabled
        // gives Y. A later file without values for that direction ends the run with an error.
        if (f == 0) {
            SettingsMap input = info.getInputMap();
            static const char* const enabled[3] = {"SolverData:DirectionEnabledX", "SolverData:DirectionEnabledY",
                                                   "SolverData:DirectionEnabledZ"};
            for (int d = 0; d < 3; ++d)
                if (input.getBool(QString::fromLatin1(enabled[d]), false))
                    direction = d;
            logMessage("direction = %d\n", direction);
        }
        const QString velocityKey = QString::fromLatin1(velocityKeys[direction]);
        const QString pressureKey = QString::fromLatin1(pressureKeys[direction]);
        if (!results.contains(velocityKey)) {
            m_errorMessage = QStringLiteral("AverageVelocity value can not be found in ") + path;
            return false;
        }
        if (!results.contains(pressureKey)) {
            m_errorMessage = QStringLiteral("PressureDrop value can not be found in ") + path;
            return false;
        }
        u.push_back(results.getDouble(velocityKey, 0.0));
        dp.push_back(results.getDouble(pressureKey, 0.0));
    }
    return true;
}

// Input errors return before anything is written. From the placeholder onwards the result file
// exists, and the final write supplies the results, plots and report.
bool ForchheimerCmd::run()
{
    std::vector<double> u;
    std::vector<double> dp;
    if (!collectPoints(u, dp))
        return false;
    // A nonzero return is already the 1-based number shown to the user.
    if (const int stokes = checkStokesRegion(u, dp)) {
        m_errorMessage = QStringLiteral("The input No. ") + QString::number(stokes)
                         + (fromPairs() ? QStringLiteral(" in given Velocity/Pressure Pairs is in Stokes region!")
                                        : QStringLiteral(" in .tsr results files is in Stokes region!"));
        return false;
    }
    const auto [a, b] = fitCoefficients(u, dp);
    // Points that cannot determine both coefficients (all at one velocity)
    // leave the normal equations singular.
    if (!std::isfinite(a) || !std::isfinite(b)) {
        m_errorMessage = QStringLiteral("The velocity/pressure-drop points do not determine the Forchheimer "
                                        "coefficients (singular fit).");
        return false;
    }

    // Written once the points and the fit are accepted, so the file states that the run is
    // unfinished until the last call below.
    SettingsMap placeholder;
    writeResultFile(placeholder, QStringLiteral("Solver run unfinished"));

    SettingsMap results;
    // Copies, because the predicted point is appended to them later and must not end up in the
    // input parameters.
    QStringList velocityTexts = m_velocities;
    QStringList pressureTexts = m_pressureDrops;
    if (!fromPairs()) {
        velocityTexts.clear();
        pressureTexts.clear();
    }
    // Only the result-file input keeps its points; another type plots none.
    if (m_inputType == 1) {
        for (std::size_t i = 0; i < u.size(); ++i) {
            velocityTexts << g6(u[i]);
            pressureTexts << g6(dp[i]);
        }
        // Stored before the prediction is appended, so these two lists hold just the points read
        // from the files.
        results.put(QStringLiteral("VelocityListFromTsrs"), velocityTexts.join(QLatin1Char(',')), QStringLiteral("m/s"));
        results.put(QStringLiteral("PressureDropListFromTsrs"), pressureTexts.join(QLatin1Char(',')),
                    QStringLiteral("Pa"));
    }
    results.put(QStringLiteral("ForchheimerCoeff1"), a, QStringLiteral("kg/(m^3s)"));
    results.put(QStringLiteral("ForchheimerCoeff2"), b, QStringLiteral("kg/m^4"));

    double inputValue = 0.0;
    double outputValue = 0.0;
    QString inputUnit;
    QString outputUnit;
    double predictedVelocity = 0.0;
    if (m_experiment == QLatin1String("PressureDrop")) {
        const double p0 = m_pressureDifference;
        // Without the quadratic term the law is linear.
        double u0 = 0.0;
        if (b == 0.0) {
            u0 = p0 / a;
        } else {
            // Positive root of b*u^2 + a*u = p0 after division by b. With a = 1, b = 2 and p0 =
            // 10, c is 0.5 and the root is sqrt(0.0625 + 5) - 0.25 = 2 m/s.
            const double c = a / b;
            u0 = std::sqrt(0.25 * c * c + p0 / b) - 0.5 * c;
        }
        results.put(QStringLiteral("PressureDropInput"), p0, QStringLiteral("Pa"));
        results.put(QStringLiteral("MeanVelocityOutput"), u0, QStringLiteral("m/s"));
        inputValue = p0;
        outputValue = u0;
        inputUnit = QStringLiteral("Pa");
        outputUnit = QStringLiteral("m/s");
        predictedVelocity = u0;
    } else {
        // Experiment words other than "PressureDrop" and "FlowRate" take the mean velocity as
        // given.
        double u0 = m_meanVelocity;
        // One l/min through one cm^2 is 1/6 m/s, hence the 6: 12 l/min through 4 cm^2 gives 0.5
        // m/s.
        if (m_experiment == QLatin1String("FlowRate"))
            u0 = m_flowRate / m_flowArea / 6.0;
        const double p0 = b * u0 * u0 + a * u0;
        results.put(QStringLiteral("MeanVelocityInput"), u0, QStringLiteral("m/s"));
        results.put(QStringLiteral("PressureDropOutput"), p0, QStringLiteral("Pa"));
        inputValue = u0;
        outputValue = p0;
        inputUnit = QStringLiteral("m/s");
        outputUnit = QStringLiteral("Pa");
        predictedVelocity = u0;
    }

    // Every point is plotted (dropping the last one would hide a measured
    // point); a physical prediction joins them, and the curve reaches the
    // fastest of them so that it spans every point shown.
    const bool physical = a >= 0.0 && b >= 0.0;
    double curveEnd = *std::max_element(u.begin(), u.end());
    if (physical) {
        // The prediction is read back from the result map as text, so the plotted point uses the
        // stored value. The two lists have to receive matching members of the pair, or the point
        // would be plotted at the wrong place.
        velocityTexts << results.getString(m_experiment == QLatin1String("PressureDrop")
                                               ? QStringLiteral("MeanVelocityOutput")
                                               : QStringLiteral("MeanVelocityInput"));
        pressureTexts << results.getString(m_experiment == QLatin1String("PressureDrop")
                                               ? QStringLiteral("PressureDropInput")
                                               : QStringLiteral("PressureDropOutput"));
        curveEnd = std::max(curveEnd, predictedVelocity);
    }

    SettingsMap plots;
    // The points are drawn by index from two lists, so unequal or empty lists produce no plot.
    if (!velocityTexts.isEmpty() && velocityTexts.size() == pressureTexts.size()) {
        std::vector<double> curveU(101);
        std::vector<double> curveP(101);
        // 101 samples make 100 equal steps with both ends included. A curve end of 2 m/s gives
        // steps of 0.02 m/s, starting at the origin.
        for (int i = 0; i <= 100; ++i) {
            curveU[std::size_t(i)] = curveEnd * i / 100.0;
            curveP[std::size_t(i)] = b * curveU[std::size_t(i)] * curveU[std::size_t(i)] + a * curveU[std::size_t(i)];
        }
        plotblock::begin(plots);
        plots.push(QStringLiteral("Plot1"));
        plots.put(QStringLiteral("PlotTitle"), QStringLiteral("Forchheimer Curve"));
        plots.put(QStringLiteral("XAxisLabel"), QStringLiteral("Pressure Drop"));
        plots.put(QStringLiteral("YAxisLabel"), QStringLiteral("Velocity"));
        plots.put(QStringLiteral("XAxisUnit"), QStringLiteral("Pa"));
        plots.put(QStringLiteral("YAxisUnit"), QStringLiteral("m/s"));
        plots.put(QStringLiteral("XAxisRange"), QStringLiteral("Auto"));
        plots.put(QStringLiteral("YAxisRange"), QStringLiteral("Auto"));
        plots.put(QStringLiteral("XAxisMinValue"), 0.0);
        plots.put(QStringLiteral("XAxisMaxValue"), 1.0);
        plots.put(QStringLiteral("YAxisMinValue"), 0.0);
        plots.put(QStringLiteral("YAxisMaxValue"), 1.0);
        plots.put(QStringLiteral("DrawTitleBox"), false);
        plots.put(QStringLiteral("NumberOfGraphs"), 2);
        plots.put(QStringLiteral("Graph1:DrawStyle"), QStringLiteral("Lines"));
        plots.put(QStringLiteral("Graph1:GraphTitle"), QStringLiteral("None"));
        // Both graphs put pressure on x and velocity on y to match the axis labels, although the
        // fit treats velocity as the independent variable. Swapping one graph alone would pull the
        // points off the curve.
        plots.put(QStringLiteral("Graph1:XValues"), curveP);
        plots.put(QStringLiteral("Graph1:YValues"), curveU);
        plots.put(QStringLiteral("Graph2:DrawStyle"), QStringLiteral("Points"));
        plots.put(QStringLiteral("Graph2:GraphTitle"), QStringLiteral("None"));
        plots.put(QStringLiteral("Graph2:XValues"), pressureTexts);
        plots.put(QStringLiteral("Graph2:YValues"), velocityTexts);
        // Leaves the Plot1 level pushed above, so that the block is closed at the level where it
        // was begun.
        plots.pop(1);
        plotblock::end(plots, 1);
    }

    // Dividing the fitted law by the thickness L and comparing terms gives a/L = &#956;/&#954; and
    // b/L = &#961;/&#954;<sub>1</sub>. L, viscosity and density are not among the parameters read
    // here, so the report leaves them as symbols.
    QString report = QStringLiteral("<h3>Forchheimer Equation:</h3>\n<table><tr valign=\"middle\">\n<td>&#916;P =</td>\n")
                     + QStringLiteral("<td>") + g6(a) + QStringLiteral(" u + ") + g6(b)
                     + QStringLiteral(" u<sup>2</sup></td>\n</table><br>\n")
                     + QStringLiteral("<br>For -dp/dx = &#956;u/&#954; + &#961;u<sup>2</sup>/&#954;<sub>1</sub> <br>\n")
                     + QStringLiteral("&#954;=&#956;L/") + g6(a) + QStringLiteral(", ")
                     + QStringLiteral("&#954;<sub>1</sub> = &#961;L/") + g6(b) + QStringLiteral(",<br>\n")
                     + QStringLiteral("where &#954; is permeability, &#954;<sub>1</sub> is inertial permeability, "
                                      "&#956; is dynamic viscosity, and L is medium thickness.<br>\n");
    // A negative coefficient does not fail the run: the coefficients and the computed value are
    // already in the result map, while the report shows a warning in place of the estimate.
    if (physical)
        report += QStringLiteral("<br>The estimation is ") + g6(outputValue) + QLatin1Char(' ') + outputUnit
                  + QStringLiteral(" for ") + g6(inputValue) + QLatin1Char(' ') + inputUnit + QLatin1Char('.');
    else
        report += QStringLiteral("<br><b>!!!Non-physical values are found, please check the input!!!</b>");
    return writeResultFileFull(results, nullptr, &plots, report);
}

}  // namespace tessaro
