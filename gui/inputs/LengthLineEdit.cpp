/*
 * Keeps a typed number, its unit and a voxel length together, and converts the number when the
 * user picks the other unit. Edits are copied into m_length as they happen, so it still holds the
 * old unit when a unit change arrives and can be converted from there.
 */
#include "gui/inputs/LengthLineEdit.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLineEdit>

namespace tessaro {

LengthLineEdit::LengthLineEdit()
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    edit = new QLineEdit;
    edit->setValidator(new QDoubleValidator(edit));
    unitBox = new QComboBox;
    unitBox->addItem(QStringLiteral("Voxels"));
    unitBox->addItem(QStringLiteral("m"));
    unitBox->setCurrentIndex(1);
    grid->addWidget(edit, 0, 0);
    grid->addWidget(unitBox, 0, 1);
    grid->setColumnStretch(0, 2);
    m_length.set(0.0, LengthValue::Metres, 1.0);
    connect(edit, &QLineEdit::textChanged, this, &LengthLineEdit::valueEdited);
    // activated fires on a user's choice and not on setCurrentIndex, so setLength can select a
    // unit without triggering a conversion.
    connect(unitBox, &QComboBox::activated, this, &LengthLineEdit::unitChanged);
}

int LengthLineEdit::selectedUnit() const
{
    return unitBox->currentText() == QStringLiteral("Voxels") ? LengthValue::Voxels : LengthValue::Metres;
}

LengthValue LengthLineEdit::length() const
{
    LengthValue result;
    result.set(edit->text().toDouble(), selectedUnit(), m_length.voxelLength);
    return result;
}

void LengthLineEdit::setLength(const LengthValue& length)
{
    // The order matters: changing the text runs valueEdited, which reads the unit from the box and
    // the voxel length from m_length, so both must be new by then.
    m_length = length;
    unitBox->setCurrentIndex(length.unit == LengthValue::Voxels ? 0 : 1);
    edit->setText(QString::number(length.value, 'g', 6));
}

void LengthLineEdit::valueEdited()
{
    m_length.set(edit->text().toDouble(), selectedUnit(), m_length.voxelLength);
}

void LengthLineEdit::unitChanged()
{
    // m_length is still in the previous unit here, while selectedUnit already gives the new one.
    const double converted = selectedUnit() == LengthValue::Voxels ? m_length.inVoxels() : m_length.inMetres();
    edit->setText(QString::number(converted, 'g', 6));
    // An unchanged text reports nothing, yet the stored unit must follow.
    valueEdited();
}

}  // namespace tessaro
