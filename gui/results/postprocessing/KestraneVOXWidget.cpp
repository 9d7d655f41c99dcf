/*
 * Offers the further stiffness evaluations of a voxel-solver result and greys those the stored run
 * cannot support. The constructor condenses the load case switches of the run into one flag, and
 * buildLayout() then has createOptionsLayout() create the inputs and apply that flag. Values
 * travel between the inputs and a settings map through the input group, and Apply ends in
 * runTwin().
 */
#include "gui/results/postprocessing/KestraneVOXWidget.h"

#include "core/text/TextFormat.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/results/postprocessing/KestraneStiffnessInputs.h"

#include <QGridLayout>

namespace tessaro {

KestraneVOXWidget::KestraneVOXWidget(ResultPage page)
    : PostProcessingWidget(std::move(page))
{
    // A copy, because push() and pop() change the map's position.
    SettingsMap input = m_page.inputMap;
    input.push(QStringLiteral("SolverData"));
    m_allLoadCases = true;
    // The flag starts true and one disabled or missing entry turns it false for good: a run with
    // XX, YY and ZZ alone ends at false.
    for (const char* loadCase : {"XX", "YY", "ZZ", "YZ", "XZ", "XY"})
        m_allLoadCases = m_allLoadCases && input.getBool(QStringLiteral("LoadCaseEnabled") + QLatin1String(loadCase), false);
    input.pop(1);
    buildLayout();
}

QLayout* KestraneVOXWidget::createOptionsLayout()
{
    m_group = new InputGroup(this);
    auto* grid = new QGridLayout;
    auto* original = new BoolInput(m_group, QStringLiteral("Analysis in Original Coordinate System"),
                                   QStringLiteral("OriginalSystem"), originalSystemToolTip());
    auto* pma = new BoolInput(m_group, QStringLiteral("Analysis in 'Principal Material Axes' (PMA)"),
                              QStringLiteral("PMA"), pmaToolTip());
    auto* direction = new BoolInput(m_group, QStringLiteral("Direction Dependent Stiffness"),
                                    QStringLiteral("DirectionStiffness"), directionStiffnessToolTip());
    auto* resolution = new DoubleInput(m_group, QStringLiteral("Angle Resolution"), QStringLiteral("AngleResolution"),
                                       degreeSign(), QString(), QStringLiteral("positive"));
    // Sets the resolution off as a detail of the direction switch above it.
    resolution->indent = 1;
    auto* norris = new BoolInput(m_group, QStringLiteral("Compute Norris Approximation"), QStringLiteral("Norris"),
                                 norrisToolTip());
    original->addToLayout(grid, 0, 0);
    pma->addToLayout(grid, 1, 0);
    direction->addToLayout(grid, 2, 0);
    resolution->addToLayout(grid, 3, 0);
    norris->addToLayout(grid, 4, 0);
    // The original-system switch is left out here on purpose, since it also works with fewer load
    // cases.
    if (!m_allLoadCases) {
        pma->setGUIMode(Inactive);
        direction->setGUIMode(Inactive);
        resolution->setGUIMode(Inactive);
        norris->setGUIMode(Inactive);
    }
    return grid;
}

void KestraneVOXWidget::writeInputs(SettingsMap& map)
{
    m_group->write(map);
}

void KestraneVOXWidget::readInputs(SettingsMap& map)
{
    m_group->read(map);
}

void KestraneVOXWidget::runPostProcessing(SettingsMap& options)
{
    runTwin(options, QStringLiteral("Tensivar"));
}

}  // namespace tessaro
