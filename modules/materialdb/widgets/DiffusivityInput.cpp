/*
 * Ties the shared property row to a diffusivity record, whose single coefficient passes through
 * recordValues() and setRecordValues() as a one-element list. write(), check() and
 * currentDiffusivity() call storeEdits() before they use the record.
 */
#include "modules/materialdb/widgets/DiffusivityInput.h"

#include <QLineEdit>

namespace tessaro {

DiffusivityInput::DiffusivityInput(InputGroup* group, const QString& key)
    : PropertyRow(group, key, 1, -1)
{
    redraw();
}

std::vector<double> DiffusivityInput::recordValues()
{
    return {m_record.value()};
}

// Needs at least one element, as the index is not checked.
void DiffusivityInput::setRecordValues(const std::vector<double>& values)
{
    m_record.setValue(values[0]);
}

void DiffusivityInput::write(SettingsMap& map)
{
    storeEdits();
    m_record.write(map, key);
}

void DiffusivityInput::read(SettingsMap& map)
{
    DiffusivityProperty fresh;
    // Format version 5, the release of the panel's maps.
    fresh.read(map, 5, key);
    setDiffusivity(fresh);
}

bool DiffusivityInput::check(QString& message)
{
    storeEdits();
    return m_record.check(message);
}

void DiffusivityInput::addToLayout(QGridLayout* grid, int row, int column)
{
    placeValues(grid, row, column);
}

void DiffusivityInput::setDiffusivity(const DiffusivityProperty& record)
{
    // Saved before the assignment, which would otherwise replace the row's temperature with that
    // of the incoming record.
    const double t = m_record.temperature();
    m_record = record;
    m_record.setTemperature(t);
    redraw();
}

DiffusivityProperty DiffusivityInput::currentDiffusivity()
{
    storeEdits();
    return m_record;
}

}  // namespace tessaro
