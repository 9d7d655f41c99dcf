/*
 * Sets the axis order, phase and units for redrawing a relative-property curve, with one panel
 * serving several properties. While the layout is built, a temporary command is created from the
 * result's command name and asked for its property and unit list. The property name then shapes
 * the labels and the key of the unit row. The four inputs write their values at the top of the
 * map, without a block of their own, and Apply passes them to runTwin().
 */
#include "gui/results/postprocessing/RelativePropWidget.h"

#include "app/commands/CmdFactory.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/InputGroup.h"
#include "modules/twophase/commands/RelativePropCmd.h"
#include "modules/twophase/commands/ValueChoices.h"

#include <QGridLayout>
#include <QGroupBox>

namespace tessaro {

// The name is taken from m_page, as the parameter has already been moved into the base class.
RelativePropWidget::RelativePropWidget(ResultPage page)
    : PostProcessingWidget(std::move(page))
    , m_commandName(m_page.commandName)
{
    buildLayout();
}

QLayout* RelativePropWidget::createOptionsLayout()
{
    // Asked only for the property and its units; an unknown name leaves the
    // texts empty and Apply reports it.
    QString quantity;
    QStringList unitTexts;
    QStringList unitKeywords;
    {
        // The command lives only inside this block; what is needed later is kept in the three
        // locals. The cast gives null both for a missing command and for one of another type, so
        // one test covers both.
        std::unique_ptr<Cmd> cmd = createCmd(m_commandName);
        if (auto* property = dynamic_cast<RelativePropCmd*>(cmd.get())) {
            quantity = property->getQuantity();
            property->getUnitChoices(unitTexts, unitKeywords);
        }
    }
    // Only the label is shortened. The key below still uses the full name: "Th. Conductivity Unit"
    // is shown, "ThermalConductivityUnit" is written.
    QString shown = quantity;
    if (quantity == QLatin1String("ThermalConductivity"))
        shown = QStringLiteral("Th. Conductivity");
    else if (quantity == QLatin1String("ElectricalConductivity"))
        shown = QStringLiteral("El. Conductivity");

    m_group = new InputGroup(this);
    auto* box = new QGroupBox(QStringLiteral("Graph Options"));
    auto* grid = new QGridLayout(box);
    const QString none;
    // ComboInput takes its choices as one string split at semicolons, so no text or key word may
    // contain one.
    const QString separator = QStringLiteral(";");
    const ValueChoices phases = phaseChoices();
    const ValueChoices saturations = saturationUnitChoices();
    (new ComboInput(m_group, QStringLiteral("Graph Type"), QStringLiteral("GraphType"),
                    shown + QStringLiteral(" over Saturation;Saturation over ") + shown, QStringLiteral("0;1"), none))
        ->addToLayout(grid, 0, 0);
    (new ComboInput(m_group, QStringLiteral("Phase Selection"), QStringLiteral("PhaseSelection"),
                    phases.texts().join(separator), phases.keywords().join(separator), none))
        ->addToLayout(grid, 1, 0);
    (new ComboInput(m_group, shown + QStringLiteral(" Unit"), quantity + QStringLiteral("Unit"),
                    unitTexts.join(separator), unitKeywords.join(separator), none))
        ->addToLayout(grid, 2, 0);
    (new ComboInput(m_group, QStringLiteral("Saturation Unit"), QStringLiteral("SaturationUnit"),
                    saturations.texts().join(separator), saturations.keywords().join(separator), none))
        ->addToLayout(grid, 3, 0);
    auto* outer = new QGridLayout;
    outer->addWidget(box, 0, 0);
    return outer;
}

void RelativePropWidget::writeInputs(SettingsMap& map)
{
    m_group->write(map);
}

void RelativePropWidget::readInputs(SettingsMap& map)
{
    m_group->read(map);
}

void RelativePropWidget::runPostProcessing(SettingsMap& options)
{
    runTwin(options, QStringLiteral("Imbuvar"));
}

}  // namespace tessaro
