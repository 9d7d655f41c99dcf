#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace tessaro {

// Unit texts are written once in a plain-ASCII markup ("%mu", "%pow2", ...)
// and converted for display: to characters for widgets, to entities for HTML.
QString unitMarkupToText(QString text);
QString unitMarkupToHtml(QString text);

// A length in metres with a unit chosen by its size (nm, micrometre, mm, m, km).
QString lengthToText(double metres, bool withVoxelPrefix = false);
QString lengthToHtml(double metres);
// The unit alone; factor converts metres into it.
QString lengthUnit(double metres, double& factor);

QString byteSizeToText(double bytes);
QString durationToText(double seconds);

QString twoDigitNumber(int n);
// Leading "0" characters are put in front of the whole text, sign included.
QString zeroPaddedNumber(int n, std::uint8_t width);
double roundToSignificant(double x, std::uint8_t digits);

QString degreeSign();
QString superscriptTwo();
QString micrometreText();
QString sigmaSign();
QString kappaSign();
QString tauSign();

// cells are consumed from the front in row order; missing ones stay empty.
QString makeHtmlTable(int rows, int columns, QStringList cells, bool highlightTensor, int border, int padding);
// Nine cells in row order; each column's largest magnitude is bold.
QString makeHtmlTensorTable(const QStringList& cells);
// The same 3x3 table under the name the principal-axes reports use: border 1,
// padding 5, in each column the first cell of largest magnitude (the cell
// read as a number) bold, row 0 for a column of zeros.
QString makeHtmlAxesTable(const QStringList& cells);

}  // namespace tessaro
