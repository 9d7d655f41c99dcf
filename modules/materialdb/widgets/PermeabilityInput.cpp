/*
 * Shows, edits and stores one permeability record as three values behind an isotropic/anisotropic
 * selector. PropertyRow draws the row and calls back here for the values, the selector and the
 * choice of edits. In a manual record the selector and edits run ahead of m_record; storeEdits
 * brings them in, so write, check and currentPermeability call it first. A redraw goes the other
 * way, from record to widgets.
 */
#include "modules/materialdb/widgets/PermeabilityInput.h"

#include "gui/inputs/ComboInput.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace tessaro {

PermeabilityInput::PermeabilityInput(InputGroup* group, const QString& key)
    : PropertyRow(group, key, 3, -1)
{
    m_mode = new ComboInput(QString(), QString(), QStringLiteral("Isotropic;Anisotropic"),
                            QStringLiteral("Isotropic;Anisotropic"), QStringLiteral("Isotropic;Anisotropic"));
    connect(m_mode.data(), qOverload<int>(&QComboBox::currentIndexChanged), this,
            &PermeabilityInput::permModeChanged);
    connect(valueEdit(0), &QLineEdit::textChanged, this, &PermeabilityInput::manualChanged);
    // The base constructor cannot draw: its virtual calls would not reach this class, and the
    // selector does not exist yet.
    redraw();
}

PermeabilityInput::~PermeabilityInput()
{
    deleteUnplacedPart(m_mode);
}

ComboInput* PermeabilityInput::modeInput() const
{
    return m_mode;
}

void PermeabilityInput::setRowHeight(int height)
{
    PropertyRow::setRowHeight(height);
    m_mode->setFixedHeight(height - 2);
}

std::vector<double> PermeabilityInput::recordValues()
{
    return {m_record.component(0), m_record.component(1), m_record.component(2)};
}

void PermeabilityInput::setRecordValues(const std::vector<double>& values)
{
    // The type comes from the selector, not from the old record, so a mode the user switched is
    // stored with the next storeEdits. Isotropic drops values 1 and 2.
    if (m_mode->currentIndex() == 1)
        m_record.setAnisotropic(values[0], values[1], values[2]);
    else
        m_record.setIsotropic(values[0]);
}

void PermeabilityInput::selectMode()
{
    // Redraw calls this, so the index change must not start permModeChanged in the middle of it.
    const QSignalBlocker block(m_mode.data());
    m_mode->setCurrentIndex(m_record.type() == QLatin1String("Anisotropic") ? 1 : 0);
}

void PermeabilityInput::setModeLook(PropertyState state, Mode look)
{
    if (look == Hidden || state == PropertyState::TempRange || state == PropertyState::NotDefined ||
        state == PropertyState::OutOfRange)
        m_mode->setGUIMode(Hidden);
    else if (state == PropertyState::FixedTemp)
        m_mode->setGUIMode(Fixed);
    else
        m_mode->setGUIMode(look);
}

void PermeabilityInput::showModeValues()
{
    const bool isotropic = m_mode->currentIndex() == 0;
    setValuePartVisible(0, false, true);
    setValuePartVisible(1, isotropic, !isotropic);
    setValuePartVisible(2, isotropic, !isotropic);
}

// Typing 2e-12 in edit 0 puts the same text into labels and edits 1 and 2; anisotropic values are
// left alone.
void PermeabilityInput::mirror()
{
    if (m_mode->currentIndex() != 0)
        return;
    const QString text = valueEdit(0)->text();
    for (int i = 1; i < 3; ++i) {
        const QSignalBlocker block(valueEdit(i));
        valueEdit(i)->setText(text);
        valueLabel(i)->setText(text);
    }
}

void PermeabilityInput::showManualValues()
{
    showModeValues();
    mirror();
}

void PermeabilityInput::permModeChanged()
{
    if (m_record.state() != PropertyState::Manual)
        return;
    showModeValues();
    manualChanged();
}

void PermeabilityInput::manualChanged()
{
    mirror();
}

void PermeabilityInput::write(SettingsMap& map)
{
    storeEdits();
    m_record.write(map, key);
}

void PermeabilityInput::read(SettingsMap& map)
{
    PermeabilityProperty fresh;
    fresh.read(map, 5, key);
    setPermeability(fresh);
}

bool PermeabilityInput::check(QString& message)
{
    storeEdits();
    return m_record.check(message);
}

void PermeabilityInput::addToLayout(QGridLayout* grid, int row, int column)
{
    m_mode->addToLayout(grid, row, column);
    placeValues(grid, row, column + 3);
}

void PermeabilityInput::setPermeability(const PermeabilityProperty& record)
{
    // The assignment replaces the temperature too, so the row's own is saved first and put back
    // before redraw judges the range.
    const double t = m_record.temperature();
    m_record = record;
    m_record.setTemperature(t);
    redraw();
}

PermeabilityProperty PermeabilityInput::currentPermeability()
{
    storeEdits();
    return m_record;
}

}  // namespace tessaro
