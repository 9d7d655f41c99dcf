/*
 * Asks for a media thickness in each of the three directions of a stored flow result and runs the
 * Hydrelo module with the answers. The constructor works out which directions are usable before it
 * builds the layout, which then locks the other inputs.
 */
#include "gui/results/postprocessing/FlowWidget.h"

#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"

#include <QGridLayout>

namespace tessaro {

namespace {

// The position in this array is also the axis number that thicknessInput expects.
const char* const kAxes[3] = {"X", "Y", "Z"};

}  // namespace

FlowWidget::FlowWidget(ResultPage page)
    : PostProcessingWidget(std::move(page))
{
    SettingsMap input = m_page.inputMap;
    SettingsMap result = m_page.resultMap;
    input.push(QStringLiteral("SolverData"));
    for (std::size_t a = 0; a < 3; ++a) {
        // The defaults differ on purpose of the lookup: a missing DirectionEnabled key locks the
        // direction, while a missing FlowPossible key does not. With DirectionEnabledX true and no
        // FlowPossibleX, the X input stays editable.
        m_directionEnabled[a] = input.getBool(QStringLiteral("DirectionEnabled") + QLatin1String(kAxes[a]), false);
        m_flowPossible[a] = result.getBool(QStringLiteral("FlowPossible") + QLatin1String(kAxes[a]), true);
    }
    input.pop(1);
    buildLayout();
}

QLayout* FlowWidget::createOptionsLayout()
{
    m_group = new InputGroup(this);
    auto* grid = new QGridLayout;
    for (std::size_t a = 0; a < 3; ++a) {
        const QString axis = QLatin1String(kAxes[a]);
        m_thickness[a] = new DoubleInput(m_group, QStringLiteral("Media Thickness") + axis,
                                         QStringLiteral("MediaThicknessForPost") + axis, QStringLiteral("m"), QString(),
                                         QStringLiteral("positive"));
        m_thickness[a]->addToLayout(grid, int(a), 0);
        if (!(m_directionEnabled[a] && m_flowPossible[a]))
            m_thickness[a]->setGUIMode(Inactive);
    }
    return grid;
}

void FlowWidget::writeInputs(SettingsMap& map)
{
    m_group->write(map);
}

void FlowWidget::readInputs(SettingsMap& map)
{
    m_group->read(map);
}

void FlowWidget::runPostProcessing(SettingsMap& options)
{
    runTwin(options, QStringLiteral("Hydrelo"));
}

}  // namespace tessaro
