/*
 * Handles the fields shared by objects with a centre, two axes and three sizes, while subclasses
 * turn the values into an object through writeObject, readObject and sizesOf. The second axis is
 * derived: getPer picks a reference normal to the direction, and calculatePer turns it by the
 * rotation. Edits pass through these slots before emitObEdited reports them. Lengths on show are
 * scaled by m_unitFactor, which is divided out again on writing.
 */
#include "gui/objecteditors/OrientedTadWidget.h"

#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "structure/objects/TadGeometry.h"

#include <QGridLayout>
#include <QLabel>

namespace tessaro {

using namespace editorfields;

namespace {

constexpr double boxPi = 3.141592653589793;

double dot3(const Vec3<double>& a, const Vec3<double>& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

}  // namespace

OrientedTadWidget::OrientedTadWidget(int id, const QString& sizeName_)
    : TadSettingsWidget(id), sizeName(sizeName_)
{
    // In the object list the editor column is about as wide as the title
    // column: the style's margins would leave less than the rotation caption
    // needs, and the grid would cut the captions.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    centerLabel = new QLabel(QStringLiteral("Center [m]"), this);
    auto* directionLabel = new QLabel(QStringLiteral("Direction"), this);
    sizesLabel = new QLabel(sizeName + QStringLiteral(" [m]"), this);
    auto* rotationLabel = new QLabel(QStringLiteral("Rotation about Direction [%1]").arg(degreeSign()), this);
    auto* perpendicularLabel = new QLabel(QStringLiteral("Perpendicular"), this);
    const char* sides[3] = {"1e-5", "2e-5", "3e-5"};
    // The same vector as the initial referencePerpendicular. The texts are set before any signal
    // is connected, so getPer does not run here and the two must agree.
    const char* perp[3] = {"0", "-1", "0"};
    grid->addWidget(centerLabel, 0, 0);
    grid->addWidget(directionLabel, 1, 0);
    grid->addWidget(sizesLabel, 2, 0);
    grid->addWidget(rotationLabel, 3, 0, 1, 2);
    grid->addWidget(perpendicularLabel, 4, 0);
    for (int i = 0; i < 3; ++i) {
        center[i] = makeEdit(this, QStringLiteral("0"));
        direction[i] = makeEdit(this, i == 0 ? QStringLiteral("1") : QStringLiteral("0"));
        sizes[i] = makeEdit(this, QString::fromLatin1(sides[i]));
        perpendicular[i] = makeEdit(this, QString::fromLatin1(perp[i]));
        perpendicular[i]->setEnabled(false);
        grid->addWidget(center[i], 0, i + 1);
        grid->addWidget(direction[i], 1, i + 1);
        grid->addWidget(sizes[i], 2, i + 1);
        grid->addWidget(perpendicular[i], 4, i + 1);
    }
    perpendicularLabel->setEnabled(false);
    rotation = makeEdit(this, QStringLiteral("0"));
    grid->addWidget(rotation, 3, 2, 1, 2);

    // setViewMode shows and hides exactly these widgets, so one missing here would stay on screen
    // when the form is collapsed.
    m_parts = {centerLabel, directionLabel, sizesLabel, rotationLabel, perpendicularLabel, rotation};
    for (int i = 0; i < 3; ++i)
        m_parts << center[i] << direction[i] << sizes[i] << perpendicular[i];

    // The perpendicular is brought up to date before the host hears of the edit.
    for (QLineEdit* edit : direction)
        connect(edit, &QLineEdit::textChanged, this, &OrientedTadWidget::getPer);
    connect(rotation, &QLineEdit::textChanged, this, &OrientedTadWidget::calculatePer);
    for (QLineEdit* edit : connectedEdits())
        connect(edit, &QLineEdit::textChanged, this, &OrientedTadWidget::emitObEdited);
}

// These are the fields a user can change. The disabled perpendicular is not among them, so
// updating it is not reported as an edit.
QList<QLineEdit*> OrientedTadWidget::connectedEdits() const
{
    QList<QLineEdit*> edits;
    for (int i = 0; i < 3; ++i)
        edits << center[i] << direction[i] << sizes[i];
    edits << rotation;
    return edits;
}

void OrientedTadWidget::writeToMap(SettingsMap& map)
{
    const double f = m_unitFactor;
    const Vec3<double> c = editVector(center);
    const Vec3<double> s = editVector(sizes);
    // Only centre and sizes are divided by the factor: 10 shown with a factor of 1e6 is passed on
    // as 1e-5. The second axis comes from its fields, not from the rotation text.
    writeObject(map, {c.x / f, c.y / f, c.z / f}, editVector(direction), editVector(perpendicular),
                {s.x / f, s.y / f, s.z / f});
}

void OrientedTadWidget::readFromMap(SettingsMap& map)
{
    // The objects show their axes and sizes only through their own blocks.
    SettingsMap block;
    readObject(map, block);
    const Vec3<double> shownSizes = sizesOf(block);
    // Without the block, each setText below could run getPer or calculatePer on half-filled fields
    // and report edits.
    blockInputSignals(true);
    showVector(center, block.getVec3(QStringLiteral("Position")), true);
    showVector(direction, block.getVec3(QStringLiteral("Axis1")), true);
    for (int i = 0; i < 3; ++i)
        sizes[i]->setText(exactText(shownSizes[i]));
    // Needs the direction fields filled, since it computes the reference from them. It also
    // overwrites the perpendicular and the rotation, so their values from the block have to
    // follow.
    getPer();
    const Vec3<double> second = block.getVec3(QStringLiteral("Axis2"));
    // The dot product of two unit vectors is the cosine of the angle between them: 0 gives 90
    // degrees, 1 gives 0.
    const double alpha = safeAcos(dot3(second, referencePerpendicular)) * 180.0 / boxPi;
    showVector(perpendicular, second, true);
    rotation->setText(numberText(alpha));
    blockInputSignals(false);
    // The fields now hold the block's lengths unscaled.
    m_unitFactor = 1.0;
}

void OrientedTadWidget::blockInputSignals(bool block)
{
    for (QLineEdit* edit : connectedEdits())
        edit->blockSignals(block);
}

void OrientedTadWidget::setUnit(double factor, const QString& unit)
{
    // convertLength needs both factors, so the old one is saved before it is replaced. Direction,
    // perpendicular and rotation have no length unit and stay as they are.
    const double old = m_unitFactor;
    m_unitFactor = factor;
    for (int i = 0; i < 3; ++i) {
        convertLength(center[i], old, factor);
        convertLength(sizes[i], old, factor);
    }
    centerLabel->setText(QStringLiteral("Center [%1]").arg(unit));
    sizesLabel->setText(QStringLiteral("%1 [%2]").arg(sizeName, unit));
}

void OrientedTadWidget::setViewMode(bool expanded)
{
    for (QWidget* part : m_parts)
        part->setVisible(expanded);
}

void OrientedTadWidget::getPer()
{
    referencePerpendicular = perpendicularUnitVector(editVector(direction));
    showVector(perpendicular, referencePerpendicular, false);
    // If the text changes, its signal runs calculatePer with an angle of 0; if it was "0" already,
    // nothing is sent, so the reference is shown beforehand.
    rotation->setText(QStringLiteral("0"));
}

void OrientedTadWidget::calculatePer()
{
    // The field is in degrees and the angle is passed in radians: 90 becomes about 1.571. Starting
    // from the reference each time keeps successive edits from adding up.
    const double theta = editValue(rotation) * boxPi / 180.0;
    showVector(perpendicular, rotatePerpendicular(editVector(direction), referencePerpendicular, theta), false);
}

}  // namespace tessaro
