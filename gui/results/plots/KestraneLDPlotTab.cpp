/*
 * Plots any of eleven quantities against any other, with one point per time step. The constructor
 * picks the set of result keys, fills both combo boxes from one name list and draws once; later
 * choices take effect when the button is pressed. The position in the name list ties everything
 * together: it is the combo index, the axis caption and the case number in createLDGraph, so the
 * names and the switch must keep the same order.
 */
#include "gui/results/plots/KestraneLDPlotTab.h"

#include "gui/plots/GraphWidget.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>

namespace tessaro {

namespace {

// The result keys of one strain formulation. The names strain and stress are prefixes that get the
// step number appended, as in AverageStrain0, and hold one tensor per step. The other four are
// complete keys whose lists hold one value per step.
struct KeySet
{
    const char* strain;
    const char* stress;
    const char* vonMisesStrain;
    const char* hydrostaticStrain;
    const char* vonMisesStress;
    const char* hydrostaticStress;
    std::size_t xx, yy, zz;  // diagonal entries of a stored tensor
};

// Here the diagonal fills the first three entries of the stored tensor.
constexpr KeySet kSmallStrain{"AverageStrain",          "AverageStress",           "AverageVonMisesStrain",
                              "AverageHydrostaticStrain", "AverageVonMisesStress", "AverageHydrostaticStress",
                              0, 1, 2};
// These tensors have nine entries, three per row, so the diagonal lies at 0, 3 + 1 = 4 and 6 + 2 =
// 8.
constexpr KeySet kFiniteStrain{"AverageDeformationGradient",
                               "AverageFirstPKStress",
                               "AverageVonMisesGreenLagrangeStrain",
                               "AverageHydrostaticGreenLagrangeStrain",
                               "AverageVonMisesSecondPKStress",
                               "AverageHydrostaticSecondPKStress",
                               0, 4, 8};

// Clears ok on a missing entry but never sets it to true, so a failed x value is still known after
// a good y value.
double at(const std::vector<double>& v, std::size_t i, bool& ok)
{
    if (i < v.size())
        return v[i];
    ok = false;
    return 0.0;
}

}  // namespace

KestraneLDPlotTab::KestraneLDPlotTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    m_quantityNames = {QStringLiteral("Time[s]"),
                       QStringLiteral("Strain X-Direction [%]"),
                       QStringLiteral("Strain Y-Direction [%]"),
                       QStringLiteral("Strain Z-Direction [%]"),
                       QStringLiteral("Stress X-Direction [GPa]"),
                       QStringLiteral("Stress Y-Direction [GPa]"),
                       QStringLiteral("Stress Z-Direction [GPa]"),
                       QStringLiteral("Von Mises Strain [%]"),
                       QStringLiteral("Hydrostatic Strain [%]"),
                       QStringLiteral("Von Mises Stress [GPa]"),
                       QStringLiteral("Hydrostatic Stress [GPa]")};
    // A finite-strain run stores its per-step averages under their own keys.
    m_finiteStrain = resultMap.contains(QLatin1String(kFiniteStrain.vonMisesStrain)) &&
                     resultMap.contains(QLatin1String(kFiniteStrain.hydrostaticStrain)) &&
                     resultMap.contains(QLatin1String(kFiniteStrain.vonMisesStress)) &&
                     resultMap.contains(QLatin1String(kFiniteStrain.hydrostaticStress));

    auto* grid = new QGridLayout(this);
    auto* options = new QWidget;
    auto* optionsGrid = new QGridLayout(options);
    m_xChoice = new QComboBox;
    m_yChoice = new QComboBox;
    m_xChoice->addItems(m_quantityNames);
    m_yChoice->addItems(m_quantityNames);
    // Opens with strain in Z on the x-axis and stress in Z on the y-axis; both numbers are
    // positions in m_quantityNames.
    m_xChoice->setCurrentIndex(3);
    m_yChoice->setCurrentIndex(6);
    optionsGrid->addWidget(new QLabel(QStringLiteral("X-Axis")), 0, 0);
    optionsGrid->addWidget(m_xChoice, 0, 1);
    optionsGrid->addWidget(new QLabel(QStringLiteral("Y-Axis")), 1, 0);
    optionsGrid->addWidget(m_yChoice, 1, 1);
    auto* update = new QPushButton(QStringLiteral("Update Graph"));
    optionsGrid->addWidget(update, 2, 0, 1, 2);
    m_graph = new GraphWidget(QString(), QString(), 10, 5, 10, QStringLiteral("adapted"), QStringLiteral("adapted"));
    m_graph->addCurve({});
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(m_graph);
    splitter->addWidget(options);
    grid->addWidget(splitter, 0, 0);
    // Reads both combo boxes and replaces the curve in m_graph, so it can only run once these
    // exist.
    createLDGraph();
    connect(update, &QPushButton::clicked, this, &KestraneLDPlotTab::createLDGraph);
}

void KestraneLDPlotTab::createLDGraph()
{
    const int x = m_xChoice->currentIndex();
    const int y = m_yChoice->currentIndex();
    const KeySet& keys = m_finiteStrain ? kFiniteStrain : kSmallStrain;
    GraphWidget::Curve points;
    auto has = [this](const char* key) { return resultMap.contains(QLatin1String(key)); };
    // All four per-step lists must be present, even when the chosen axes use none of them.
    // Otherwise no points are collected and the graph is redrawn with an empty curve.
    if (has(keys.vonMisesStrain) && has(keys.hydrostaticStrain) && has(keys.vonMisesStress) &&
        has(keys.hydrostaticStress)) {
        std::vector<double> vmStrain = resultMap.getDoubleVector(QLatin1String(keys.vonMisesStrain));
        std::vector<double> hStrain = resultMap.getDoubleVector(QLatin1String(keys.hydrostaticStrain));
        const std::vector<double> vmStress = resultMap.getDoubleVector(QLatin1String(keys.vonMisesStress));
        const std::vector<double> hStress = resultMap.getDoubleVector(QLatin1String(keys.hydrostaticStress));
        const std::vector<double> times = resultMap.getDoubleVector(QStringLiteral("TimeSteps"));
        // Strains are shown in percent, so 0.002 becomes 0.2. The tensor strains get the same
        // factor in the switch below, while stresses are plotted as stored.
        for (double& v : vmStrain)
            v *= 100.0;
        for (double& v : hStrain)
            v *= 100.0;
        // The length of TimeSteps sets the number of steps, and step keys count from 0. A step
        // that lacks either tensor is skipped without ending the loop.
        for (std::size_t i = 0; i < times.size(); ++i) {
            const QString strainKey = QLatin1String(keys.strain) + QString::number(i);
            const QString stressKey = QLatin1String(keys.stress) + QString::number(i);
            if (!resultMap.contains(strainKey) || !resultMap.contains(stressKey))
                continue;
            const std::vector<double> strain = resultMap.getDoubleVector(strainKey);
            const std::vector<double> stress = resultMap.getDoubleVector(stressKey);
            // A quantity whose list is too short drops the step instead of
            // reading past the end.
            bool ok = true;
            // Maps a combo index to this step's value. For index 2, strain in Y, small strain
            // reads entry 1 and finite strain entry 4, both times 100.
            auto value = [&](int q) -> double {
                switch (q) {
                case 0: return times[i];
                case 1: return 100.0 * at(strain, keys.xx, ok);
                case 2: return 100.0 * at(strain, keys.yy, ok);
                case 3: return 100.0 * at(strain, keys.zz, ok);
                case 4: return at(stress, keys.xx, ok);
                case 5: return at(stress, keys.yy, ok);
                case 6: return at(stress, keys.zz, ok);
                case 7: return at(vmStrain, i, ok);
                case 8: return at(hStrain, i, ok);
                case 9: return at(vmStress, i, ok);
                case 10: return at(hStress, i, ok);
                // Also catches -1, the index of a combo box without a selection, so such a choice
                // yields no points.
                default: ok = false; return 0.0;
                }
            };
            // Both values are fetched before ok is tested, because either one can rule out the
            // step.
            const double vx = value(x);
            const double vy = value(y);
            if (ok)
                points.push_back({vx, vy});
        }
    }
    // Runs even when no point was found, so an old curve never stays under new captions. For an
    // index outside the list, value() gives an empty caption.
    m_graph->setAxisCaptions(true, m_quantityNames.value(x), m_quantityNames.value(y));
    m_graph->clearCurves();
    m_graph->addCurve(points);
    m_graph->update();
}

}  // namespace tessaro
