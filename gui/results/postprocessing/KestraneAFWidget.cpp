/*
 * Offers a direction-dependent stiffness switch and an angle resolution for a stored result, and
 * runs the Tensivar module with them. Both inputs register with one group, which writes and reads
 * them together.
 */
#include "gui/results/postprocessing/KestraneAFWidget.h"

#include "core/text/TextFormat.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/results/postprocessing/KestraneStiffnessInputs.h"

#include <QGridLayout>

namespace tessaro {

KestraneAFWidget::KestraneAFWidget(ResultPage page)
    : PostProcessingWidget(std::move(page))
{
    // The group stays null until the layout is built, so this has to happen before inputs are read
    // or written.
    buildLayout();
}

QLayout* KestraneAFWidget::createOptionsLayout()
{
    m_group = new InputGroup(this);
    auto* grid = new QGridLayout;
    (new BoolInput(m_group, QStringLiteral("Direction Dependent Stiffness"), QStringLiteral("DirectionStiffness"),
                   directionStiffnessToolTip()))
        ->addToLayout(grid, 0, 0);
    // Given in degrees and restricted to positive values.
    auto* resolution = new DoubleInput(m_group, QStringLiteral("Angle Resolution"), QStringLiteral("AngleResolution"),
                                       degreeSign(), QString(), QStringLiteral("positive"));
    // Set before the input is placed in the grid, so that it is already known when the row is laid
    // out.
    resolution->indent = 1;
    resolution->addToLayout(grid, 1, 0);
    return grid;
}

void KestraneAFWidget::writeInputs(SettingsMap& map)
{
    m_group->write(map);
}

void KestraneAFWidget::readInputs(SettingsMap& map)
{
    m_group->read(map);
}

void KestraneAFWidget::runPostProcessing(SettingsMap& options)
{
    runTwin(options, QStringLiteral("Tensivar"));
}

}  // namespace tessaro
