/*
 * Builds the options panel for a stored load-deformation result and adapts it to how that run was
 * computed. The constructor reads the deformation type, the time step mode and the internal
 * variable names from the page's maps, then calls buildLayout(), which calls back into
 * createOptionsLayout() to turn these fields into six combo rows. Afterwards the rows exchange
 * values with a settings map through the shared input group, and runPostProcessing() passes the
 * collected options to runTwin(). A row's number is both its grid position and the index used to
 * fix or hide it.
 */
#include "gui/results/postprocessing/KestraneLDWidget.h"

#include "core/text/TextFormat.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/InputGroup.h"

#include <QGridLayout>

namespace tessaro {

namespace {

QString stressToolTip()
{
    return QStringLiteral("For large deformations one can choose which definition of the stress is plotted:\n"
                          " - the Nominal or Engineering Stress-Tensor (transposed 1st Piola-Kirchhoff Stress-Tensor)\n"
                          " - the Cauchy Stress-Tensor\n"
                          " - 2nd Piola-Kirchhoff Stress-Tensor\n"
                          "(For small deformations all the stress tensors are equal.)");
}

QString axisToolTip()
{
    return QStringLiteral("The results refer to the axis of the experiment (often equal to the coordinate axis of "
                          "the geometry).\nOnly, if 'Angle in Plane' in 'Uniaxial Experiment' is used the experiment "
                          "axis are rotated by this angle.");
}

}  // namespace

KestraneLDWidget::KestraneLDWidget(ResultPage page)
    : PostProcessingWidget(std::move(page))
{
    // push() and pop() move the position inside a map, so the constructor works on copies and
    // leaves the maps in m_page as they were handed in.
    SettingsMap input = m_page.inputMap;
    input.push(QStringLiteral("SolverData"));
    // A missing entry reads as an empty string and so counts as small deformation.
    m_largeDeformation = input.getString(QStringLiteral("DeformationType"), QString()) == QLatin1String("Large");
    m_timeStepMode = input.getString(QStringLiteral("TimeStepMode"), QString());
    input.pop(1);
    SettingsMap result = m_page.resultMap;
    if (result.contains(QStringLiteral("Step0"))) {
        result.push(QStringLiteral("Step0"));
        // The two-digit names run from Material00 to Material15, so a block Material16 is not
        // looked up. Gaps are allowed: with blocks 01 and 03, number 02 is passed over.
        for (int n = 0; n <= 15; ++n) {
            const QString block = QStringLiteral("Material") + zeroPaddedNumber(n, 2);
            if (!result.contains(block))
                continue;
            result.push(block);
            // A key with a colon points into a nested block and is left out. Key "a" of Material01
            // becomes "Material01_a".
            for (const QString& key : result.keys(false))
                if (!key.contains(QLatin1Char(':')))
                    m_internalVariables << block + QLatin1Char('_') + key;
            result.pop(1);
        }
        result.pop(1);
    }
    // Has to come last, because createOptionsLayout() already reads the three fields filled above.
    buildLayout();
}

QLayout* KestraneLDWidget::createOptionsLayout()
{
    m_group = new InputGroup(this);
    auto* grid = new QGridLayout;
    const QString none;
    QString axisTexts = QStringLiteral("Time;Strain X-Dir;Strain Y-Dir;Strain Z-Dir;Stress X-Dir;Stress Y-Dir;Stress Z-Dir");
    QString axisWords = QStringLiteral("Time;StrainXDir;StrainYDir;StrainZDir;StressXDir;StressYDir;StressZDir");
    // Texts and key words are paired by position, so both lists must grow together. Seven fixed
    // entries and three internal variables give ten choices on both axes.
    for (const QString& name : m_internalVariables) {
        axisTexts += QLatin1Char(';') + name;
        axisWords += QLatin1Char(';') + name;
    }
    m_rows[0] = new ComboInput(m_group, QStringLiteral("Strain Definition"), QStringLiteral("StrainDefinition"),
                               m_largeDeformation ? QStringLiteral("Displacement Gradient;Green Lagrange")
                                                  : QStringLiteral("Average Strain"),
                               m_largeDeformation ? QStringLiteral("DisplacementGradient;GreenLagrange")
                                                  : QStringLiteral("AverageStrain"),
                               none);
    m_rows[1] = new ComboInput(m_group, QStringLiteral("Stress Definition"), QStringLiteral("StressDefinition"),
                               m_largeDeformation ? QStringLiteral("Nominal;Cauchy;2. PK") : QStringLiteral("Nominal"),
                               m_largeDeformation ? QStringLiteral("Nominal;Cauchy;SecondPK")
                                                  : QStringLiteral("Nominal"),
                               stressToolTip());
    m_rows[2] = new ComboInput(m_group, QStringLiteral("Stress Unit"), QStringLiteral("StressUnit"),
                               QStringLiteral("GPa;MPa;KPa"), QStringLiteral("GPa;MPa;KPa"), none);
    m_rows[3] = new ComboInput(m_group, QStringLiteral("Strain Unit"), QStringLiteral("StrainUnit"),
                               QStringLiteral("%;1"), QStringLiteral("Percentage;Fraction"), none);
    m_rows[4] = new ComboInput(m_group, QStringLiteral("X-Axis"), QStringLiteral("XAxis"), axisTexts, axisWords,
                               axisToolTip());
    m_rows[5] = new ComboInput(m_group, QStringLiteral("Y-Axis"), QStringLiteral("YAxis"), axisTexts, axisWords,
                               axisToolTip());
    for (int r = 0; r < 6; ++r)
        m_rows[r]->addToLayout(grid, r, 0);
    // Runs before the one-step case, so that for a small-deformation run with one step Hidden
    // replaces Fixed on rows 0 and 1. The unit rows 2 and 3 stay usable in both cases.
    if (!m_largeDeformation) {
        m_rows[0]->setGUIMode(Fixed);
        m_rows[1]->setGUIMode(Fixed);
    }
    // A single step has no curve to define.
    if (m_timeStepMode == QLatin1String("OneStep"))
        for (int r : {0, 1, 4, 5})
            m_rows[r]->setGUIMode(Hidden);
    return grid;
}

void KestraneLDWidget::writeInputs(SettingsMap& map)
{
    m_group->write(map);
}

void KestraneLDWidget::readInputs(SettingsMap& map)
{
    m_group->read(map);
}

void KestraneLDWidget::runPostProcessing(SettingsMap& options)
{
    runTwin(options, QStringLiteral("Tensivar"));
}

}  // namespace tessaro
