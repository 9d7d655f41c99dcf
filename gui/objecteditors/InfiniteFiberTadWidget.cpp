/*
 * Shows an unbounded fibre in text fields and a spin box, and these hold its values: writeToMap
 * builds a new InfiniteFiberTAD from them, and readFromMap fills them from one. An edit of the
 * direction or rotation first updates the perpendicular and then calls emitObEdited. getPer sets
 * the reference that calculatePer turns, so it has to run after a change of direction. Lengths on
 * show are the map's lengths times m_unitFactor; direction and rotation carry no unit factor.
 */
#include "gui/objecteditors/InfiniteFiberTadWidget.h"

#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "gui/objecteditors/FiberProfileFields.h"
#include "structure/fibres/InfiniteFiberTAD.h"
#include "structure/objects/TadGeometry.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace tessaro {

using namespace editorfields;
using namespace fiberfields;

// Creates all fields whatever the profile is and hides those it does not use, so the other methods
// can loop over them without null checks.
InfiniteFiberTadWidget::InfiniteFiberTadWidget(int id, const QString& profileName_)
    : TadSettingsWidget(id), profileName(profileName_), m_plain(plainProfileName(profileName_))
{
    // The editor column is about as wide as the title column: the style's
    // margins, twice over with the content widget, would take the width the
    // captions and number boxes need, and the grid would cut them.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    content = new QWidget(this);
    grid->addWidget(content, 0, 0);
    auto* g = new QGridLayout(content);
    g->setContentsMargins(2, 2, 2, 2);
    centerLabel = new QLabel(QStringLiteral("Center [m]"), content);
    auto* directionLabel = new QLabel(QStringLiteral("Direction"), content);
    sizeLabel = new QLabel(sizeCaption(m_plain) + QStringLiteral(" [m]"), content);
    innerLabel = new QLabel(QStringLiteral("Inner Diameter [m]"), content);
    auto* rotationLabel = new QLabel(QStringLiteral("Rotation about Direction [%1]").arg(degreeSign()), content);
    auto* perpendicularLabel = new QLabel(QStringLiteral("Perpendicular"), content);
    perpendicularLabel->setEnabled(false);
    countLabel = new QLabel(QStringLiteral("Number of Leaves"), content);
    count = new QSpinBox(content);
    rotation = makeEdit(content, QString());
    g->addWidget(centerLabel, 0, 0);
    g->addWidget(directionLabel, 1, 0);
    g->addWidget(sizeLabel, 2, 0);
    g->addWidget(innerLabel, 3, 0);
    g->addWidget(rotationLabel, 4, 0, 1, 2);
    g->addWidget(rotation, 4, 2, 1, 2);
    g->addWidget(perpendicularLabel, 5, 0);
    g->addWidget(countLabel, 6, 0, 1, 2);
    g->addWidget(count, 6, 2, 1, 2);
    for (int i = 0; i < 3; ++i) {
        center[i] = makeEdit(content, QString());
        direction[i] = makeEdit(content, QString());
        perpendicular[i] = makeEdit(content, QString());
        perpendicular[i]->setEnabled(false);
        g->addWidget(center[i], 0, i + 1);
        g->addWidget(direction[i], 1, i + 1);
        g->addWidget(perpendicular[i], 5, i + 1);
    }
    for (int i = 0; i < 4; ++i) {
        sizes[i] = makeEdit(content, QString());
        g->addWidget(sizes[i], 2 + i / 2, 1 + i % 2);
    }

    // A slot below 0 marks a size the profile does not use. The four boxes stand for entries 0, 1,
    // 4 and 5 of the eight fields, so i = 2 looks at used[4]. writeToMap and readFromMap use the
    // same mapping and must change with it.
    const FieldSlots used = shortFiberSlots(m_plain, false);
    for (int i = 0; i < 4; ++i)
        sizes[i]->setVisible(used[i < 2 ? i : i + 2] >= 0);
    // isVisibleTo tells whether the box would show if content did; isVisible would be false here,
    // as the form is not on screen yet.
    innerLabel->setVisible(sizes[2]->isVisibleTo(content));
    const QString countText = countCaption(m_plain);
    countLabel->setText(countText.isEmpty() ? QStringLiteral("Number of Leaves") : countText);
    countLabel->setVisible(!countText.isEmpty());
    count->setVisible(!countText.isEmpty());
    const bool turned = profileHasDirection(m_plain);
    for (QWidget* w : {static_cast<QWidget*>(rotationLabel), static_cast<QWidget*>(rotation),
                       static_cast<QWidget*>(perpendicularLabel)})
        w->setVisible(turned);
    for (QLineEdit* edit : perpendicular)
        edit->setVisible(turned);

    // The defaults go in before the signals are connected, so building the form reports no edit.
    const char* sizeTexts[4] = {"2e-5", "1e-5", "1.5e-5", "0.5e-5"};
    for (int i = 0; i < 3; ++i) {
        center[i]->setText(QStringLiteral("0"));
        direction[i]->setText(i == 0 ? QStringLiteral("1") : QStringLiteral("0"));
    }
    for (int i = 0; i < 4; ++i)
        sizes[i]->setText(QString::fromLatin1(sizeTexts[i]));
    rotation->setText(QStringLiteral("0"));
    count->setValue(3);
    showVector(perpendicular, reference, false);

    // Qt calls slots in the order of their connection. getPer and calculatePer therefore run
    // before emitObEdited, and a listener that writes the map at once gets the new perpendicular.
    for (QLineEdit* edit : direction)
        connect(edit, &QLineEdit::textChanged, this, &InfiniteFiberTadWidget::getPer);
    connect(rotation, &QLineEdit::textChanged, this, &InfiniteFiberTadWidget::calculatePer);
    for (QLineEdit* edit : inputEdits())
        connect(edit, &QLineEdit::textChanged, this, &InfiniteFiberTadWidget::emitObEdited);
    connect(count, &QSpinBox::valueChanged, this, &InfiniteFiberTadWidget::emitObEdited);
}

// The perpendicular is left out because it is a result, not an input; filling it must not count as
// an edit.
QList<QLineEdit*> InfiniteFiberTadWidget::inputEdits() const
{
    QList<QLineEdit*> edits;
    for (QLineEdit* edit : center)
        edits << edit;
    for (QLineEdit* edit : direction)
        edits << edit;
    for (QLineEdit* edit : sizes)
        edits << edit;
    edits << rotation;
    return edits;
}

void InfiniteFiberTadWidget::writeToMap(SettingsMap& map)
{
    const double f = m_unitFactor;
    const Vec3<double> c = editVector(center);
    std::array<double, 8> fields{};
    // Dividing by the factor undoes the display unit: 20 shown with a factor of 1e6 becomes 2e-5.
    // Entries 2, 3, 6 and 7 stay 0.
    for (int i = 0; i < 4; ++i)
        fields[i < 2 ? i : i + 2] = editValue(sizes[i]) / f;
    ProfileValues values;
    fieldsToValues(fields, shortFiberSlots(m_plain, false), false, values);
    values.count = count->value();
    // Taken from the perpendicular fields, not worked out again from the rotation, so what is on
    // show is what gets written.
    values.perpendicular1 = values.perpendicular2 = editVector(perpendicular);
    InfiniteFiberTAD({c.x / f, c.y / f, c.z / f}, editVector(direction), buildProfile(m_plain, false, values))
        .writeToMap(map);
}

void InfiniteFiberTadWidget::readFromMap(SettingsMap& map)
{
    // The map's lengths are shown unscaled below, so the factor has to be 1 again.
    m_unitFactor = 1.0;
    blockInputSignals(true);
    InfiniteFiberTAD fibre(m_plain);
    QString errors;
    fibre.readFromMap(map, errors);
    const ProfileValues values = profileValues(fibre.profile(), 4);
    std::array<double, 8> fields{};
    valuesToFields(values, shortFiberSlots(m_plain, false), fields);
    for (int i = 0; i < 4; ++i)
        sizes[i]->setText(exactText(fields[i < 2 ? i : i + 2]));
    showVector(center, fibre.position(), true);
    showVector(direction, fibre.direction(), true);
    count->setValue(values.count);
    // With signals blocked the new direction does not trigger getPer, so it is called here, after
    // the direction fields it reads are filled. It resets the rotation and the perpendicular,
    // which is why both are set afterwards.
    getPer();
    const Vec3<double> d = editVector(direction);
    rotation->setText(numberText(rotationDegrees(values.perpendicular1, reference, d)));
    showVector(perpendicular, values.perpendicular1, true);
    blockInputSignals(false);
}

// Besides silencing emitObEdited, this keeps getPer and calculatePer from running while fields are
// filled by code.
void InfiniteFiberTadWidget::blockInputSignals(bool block)
{
    for (QLineEdit* edit : inputEdits())
        edit->blockSignals(block);
    count->blockSignals(block);
}

void InfiniteFiberTadWidget::setUnit(double factor, const QString& unit)
{
    // The old factor is needed to convert the texts, so it is kept before m_unitFactor is
    // replaced.
    const double old = m_unitFactor;
    m_unitFactor = factor;
    for (QLineEdit* edit : center)
        convertLength(edit, old, factor);
    for (QLineEdit* edit : sizes)
        convertLength(edit, old, factor);
    centerLabel->setText(QStringLiteral("Center [%1]").arg(unit));
    sizeLabel->setText(QStringLiteral("%1 [%2]").arg(sizeCaption(m_plain), unit));
    innerLabel->setText(QStringLiteral("Inner Diameter [%1]").arg(unit));
}

void InfiniteFiberTadWidget::setViewMode(bool expanded)
{
    // Hiding the container leaves each child's own visibility alone, so fields hidden for this
    // profile stay hidden when the form is expanded again.
    content->setVisible(expanded);
}

void InfiniteFiberTadWidget::getPer()
{
    reference = perpendicularUnitVector(editVector(direction));
    // Shown here directly, because setting the rotation to "0" sends no signal when it is "0"
    // already, and calculatePer would then not run.
    showVector(perpendicular, reference, false);
    rotation->setText(QStringLiteral("0"));
}

void InfiniteFiberTadWidget::calculatePer()
{
    // Turns the stored reference, not the vector on show, so typing 30 and then 40 gives 40
    // degrees and not 70.
    showVector(perpendicular, turnedPerpendicular(editVector(direction), reference, editValue(rotation)), false);
}

}  // namespace tessaro
