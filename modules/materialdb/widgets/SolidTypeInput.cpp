/*
 * A value row with a single edit, value 0, which is the density and so is scaled by the unit
 * factor. PropertyRow does the drawing and the factor arithmetic; this code ties it to a
 * DensityProperty and calls storeEdits before the record is written, checked or handed out.
 */
#include "modules/materialdb/widgets/SolidTypeInput.h"

#include <QLineEdit>

namespace tessaro {

SolidTypeInput::SolidTypeInput(InputGroup* group, const QString& key)
    : PropertyRow(group, key, 1, 0)
{
    redraw();
}

std::vector<double> SolidTypeInput::recordValues()
{
    return {m_record.value()};
}

void SolidTypeInput::setRecordValues(const std::vector<double>& values)
{
    m_record.setValue(values[0]);
}

void SolidTypeInput::write(SettingsMap& map)
{
    storeEdits();
    m_record.write(map, key);
}

void SolidTypeInput::read(SettingsMap& map)
{
    DensityProperty fresh;
    // Format version 5, the release of the panel's maps.
    fresh.read(map, 5, key);
    setDensity(fresh);
}

bool SolidTypeInput::check(QString& message)
{
    storeEdits();
    return m_record.check(message);
}

void SolidTypeInput::addToLayout(QGridLayout* grid, int row, int column)
{
    placeValues(grid, row, column);
}

void SolidTypeInput::setDensity(const DensityProperty& record)
{
    // The row's temperature outlives the record: it is saved before the assignment overwrites it.
    const double t = m_record.temperature();
    m_record = record;
    m_record.setTemperature(t);
    redraw();
}

DensityProperty SolidTypeInput::currentDensity()
{
    storeEdits();
    return m_record;
}

void SolidTypeInput::setUnit(const QString& /*name*/, double factor)
{
    changeUnitFactor(factor);
}

}  // namespace tessaro
