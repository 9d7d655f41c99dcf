/*
 * Edits a straight fibre segment: the inputs hold two end points, eight cross-section sizes and
 * the rotations, and a FiniteFiberTAD carries them to and from the settings. The slots from
 * shortFiberSlots tie the size inputs to the profile's values, and visibility, writing and reading
 * all go by them. A changed end point or rotation first renews the read-only perpendiculars and
 * then reports the edit, because writing takes the perpendiculars from their inputs and not from
 * the angles. Reading leaves lengths in metres, so setUnit has to follow for any other display
 * unit.
 */
#include "gui/objecteditors/ShortFiberTadWidget.h"

#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "gui/objecteditors/FiberProfileFields.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/objects/TadGeometry.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace tessaro {

using namespace editorfields;
using namespace fiberfields;

// Creates the full set of inputs for every profile and hides those without a use, so the other
// methods can walk whole arrays without null checks. The order is layout, visibility, default
// texts, connections.
ShortFiberTadWidget::ShortFiberTadWidget(int id, const QString& profileName_)
    : TadSettingsWidget(id), profileName(profileName_), m_plain(plainProfileName(profileName_)),
      m_general(isGeneralProfileName(profileName_))
{
    // The pages keep their own margins; a second pair around the tab widget
    // would take the width the captions need in the object list's column.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    pages = new QTabWidget(this);
    grid->addWidget(pages, 1, 0);

    auto* general = new QWidget(pages);
    auto* g = new QGridLayout(general);
    g->setContentsMargins(2, 2, 2, 2);
    g->setHorizontalSpacing(2);
    point1Label = new QLabel(QStringLiteral("Point1 [m]"), general);
    point2Label = new QLabel(QStringLiteral("Point2 [m]"), general);
    sizeLabel = new QLabel(sizeCaption(m_plain) + QStringLiteral(" [m]"), general);
    innerLabel = new QLabel(QStringLiteral("Inner Diameter [m]"), general);
    roundedEndings = new QCheckBox(QStringLiteral("Rounded Endings"), general);
    countLabel = new QLabel(QStringLiteral("Number of Leaves"), general);
    count = new QSpinBox(general);
    g->addWidget(point1Label, 0, 0);
    g->addWidget(point2Label, 1, 0);
    g->addWidget(sizeLabel, 2, 0, 1, 2);
    g->addWidget(innerLabel, 4, 0, 1, 2);
    g->addWidget(roundedEndings, 5, 0, 1, 2);
    g->addWidget(countLabel, 6, 0, 1, 2);
    g->addWidget(count, 6, 2, 1, 2);
    for (int i = 0; i < 3; ++i) {
        point1[i] = makeEdit(general, QString());
        point2[i] = makeEdit(general, QString());
        g->addWidget(point1[i], 0, i + 1);
        g->addWidget(point2[i], 1, i + 1);
    }
    // 1a/1b in row 2, 2a/2b in row 3, 3a/3b in row 4, 4a/4b in row 5.
    for (int i = 0; i < 8; ++i) {
        sizes[i] = makeEdit(general, QString());
        // Quotient and remainder give row and column: i = 5, which is 3b, goes to row 4, column 3.
        g->addWidget(sizes[i], 2 + i / 2, 2 + i % 2);
    }
    pages->addTab(general, QStringLiteral("General"));

    auto* rotationPage = new QWidget(pages);
    auto* r = new QGridLayout(rotationPage);
    // The style's page margins would cut the rotation caption in the object
    // list's editor column.
    r->setContentsMargins(2, 2, 2, 2);
    r->addWidget(new QLabel(QStringLiteral("Rotation about Direction [%1]").arg(degreeSign()), rotationPage), 0, 0,
                 1, 2);
    auto* perpendicularLabel = new QLabel(QStringLiteral("Perpendicular"), rotationPage);
    perpendicularLabel->setEnabled(false);
    r->addWidget(perpendicularLabel, 2, 0);
    for (int k = 0; k < 2; ++k) {
        rotations[k] = makeEdit(rotationPage, QString());
        r->addWidget(rotations[k], k, 2, 1, 2);
        for (int i = 0; i < 3; ++i) {
            perpendiculars[k][i] = makeEdit(rotationPage, QString());
            perpendiculars[k][i]->setEnabled(false);
            r->addWidget(perpendiculars[k][i], 2 + k, i + 1);
        }
    }

    // Visibility by profile: exactly the fields the profile uses.
    const FieldSlots used = shortFiberSlots(m_plain, m_general);
    // A negative slot marks an input without a place in this profile's values. It is hidden but
    // still exists and keeps its text.
    for (int i = 0; i < 8; ++i)
        sizes[i]->setVisible(used[i] >= 0);
    // Indices 4 and 5 are the pair 3a/3b, which shares row 4 with this label.
    innerLabel->setVisible(used[4] >= 0 || used[5] >= 0);
    const QString countText = countCaption(m_plain);
    countLabel->setText(countText.isEmpty() ? QStringLiteral("Number of Leaves") : countText);
    // An empty caption means the profile has no count, so label and spin box go together.
    countLabel->setVisible(!countText.isEmpty());
    count->setVisible(!countText.isEmpty());
    const bool turned = profileHasDirection(m_plain);
    // The page is kept even for a profile without a direction, because reading and calculatePer
    // fill its inputs regardless. As a child of pages outside the tabs it would appear together
    // with them unless hidden explicitly.
    if (turned)
        pages->addTab(rotationPage, QStringLiteral("Profile Rotation"));
    else
        rotationPage->hide();
    // Only a profile that both has a direction and varies along the fibre shows a second rotation.
    const bool second = turned && m_general;
    rotations[1]->setVisible(second);
    for (QLineEdit* edit : perpendiculars[1])
        edit->setVisible(second);

    // Defaults, before the connections so that construction emits nothing.
    const char* sizeTexts[8] = {"2e-5", "1e-5", "2e-5", "1e-5", "1.5e-5", "0.5e-5", "1.5e-5", "0.5e-5"};
    for (int i = 0; i < 3; ++i) {
        point1[i]->setText(QStringLiteral("0"));
        point2[i]->setText(i == 0 ? QStringLiteral("3e-5") : QStringLiteral("0"));
    }
    for (int i = 0; i < 8; ++i)
        sizes[i]->setText(QString::fromLatin1(sizeTexts[i]));
    count->setValue(4);
    for (int k = 0; k < 2; ++k) {
        rotations[k]->setText(QStringLiteral("0"));
        // Nothing has to be calculated at rotation 0: the default axis runs along x from 0 to
        // 3e-5, and the initial references (0, -1, 0) are already perpendicular to it.
        showVector(perpendiculars[k], references[k], false);
    }

    // The perpendiculars are brought up to date before the host hears of the edit.
    for (int i = 0; i < 3; ++i) {
        connect(point1[i], &QLineEdit::textChanged, this, &ShortFiberTadWidget::pointChanged);
        connect(point2[i], &QLineEdit::textChanged, this, &ShortFiberTadWidget::pointChanged);
    }
    connect(rotations[0], &QLineEdit::textChanged, this, &ShortFiberTadWidget::calculatePer1);
    connect(rotations[1], &QLineEdit::textChanged, this, &ShortFiberTadWidget::calculatePer2);
    // Qt runs slots in the order of their connection. lengthEdits() contains the point inputs too,
    // so these connections have to stay behind those to pointChanged and calculatePer1/2;
    // otherwise a host that writes the object on objectEdited would get the previous
    // perpendiculars.
    for (QLineEdit* edit : lengthEdits())
        connect(edit, &QLineEdit::textChanged, this, &ShortFiberTadWidget::emitObEdited);
    for (QLineEdit* edit : rotations)
        connect(edit, &QLineEdit::textChanged, this, &ShortFiberTadWidget::emitObEdited);
    connect(count, &QSpinBox::valueChanged, this, &ShortFiberTadWidget::emitObEdited);
    connect(roundedEndings, &QCheckBox::stateChanged, this, &ShortFiberTadWidget::emitObEdited);
}

// The 3 + 3 + 8 = 14 inputs that hold a length, hidden ones included. Rotations and perpendiculars
// stay out, since a change of unit must not scale them.
QList<QLineEdit*> ShortFiberTadWidget::lengthEdits() const
{
    QList<QLineEdit*> edits;
    for (int i = 0; i < 3; ++i)
        edits << point1[i];
    for (int i = 0; i < 3; ++i)
        edits << point2[i];
    for (QLineEdit* edit : sizes)
        edits << edit;
    return edits;
}

// Stays in display units: the factor common to both points changes the length of the axis but not
// its direction. Equal points give the zero vector.
Vec3<double> ShortFiberTadWidget::axis() const
{
    const Vec3<double> a = editVector(point1);
    const Vec3<double> b = editVector(point2);
    return {b.x - a.x, b.y - a.y, b.z - a.z};
}

// Lengths are divided by the unit factor to get metres: at factor 1e6 a shown 30 becomes 3e-5. The
// perpendiculars are directions and go in undivided.
void ShortFiberTadWidget::writeToMap(SettingsMap& map)
{
    const double f = m_unitFactor;
    const Vec3<double> a = editVector(point1);
    const Vec3<double> b = editVector(point2);
    std::array<double, 8> fields{};
    for (int i = 0; i < 8; ++i)
        fields[i] = editValue(sizes[i]) / f;
    ProfileValues values;
    fieldsToValues(fields, shortFiberSlots(m_plain, m_general), m_general, values);
    values.count = count->value();
    values.perpendicular1 = editVector(perpendiculars[0]);
    // A profile that does not vary has one orientation, so the first perpendicular serves for
    // both.
    values.perpendicular2 = m_general ? editVector(perpendiculars[1]) : values.perpendicular1;
    // One check box stands for both ends, so they are written alike.
    const int ends = roundedEndings->isChecked() ? FiberEndType::Rounded : FiberEndType::Flat;
    FiniteFiberTAD({a.x / f, a.y / f, a.z / f}, {b.x / f, b.y / f, b.z / f}, ends, ends,
                   buildProfile(m_plain, m_general, values))
        .writeToMap(map);
}

void ShortFiberTadWidget::readFromMap(SettingsMap& map)
{
    // The texts set below are in metres. With the factor back at 1, the next setUnit converts them
    // from the right base.
    m_unitFactor = 1.0;
    blockInputSignals(true);
    FiniteFiberTAD fibre(m_plain, m_general);
    QString errors;
    fibre.readFromMap(map, errors);

    const ProfileValues values = profileValues(fibre.profile(), 4);
    std::array<double, 8> fields{};
    valuesToFields(values, shortFiberSlots(m_plain, m_general), fields);
    for (int i = 0; i < 8; ++i)
        sizes[i]->setText(exactText(fields[i]));
    showVector(point1, fibre.getStartPoint(), true);
    showVector(point2, fibre.getEndPoint(), true);
    // The box follows the first end, and every type other than Flat counts as rounded.
    roundedEndings->setChecked(fibre.endType1() != FiberEndType::Flat);
    count->setValue(values.count);

    // Has to come after the points are shown, because axis() reads their inputs. With signals
    // blocked pointChanged does not run, so the references are renewed here.
    const Vec3<double> d = axis();
    const Vec3<double> r = perpendicularUnitVector(d);
    references = {r, r};
    const bool second = m_general && profileHasDirection(m_plain);
    // Where no second rotation is shown, the hidden second row gets a fixed y vector.
    const std::array<Vec3<double>, 2> stored = {
        values.perpendicular1, second ? values.perpendicular2 : Vec3<double>(0.0, 1.0, 0.0)};
    for (int k = 0; k < 2; ++k) {
        // The angle is worked back from the stored perpendicular and the new reference. The
        // perpendicular shown is the stored one, not one recomputed from the angle text, so the
        // detour through the angle cannot alter it.
        rotations[k]->setText(numberText(rotationDegrees(stored[k], references[k], d)));
        showVector(perpendiculars[k], stored[k], true);
    }
    blockInputSignals(false);
}

// The perpendiculars are left out because none of their signals is connected. Blocking is not
// counted: one call with false frees the inputs, however often they were blocked before.
void ShortFiberTadWidget::blockInputSignals(bool block)
{
    for (QLineEdit* edit : lengthEdits())
        edit->blockSignals(block);
    for (QLineEdit* edit : rotations)
        edit->blockSignals(block);
    count->blockSignals(block);
    roundedEndings->blockSignals(block);
}

void ShortFiberTadWidget::setUnit(double factor, const QString& unit)
{
    // The old factor is needed for the conversion and would be lost with the next line. A length
    // of 2e-5 at factor 1 corresponds to 20 at factor 1e6.
    const double old = m_unitFactor;
    m_unitFactor = factor;
    for (QLineEdit* edit : lengthEdits())
        convertLength(edit, old, factor);
    point1Label->setText(QStringLiteral("Point1 [%1]").arg(unit));
    point2Label->setText(QStringLiteral("Point2 [%1]").arg(unit));
    sizeLabel->setText(QStringLiteral("%1 [%2]").arg(sizeCaption(m_plain), unit));
    innerLabel->setText(QStringLiteral("Inner Diameter [%1]").arg(unit));
}

void ShortFiberTadWidget::setViewMode(bool expanded)
{
    // Hides the inner tab widget with all its pages; the editor itself stays in place.
    pages->setVisible(expanded);
}

// Both perpendiculars are renewed even when the second is hidden, since writing a general profile
// reads it as well.
void ShortFiberTadWidget::pointChanged()
{
    const Vec3<double> r = perpendicularUnitVector(axis());
    references = {r, r};
    calculatePer(0);
    calculatePer(1);
}

// textChanged carries the text but no index, so each rotation input has a slot of its own.
void ShortFiberTadWidget::calculatePer1()
{
    calculatePer(0);
}

void ShortFiberTadWidget::calculatePer2()
{
    calculatePer(1);
}

void ShortFiberTadWidget::calculatePer(int k)
{
    showVector(perpendiculars[k], turnedPerpendicular(axis(), references[k], editValue(rotations[k])), false);
}

}  // namespace tessaro
