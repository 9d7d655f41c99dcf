/*
 * Edits a flat polygon given by rays, with lengths and angles typed as comma-separated lists.
 * listValues and listText convert between such a list and numbers; writeToMap builds a
 * PlanarPolyhedronTAD from the fields, and readFromMap fills them from the numbered keys of its
 * block. A change of direction makes getPer choose a new reference, which calculatePer turns by
 * the rotation, and only then is the edit reported. Lengths on show are scaled by m_unitFactor,
 * angles are in degrees.
 */
#include "gui/objecteditors/PlanarPolyhedronTadWidget.h"

#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "structure/objects/PlanarPolyhedronTAD.h"
#include "structure/objects/TadGeometry.h"

#include <QGridLayout>
#include <QLabel>

#include <vector>

namespace tessaro {

using namespace editorfields;

namespace {

constexpr double planarPi = 3.141592653589793;

// Empty parts are skipped; a part that is no number counts as 0.
std::vector<double> listValues(const QString& text)
{
    std::vector<double> values;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double v = part.toDouble(&ok);
        values.push_back(ok ? v : 0.0);
    }
    return values;
}

// The reverse of listValues. An empty list gives an empty text, which listValues turns back into
// an empty list.
QString listText(const std::vector<double>& values, bool exact)
{
    QStringList parts;
    for (double v : values)
        parts << (exact ? exactText(v) : numberText(v));
    return parts.join(QLatin1Char(','));
}

}  // namespace

PlanarPolyhedronTadWidget::PlanarPolyhedronTadWidget(int id) : TadSettingsWidget(id)
{
    // The style's margins would take the width the rotation caption needs in
    // the object list's editor column.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    centerLabel = new QLabel(QStringLiteral("Center [m]"), this);
    auto* directionLabel = new QLabel(QStringLiteral("Direction"), this);
    thicknessLabel = new QLabel(QStringLiteral("Thickness [m]"), this);
    rayLengthsLabel = new QLabel(QStringLiteral("Ray Lengths [m]"), this);
    auto* anglesLabel = new QLabel(QStringLiteral("Ray Angles [%1]").arg(degreeSign()), this);
    auto* rotationLabel = new QLabel(QStringLiteral("Rotation about Direction [%1]").arg(degreeSign()), this);
    auto* perpendicularLabel = new QLabel(QStringLiteral("Perpendicular"), this);
    perpendicularLabel->setEnabled(false);
    // Matches the initial referencePerpendicular, as getPer is not called while the form is built.
    const char* perp[3] = {"0", "-1", "0"};
    for (int i = 0; i < 3; ++i) {
        center[i] = makeEdit(this, QStringLiteral("0"));
        direction[i] = makeEdit(this, i == 0 ? QStringLiteral("1") : QStringLiteral("0"));
        perpendicular[i] = makeEdit(this, QString::fromLatin1(perp[i]));
        perpendicular[i]->setEnabled(false);
        grid->addWidget(center[i], 0, i + 1);
        grid->addWidget(direction[i], 1, i + 1);
        grid->addWidget(perpendicular[i], 6, i + 1);
    }
    thickness = makeEdit(this, QStringLiteral("1e-5"));
    rayLengths = new QLineEdit(QStringLiteral("1e-5,1e-5,1e-5,1e-5,1e-5"), this);
    // One angle fewer than there are rays, because the last gap is what remains of the circle: 360
    // - 4 * 72 = 72, so the default is a regular pentagon.
    rayAngles = new QLineEdit(QStringLiteral("72,72,72,72"), this);
    rotation = makeEdit(this, QStringLiteral("0"));
    grid->addWidget(centerLabel, 0, 0);
    grid->addWidget(directionLabel, 1, 0);
    grid->addWidget(thicknessLabel, 2, 0, 1, 2);
    grid->addWidget(thickness, 2, 2, 1, 2);
    grid->addWidget(rayLengthsLabel, 3, 0, 1, 2);
    grid->addWidget(rayLengths, 3, 2, 1, 2);
    grid->addWidget(anglesLabel, 4, 0, 1, 2);
    grid->addWidget(rayAngles, 4, 2, 1, 2);
    grid->addWidget(rotationLabel, 5, 0, 1, 2);
    grid->addWidget(rotation, 5, 2, 1, 2);
    grid->addWidget(perpendicularLabel, 6, 0);
    // Collects what setViewMode has to show or hide; a new widget must be added here too.
    m_parts = {centerLabel, directionLabel, thicknessLabel, rayLengthsLabel, anglesLabel, rotationLabel,
               perpendicularLabel, thickness, rayLengths, rayAngles, rotation};
    for (int i = 0; i < 3; ++i)
        m_parts << center[i] << direction[i] << perpendicular[i];

    // Connected ahead of emitObEdited, so that the perpendicular is current when a listener reads
    // the form.
    for (QLineEdit* edit : direction)
        connect(edit, &QLineEdit::textChanged, this, &PlanarPolyhedronTadWidget::getPer);
    connect(rotation, &QLineEdit::textChanged, this, &PlanarPolyhedronTadWidget::calculatePer);
    for (QLineEdit* edit : connectedEdits())
        connect(edit, &QLineEdit::textChanged, this, &PlanarPolyhedronTadWidget::emitObEdited);
}

// The perpendicular is missing on purpose: it is output, and nothing is connected to it.
QList<QLineEdit*> PlanarPolyhedronTadWidget::connectedEdits() const
{
    return {center[0], center[1], center[2], direction[0], direction[1], direction[2],
            rotation,  thickness, rayLengths, rayAngles};
}

void PlanarPolyhedronTadWidget::writeToMap(SettingsMap& map)
{
    const double f = m_unitFactor;
    const Vec3<double> c = editVector(center);
    std::vector<double> lengths = listValues(rayLengths->text());
    // Ray lengths are scaled back like centre and thickness. The angles go to the object as typed.
    for (double& length : lengths)
        length /= f;
    PlanarPolyhedronTAD({c.x / f, c.y / f, c.z / f}, editVector(direction), editVector(perpendicular),
                        editValue(thickness) / f, lengths, listValues(rayAngles->text()))
        .writeToMap(map);
}

void PlanarPolyhedronTadWidget::readFromMap(SettingsMap& map)
{
    PlanarPolyhedronTAD polyhedron;
    QString errors;
    polyhedron.readFromMap(map, errors);
    SettingsMap block;
    // The object is written to a fresh block because the fields below are filled from its keys.
    polyhedron.writeToMap(block);
    // With no "Rays" key the count is 0, the loop is skipped and both lists stay empty.
    const int rays = block.getInt(QStringLiteral("Rays"), 0);
    std::vector<double> lengths;
    std::vector<double> angles;
    // Keys count from 1, and the last ray has no angle: 5 rays read RayLength1 to RayLength5 but
    // RayAngle1 to RayAngle4.
    for (int i = 1; i <= rays; ++i) {
        lengths.push_back(block.getDouble(QStringLiteral("RayLength%1").arg(i), 0.0));
        if (i < rays)
            angles.push_back(block.getDouble(QStringLiteral("RayAngle%1").arg(i), 0.0));
    }
    blockInputSignals(true);
    showVector(center, block.getVec3(QStringLiteral("Position")), true);
    thickness->setText(exactText(block.getDouble(QStringLiteral("Thickness"), 0.0)));
    showVector(direction, block.getVec3(QStringLiteral("Axis1")), true);
    rayLengths->setText(listText(lengths, true));
    rayAngles->setText(listText(angles, true));
    // Called by hand, as the blocked direction fields do not trigger it. It must come after they
    // are filled and before the perpendicular and rotation are set, because it resets both.
    getPer();
    const Vec3<double> second = block.getVec3(QStringLiteral("Axis2"));
    const Vec3<double>& r = referencePerpendicular;
    // For unit vectors the dot product is the cosine of the angle, so a second axis equal to the
    // reference gives 0 degrees.
    const double alpha = safeAcos(second.x * r.x + second.y * r.y + second.z * r.z) * 180.0 / planarPi;
    showVector(perpendicular, second, true);
    rotation->setText(numberText(alpha));
    blockInputSignals(false);
    // The lengths were filled in without scaling, so later writes must divide by 1.
    m_unitFactor = 1.0;
}

void PlanarPolyhedronTadWidget::blockInputSignals(bool block)
{
    for (QLineEdit* edit : connectedEdits())
        edit->blockSignals(block);
}

void PlanarPolyhedronTadWidget::setUnit(double factor, const QString& unit)
{
    const double old = m_unitFactor;
    m_unitFactor = factor;
    for (QLineEdit* edit : {center[0], center[1], center[2], thickness})
        convertLength(edit, old, factor);
    // The list is parsed and written anew, so empty entries vanish and an entry that is no number
    // turns into 0 in the field.
    std::vector<double> lengths = listValues(rayLengths->text());
    // Going through 15 significant digits drops the rounding noise of the scaling:
    // 10.000000000000002 becomes 10.
    for (double& length : lengths)
        length = QString::number(length / old * factor, 'g', 15).toDouble();
    // A change of unit is not an edit of the object, so the field is silenced. Its earlier state
    // is restored instead of simply unblocking, which keeps a block set by blockInputSignals in
    // force.
    const bool was = rayLengths->blockSignals(true);
    rayLengths->setText(listText(lengths, true));
    rayLengths->blockSignals(was);
    centerLabel->setText(QStringLiteral("Center [%1]").arg(unit));
    thicknessLabel->setText(QStringLiteral("Thickness [%1]").arg(unit));
    rayLengthsLabel->setText(QStringLiteral("Ray Lengths [%1]").arg(unit));
}

void PlanarPolyhedronTadWidget::setViewMode(bool expanded)
{
    for (QWidget* part : m_parts)
        part->setVisible(expanded);
}

void PlanarPolyhedronTadWidget::getPer()
{
    referencePerpendicular = perpendicularUnitVector(editVector(direction));
    // Done before the rotation is reset, because that reset sends no signal when the text is "0"
    // already.
    showVector(perpendicular, referencePerpendicular, false);
    rotation->setText(QStringLiteral("0"));
}

void PlanarPolyhedronTadWidget::calculatePer()
{
    // Degrees to radians: 180 becomes pi. The turn starts from the reference, so the result
    // depends on the typed angle and not on earlier ones.
    const double theta = editValue(rotation) * planarPi / 180.0;
    showVector(perpendicular, rotatePerpendicular(editVector(direction), referencePerpendicular, theta), false);
}

}  // namespace tessaro
