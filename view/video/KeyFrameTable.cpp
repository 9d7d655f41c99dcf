/*
 * Draws a table of key-frame columns against rows of values and lets the mouse edit both. The
 * mouse events pass the pointer position to pressAt, moveTo and release, which share the selected
 * and dragged indices with the painting code. Columns are kept in ascending frame order, and the
 * value lists of the rows run parallel to keyFrames, so adding, deleting or swapping a column must
 * touch them together. Painting and hit testing repeat the same pixel geometry: a 60 pixel header,
 * a 145 pixel label panel and strips 60 pixels high. A change on one side needs the same change on
 * the other.
 */
#include "view/video/KeyFrameTable.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace tessaro {
namespace {

// The value range of one plotted strip: hi lies near the top edge, lo near the bottom one.
struct Scale
{
    double lo;
    double hi;
};

// The margin of 1 on both sides keeps hi at least 2 above lo, so valueY can divide by the
// difference even when the values are equal. The list -3, 22, 15, 8 gives -4 to 23.
Scale intScale(const QList<qint32>& values)
{
    if (values.isEmpty())
        return {-1.0, 1.0};
    const auto [mn, mx] = std::minmax_element(values.begin(), values.end());
    return {double(*mn) - 1.0, double(*mx) + 1.0};
}

// Same idea with a margin of 0.1: 0.2, 1.0, 1.1, 0.3 gives 0.1 to 1.2.
Scale realScale(const QList<double>& values)
{
    if (values.isEmpty())
        return {-0.1, 0.1};
    const auto [mn, mx] = std::minmax_element(values.begin(), values.end());
    return {*mn - 0.1, *mx + 0.1};
}

// One range across the lists of all components, so that their curves can share the collapsed row.
// The three lists of the Kaese row reach from -3 to 43, which gives -4 to 44; a row without values
// gives -1 to 1.
Scale tripleScale(const KeyFrameTableRow& row)
{
    bool any = false;
    qint32 mn = 0;
    qint32 mx = 0;
    for (const QList<qint32>& list : row.intValues)
        for (qint32 v : list) {
            mn = any ? std::min(mn, v) : v;
            mx = any ? std::max(mx, v) : v;
            any = true;
        }
    return {double(mn) - 1.0, double(mx) + 1.0};
}

// Boolean rows take the default branch too. value(0) yields an empty list when the row has none,
// and intScale then answers -1 to 1.
Scale rowScale(const KeyFrameTableRow& row)
{
    switch (row.kind) {
    case Real:
        return realScale(row.realValues);
    case IntegerTriple:
        return tripleScale(row);
    default:
        return intScale(row.intValues.value(0));
    }
}

// Maps hi to 5 pixels below top and lo to 45 pixels below it. For 22 on the scale -4 to 23 with
// top 60, the fraction from above is 1/27, so the offset is 6.48, cut to 6, and y is 66. moveTo
// holds the inverse of this formula.
int valueY(double v, int top, Scale s)
{
    return top + int(std::trunc((1.0 - (v - s.lo) / (s.hi - s.lo)) * 40.0 + 5.0));
}

// For the kinds with a single curve. value() answers 0 for an index past the end, where operator[]
// would read out of range.
double entry(const KeyFrameTableRow& row, int i)
{
    return row.kind == Real ? row.realValues.value(i) : double(row.intValues.value(0).value(i));
}

// Where a key-frame column's cell begins: halfway from the column before it,
// never left of the timeline.
int cellStart(const KeyFrameTable& table, int i)
{
    if (i == 0)
        return 145;
    const int a = table.frameX(table.keyFrames[i - 1]);
    const int b = table.frameX(table.keyFrames[i]);
    // Columns at 200 and 260 put the start of the second cell at 230, so a press picks the nearer
    // column.
    return std::max(145, a + (b - a) / 2);
}

// The first column's handle is painted to the right of its line, so its zone starts later. With xi
// 200 the zone is 204 to 209 for the first column and 194 to 209 for others; vertically it runs
// from y - 6 to y + 9.
bool handleHit(int i, int xi, int y, QPoint p)
{
    const bool inX = i > 0 ? (xi - 7 < p.x() && p.x() < xi + 10) : (xi + 3 < p.x() && p.x() < xi + 10);
    return inX && y - 7 < p.y() && p.y() < y + 10;
}

// Both corners are part of the filled area, as QRect built from two points includes them: equal x
// values give a line one pixel wide.
void fill(QPainter& painter, int x0, int y0, int x1, int y1, QColor color)
{
    painter.fillRect(QRect(QPoint(x0, y0), QPoint(x1, y1)), color);
}

QString oneDecimal(double v)
{
    return QString::number(v, 'f', 1);
}

}  // namespace

KeyFrameTable::KeyFrameTable(int lastFrame)
    : QWidget(nullptr)
    , lastFrame(lastFrame)
{
    // Without tracking, move events would arrive only while a button is held, and the hover
    // highlights would not follow the pointer.
    setMouseTracking(true);
    // One row of each kind. Painting reads the lists by key-frame index without a bounds check, so
    // no list may be shorter than keyFrames.
    KeyFrameTableRow banana;
    banana.name = QStringLiteral("Banana");
    banana.kind = Integer;
    banana.intValues = {{-3, 22, 15, 8}};
    KeyFrameTableRow apple;
    apple.name = QStringLiteral("Apple");
    apple.kind = Real;
    apple.realValues = {0.2, 1.0, 1.1, 0.3};
    KeyFrameTableRow torte;
    torte.name = QStringLiteral("Torte");
    torte.kind = Boolean;
    torte.intValues = {{0, 1, 0, 1}};
    KeyFrameTableRow kaese;
    kaese.name = QStringLiteral("Kaese");
    kaese.kind = IntegerTriple;
    kaese.intValues = {{0, 1, 0, 1}, {-3, 22, 15, 8}, {43, 24, 11, -2}};
    rows = {banana, apple, torte, kaese};
}

// Sums the real heights because an expanded row is taller than 60. With an offset of 20 and three
// rows of 60 above it, row 3 starts at 60 - 20 + 180 = 220. An r past the end gives the bottom of
// the last row.
int KeyFrameTable::rowTop(int r) const
{
    int top = 60 - verticalOffset;
    for (int i = 0; i < r && i < rows.size(); ++i)
        top += rows[i].height;
    return top;
}

int KeyFrameTable::totalRowHeight() const
{
    int sum = 0;
    for (const KeyFrameTableRow& row : rows)
        sum += row.height;
    return sum;
}

void KeyFrameTable::SetVerticalScrollValue(int value)
{
    verticalOffset = value;
    update();
}

// The value is the frame at the left edge of the timeline, x 145, at 5 pixels a frame. It may be
// negative to leave a gap before frame 0: with -3, x 160 is the first pixel that pressAt reads as
// frame 0.
void KeyFrameTable::SetHorizontalScrollValue(int value)
{
    firstFrame = value;
    update();
}

// Reports the selected cell with the signal that fits its kind. NothingSet means that a row or a
// column is missing from the selection; a triple row emits nothing at all. The indices are used
// unchecked, so code that removes a column must reset selectedKey.
void KeyFrameTable::EmitSelectedValue()
{
    if (selectedRow == -1 || selectedKey == -1) {
        emit NothingSet();
        return;
    }
    const KeyFrameTableRow& row = rows[selectedRow];
    switch (row.kind) {
    case Boolean:
        emit BoolSet(row.intValues[0][selectedKey] != 0);
        break;
    case Integer:
        emit IntSet(row.intValues[0][selectedKey]);
        break;
    case Real:
        emit DoubleSet(row.realValues[selectedKey]);
        break;
    case IntegerTriple:
        break;
    }
}

// Inserts a column at currentFrame, which a press in the header sets. A frame that already has a
// column is refused, so frames stay distinct.
void KeyFrameTable::AddKeyFrame()
{
    if (keyFrames.contains(currentFrame)) {
        std::cout << "WARNING: An Keyframe exists already on this place" << std::flush;
        return;
    }
    // Finds the first column with a later frame, which keeps the order: frames 0, 10, 20 and
    // current frame 12 give index 2.
    int i = 0;
    while (i < keyFrames.size() && keyFrames[i] <= currentFrame)
        ++i;
    std::cout << i << std::flush;
    keyFrames.insert(i, currentFrame);
    // Every list grows at the same index; the new cells start as 0, which is off for a Boolean
    // row.
    for (KeyFrameTableRow& row : rows) {
        for (QList<qint32>& list : row.intValues)
            list.insert(i, 0);
        if (row.kind == Real)
            row.realValues.insert(i, 0.0);
    }
    update();
}

// Removes the selected column with its values. Index 0 is refused like no selection, so the first
// column cannot be deleted.
void KeyFrameTable::DeleteKeyFrame()
{
    if (selectedKey == -1 || selectedKey == 0) {
        std::cout << "No Keyframe selected!" << std::flush;
        return;
    }
    for (KeyFrameTableRow& row : rows) {
        for (QList<qint32>& list : row.intValues)
            list.removeAt(selectedKey);
        if (row.kind == Real)
            row.realValues.removeAt(selectedKey);
    }
    keyFrames.removeAt(selectedKey);
    // The old index would now name the following column, or lie past the end.
    selectedKey = -1;
    update();
}

// Swaps frame and values together, so a value stays with its key frame while the column changes
// place.
void KeyFrameTable::swapColumns(int a, int b)
{
    keyFrames.swapItemsAt(a, b);
    for (KeyFrameTableRow& row : rows) {
        for (QList<qint32>& list : row.intValues)
            list.swapItemsAt(a, b);
        if (row.kind == Real)
            row.realValues.swapItemsAt(a, b);
    }
}

// Gives the dragged column the frame f and restores the order by swapping neighbours. With frames
// 0, 10, 20, 30, moving index 1 to 25 gives 0, 25, 20, 30 and then 0, 20, 25, 30, and the drag
// goes on at index 2. selectedKey takes the same steps, which keeps the selection on the column
// because the press in the header set both indices to it.
void KeyFrameTable::MoveKeyFrameTo(int f)
{
    if (draggedKey < 0 || draggedKey >= keyFrames.size())
        return;
    // A frame held by another column is refused, so a column dragged across another skips that
    // frame and the two do not merge.
    for (int i = 0; i < keyFrames.size(); ++i)
        if (i != draggedKey && keyFrames[i] == f)
            return;
    keyFrames[draggedKey] = f;
    while (draggedKey > 0 && keyFrames[draggedKey] < keyFrames[draggedKey - 1]) {
        swapColumns(draggedKey, draggedKey - 1);
        --draggedKey;
        --selectedKey;
    }
    while (draggedKey + 1 < keyFrames.size() && keyFrames[draggedKey] > keyFrames[draggedKey + 1]) {
        swapColumns(draggedKey, draggedKey + 1);
        ++draggedKey;
        ++selectedKey;
    }
    update();
}

// Works from the header down to the rows, and the order of the tests decides who gets the press.
// It sets the selection and the drag state that moveTo uses until release clears the drag.
void KeyFrameTable::pressAt(QPoint p)
{
    const int px = p.x();
    const int py = p.y();
    if (py < 40 && px > 145) {
        // Five pixels make one frame: with firstFrame -3, x 200 gives -3 + 55 / 5 = 8.
        const int f = firstFrame + (px - 145) / 5;
        if (f > lastFrame || f < 0)
            return;
        currentFrame = f;
    }
    for (int i = 0; i < keyFrames.size(); ++i) {
        const int xi = frameX(keyFrames[i]);
        // The marker of a column. selectedRow is cleared because the column as a whole is meant,
        // and draggingInHeader tells moveTo to shift the frame instead of a value.
        if (xi - 10 < px && px < xi + 10 && 46 <= py && py <= 59 && px > 145) {
            selectedRow = -1;
            selectedKey = i;
            draggedKey = i;
            draggingInHeader = true;
            update();
            return;
        }
    }
    // Rows scrolled upwards lie beneath the header, so a press there must not reach them.
    if (py < 60) {
        update();
        return;
    }
    const int W = width();
    for (int r = 0; r < rows.size(); ++r) {
        KeyFrameTableRow& row = rows[r];
        const int g = rowTop(r);
        // Tested before the label panel, since the arrow lies inside it and the press would
        // otherwise start a row drag.
        if (g + 20 < py && py < g + 40 && 103 <= px && px <= 121 && row.kind == IntegerTriple) {
            row.expanded = !row.expanded;
            // With three components the expanded row is 4 * 60 = 240 high.
            row.height = row.expanded ? (int(row.intValues.size()) + 1) * 60 : 60;
            // The changed height needs a new scroll range: header, rows and 60 spare pixels, less
            // the visible height. Rows of 420 in a widget 500 high give 40.
            emit ScrollVertical(verticalOffset, 60 + totalRowHeight() + 60 - height());
            selectedKey = -1;
            selectedComponent = -1;
            selectedRow = r;
            update();
            return;
        }
        if (py > g) {
            if (py < g + 60 && 1 <= px && px <= 144) {
                draggedRow = r;
                selectedRow = r;
                selectedKey = -1;
                EmitSelectedValue();
                update();
                return;
            }
            // Selects the row with no column at first; the column loop below then fills in
            // selectedKey if a cell was hit.
            if (py < g + row.height && 0 < px && px < W) {
                selectedRow = r;
                selectedKey = -1;
                EmitSelectedValue();
            }
        }
        const Scale scale = rowScale(row);
        for (int i = 0; i < keyFrames.size(); ++i) {
            const int xi = frameX(keyFrames[i]);
            const int xNext = i + 1 < keyFrames.size() ? frameX(keyFrames[i + 1]) : W;
            if (row.kind == Boolean) {
                // The square sits midway between the column and the next one, or the right edge
                // after the last: columns at 200 and 260 put it at 230. It is in the upper half
                // for 1 and the lower half for 0, so a press counts where the square is drawn and
                // flips the value.
                const int c = xi + (xNext - xi) / 2;
                qint32& v = row.intValues[0][i];
                if (c - 4 < px && px < c + 4) {
                    if (g + 11 < py && py < g + 19 && v == 1) {
                        v = 0;
                        selectedKey = i;
                        EmitSelectedValue();
                    } else if (g + 41 < py && py < g + 49 && v == 0) {
                        v = 1;
                        selectedKey = i;
                        EmitSelectedValue();
                    }
                }
                // The test holds for every column left of the pointer, and later ones overwrite
                // earlier ones, so the last of them stays selected. A Boolean value applies from
                // its own column onwards, hence xi here and the midpoint of cellStart for curves.
                if (g < py && py < g + 60 && px > xi) {
                    selectedKey = i;
                    EmitSelectedValue();
                }
            } else if (row.kind == Integer || row.kind == Real) {
                const int y = valueY(entry(row, i), g, scale);
                // Marks that a drag has begun; moveTo writes the value at selectedKey, not at
                // draggedKey.
                if (handleHit(i, xi, y, p))
                    draggedKey = i;
                if (g < py && py < g + 60 && px > cellStart(*this, i)) {
                    selectedKey = i;
                    EmitSelectedValue();
                }
            } else if (row.expanded) {
                // Component strips can be edited only while they are open. Component k lies below
                // the row itself, so with g 60 and k 2 it starts at 240, and it uses the scale of
                // its own list, as the painting does.
                for (int k = 0; k < row.intValues.size(); ++k) {
                    const int B = g + 60 + 60 * k;
                    const int y = valueY(row.intValues[k][i], B, intScale(row.intValues[k]));
                    if (handleHit(i, xi, y, p)) {
                        draggedKey = i;
                        draggedComponent = k;
                        selectedComponent = k;
                        selectedKey = i;
                        selectedRow = r;
                        EmitSelectedValue();
                    }
                    if (B < py && py < B + 60 && px > cellStart(*this, i)) {
                        selectedKey = i;
                        selectedComponent = k;
                    }
                }
            }
        }
    }
    update();
}

// Carries on whichever drag pressAt began: a column in the header, a whole row by its label, or a
// single value. With no drag under way it just repaints, which refreshes the hover highlights.
void KeyFrameTable::moveTo(QPoint p)
{
    const int px = p.x();
    const int py = p.y();
    if (draggedKey != -1 && draggingInHeader) {
        // The column at index 0 stays where it is.
        if (draggedKey != 0) {
            const int f = firstFrame + (px - 145) / 5;
            if (0 <= f && f <= lastFrame)
                MoveKeyFrameTo(f);
        }
        return;
    }
    // Looks for the row whose top 60 pixels hold the pointer. Over the open component strips of a
    // row the target falls back to draggedRow, so nothing moves there.
    if (draggedRow != -1 && 60 < py && py < (int(rows.size()) + 1) * 60 - verticalOffset) {
        int target = draggedRow;
        int t = 60 - verticalOffset;
        for (int r = 0; r < rows.size(); ++r) {
            if (t < py && py < t + 60)
                target = r;
            else if (t + 60 < py && py < t + rows[r].height)
                target = draggedRow;
            t += rows[r].height;
        }
        // The target is an index in the finished order: moving row 0 to target 2 turns A, B, C, D
        // into B, C, A, D. The dragged and selected indices follow the row.
        const KeyFrameTableRow moved = rows.takeAt(draggedRow);
        rows.insert(target, moved);
        draggedRow = target;
        selectedRow = target;
    }
    if (draggedKey != -1 && selectedRow != -1 && selectedKey != -1) {
        KeyFrameTableRow& row = rows[selectedRow];
        int B = rowTop(selectedRow);
        if (row.kind == IntegerTriple)
            B += 60 + 60 * draggedComponent;
        // The inverse of valueY as a fraction of the scale, 1 at the top and 0 at the bottom. With
        // B 60 and y 85 it is 1 - 20 / 40 = 0.5; clamping holds a pointer outside the strip at the
        // edge.
        const double e = std::clamp(1.0 - double(py - B - 5) / 40.0, 0.0, 1.0);
        auto dragInt = [&](QList<qint32>& list) {
            const auto [mn, mx] = std::minmax_element(list.begin(), list.end());
            const double lo = *mn;
            const double hi = *mx;
            // Undoes intScale, margins included: values from 0 to 10 at e 0.5 give 12 * 0.5 - 1 =
            // 5. At e 1 the result is 11, one above the old maximum, so the scale widens and
            // further moves at the edge can push the value on.
            list[selectedKey] = qint32(std::trunc((hi - lo + 2.0) * e + (lo - 1.0)));
        };
        if (row.kind == Integer) {
            dragInt(row.intValues[0]);
        } else if (row.kind == Real) {
            // Uses the margins of realScale, so the handle stays under the pointer's height: 0.2
            // to 1.1 at e 0.5 gives 0.65.
            const auto [mn, mx] = std::minmax_element(row.realValues.begin(), row.realValues.end());
            const double lo = *mn - 0.1;
            const double hi = *mx + 0.1;
            row.realValues[selectedKey] = (hi - lo) * e + lo;
        } else if (row.kind == IntegerTriple && draggedComponent >= 0 && draggedComponent < row.intValues.size()) {
            dragInt(row.intValues[draggedComponent]);
        }
        EmitSelectedValue();
    }
    update();
}

// Ends the drag but keeps the selection. draggedComponent may stay as it is, since moveTo reads it
// only while draggedKey is set.
void KeyFrameTable::release()
{
    draggedRow = -1;
    draggedKey = -1;
    draggingInHeader = false;
    update();
}

// Asks for the scroll by signal instead of changing verticalOffset; the new offset comes back
// through SetVerticalScrollValue. A delta of 120 moves the view up by 17 pixels. moveTo runs
// afterwards so that a drag in progress follows the shifted rows.
void KeyFrameTable::wheelAt(QPoint p, int delta)
{
    emit ScrollVertical(verticalOffset - delta / 7, 60 + totalRowHeight() + 60 - height());
    moveTo(p);
}

// Takes the cursor's present position instead of the one in an event, so painting, which has no
// mouse event, can use the same source.
QPoint KeyFrameTable::pointer() const
{
    return mapFromGlobal(QCursor::pos());
}

void KeyFrameTable::mousePressEvent(QMouseEvent*)
{
    pressAt(pointer());
}

void KeyFrameTable::mouseReleaseEvent(QMouseEvent*)
{
    release();
}

void KeyFrameTable::mouseMoveEvent(QMouseEvent*)
{
    moveTo(pointer());
}

void KeyFrameTable::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // Keeps the event from going on to the parent widget.
    event->accept();
    wheelAt(pointer(), delta);
}

// Painting decides hover by the pointer position, so a repaint is needed to drop the highlight
// once the pointer has left.
void KeyFrameTable::leaveEvent(QEvent*)
{
    update();
}

// Builds the picture in a pixmap and copies it in one step. The order sets what covers what: rows,
// then the dragged row above them, then the header over rows that have scrolled up.
void KeyFrameTable::paintEvent(QPaintEvent*)
{
    const QPoint p = pointer();
    QPixmap pixmap(size());
    pixmap.fill(QColor(240, 240, 240));
    {
        // The inner block ends this painter before the pixmap is drawn onto the widget.
        QPainter painter(&pixmap);
        painter.setFont(font());
        painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (int r = 0; r < rows.size(); ++r)
            PaintRow(painter, r, rowTop(r), p);
        if (draggedRow != -1) {
            // Limits the centre of the floating row to the span from the first row to the last.
            // Four rows of 60 without an offset give 270, which puts its top at 240, where the
            // fourth row starts.
            const int low = int(rows.size()) * 60 - verticalOffset + 30;
            const int centre = std::min(std::max(p.y(), 90), low);
            PaintRow(painter, draggedRow, centre - 30, p);
        }
        PaintHeader(painter, p);
    }
    QPainter(this).drawPixmap(0, 0, pixmap);
}

void KeyFrameTable::PaintHeader(QPainter& painter, QPoint p)
{
    const int W = width();
    const int px = p.x();
    const int py = p.y();
    fill(painter, 0, 0, W - 1, 59, Qt::white);
    const QColor dark(50, 50, 50);
    for (int f = 0; f <= lastFrame; ++f) {
        const int x = frameX(f);
        fill(painter, x, 27, x, 29, dark);
        if (f % 10 == 0)
            painter.drawText(QRect(QPoint(x - 20, 0), QPoint(x + 19, 59)), Qt::AlignHCenter | Qt::AlignTop,
                             QString::number(f));
    }
    // Markers are filled shapes: the curve pen would widen them past their boxes.
    const QPen pen = painter.pen();
    for (int i = 0; i < keyFrames.size(); ++i) {
        const int x = frameX(keyFrames[i]);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QRect(QPoint(x - 5, 51), QPoint(x + 4, 58)));
        // The same box as in pressAt, so a marker lights up exactly where a press would take it.
        const bool over = x - 10 < px && px < x + 10 && 46 <= py && py <= 59 && px > 145;
        if (over || i == selectedKey) {
            painter.setBrush(QColor(255, 255, 255, 220));
            painter.drawEllipse(QRect(QPoint(x - 3, 53), QPoint(x + 2, 56)));
        }
        painter.setPen(pen);
        if (i == selectedKey)
            painter.drawText(QRect(QPoint(x - 10, 38), QPoint(x + 9, 52)), Qt::AlignHCenter | Qt::AlignTop,
                             QString::number(keyFrames[i]));
    }
    painter.setBrush(Qt::NoBrush);
    // Draws a frame position as a vertical bar with two caps. The white box hides the tick number
    // beneath before the frame's own number is written.
    auto frameMark = [&](int f, QColor color) {
        const int x = frameX(f);
        fill(painter, x, 20, x, 39, color);
        fill(painter, x - 3, 20, x + 2, 20, color);
        fill(painter, x - 3, 39, x + 2, 39, color);
        const QRect box(QPoint(x - 10, 0), QPoint(x + 9, 19));
        painter.fillRect(box, Qt::white);
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop, QString::number(f));
    };
    frameMark(currentFrame, Qt::black);
    if (py < 45 && px > 145) {
        const int f = firstFrame + (px - 145) / 5;
        if (f >= 0 && f <= lastFrame)
            frameMark(f, QColor(128, 128, 128));
    }
    // Painted late because ticks, markers and numbers of frames scrolled to the left run into this
    // corner.
    const QRect corner(QPoint(0, 0), QPoint(144, 59));
    painter.fillRect(corner, Qt::white);
    painter.drawText(corner, Qt::AlignCenter, QStringLiteral("Keyframes"));
    fill(painter, 145, 0, 146, 59, Qt::black);
    fill(painter, 0, 60, W - 1, 61, Qt::black);
}

// T is passed in and not taken from rowTop, because paintEvent also draws the dragged row at the
// pointer. Curves come first, then the label panel, then borders, texts and highlights.
void KeyFrameTable::PaintRow(QPainter& painter, int r, int T, QPoint p)
{
    const KeyFrameTableRow& row = rows[r];
    const int W = width();
    const int px = p.x();
    const int py = p.y();
    const QColor grey(240, 240, 240);
    const QColor dark(50, 50, 50);
    fill(painter, 0, T, W - 1, T + 59, grey);
    const Scale scale = rowScale(row);
    for (int i = 0; i < keyFrames.size(); ++i) {
        const int xi = frameX(keyFrames[i]);
        const bool last = i + 1 == keyFrames.size();
        // After the last column the value is held level up to the right edge.
        const int xNext = last ? W : frameX(keyFrames[i + 1]);
        fill(painter, xi, T, xi + 1, T + 59, dark);
        if (row.kind == Integer || row.kind == Real) {
            const int y = valueY(entry(row, i), T, scale);
            const int yNext = last ? y : valueY(entry(row, i + 1), T, scale);
            painter.drawLine(xi, y, xNext, yNext);
            // The handle is 8 pixels square. On the first column it starts to the right of the
            // line, which is what the narrower zone in handleHit matches.
            const int hx = i == 0 ? xi + 2 : xi - 3;
            fill(painter, hx, y - 4, hx + 7, y + 3, Qt::black);
            if ((selectedKey == i && selectedRow == r) || handleHit(i, xi, y, p)) {
                const int dx = i == 0 ? xi + 3 : xi - 1;
                fill(painter, dx, y - 2, i == 0 ? xi + 7 : xi + 2, y + 1, QColor(255, 255, 255, 200));
            }
            // Does not look at selectedRow, so selecting a column shows its number in every
            // Integer and Real row.
            if (i == selectedKey) {
                const QRect box(QPoint(xi - 10, T + 45), QPoint(xi + 9, T + 59));
                painter.fillRect(box, QColor(255, 255, 255, 230));
                painter.drawText(box, Qt::AlignCenter,
                                 row.kind == Integer ? QString::number(row.intValues[0][i])
                                                     : oneDecimal(row.realValues[i]));
            }
        } else if (row.kind == Boolean) {
            const bool on = row.intValues[0][i] != 0;
            // The shaded half tells the state: the upper one for on, the lower one for off.
            fill(painter, xi + 2, on ? T : T + 30, xNext - 1, on ? T + 29 : T + 59, QColor(200, 200, 200));
            const int c = xi + (xNext - xi) / 2;
            const int hy = on ? T + 11 : T + 41;
            fill(painter, c - 4, hy, c + 3, hy + 7, Qt::black);
            const bool over = c - 4 < px && px < c + 4 && hy <= py && py <= hy + 7;
            if (over || (selectedKey == i && selectedRow == r))
                fill(painter, c - 2, hy + 2, c + 1, hy + 5, QColor(255, 255, 255, 200));
        } else {
            // A triple row shows its curves here on the common scale and without handles; editing
            // takes place in the component strips.
            for (const QList<qint32>& list : row.intValues) {
                const int y = valueY(list[i], T, scale);
                painter.drawLine(xi, y, xNext, last ? y : valueY(list[i + 1], T, scale));
            }
        }
    }
    if (row.kind == IntegerTriple && row.expanded)
        PaintComponentRows(painter, r, T, p);
    // Covers the parts of curves and columns that have scrolled left of the timeline.
    fill(painter, 0, T, 144, T + 59, grey);
    painter.drawLine(0, T, W - 1, T);
    painter.drawLine(0, T + 59, W - 1, T + 59);
    for (int x : {0, 30, 100, 145, W - 1})
        painter.drawLine(x, T, x, T + 59);
    painter.drawText(QRect(QPoint(0, T), QPoint(29, T + 59)), Qt::AlignCenter, QString::number(r + 1));
    painter.drawText(QRect(QPoint(30, T), QPoint(99, T + 59)), Qt::AlignCenter, row.name);
    // The labels give the ends of the padded scale, not the extreme values: 23 and -4 for the
    // Banana row, whose values run from -3 to 22.
    QString hi;
    QString lo;
    switch (row.kind) {
    case Integer:
        hi = QString::number(qint64(scale.hi));
        lo = QString::number(qint64(scale.lo));
        break;
    case Real:
    case IntegerTriple:
        hi = oneDecimal(scale.hi);
        lo = oneDecimal(scale.lo);
        break;
    case Boolean:
        hi = QStringLiteral("1");
        lo = QStringLiteral("0");
        break;
    }
    painter.drawText(QRect(QPoint(99, T + 1), QPoint(143, T + 30)), Qt::AlignRight | Qt::AlignTop, hi);
    painter.drawText(QRect(QPoint(99, T + 29), QPoint(143, T + 58)), Qt::AlignRight | Qt::AlignBottom, lo);
    auto arrow = [&]() {
        const QIcon icon = style()->standardIcon(row.expanded ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown);
        icon.paint(&painter, QRect(102, T + 20, 20, 20));
    };
    if (row.kind == IntegerTriple)
        arrow();
    // Translucent, so the row stays readable. The next test darkens the label panel where a press
    // would start a row drag.
    if ((T < py && py < T + 60 && 0 < px && px < W) || r == selectedRow)
        fill(painter, 2, T + 2, W - 1, T + 59, QColor(255, 255, 255, 80));
    if ((T < py && py < T + 60 && 1 <= px && px <= 144) || r == draggedRow)
        fill(painter, 2, T + 2, 144, T + 59, QColor(140, 140, 140, 140));
    if (row.kind == IntegerTriple && T + 20 < py && py < T + 40 && 103 <= px && px <= 121) {
        fill(painter, 102, T + 20, 121, T + 39, QColor(255, 255, 255, 80));
        // Drawn a second time so that the icon lies above the highlight.
        arrow();
    }
}

// Draws a strip for each component below the open row, on a scale of its own. The first list of
// the Kaese row spans -1 to 2 here, so a step of 1 is about 13 pixels; on the shared scale of -4
// to 44 it would be less than one.
void KeyFrameTable::PaintComponentRows(QPainter& painter, int r, int T, QPoint p)
{
    const KeyFrameTableRow& row = rows[r];
    const int W = width();
    const QColor grey(240, 240, 240);
    for (int k = 0; k < row.intValues.size(); ++k) {
        const int B = T + 60 + 60 * k;
        const QList<qint32>& list = row.intValues[k];
        const Scale scale = intScale(list);
        fill(painter, 70, B, W - 1, B + 59, grey);
        for (int i = 0; i < keyFrames.size(); ++i) {
            const int xi = frameX(keyFrames[i]);
            const bool last = i + 1 == keyFrames.size();
            const int xNext = last ? W : frameX(keyFrames[i + 1]);
            fill(painter, xi, B, xi + 1, B + 59, QColor(50, 50, 50));
            const int y = valueY(list[i], B, scale);
            painter.drawLine(xi, y, xNext, last ? y : valueY(list[i + 1], B, scale));
            const int hx = i == 0 ? xi + 2 : xi - 3;
            fill(painter, hx, y - 4, hx + 7, y + 3, Qt::black);
            // The component has to match as well, since the strips share one row and one
            // selectedKey.
            if ((selectedKey == i && selectedRow == r && selectedComponent == k) || handleHit(i, xi, y, p))
                fill(painter, i == 0 ? xi + 3 : xi - 1, y - 2, i == 0 ? xi + 7 : xi + 2, y + 1,
                     QColor(255, 255, 255, 200));
            // The selected column shows its number in each strip, whichever component is selected.
            if (i == selectedKey) {
                const QRect box(QPoint(xi - 10, B + 45), QPoint(xi + 9, B + 59));
                painter.fillRect(box, QColor(255, 255, 255, 230));
                painter.drawText(box, Qt::AlignCenter, QString::number(list[i]));
            }
        }
        // Covers curves that run under the labels; the lines then start at 70, which sets the
        // strips in below their row.
        fill(painter, 0, B, 144, B + 59, grey);
        for (int x : {70, 100, 145})
            painter.drawLine(x, B, x, B + 59);
        painter.drawLine(70, B, 144, B);
        painter.drawLine(70, B + 60, W - 1, B + 60);
        painter.drawText(QRect(QPoint(70, B), QPoint(99, B + 59)), Qt::AlignCenter, QString::number(k + 1));
        painter.drawText(QRect(QPoint(99, B + 1), QPoint(143, B + 30)), Qt::AlignRight | Qt::AlignTop,
                         oneDecimal(scale.hi));
        painter.drawText(QRect(QPoint(99, B + 29), QPoint(143, B + 58)), Qt::AlignRight | Qt::AlignBottom,
                         oneDecimal(scale.lo));
    }
}

}  // namespace tessaro
