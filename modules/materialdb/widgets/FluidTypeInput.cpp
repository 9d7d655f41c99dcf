/*
 * Ties the shared property row to a fluid record with two values, density first and viscosity
 * second. A text change goes into the record at once through manualChanged(); write(), check() and
 * currentFluidProperties() still call storeEdits() before using it.
 */
#include "modules/materialdb/widgets/FluidTypeInput.h"

#include <QLineEdit>

namespace tessaro {

FluidTypeInput::FluidTypeInput(InputGroup* group, const QString& key)
    : PropertyRow(group, key, 2, 0)
{
    // textChanged is also emitted by setText(), so filling these edits with their signals on turns
    // the record manual.
    for (int i = 0; i < 2; ++i)
        connect(valueEdit(i), &QLineEdit::textChanged, this, &FluidTypeInput::manualChanged);
    redraw();
}

std::vector<double> FluidTypeInput::recordValues()
{
    return {m_record.density(), m_record.viscosity()};
}

void FluidTypeInput::setRecordValues(const std::vector<double>& values)
{
    m_record.setValues(values[0], values[1]);
}

void FluidTypeInput::write(SettingsMap& map)
{
    storeEdits();
    m_record.write(map, key);
}

void FluidTypeInput::read(SettingsMap& map)
{
    FluidProperties fresh;
    // Format version 5, the release of the panel's maps.
    fresh.read(map, 5, key);
    setFluidProperties(fresh);
}

bool FluidTypeInput::check(QString& message)
{
    storeEdits();
    return m_record.check(message);
}

void FluidTypeInput::addToLayout(QGridLayout* grid, int row, int column)
{
    placeValues(grid, row, column);
}

void FluidTypeInput::setFluidProperties(const FluidProperties& record)
{
    // Kept across the assignment, which brings in the temperature of the other record.
    const double t = m_record.temperature();
    m_record = record;
    m_record.setTemperature(t);
    redraw();
}

FluidProperties FluidTypeInput::currentFluidProperties()
{
    storeEdits();
    return m_record;
}

void FluidTypeInput::setUnit(const QString& /*name*/, double factor)
{
    changeUnitFactor(factor);
}

void FluidTypeInput::manualChanged()
{
    m_record.setState(PropertyState::Manual);
    // Only the density has a display unit: with a factor of 0.001, a typed 1.2 is stored as 1200.
    m_record.setValues(valueEdit(0)->text().toDouble() / m_unitFactor, valueEdit(1)->text().toDouble());
    emit manualFlChanged();
}

}  // namespace tessaro
