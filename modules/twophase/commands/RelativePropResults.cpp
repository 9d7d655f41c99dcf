#include "modules/twophase/commands/RelativePropCmd.h"

#include "core/settings/vocabulary/KeyVocabulary.h"
#include "core/text/TextFormat.h"
#include "modules/twophase/commands/ValueChoices.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace tessaro {

namespace {

const QStringList& relativeUnitNames()
{
    static const QStringList names = {QStringLiteral("ABSOLUTE"), QStringLiteral("RELATIVE"),
                                      QStringLiteral("INDEX")};
    return names;
}

const char* const relativeAxisLetters[3] = {"X", "Y", "Z"};

QString sixDigits(double value)
{
    return QString::number(value, 'g', 6);
}

QString parenthesized(const QString& phase)
{
    return phase.isEmpty() ? QString() : QLatin1Char('(') + phase + QLatin1Char(')');
}

}  // namespace

void RelativePropCmd::unitChoices(QStringList& texts, QStringList& keywords) const
{
    texts << QStringLiteral("Absolute [") + m_property.displayUnit + QLatin1Char(']');
    keywords << relativeUnitNames()[0];
    if (m_property.normalizable) {
        texts << QStringLiteral("Relative [1]");
        keywords << relativeUnitNames()[1];
    }
    if (m_property.resistivityIndex) {
        texts << QStringLiteral("Index [1]");
        keywords << relativeUnitNames()[2];
    }
}

bool RelativePropCmd::readPostProcessingParameters(SettingsMap& map)
{
    setPostProcessingFile(map.getString(keys::PostProcessingFile, QString()));
    m_unitIndex = int(relativeUnitNames().indexOf(map.getString(getQuantity() + QStringLiteral("Unit"), QString())));
    m_graphType = map.getInt(QStringLiteral("GraphType"), 0);
    m_phaseSelection = map.getString(QStringLiteral("PhaseSelection"), QString());
    m_saturationUnit = map.getString(QStringLiteral("SaturationUnit"), QString());
    return true;
}

bool RelativePropCmd::writePostProcessingParameters(SettingsMap& map)
{
    map.put(keys::PostProcessingFile, getPostProcessingFile());
    map.put(getQuantity() + QStringLiteral("Unit"), relativeUnitNames().value(m_unitIndex));
    map.put(QStringLiteral("GraphType"), m_graphType);
    map.put(QStringLiteral("PhaseSelection"), m_phaseSelection);
    map.put(QStringLiteral("SaturationUnit"), m_saturationUnit);
    return true;
}

bool RelativePropCmd::checkPostProcessingParameters()
{
    if (m_unitIndex >= 0 && m_unitIndex <= 2)
        return true;
    m_errorMessage = QStringLiteral("Please choose one of the ") + getQuantity() + QStringLiteral("Units: ") +
                     relativeUnitNames().join(QStringLiteral(", ")) + QStringLiteral(" !");
    return false;
}

void RelativePropCmd::collectResults(SettingsMap& map)
{
    map.clear();
    m_logMap.clear();
    for (std::size_t p = 0; p < 2; ++p) {
        std::vector<double> reached = achievedUnique[p];
        // The wetting phase is computed from its own saturation 1 down; its
        // list runs the other way so that entry m is state number m.
        if (p == 0)
            std::reverse(reached.begin(), reached.end());
        if (!reached.empty())
            map.put(QStringLiteral("Saturation") + phaseShort[p], reached, QStringLiteral("1"));
        const std::size_t n = tensors[p].size();
        for (std::size_t j = 0; j < n; ++j) {
            const QString m = QString::number(p == 0 ? n - j : j + 1);
            const QString block = QStringLiteral("Computation:Saturation") + phaseShort[p] + m;
            m_logMap.push(block);
            m_logMap.merge(&stateInfo[p][j]);
            m_logMap.pop(block);
            const std::array<double, 9>& t = tensors[p][j];
            QStringList texts;
            for (std::size_t e = 0; e < 9; ++e)
                texts << (directionEnabled[e % 3] ? sixDigits(t[e]) : QStringLiteral("nan"));
            map.put(m_property.resultKey + phaseTag[p] + m, texts, m_property.unit);
            // The reference is the phase's first computed state.
            const std::array<double, 9>& ref = tensors[p].front();
            const auto ratios = [&](bool inverse) {
                QStringList values;
                for (std::size_t k = 0; k < 3; ++k) {
                    const double value = t[4 * k];
                    const double reference = ref[4 * k];
                    if (!directionEnabled[k] || reference == 0.0)
                        values << QStringLiteral("nan");
                    else if (inverse && value == 0.0)
                        values << QStringLiteral("inf");
                    else
                        values << sixDigits(inverse ? reference / value : value / reference);
                }
                return values;
            };
            if (m_property.normalizable)
                map.put(QStringLiteral("Normalized") + m_property.resultKey + phaseTag[p] + m, ratios(false),
                        QStringLiteral("1"));
            if (m_property.resistivityIndex)
                map.put(QStringLiteral("ResistivityIndex") + phaseTag[p] + m, ratios(true), QStringLiteral("1"));
        }
    }
}

bool RelativePropCmd::postProcess(SettingsMap& resultMap, SettingsMap& plotMap, QString& text)
{
    text = report(resultMap);
    QString xLabel = QStringLiteral("Saturation (") + m_phaseSelection + QLatin1Char(')');
    QString xUnit = saturationUnitChoices().label(m_saturationUnit);
    QString yLabel;
    QString yUnit;
    if (m_unitIndex == 1) {
        yLabel = QStringLiteral("Relative") + getQuantity();
        yUnit = QStringLiteral("1");
    } else if (m_unitIndex == 2) {
        yLabel = QStringLiteral("ResistivityIndex");
        yUnit = QStringLiteral("1");
    } else {
        yLabel = getQuantity();
        yUnit = m_property.displayUnit;
    }
    if (m_graphType != 0) {
        std::swap(xLabel, yLabel);
        std::swap(xUnit, yUnit);
    }

    plotMap.clear();
    plotMap.push(QStringLiteral("Parameters"));
    plotMap.put(getQuantity() + QStringLiteral("Unit"), relativeUnitNames().value(m_unitIndex));
    plotMap.put(QStringLiteral("GraphType"), m_graphType);
    plotMap.put(QStringLiteral("PhaseSelection"), m_phaseSelection);
    plotMap.put(QStringLiteral("SaturationUnit"), m_saturationUnit);
    plotMap.pop(1);

    const ValueChoices phases = phaseChoices();
    const ValueChoices units = saturationUnitChoices();
    plotMap.push(QStringLiteral("Plots"));
    int plot = 1;
    for (int k = 0; k < 3; ++k) {
        if (!directionEnabled[std::size_t(k)])
            continue;
        plotMap.put(QStringLiteral("NumberOfPlots"), plot);
        const QString plotBlock = QStringLiteral("Plot") + QString::number(plot);
        plotMap.push(plotBlock);
        plotMap.put(QStringLiteral("PlotGroup"), getQuantity());
        plotMap.put(QStringLiteral("PlotTitle"), getQuantity() + QLatin1Char(' ') +
                                                     QLatin1String(relativeAxisLetters[k]) +
                                                     QStringLiteral("-Direction"));
        plotMap.put(QStringLiteral("XAxisLabel"), xLabel);
        plotMap.put(QStringLiteral("YAxisLabel"), yLabel);
        plotMap.put(QStringLiteral("XAxisUnit"), xUnit);
        plotMap.put(QStringLiteral("YAxisUnit"), yUnit);
        for (const char* axis : {"X", "Y"}) {
            const QString a = QLatin1String(axis);
            plotMap.put(a + QStringLiteral("AxisRange"), QStringLiteral("Auto"));
            plotMap.put(a + QStringLiteral("AxisMinValue"), 0);
            plotMap.put(a + QStringLiteral("AxisMaxValue"), 1000);
        }
        int graph = 1;
        for (std::size_t p = 0; p < 2; ++p) {
            if (!phaseEnabled[p])
                continue;
            const QString satKey = QStringLiteral("Saturation") + phaseShort[p];
            std::vector<double> s =
                resultMap.contains(satKey) ? resultMap.getDoubleVector(satKey) : std::vector<double>();
            for (double& v : s) {
                if (p == 0)
                    v = 1.0 - v;
                v = units.convert(m_saturationUnit, phases.convert(m_phaseSelection, v));
            }
            std::vector<double> y(s.size(), 0.0);
            for (std::size_t i = 0; i < s.size(); ++i) {
                const QString m = QString::number(i + 1);
                QString key = m_property.resultKey + phaseTag[p] + m;
                if (m_unitIndex == 1)
                    key = QStringLiteral("Normalized") + key;
                else if (m_unitIndex == 2)
                    key = QStringLiteral("ResistivityIndex") + phaseTag[p] + m;
                if (!resultMap.contains(key))
                    continue;
                const std::vector<double> values = resultMap.getDoubleVector(key);
                const std::size_t entry = values.size() > 3 ? std::size_t(4 * k) : std::size_t(k);
                if (entry < values.size())
                    y[i] = values[entry];
            }
            if (m_unitIndex == 2) {
                std::vector<double> keptS;
                std::vector<double> keptY;
                for (std::size_t i = 0; i < s.size(); ++i)
                    if (y[i] != std::numeric_limits<double>::infinity()) {
                        keptS.push_back(s[i]);
                        keptY.push_back(y[i]);
                    }
                s = std::move(keptS);
                y = std::move(keptY);
            }
            if (m_graphType != 0)
                std::swap(s, y);
            plotMap.put(QStringLiteral("NumberOfGraphs"), graph);
            const QString graphBlock = QStringLiteral("Graph") + QString::number(graph);
            plotMap.push(graphBlock);
            plotMap.put(QStringLiteral("DrawStyle"), QStringLiteral("Lines"));
            plotMap.put(QStringLiteral("GraphTitle"), phaseLong[p]);
            plotMap.put(QStringLiteral("XValues"), s);
            plotMap.put(QStringLiteral("YValues"), y);
            plotMap.pop(graphBlock);
            ++graph;
        }
        plotMap.pop(plotBlock);
        ++plot;
    }
    plotMap.pop(1);
    return true;
}

QString RelativePropCmd::report(SettingsMap& resultMap) const
{
    // Rows of a table: the saturation, then the stored values, "unknown"
    // where the value's direction was not computed.
    const auto rows = [&](std::size_t p, const std::function<QString(int)>& key, bool tensor, int& count) {
        QStringList cells;
        const QString satKey = QStringLiteral("Saturation") + phaseShort[p];
        const std::vector<double> s =
            resultMap.contains(satKey) ? resultMap.getDoubleVector(satKey) : std::vector<double>();
        count = 0;
        for (std::size_t j = 0; j < s.size(); ++j) {
            const QString k = key(int(j + 1));
            if (!resultMap.contains(k))
                continue;
            ++count;
            cells << sixDigits(s[j]);
            const QStringList stored = resultMap.getStringList(k);
            for (int c = 0; c < (tensor ? 9 : 3); ++c) {
                const std::size_t direction = std::size_t(tensor ? c % 3 : c);
                if (!directionEnabled[direction])
                    cells << QStringLiteral("unknown");
                else if (tensor)
                    cells << stored.value(c);
                else
                    cells << (stored.value(c) == QLatin1String("nan") ? QStringLiteral("nan")
                                                                      : sixDigits(stored.value(c).toDouble()));
            }
        }
        return cells;
    };

    QString indexText;
    QString normalizedText;
    QString tensorText;
    for (std::size_t p = 0; p < 2; ++p) {
        if (!phaseEnabled[p])
            continue;
        const QString phase = parenthesized(phaseLong[p]);
        const QString first = QStringLiteral("Saturation ") + phase;
        int count = 0;
        if (m_property.resistivityIndex) {
            QStringList cells{first, QStringLiteral("Resistivity Index<sub>1</sub>"),
                              QStringLiteral("Resistivity Index<sub>2</sub>"),
                              QStringLiteral("Resistivity Index<sub>3</sub>")};
            cells << rows(p, [&](int m) { return QStringLiteral("ResistivityIndex") + phaseTag[p] + QString::number(m); },
                          false, count);
            indexText += QStringLiteral("<h3> Resistivity Index ") + phase + QStringLiteral("</h3>\n") +
                         makeHtmlTable(count + 1, 4, cells, false, 1, 5);
        }
        if (m_property.normalizable) {
            const QString s = QStringLiteral("Relative ") + getQuantity();
            QStringList cells{first, s + QStringLiteral("<sub>1</sub>"), s + QStringLiteral("<sub>2</sub>"),
                              s + QStringLiteral("<sub>3</sub>")};
            cells << rows(p,
                          [&](int m) {
                              return QStringLiteral("Normalized") + m_property.resultKey + phaseTag[p] +
                                     QString::number(m);
                          },
                          false, count);
            normalizedText += QStringLiteral("<h3> Normalized ") + s + QLatin1Char(' ') + phase +
                              QStringLiteral("</h3>\n") + makeHtmlTable(count + 1, 4, cells, false, 1, 5);
        }
        QStringList cells{first};
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) {
                const QString header = m_property.symbol + QStringLiteral("<sub>") + QString::number(r) +
                                       QString::number(c) + QStringLiteral("</sub>");
                cells << (r == c ? QStringLiteral("<b>") + header + QStringLiteral("</b>") : header);
            }
        cells << rows(p, [&](int m) { return m_property.resultKey + phaseTag[p] + QString::number(m); }, true,
                      count);
        tensorText += QStringLiteral("<h3> Relative ") + getQuantity() + QLatin1Char(' ') + phase +
                      QStringLiteral("</h3>\n") + makeHtmlTable(count + 1, 10, cells, false, 1, 5) +
                      QStringLiteral("<br>Remark: ") + getQuantity() + QStringLiteral(" values are given in ") +
                      m_property.displayUnit + QStringLiteral(" </br>\n");
    }
    QString text;
    if (m_property.resistivityIndex)
        text += indexText + QStringLiteral("<br>");
    if (m_property.normalizable)
        text += normalizedText + QStringLiteral("<br>");
    return text + tensorText;
}

}  // namespace tessaro
