/*
 * Translates between fibre profile objects and the numbers a form shows, in both directions.
 * buildProfile turns a ProfileValues into a profile, halving diameters to radii, and profileValues
 * undoes it. Between ProfileValues and a row of eight input fields stands a slot layout from
 * shortFiberSlots or segmentRowSlots; valuesToFields and fieldsToValues move the numbers through
 * it, so both directions must be given the same layout. Profile sizes are in metres here, and
 * dividing by the unit factor is left to the caller.
 */
#include "gui/objecteditors/FiberProfileFields.h"

#include "gui/objecteditors/TadSettingsWidget.h"
#include "structure/fibres/AngularFiberProfile.h"
#include "structure/fibres/CelluloseFiberProfile.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/EllipticalFiberProfile.h"
#include "structure/fibres/HollowFiberProfile.h"
#include "structure/fibres/RectangularFiberProfile.h"
#include "structure/fibres/RosettaFiberProfile.h"

#include "gui/objecteditors/EditorFields.h"

#include <QStringList>
#include <QTableWidget>

#include <cmath>
#include <cstdint>

namespace tessaro::fiberfields {

namespace {

constexpr double fibrePi = 3.141592653589793;

const QStringList& plainNames()
{
    static const QStringList names = {QStringLiteral("Circular"),    QStringLiteral("Hollow"),
                                      QStringLiteral("Elliptical"),  QStringLiteral("Rectangular"),
                                      QStringLiteral("Angular"),     QStringLiteral("Rosetta"),
                                      QStringLiteral("Cellulose")};
    return names;
}

// A rosetta stores its amplitude relative to the diameter; a zero diameter
// has none, and 0 keeps NaN out of the block.
double relativeAmplitude(double amplitude, double diameter)
{
    return diameter != 0.0 ? amplitude / diameter : 0.0;
}

// The inverse, cut to 15 digits: 2e-5 m and 0.2 give 4e-6 m, not the
// rounding noise of the product, and dividing again restores the fraction.
double amplitudeLength(double radius, double fraction)
{
    return QString::number(2 * radius * fraction, 'g', 15).toDouble();
}

template <class Profile>
const Profile* as(const FiberProfile& profile)
{
    return dynamic_cast<const Profile*>(&profile);
}

}  // namespace

// Both halves must fit: "GeneralHollow" is general, while "Hollow" and "GeneralFoo" are not. The 7
// is the length of "General".
bool isGeneralProfileName(const QString& profileName)
{
    return profileName.startsWith(QLatin1String("General")) &&
           plainNames().contains(profileName.mid(7));
}

// The prefix is cut off only when a known word follows it, so "GeneralFoo" stays whole, is not
// found in the list and ends as "Circular".
QString plainProfileName(const QString& profileName)
{
    const QString name = isGeneralProfileName(profileName) ? profileName.mid(7) : profileName;
    return plainNames().contains(name) ? name : QStringLiteral("Circular");
}

bool profileHasDirection(const QString& plainName)
{
    return plainName != QLatin1String("Circular") && plainName != QLatin1String("Hollow");
}

// The name must be plain, since one that matches no branch, "GeneralHollow" included, falls
// through to the circular profile at the end. In the constant case the end sizes and the second
// perpendicular are not used.
std::unique_ptr<FiberProfile> buildProfile(const QString& name, bool general, const ProfileValues& v)
{
    const EndSizes& a = v.start;
    const EndSizes& b = v.end;
    Vec3<double> p1 = v.perpendicular1;
    Vec3<double> p2 = v.perpendicular2;
    // A negative count becomes 0 first, as the cast would turn -1 into 4294967295. The angular
    // profile takes this unsigned count; the rosetta gets the signed one unchanged.
    const auto count = static_cast<std::uint32_t>(v.count < 0 ? 0 : v.count);
    if (name == QLatin1String("Hollow")) {
        if (general)
            return std::make_unique<HollowFiberProfile>(a[0] / 2, b[0] / 2, a[2] / 2, b[2] / 2);
        return std::make_unique<HollowFiberProfile>(a[0] / 2, a[2] / 2);
    }
    if (name == QLatin1String("Elliptical")) {
        if (general)
            return std::make_unique<EllipticalFiberProfile>(a[0] / 2, a[1] / 2, b[0] / 2, b[1] / 2, p1, p2);
        return std::make_unique<EllipticalFiberProfile>(a[0] / 2, a[1] / 2, p1);
    }
    // Sides go in at full length. Halving them like diameters would shrink the rectangle with each
    // read and write, since profileValues does not double them.
    if (name == QLatin1String("Rectangular")) {
        if (general)
            return std::make_unique<RectangularFiberProfile>(a[0], a[1], b[0], b[1], p1, p2);
        return std::make_unique<RectangularFiberProfile>(a[0], a[1], p1);
    }
    if (name == QLatin1String("Angular")) {
        if (general)
            return std::make_unique<AngularFiberProfile>(a[0] / 2, b[0] / 2, count, p1, p2);
        return std::make_unique<AngularFiberProfile>(a[0] / 2, count, p1);
    }
    // Slot 1 is a length here, while the profile wants a fraction of the diameter: an amplitude of
    // 4e-6 on a diameter of 2e-5 becomes 0.2.
    if (name == QLatin1String("Rosetta")) {
        if (general)
            return std::make_unique<RosettaFiberProfile>(a[0] / 2, b[0] / 2, relativeAmplitude(a[1], a[0]),
                                                         relativeAmplitude(b[1], b[0]), v.count, p1, p2);
        return std::make_unique<RosettaFiberProfile>(a[0] / 2, relativeAmplitude(a[1], a[0]), v.count, p1);
    }
    if (name == QLatin1String("Cellulose")) {
        if (general)
            return std::make_unique<CelluloseFiberProfile>(a[0] / 2, a[1] / 2, b[0] / 2, b[1] / 2, a[2] / 2,
                                                           a[3] / 2, b[2] / 2, b[3] / 2, p1, p2);
        return std::make_unique<CelluloseFiberProfile>(a[0] / 2, a[1] / 2, a[2] / 2, a[3] / 2, p1);
    }
    if (general)
        return std::make_unique<CircularFiberProfile>(a[0] / 2, b[0] / 2);
    return std::make_unique<CircularFiberProfile>(a[0] / 2);
}

// Tries one concrete type after the other; a profile that matches none leaves the sizes at 0 and
// the count at defaultCount.
ProfileValues profileValues(const FiberProfile& profile, int defaultCount)
{
    ProfileValues v;
    v.count = defaultCount;
    if (profile.hasOrientation()) {
        v.perpendicular1 = profile.perpendicular1();
        v.perpendicular2 = profile.perpendicular2();
    }
    // Diameters are twice the radii; sides stay; the rosetta amplitude
    // becomes a length again.
    if (const auto* p = as<CircularFiberProfile>(profile)) {
        v.start[0] = 2 * p->radius1();
        v.end[0] = 2 * p->radius2();
    } else if (const auto* p = as<HollowFiberProfile>(profile)) {
        v.start = {2 * p->outerRadius1(), 0.0, 2 * p->innerRadius1(), 0.0};
        v.end = {2 * p->outerRadius2(), 0.0, 2 * p->innerRadius2(), 0.0};
    } else if (const auto* p = as<EllipticalFiberProfile>(profile)) {
        v.start = {2 * p->startSizes()[0], 2 * p->startSizes()[1], 0.0, 0.0};
        v.end = {2 * p->endSizes()[0], 2 * p->endSizes()[1], 0.0, 0.0};
    } else if (const auto* p = as<RectangularFiberProfile>(profile)) {
        v.start = {p->startSizes()[0], p->startSizes()[1], 0.0, 0.0};
        v.end = {p->endSizes()[0], p->endSizes()[1], 0.0, 0.0};
    } else if (const auto* p = as<AngularFiberProfile>(profile)) {
        v.start[0] = 2 * p->startSizes()[0];
        v.end[0] = 2 * p->endSizes()[0];
        v.count = static_cast<int>(p->numberOfEdges());
    } else if (const auto* p = as<RosettaFiberProfile>(profile)) {
        v.start = {2 * p->startSizes()[0], amplitudeLength(p->startSizes()[0], p->startSizes()[1]), 0.0, 0.0};
        v.end = {2 * p->endSizes()[0], amplitudeLength(p->endSizes()[0], p->endSizes()[1]), 0.0, 0.0};
        v.count = p->numberOfLeaves();
    } else if (const auto* p = as<CelluloseFiberProfile>(profile)) {
        for (int i = 0; i < 4; ++i) {
            v.start[i] = 2 * p->startSizes()[i];
            v.end[i] = 2 * p->endSizes()[i];
        }
    }
    return v;
}

// The inner sizes start at field 3a whatever the outer ones use, so a general hollow profile gives
// {0, 4, -1, -1, 2, 6, -1, -1}: 1a and 1b take the outer diameter at start and end, 3a and 3b the
// inner one.
FieldSlots shortFiberSlots(const QString& name, bool general)
{
    constexpr int S = 0;
    constexpr int E = 4;
    if (!general) {
        if (name == QLatin1String("Circular") || name == QLatin1String("Angular"))
            return {S + 0, -1, -1, -1, -1, -1, -1, -1};
        if (name == QLatin1String("Hollow"))
            return {S + 0, -1, -1, -1, S + 2, -1, -1, -1};
        if (name == QLatin1String("Cellulose"))
            return {S + 0, S + 1, -1, -1, S + 2, S + 3, -1, -1};
        return {S + 0, S + 1, -1, -1, -1, -1, -1, -1};
    }
    if (name == QLatin1String("Circular") || name == QLatin1String("Angular"))
        return {S + 0, E + 0, -1, -1, -1, -1, -1, -1};
    if (name == QLatin1String("Hollow"))
        return {S + 0, E + 0, -1, -1, S + 2, E + 2, -1, -1};
    if (name == QLatin1String("Cellulose"))
        return {S + 0, S + 1, E + 0, E + 1, S + 2, S + 3, E + 2, E + 3};
    // Two sizes per end: each row one end.
    return {S + 0, S + 1, E + 0, E + 1, -1, -1, -1, -1};
}

// The order must follow the column headings of the segment table. Used cells come without gaps, as
// the table has just as many columns as its profile needs: hollow has its inner sizes in cells 2
// and 3, where shortFiberSlots puts them in 4 and 5.
FieldSlots segmentRowSlots(const QString& name)
{
    constexpr int S = 0;
    constexpr int E = 4;
    if (name == QLatin1String("Circular") || name == QLatin1String("Angular"))
        return {S + 0, E + 0, -1, -1, -1, -1, -1, -1};
    if (name == QLatin1String("Hollow"))
        return {S + 0, E + 0, S + 2, E + 2, -1, -1, -1, -1};
    // The rosetta is paired by size, not by end: both diameters, then both amplitudes, unlike the
    // order 0, 1, 4, 5 it gets from shortFiberSlots.
    if (name == QLatin1String("Rosetta"))
        return {S + 0, E + 0, S + 1, E + 1, -1, -1, -1, -1};
    if (name == QLatin1String("Cellulose"))
        return {S + 0, S + 1, E + 0, E + 1, S + 2, S + 3, E + 2, E + 3};
    return {S + 0, S + 1, E + 0, E + 1, -1, -1, -1, -1};
}

// Unused fields are set to 0, so the array needs no clearing beforehand. Slot 6, for example,
// reads values.end[2], an inner diameter at the fibre end.
void valuesToFields(const ProfileValues& values, const FieldSlots& used, std::array<double, 8>& fields)
{
    for (int i = 0; i < 8; ++i) {
        const int s = used[i];
        fields[i] = s < 0 ? 0.0 : (s < 4 ? values.start[s] : values.end[s - 4]);
    }
}

void fieldsToValues(const std::array<double, 8>& fields, const FieldSlots& used, bool general,
                    ProfileValues& values)
{
    // Clearing first keeps sizes of an earlier profile out of slots that the present one does not
    // use.
    values.start.fill(0.0);
    values.end.fill(0.0);
    for (int i = 0; i < 8; ++i) {
        const int s = used[i];
        if (s >= 4)
            values.end[s - 4] = fields[i];
        else if (s >= 0)
            values.start[s] = fields[i];
    }
    // The slots of a constant profile all lie below 4, so without this copy the end sizes would
    // stay at 0.
    if (!general)
        values.end = values.start;
}

QString sizeCaption(const QString& name)
{
    if (name == QLatin1String("Rectangular"))
        return QStringLiteral("Side Length");
    if (name == QLatin1String("Rosetta"))
        return QStringLiteral("Dia. and Amplitude");
    return QStringLiteral("Diameter");
}

QString countCaption(const QString& name)
{
    if (name == QLatin1String("Angular"))
        return QStringLiteral("Number of Edges");
    if (name == QLatin1String("Rosetta"))
        return QStringLiteral("Number of Leaves");
    return {};
}

// The axis is brought to unit length here, so callers may pass one of any length; a zero axis is
// left as it is instead of being divided by 0.
double rotationDegrees(const Vec3<double>& perpendicular, const Vec3<double>& reference, const Vec3<double>& axis)
{
    Vec3<double> a = axis;
    const double length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    if (length > 0.0)
        a = {a.x / length, a.y / length, a.z / length};
    // |p|·|r| taken as 1: both are unit vectors or the reference is zero,
    // which then gives g = 0 and so 90 degrees.
    return angleAroundAxis(1.0, perpendicular, reference, a) * 180.0 / fibrePi;
}

Vec3<double> turnedPerpendicular(const Vec3<double>& direction, const Vec3<double>& reference, double degrees)
{
    return rotatePerpendicular(direction, reference, degrees * fibrePi / 180.0);
}

double cellValue(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* cell = table->item(row, column);
    if (cell == nullptr)
        return 0.0;
    bool ok = false;
    const double value = cell->text().toDouble(&ok);
    return ok ? value : 0.0;
}

void setCellText(QTableWidget* table, int row, int column, const QString& text)
{
    if (QTableWidgetItem* cell = table->item(row, column))
        cell->setText(text);
    else
        table->setItem(row, column, new QTableWidgetItem(text));
}

std::vector<Vec3<double>> tablePoints(const QTableWidget* table)
{
    std::vector<Vec3<double>> points;
    points.reserve(static_cast<std::size_t>(table->rowCount()));
    for (int r = 0; r < table->rowCount(); ++r)
        points.push_back({cellValue(table, r, 0), cellValue(table, r, 1), cellValue(table, r, 2)});
    return points;
}

// Values past the last column are dropped, so a row of eight fits a table of two columns; with a
// shorter row the remaining cells keep their text. Rows beyond the end of the list are removed
// with their contents.
void fillTable(QTableWidget* table, const std::vector<std::vector<double>>& rows)
{
    table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < table->rowCount(); ++r) {
        const std::vector<double>& row = rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < table->columnCount() && c < static_cast<int>(row.size()); ++c)
            setCellText(table, r, c, editorfields::exactText(row[static_cast<std::size_t>(c)]));
    }
}

void labelRows(QTableWidget* table, const QString& prefix)
{
    QStringList labels;
    for (int r = 0; r < table->rowCount(); ++r)
        labels << prefix + QString::number(r + 1);
    table->setVerticalHeaderLabels(labels);
}

// Treats each cell as a length, so tables of directions must not be passed in. 2.5e-5 shown with
// factor 1 becomes 25 at factor 1e6, and an empty cell is filled with 0. The old factor is a
// divisor and must not be 0.
void convertTable(QTableWidget* table, double oldFactor, double newFactor)
{
    // Remembers the earlier state, so a table that its owner had already blocked stays blocked
    // afterwards.
    const bool was = table->blockSignals(true);
    for (int r = 0; r < table->rowCount(); ++r) {
        for (int c = 0; c < table->columnCount(); ++c) {
            // Cut to 15 digits as the line edits are, so that 2.5e-5 m shows 25 µm.
            const double v = QString::number(cellValue(table, r, c) / oldFactor * newFactor, 'g', 15).toDouble();
            setCellText(table, r, c, editorfields::exactText(v));
        }
    }
    table->blockSignals(was);
}

}  // namespace tessaro::fiberfields
