#pragma once

#include "core/settings/Vec3.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

class QTableWidget;

namespace tessaro {

class FiberProfile;

namespace fiberfields {

// What the four fibre editors share: the profile words, the sizes of a
// cross-section at the fibre start and end, and the building of a profile
// from them and back.

// "Circular" ... "Cellulose"; "General" in front is dropped and a word that
// is none of the seven counts as "Circular".
QString plainProfileName(const QString& profileName);
bool isGeneralProfileName(const QString& profileName);
// The profiles that are turned about the fibre axis.
bool profileHasDirection(const QString& plainName);

// The sizes of one end, in metres, as the editors show them: 0 the diameter
// (rectangle: first side), 1 the second diameter (rectangle: second side;
// rosetta: the amplitude as a length), 2 and 3 the inner diameters (hollow
// uses 2 alone). Unused slots are 0.
using EndSizes = std::array<double, 4>;

struct ProfileValues
{
    EndSizes start{};
    EndSizes end{};
    int count = 4;
    Vec3<double> perpendicular1{0.0, 1.0, 0.0};
    Vec3<double> perpendicular2{0.0, 1.0, 0.0};
};

// The profile of a plain name; a constant one takes the start sizes.
std::unique_ptr<FiberProfile> buildProfile(const QString& plainName, bool general, const ProfileValues& values);
// The inverse; the count stays defaultCount for profiles without one.
ProfileValues profileValues(const FiberProfile& profile, int defaultCount);

// Where each of eight input fields lives in ProfileValues: 4 * end + slot
// (end 0 the start, 1 the end), or -1 for a field the profile does not use.
using FieldSlots = std::array<int, 8>;

// The short fibre's fields 1a, 1b, 2a, 2b, 3a, 3b, 4a, 4b; the plain
// profiles use 1a, 1b, 3a, 3b as the slots 0 to 3 of both ends.
FieldSlots shortFiberSlots(const QString& plainName, bool general);
// The cells of a general curved fibre's segment row.
FieldSlots segmentRowSlots(const QString& plainName);

void valuesToFields(const ProfileValues& values, const FieldSlots& slots, std::array<double, 8>& fields);
// Fields without a slot are left out; a constant profile copies its start
// sizes to the end.
void fieldsToValues(const std::array<double, 8>& fields, const FieldSlots& slots, bool general,
                    ProfileValues& values);

// "Diameter", "Side Length" or "Dia. and Amplitude", the caption of the
// outer sizes.
QString sizeCaption(const QString& plainName);
// "Number of Edges", "Number of Leaves", or empty for a profile without count.
QString countCaption(const QString& plainName);

// The rotation in degrees, [0, 360), of perpendicular about axis from
// reference; 90 for a zero reference, never NaN.
double rotationDegrees(const Vec3<double>& perpendicular, const Vec3<double>& reference, const Vec3<double>& axis);
// The perpendicular of reference turned by degrees about direction.
Vec3<double> turnedPerpendicular(const Vec3<double>& direction, const Vec3<double>& reference, double degrees);

// Tables of text cells: a cell never filled or not a number reads as 0.
double cellValue(const QTableWidget* table, int row, int column);
// Creates the cell where there is none; with the table's signals as they are.
void setCellText(QTableWidget* table, int row, int column, const QString& text);
std::vector<Vec3<double>> tablePoints(const QTableWidget* table);
// Rows of values shown exactly; the row count follows the list.
void fillTable(QTableWidget* table, const std::vector<std::vector<double>>& rows);
// Vertical labels prefix + 1, prefix + 2, ...
void labelRows(QTableWidget* table, const QString& prefix);
// Every cell rewritten from the old to the new length factor, signals blocked.
void convertTable(QTableWidget* table, double oldFactor, double newFactor);

}  // namespace fiberfields
}  // namespace tessaro
