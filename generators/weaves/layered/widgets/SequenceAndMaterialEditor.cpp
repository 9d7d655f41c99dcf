/*
 * Carries one shot's record through a popup form. setShotInfo keeps the whole record and shows
 * three of its values; shotInfo returns the kept record with those three overwritten, so fields
 * without an input, such as the shot's index, come back unchanged.
 */
#include "generators/weaves/layered/widgets/SequenceAndMaterialEditor.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

namespace tessaro::Textavo::NewWeave {

SequenceAndMaterialEditor::SequenceAndMaterialEditor(QWidget* parent, const QString& directionLetter)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Plain);
    setAutoFillBackground(true);
    auto* grid = new QGridLayout(this);
    m_material = new QComboBox(this);
    for (const char* letter : {"A", "B", "C", "D"})
        m_material->addItem(QString::fromLatin1(letter) + directionLetter);
    m_material->setCurrentIndex(0);
    m_place = new QSpinBox(this);
    // Holds only until setShotInfo sets the range to the shot's own repeat.
    m_place->setRange(1, 1000);
    m_place->setValue(1);
    m_shift = new QDoubleSpinBox(this);
    m_shift->setRange(-1.0, 1.0);
    m_shift->setSingleStep(0.0001);
    // The box rounds to these decimals, so a shift of 0.1234567 comes back from shotInfo as
    // 0.12346.
    m_shift->setDecimals(5);
    m_shift->setValue(0.0);
    grid->addWidget(new QLabel(QStringLiteral("Material"), this), 0, 0);
    grid->addWidget(m_material, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Shot index"), this), 1, 0);
    grid->addWidget(m_place, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Relative shift"), this), 2, 0);
    grid->addWidget(m_shift, 2, 1);
    setGraphicsEffect(new QGraphicsDropShadowEffect(this));
    setFocusPolicy(Qt::StrongFocus);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
}

void SequenceAndMaterialEditor::setShotInfo(const ShotInfo& info)
{
    m_info = info;
    // The range goes first because a spin box clamps a new value to the range in force: after a
    // shot with a repeat of 4, place 6 would be cut to 4.
    m_place->setRange(1, int(info.repeatCount));
    // The record counts places from 0 and the box from 1: index 4 shows as 5, and shotInfo takes
    // the 1 off again.
    m_place->setValue(int(info.sequenceIndex) + 1);
    m_material->setCurrentIndex(int(info.materialIndex));
    m_shift->setValue(info.individualShift);
}

ShotInfo SequenceAndMaterialEditor::shotInfo() const
{
    ShotInfo info = m_info;
    info.sequenceIndex = std::uint64_t(m_place->value() - 1);
    // A material above "D" has no item (the list shows none current): the
    // shot keeps it unless another one was picked.
    if (m_material->currentIndex() >= 0)
        info.materialIndex = std::uint64_t(m_material->currentIndex());
    info.individualShift = m_shift->value();
    return info;
}

}  // namespace tessaro::Textavo::NewWeave
