/*
 * Edits a sphere through four inputs, the centre coordinates and the diameter, while SphereTAD
 * works with a radius in metres. Writing therefore halves the diameter and divides by the unit
 * factor, and reading doubles the radius and resets the factor to 1. A setUnit call after reading
 * brings inputs and captions to the display unit.
 */
#include "gui/objecteditors/SphereTadWidget.h"

#include "core/settings/SettingsMap.h"
#include "structure/objects/SphereTAD.h"

#include <QGridLayout>
#include <QLabel>

namespace tessaro {

using namespace editorfields;

SphereTadWidget::SphereTadWidget(int id) : TadSettingsWidget(id)
{
    auto* grid = new QGridLayout(this);
    centerLabel = new QLabel(QStringLiteral("Center [m]"), this);
    diameterLabel = new QLabel(QStringLiteral("Diameter [m]"), this);
    grid->addWidget(centerLabel, 0, 0);
    for (int i = 0; i < 3; ++i) {
        center[i] = makeEdit(this, QStringLiteral("0.0"));
        grid->addWidget(center[i], 0, i + 1);
    }
    grid->addWidget(diameterLabel, 1, 0);
    diameter = makeEdit(this, QStringLiteral("1.0e-5"));
    grid->addWidget(diameter, 1, 1, 1, 3);
    m_parts = {centerLabel, center[0], center[1], center[2], diameterLabel, diameter};
    // Connected after the default texts are in place, so filling them reports no edit.
    for (QLineEdit* edit : {center[0], center[1], center[2], diameter})
        connect(edit, &QLineEdit::textChanged, this, &SphereTadWidget::emitObEdited);
}

void SphereTadWidget::writeToMap(SettingsMap& map)
{
    const double f = m_unitFactor;
    const Vec3<double> c = editVector(center);
    // At factor 1e6 a shown diameter of 10 gives the radius 10 * 0.5 / 1e6 = 5e-6.
    SphereTAD({c.x / f, c.y / f, c.z / f}, editValue(diameter) * 0.5 / f).writeToMap(map);
}

void SphereTadWidget::readFromMap(SettingsMap& map)
{
    SphereTAD sphere;
    QString errors;
    sphere.readFromMap(map, errors);
    blockInputSignals(true);
    showVector(center, sphere.position(), true);
    diameter->setText(exactText(2.0 * sphere.radius()));
    blockInputSignals(false);
    // The inputs now hold metres, and the next setUnit converts from this factor.
    m_unitFactor = 1.0;
}

// A plain switch without counting: readFromMap leaves the inputs unblocked even if the caller had
// blocked them before.
void SphereTadWidget::blockInputSignals(bool block)
{
    for (QLineEdit* edit : {center[0], center[1], center[2], diameter})
        edit->blockSignals(block);
}

void SphereTadWidget::setUnit(double factor, const QString& unit)
{
    // Kept because convertLength needs both the factor the texts were shown with and the new one.
    const double old = m_unitFactor;
    m_unitFactor = factor;
    for (QLineEdit* edit : {center[0], center[1], center[2], diameter})
        convertLength(edit, old, factor);
    centerLabel->setText(QStringLiteral("Center [%1]").arg(unit));
    diameterLabel->setText(QStringLiteral("Diameter [%1]").arg(unit));
}

void SphereTadWidget::setViewMode(bool expanded)
{
    for (QWidget* part : m_parts)
        part->setVisible(expanded);
}

}  // namespace tessaro
