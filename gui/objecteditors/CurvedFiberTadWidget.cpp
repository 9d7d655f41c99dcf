/*
 * Edits a fibre that runs along a table of points with one cross-section profile. The profile name
 * given at construction decides which size, count and rotation fields are visible. The
 * perpendicular is not typed in but results from the reference vector, the first segment and the
 * rotation angle. Saving turns neighbouring points into segments of a CurvedFiberTAD, and loading
 * reads one and fills the fields from it with signals blocked. Table and sizes are shown in the
 * current unit and stored in metres.
 */
#include "gui/objecteditors/CurvedFiberTadWidget.h"

#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "gui/objecteditors/FiberProfileFields.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/objects/TadGeometry.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>

namespace tessaro {

using namespace editorfields;
using namespace fiberfields;

CurvedFiberTadWidget::CurvedFiberTadWidget(int id, const QString& profileName_)
    : TadSettingsWidget(id), profileName(profileName_), m_plain(plainProfileName(profileName_))
{
    // Margins around the tab widget and the style's page margins would take
    // the width the captions need in the object list's editor column.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    pages = new QTabWidget(this);
    grid->addWidget(pages, 0, 0);

    auto* shape = new QWidget(pages);
    auto* g = new QGridLayout(shape);
    g->setContentsMargins(2, 2, 2, 2);
    sizeLabel = new QLabel(sizeCaption(m_plain) + QStringLiteral(" [m]"), shape);
    innerLabel = new QLabel(QStringLiteral("Inner Diameter [m]"), shape);
    auto* rotationLabel = new QLabel(QStringLiteral("Rotation about Direction [%1]").arg(degreeSign()), shape);
    auto* perpendicularLabel = new QLabel(QStringLiteral("Perpendicular"), shape);
    perpendicularLabel->setEnabled(false);
    countLabel = new QLabel(QStringLiteral("Number of Leaves"), shape);
    count = new QSpinBox(shape);
    roundedEndings = new QCheckBox(QStringLiteral("Rounded Endings"), shape);
    rotation = makeEdit(shape, QString());
    g->addWidget(sizeLabel, 2, 0, 1, 2);
    g->addWidget(innerLabel, 4, 0, 1, 2);
    g->addWidget(rotationLabel, 6, 0, 1, 2);
    g->addWidget(rotation, 6, 2, 1, 2);
    g->addWidget(perpendicularLabel, 8, 0);
    g->addWidget(countLabel, 10, 0, 1, 2);
    g->addWidget(count, 10, 2, 1, 2);
    g->addWidget(roundedEndings, 11, 0, 1, 3);
    // The first two sizes share row 2 and the last two row 4, each pair in columns 2 and 3 beside
    // its label.
    for (int i = 0; i < 4; ++i) {
        sizes[i] = makeEdit(shape, QString());
        g->addWidget(sizes[i], i < 2 ? 2 : 4, 2 + i % 2);
    }
    for (int i = 0; i < 3; ++i) {
        perpendicular[i] = makeEdit(shape, QString());
        perpendicular[i]->setEnabled(false);
        g->addWidget(perpendicular[i], 8, i + 1);
    }
    pages->addTab(shape, QStringLiteral("Fiber Shape"));

    auto* pointPage = new QWidget(pages);
    auto* p = new QGridLayout(pointPage);
    numberOfPoints = new QSpinBox(pointPage);
    numberOfPoints->setRange(1, 10000);
    points = new QTableWidget(0, 3, pointPage);
    p->addWidget(new QLabel(QStringLiteral("Number of Points"), pointPage), 0, 0);
    p->addWidget(numberOfPoints, 0, 1);
    p->addWidget(points, 1, 0, 1, 2);
    pages->addTab(pointPage, QStringLiteral("Points"));

    // A negative slot means the profile lacks that field. The four edits stand for fields 0, 1, 4
    // and 5 of eight, hence i + 2 for the second pair; writeToMap and readFromMap use the same
    // mapping.
    const FieldSlots used = shortFiberSlots(m_plain, false);
    for (int i = 0; i < 4; ++i)
        sizes[i]->setVisible(used[i < 2 ? i : i + 2] >= 0);
    innerLabel->setVisible(used[4] >= 0);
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

    // The defaults are in metres and are set before the connections below, so they report no edit.
    // The spin box's 4 has to match the four points by hand.
    fillTable(points, {{0.0, 0.0, 0.0}, {2.5e-5, 0.0, 0.0}, {5e-5, 1e-5, 0.0}, {7.5e-5, 2e-5, 1e-5}});
    numberOfPoints->setValue(4);
    labelRows(points, QStringLiteral("Point "));
    refreshHeaders();
    const char* sizeTexts[4] = {"2e-5", "1e-5", "1.5e-5", "0.5e-5"};
    for (int i = 0; i < 4; ++i)
        sizes[i]->setText(QString::fromLatin1(sizeTexts[i]));
    count->setValue(4);
    rotation->setText(QStringLiteral("0"));
    showVector(perpendicular, reference, false);

    connect(numberOfPoints, &QSpinBox::valueChanged, this, &CurvedFiberTadWidget::changeNumRows);
    // Connected ahead of emitObEdited for the same field, so the perpendicular is already turned
    // when the edit is reported.
    connect(rotation, &QLineEdit::textChanged, this, &CurvedFiberTadWidget::calculatePer);
    for (QLineEdit* edit : sizes)
        connect(edit, &QLineEdit::textChanged, this, &CurvedFiberTadWidget::emitObEdited);
    connect(rotation, &QLineEdit::textChanged, this, &CurvedFiberTadWidget::emitObEdited);
    connect(count, &QSpinBox::valueChanged, this, &CurvedFiberTadWidget::emitObEdited);
    connect(roundedEndings, &QCheckBox::stateChanged, this, &CurvedFiberTadWidget::emitObEdited);
    connect(numberOfPoints, &QSpinBox::textChanged, this, &CurvedFiberTadWidget::emitObEdited);
    connect(points, &QTableWidget::cellChanged, this, &CurvedFiberTadWidget::emitObEdited);
}

void CurvedFiberTadWidget::refreshHeaders()
{
    points->setHorizontalHeaderLabels({QStringLiteral("X [%1]").arg(m_unit), QStringLiteral("Y [%1]").arg(m_unit),
                                       QStringLiteral("Z [%1]").arg(m_unit)});
}

// The result is neither normalised nor converted: it has the length and unit of the table's
// values.
Vec3<double> CurvedFiberTadWidget::firstSegment() const
{
    if (points->rowCount() < 2)
        return {};
    const std::vector<Vec3<double>> p = tablePoints(points);
    return {p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z};
}

// Sizes and points are divided by the unit factor to get metres, so 20 at a factor of 1e6 is
// stored as 2e-5. The angle itself is not handed over, just the perpendicular it produced.
void CurvedFiberTadWidget::writeToMap(SettingsMap& map)
{
    const double f = m_unitFactor;
    std::array<double, 8> fields{};
    for (int i = 0; i < 4; ++i)
        fields[i < 2 ? i : i + 2] = editValue(sizes[i]) / f;
    ProfileValues values;
    fieldsToValues(fields, shortFiberSlots(m_plain, false), false, values);
    values.count = count->value();
    // The form has one profile for the whole fibre, so both perpendiculars get the same vector.
    values.perpendicular1 = values.perpendicular2 = editVector(perpendicular);
    const int ends = roundedEndings->isChecked() ? FiberEndType::Rounded : FiberEndType::Flat;
    CurvedFiberTAD fibre(ends, ends, buildProfile(m_plain, false, values));
    std::vector<Vec3<double>> p = tablePoints(points);
    for (Vec3<double>& q : p)
        q = {q.x / f, q.y / f, q.z / f};
    // Consecutive points share an end: four points give three segments. Writing the test as j + 1
    // < size avoids an unsigned wrap-around for an empty list, and a single point gives no
    // segment.
    for (std::size_t j = 0; j + 1 < p.size(); ++j)
        fibre.addSegment(p[j], p[j + 1]);
    fibre.writeToMap(map);
}

// The unit goes back to metres first, because the stored values are in metres and a later setUnit
// converts from this factor.
void CurvedFiberTadWidget::readFromMap(SettingsMap& map)
{
    m_unitFactor = 1.0;
    m_unit = QStringLiteral("m");
    blockInputSignals(true);
    reference = {0.0, 1.0, 0.0};
    CurvedFiberTAD fibre(m_plain);
    QString errors;
    fibre.readFromMap(map, errors);

    const ProfileValues values = profileValues(fibre.profile(), 4);
    std::array<double, 8> fields{};
    // The reverse of fieldsToValues in writeToMap; both must use the same slots, or sizes would
    // land in the wrong edits.
    valuesToFields(values, shortFiberSlots(m_plain, false), fields);
    for (int i = 0; i < 4; ++i)
        sizes[i]->setText(exactText(fields[i < 2 ? i : i + 2]));

    // A fibre without segments keeps one point at the origin, which writes
    // it back without segments.
    std::vector<std::vector<double>> rows;
    for (const Vec3<double>& q : fibre.getPoints())
        rows.push_back({q.x, q.y, q.z});
    if (rows.empty())
        rows.push_back({0.0, 0.0, 0.0});
    fillTable(points, rows);
    refreshHeaders();
    labelRows(points, QStringLiteral("Point "));
    // Signals are blocked, so changeNumRows does not run; that is why the rows were labelled
    // above.
    numberOfPoints->setValue(points->rowCount());
    // One check box stands for both ends: the first end decides here, any type other than Flat
    // counts as rounded, and writeToMap gives both ends the same type.
    roundedEndings->setChecked(fibre.endType1() != FiberEndType::Flat);
    count->setValue(values.count);

    // Needs the table filled, since the reference comes from the first segment. It also resets
    // rotation and perpendicular, so the stored values have to follow it.
    getPer();
    rotation->setText(numberText(rotationDegrees(values.perpendicular1, reference, firstSegment())));
    // Shows the stored vector itself; with the rotation's signals blocked, calculatePer does not
    // replace it with a recomputed one.
    showVector(perpendicular, values.perpendicular1, true);
    blockInputSignals(false);
}

// Covers the inputs connected in the constructor; one added there belongs here too, or loading
// would report edits.
void CurvedFiberTadWidget::blockInputSignals(bool block)
{
    for (QLineEdit* edit : sizes)
        edit->blockSignals(block);
    rotation->blockSignals(block);
    count->blockSignals(block);
    roundedEndings->blockSignals(block);
    points->blockSignals(block);
    numberOfPoints->blockSignals(block);
}

// Converts from the old factor to the new one, so the old one is saved before it is overwritten.
// Rotation and perpendicular have no length and stay as they are. The table headers read m_unit,
// which must be set first.
void CurvedFiberTadWidget::setUnit(double factor, const QString& unit)
{
    const double old = m_unitFactor;
    m_unitFactor = factor;
    m_unit = unit;
    convertTable(points, old, factor);
    for (QLineEdit* edit : sizes)
        convertLength(edit, old, factor);
    refreshHeaders();
    sizeLabel->setText(QStringLiteral("%1 [%2]").arg(sizeCaption(m_plain), unit));
    innerLabel->setText(QStringLiteral("Inner Diameter [%1]").arg(unit));
}

void CurvedFiberTadWidget::setViewMode(bool expanded)
{
    pages->setVisible(expanded);
}

// Shows the vector itself because readFromMap calls this with the rotation's signals blocked, when
// setting the text does not run calculatePer.
void CurvedFiberTadWidget::getPer()
{
    reference = perpendicularUnitVector(firstSegment());
    showVector(perpendicular, reference, false);
    rotation->setText(QStringLiteral("0"));
}

// Turns the reference, not the vector on display, so successive angles replace each other instead
// of adding up.
void CurvedFiberTadWidget::calculatePer()
{
    // A single point has no axis to turn about.
    if (points->rowCount() < 2) {
        showVector(perpendicular, {}, false);
        return;
    }
    showVector(perpendicular, turnedPerpendicular(firstSegment(), reference, editValue(rotation)), false);
}

// Rows are added or removed at the end, so the remaining points keep their values; the labels are
// renewed to cover added rows.
void CurvedFiberTadWidget::changeNumRows(int n)
{
    points->setRowCount(n);
    labelRows(points, QStringLiteral("Point "));
}

}  // namespace tessaro
