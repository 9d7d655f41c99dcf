/*
 * Shows a conductivity record as a mode selector with three values and takes manual edits back
 * into it. The base class row reaches the record through the overridden hooks. User edits run
 * through manualChanged, which first brings the dependent components into line and then signals
 * the change. The record itself catches up later: write, check and currentConductivity call
 * storeEdits before they use it.
 */
#include "modules/materialdb/widgets/ConductivityInput.h"

#include "gui/inputs/ComboInput.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace tessaro {

ConductivityInput::ConductivityInput(InputGroup* group, const QString& label, const QString& key,
                                     const QString& unit)
    : PropertyRow(group, key, 3, -1)
{
    m_record.setUnit(unit);
    m_mode = new ComboInput(label, QString(), QStringLiteral("Isotropic;Trans. Isotropic;Orthotropic"),
                            QStringLiteral("Isotropic;TransverseIsotropic;Orthotropic"),
                            QStringLiteral("Isotropic;TransverseIsotropic;Orthotropic"));
    connect(m_mode.data(), qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ConductivityInput::conModeChanged);
    for (int i = 0; i < 3; ++i)
        connect(valueEdit(i), &QLineEdit::textChanged, this, &ConductivityInput::manualChanged);
    // Comes last because the overrides dereference m_mode, and calls made from the base
    // constructor would not reach them.
    redraw();
}

ConductivityInput::~ConductivityInput()
{
    deleteUnplacedPart(m_mode);
}

ComboInput* ConductivityInput::modeInput() const
{
    return m_mode;
}

std::vector<double> ConductivityInput::recordValues()
{
    return {m_record.value(0), m_record.value(1), m_record.value(2)};
}

void ConductivityInput::setRecordValues(const std::vector<double>& values)
{
    // The mode comes from the selector, not from the record, and decides how many values count:
    // with TransverseIsotropic, 5, 2, 3 passes on 5 and 2. Any other key is taken as isotropic.
    const QString mode = m_mode->getCurrentKey();
    if (mode == QLatin1String("Orthotropic"))
        m_record.setOrthotropic(values[0], values[1], values[2]);
    else if (mode == QLatin1String("TransverseIsotropic"))
        m_record.setTransverseIsotropic(values[0], values[1]);
    else
        m_record.setIsotropic(values[0]);
}

void ConductivityInput::selectMode()
{
    // Without the blocker, selecting the item of a manual record would run conModeChanged and
    // report a user change.
    const QSignalBlocker block(m_mode.data());
    const QString& type = m_record.type();
    m_mode->setCurrentIndex(type == QLatin1String("Orthotropic") ? 2
                            : type == QLatin1String("TransverseIsotropic") ? 1
                                                                            : 0);
}

void ConductivityInput::setModeLook(PropertyState state, Mode look)
{
    // Hidden wins over every state. Only a manual record leaves the selector open to the caller's
    // look; otherwise the mode belongs to the record and is fixed.
    if (look == Hidden || state == PropertyState::NotDefined)
        m_mode->setGUIMode(Hidden);
    else if (state == PropertyState::Manual)
        m_mode->setGUIMode(look);
    else
        m_mode->setGUIMode(Fixed);
}

void ConductivityInput::showModeValues()
{
    // Independent components get an edit, dependent ones a label. Index 1 therefore shows edits
    // for the first two and a label for the third.
    const int mode = m_mode->currentIndex();
    setValuePartVisible(0, false, true);
    setValuePartVisible(1, mode == 0, mode != 0);
    setValuePartVisible(2, mode != 2, mode == 2);
}

void ConductivityInput::mirror()
{
    const int mode = m_mode->currentIndex();
    const auto copy = [this](int from, int to) {
        const QString text = valueEdit(from)->text();
        // The target edit is connected to manualChanged as well, so an unblocked copy would run
        // the mirror again and signal one edit several times.
        const QSignalBlocker block(valueEdit(to));
        valueEdit(to)->setText(text);
        valueLabel(to)->setText(text);
    };
    // Isotropic 5 becomes 5, 5, 5, and transversely isotropic 5, 2 becomes 5, 2, 2. Orthotropic
    // values are independent and stay untouched.
    if (mode == 0) {
        copy(0, 1);
        copy(0, 2);
    } else if (mode == 1) {
        copy(1, 2);
    }
}

void ConductivityInput::showManualValues()
{
    // Silences this row's signals only, not those of its edits, so filling in the values is not
    // reported as a user change.
    const QSignalBlocker block(this);
    showModeValues();
    mirror();
}

void ConductivityInput::conModeChanged()
{
    if (m_record.state() != PropertyState::Manual)
        return;
    showModeValues();
    manualChanged();
}

void ConductivityInput::manualChanged()
{
    mirror();
    emit manualConChanged();
}

void ConductivityInput::setRowHeight(int height)
{
    m_mode->setFixedHeight(height - 2);
    for (int i = 0; i < 3; ++i) {
        valueLabel(i)->setFixedHeight(height - 2);
        valueEdit(i)->setFixedHeight(height);
    }
    rangeLabel()->setFixedHeight(height - 2);
}

void ConductivityInput::write(SettingsMap& map)
{
    storeEdits();
    m_record.write(map, key);
}

void ConductivityInput::read(SettingsMap& map)
{
    // Reading into a new record keeps old values from surviving. The unit has to be carried over
    // because the new record replaces the old one whole.
    ConductivityProperty fresh;
    fresh.setUnit(m_record.unit());
    fresh.read(map, 5, key);
    setConductivity(fresh);
}

bool ConductivityInput::check(QString& message)
{
    storeEdits();
    return m_record.check(message);
}

void ConductivityInput::addToLayout(QGridLayout* grid, int row, int column)
{
    m_mode->addToLayout(grid, row, column);
    placeValues(grid, row, column + 4);
}

void ConductivityInput::setConductivity(const ConductivityProperty& record)
{
    // Saved before the assignment, which overwrites it: a row at 35 degrees stays at 35 whatever
    // temperature the new record brings.
    const double t = m_record.temperature();
    m_record = record;
    m_record.setTemperature(t);
    redraw();
}

ConductivityProperty ConductivityInput::currentConductivity()
{
    storeEdits();
    return m_record;
}

}  // namespace tessaro
