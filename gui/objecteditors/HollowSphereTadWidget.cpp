/*
 * Edits a hollow sphere as a centre and two full diameters, with shown lengths equal to metres
 * times m_unitFactor. writeToMap divides by the factor and halves the diameters to radii;
 * readFromMap goes the other way through a HollowSphereTAD and shows metres until setUnit converts
 * the texts. edits() is the one list behind the change signals, the blocking and the conversion.
 */
#include "gui/objecteditors/HollowSphereTadWidget.h"

#include "core/settings/SettingsMap.h"
#include "structure/objects/HollowSphereTAD.h"

#include <QGridLayout>
#include <QLabel>

namespace tessaro {

using namespace editorfields;

HollowSphereTadWidget::HollowSphereTadWidget(int id) : TadSettingsWidget(id)
{
    auto* grid = new QGridLayout(this);
    centerLabel = new QLabel(QStringLiteral("Center [m]"), this);
    diameterLabel = new QLabel(QStringLiteral("Diameter [m]"), this);
    innerDiameterLabel = new QLabel(QStringLiteral("Inner Diameter [m]"), this);
    grid->addWidget(centerLabel, 0, 0);
    for (int i = 0; i < 3; ++i) {
        center[i] = makeEdit(this, QStringLiteral("0.0"));
        grid->addWidget(center[i], 0, i + 1);
    }
    diameter = makeEdit(this, QStringLiteral("2.0e-5"));
    innerDiameter = makeEdit(this, QStringLiteral("1.5e-5"));
    grid->addWidget(diameterLabel, 1, 0);
    grid->addWidget(diameter, 1, 1, 1, 3);
    grid->addWidget(innerDiameterLabel, 2, 0);
    grid->addWidget(innerDiameter, 2, 1, 1, 3);
    // setViewMode shows and hides by this list, while the signals and the units go by edits(); a
    // new input belongs in both.
    m_parts = {centerLabel, diameterLabel, innerDiameterLabel, center[0], center[1], center[2], diameter,
               innerDiameter};
    for (QLineEdit* edit : edits())
        connect(edit, &QLineEdit::textChanged, this, &HollowSphereTadWidget::emitObEdited);
}

QList<QLineEdit*> HollowSphereTadWidget::edits() const
{
    return {center[0], center[1], center[2], diameter, innerDiameter};
}

void HollowSphereTadWidget::writeToMap(SettingsMap& map)
{
    const double f = m_unitFactor;
    const Vec3<double> c = editVector(center);
    HollowSphereTAD({c.x / f, c.y / f, c.z / f}, editValue(diameter) * 0.5 / f, editValue(innerDiameter) * 0.5 / f)
        .writeToMap(map);
}

void HollowSphereTadWidget::readFromMap(SettingsMap& map)
{
    HollowSphereTAD sphere;
    QString errors;
    sphere.readFromMap(map, errors);
    // The object is written out again so that the form reads the object's own keys; blockDiameter
    // accepts either the radius or the diameter one.
    SettingsMap block;
    sphere.writeToMap(block);
    // Without the block each setText that changes a text would be announced as an edit.
    blockInputSignals(true);
    showVector(center, block.getVec3(QStringLiteral("Position")), true);
    diameter->setText(exactText(blockDiameter(block, QStringLiteral("Radius"), QStringLiteral("Diameter"))));
    innerDiameter->setText(
        exactText(blockDiameter(block, QStringLiteral("InnerRadius"), QStringLiteral("InnerDiameter"))));
    blockInputSignals(false);
    m_unitFactor = 1.0;
}

void HollowSphereTadWidget::blockInputSignals(bool block)
{
    for (QLineEdit* edit : edits())
        edit->blockSignals(block);
}

void HollowSphereTadWidget::setUnit(double factor, const QString& unit)
{
    const double old = m_unitFactor;
    m_unitFactor = factor;
    // All inputs here are lengths, so all are converted; convertLength blocks their signals, so a
    // change of unit is not announced as an edit.
    for (QLineEdit* edit : edits())
        convertLength(edit, old, factor);
    centerLabel->setText(QStringLiteral("Center [%1]").arg(unit));
    diameterLabel->setText(QStringLiteral("Diameter [%1]").arg(unit));
    innerDiameterLabel->setText(QStringLiteral("Inner Diameter [%1]").arg(unit));
}

void HollowSphereTadWidget::setViewMode(bool expanded)
{
    for (QWidget* part : m_parts)
        part->setVisible(expanded);
}

}  // namespace tessaro
