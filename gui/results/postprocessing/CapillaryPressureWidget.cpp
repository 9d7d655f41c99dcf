/*
 * Offers four combo boxes for redrawing a stored capillary-pressure curve and hands the chosen
 * options to the Imbuvar module. The boxes belong to one InputGroup, through which writeInputs and
 * readInputs move their values to and from a settings map. That group is created in
 * createOptionsLayout, so the layout has to be built before either of them is called.
 */
#include "gui/results/postprocessing/CapillaryPressureWidget.h"

#include "gui/inputs/ComboInput.h"
#include "gui/inputs/InputGroup.h"
#include "modules/twophase/commands/ValueChoices.h"

#include <QGridLayout>
#include <QGroupBox>

namespace tessaro {

CapillaryPressureWidget::CapillaryPressureWidget(ResultPage page)
    : PostProcessingWidget(std::move(page))
{
    // Called here and not left to the base constructor, because a virtual call made there would
    // not reach this class's createOptionsLayout.
    buildLayout();
}

QLayout* CapillaryPressureWidget::createOptionsLayout()
{
    m_group = new InputGroup(this);
    auto* box = new QGroupBox(QStringLiteral("Graph Options"));
    auto* grid = new QGridLayout(box);
    const QString none;
    const QString separator = QStringLiteral(";");
    // Texts and keywords are joined into parallel lists: the entry at one position in the first
    // belongs to the same position in the second, as Pressure over Saturation belongs to 0. No
    // entry may therefore contain the separator.
    const ValueChoices phases = phaseChoices();
    const ValueChoices pressures = pressureUnitChoices();
    const ValueChoices saturations = saturationUnitChoices();
    (new ComboInput(m_group, QStringLiteral("Graph Type"), QStringLiteral("GraphType"),
                    QStringLiteral("Pressure over Saturation;Saturation over Pressure"), QStringLiteral("0;1"), none))
        ->addToLayout(grid, 0, 0);
    (new ComboInput(m_group, QStringLiteral("Phase Selection"), QStringLiteral("PhaseSelection"),
                    phases.texts().join(separator), phases.keywords().join(separator), none))
        ->addToLayout(grid, 1, 0);
    (new ComboInput(m_group, QStringLiteral("Pressure Unit"), QStringLiteral("PressureUnit"),
                    pressures.texts().join(separator), pressures.keywords().join(separator), none))
        ->addToLayout(grid, 2, 0);
    (new ComboInput(m_group, QStringLiteral("Saturation Unit"), QStringLiteral("SaturationUnit"),
                    saturations.texts().join(separator), saturations.keywords().join(separator), none))
        ->addToLayout(grid, 3, 0);
    // The outer grid has no parent, so the caller has to install it. The group box gets its parent
    // widget at that point too.
    auto* outer = new QGridLayout;
    outer->addWidget(box, 0, 0);
    return outer;
}

void CapillaryPressureWidget::writeInputs(SettingsMap& map)
{
    m_group->write(map);
}

void CapillaryPressureWidget::readInputs(SettingsMap& map)
{
    m_group->read(map);
}

void CapillaryPressureWidget::runPostProcessing(SettingsMap& options)
{
    runTwin(options, QStringLiteral("Imbuvar"));
}

}  // namespace tessaro
