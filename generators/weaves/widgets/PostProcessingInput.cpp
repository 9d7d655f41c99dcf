/*
 * Shows curve points, shifts and added points in three tables per thread and keeps the edits as
 * records in metres. setData stores the records and fills the cells, multiplying each length by
 * the current unit factor. Typing in a shift or added cell takes the opposite path: the tables of
 * that kind are read back, divided by the factor, and a signal is emitted. The table vectors and
 * the records share one index, thread plus layer times threads per layer. setThreadCount rebuilds
 * the tables with placeholder columns, so setData has to follow it to show any data.
 */
#include "generators/weaves/widgets/PostProcessingInput.h"

#include "core/TSUtilityLib/Logger.h"
#include "gui/inputs/InputGroup.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>

namespace tessaro::Textavo {

namespace {

// Shown in the point and shift cells of a deleted curve point instead of a length.
const QString kDeletedText = QStringLiteral("   -");

// Keeps six significant digits: 0.00012345678 m with factor 1000 becomes "0.123457".
QString lengthText(double metres, double factor)
{
    return QString::number(metres * factor, 'g', 6);
}

// Text that is no number counts as 0.
double cellNumber(const QLineEdit* edit)
{
    return edit ? edit->text().toDouble() : 0.0;
}

}  // namespace

PostProcessingInput::PostProcessingInput(InputGroup* group, const QString& label, const QString& k)
    : key(k), unit(QStringLiteral("m"))
{
    pointsLabel = new QLabel(label + QStringLiteral(" Points"), this);
    pointsLabel->setEnabled(false);
    shiftLabel = new QLabel(label + QStringLiteral(" Point Shift"), this);
    addedLabel = new QLabel(label + QStringLiteral(" Added Points"), this);
    if (group)
        group->add(this);
    setThreadCount(2, 1);
}

PostProcessingInput::~PostProcessingInput() = default;

void PostProcessingInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(this, row, column, 1, 3);
}

// The three row headers of one thread, counted from 1. The layer number appears only when there
// are several layers: thread 0 of layer 1 gives "1,2 X [m]", but with a single layer thread 0
// gives "1 X [m]". The result depends on layerCount and unit, so both must be set before the call.
QStringList PostProcessingInput::captions(unsigned thread, unsigned layer) const
{
    const QString name = layerCount == 1 ? QString::number(thread + 1)
                                         : QString::number(thread + 1) + QLatin1Char(',') + QString::number(layer + 1);
    const QString u = QStringLiteral(" [") + unit + QLatin1Char(']');
    return {name + QStringLiteral(" X") + u, name + QStringLiteral(" Y") + u, name + QStringLiteral(" Z") + u};
}

void PostProcessingInput::setThreadCount(unsigned a, unsigned b)
{
    threadsPerLayer = a;
    layerCount = b;
    const unsigned n = a * b;
    // A widget accepts a new layout only once the old one is gone. Deleting a layout leaves its
    // widgets alive, so the three labels are reused while the tables are deleted separately below.
    delete layout;
    layout = new QGridLayout;
    layout->addWidget(pointsLabel, 0, 0);
    // Each block is a label row followed by n table rows. With n = 2 the labels are in rows 0, 3
    // and 6 and the tables in rows 1-2, 4-5 and 7-8.
    layout->addWidget(shiftLabel, int(n) + 1, 0);
    layout->addWidget(addedLabel, int(2 * n) + 2, 0);
    for (auto* lists : {&pointTables, &shiftTables, &addedTables}) {
        for (QTableWidget* t : *lists)
            delete t;
        lists->clear();
    }
    curveCounts.assign(n, 0);
    for (unsigned l = 0; l < b; ++l) {
        for (unsigned t = 0; t < a; ++t) {
            const int i = int(t + l * a);
            const QStringList rows = captions(t, l);
            const auto make = [&](int columns, int row) {
                auto* table = new QTableWidget(3, columns, this);
                table->setVerticalHeaderLabels(rows);
                layout->addWidget(table, row, 0, 1, 2);
                return table;
            };
            QTableWidget* points = make(1, i + 1);
            // Disabling the table also disables its cell editors, whatever setData sets on each of
            // them.
            points->setEnabled(false);
            pointTables.push_back(points);
            shiftTables.push_back(make(1, int(n) + i + 2));
            addedTables.push_back(make(0, int(2 * n) + i + 3));
        }
    }
    setFixedSize(300, int(400 * n));
    setLayout(layout);
}

// Creates the editor of a cell on first use and returns the same one afterwards, so its signal is
// connected just once. The table owns the editor and deletes it when its column is removed.
// textEdited fires for typing but not for setText, so filling cells from code does not start a
// read-back.
QLineEdit* PostProcessingInput::cell(QTableWidget* table, int row, int column, Cells kind)
{
    if (auto* edit = qobject_cast<QLineEdit*>(table->cellWidget(row, column)))
        return edit;
    auto* edit = new QLineEdit;
    if (kind == Cells::Shifts)
        connect(edit, &QLineEdit::textEdited, this, &PostProcessingInput::shiftTableChanged);
    else if (kind == Cells::Added)
        connect(edit, &QLineEdit::textEdited, this, &PostProcessingInput::addTableChanged);
    table->setCellWidget(row, column, edit);
    return edit;
}

// A thread without a record has no deleted points. The order of the deleted indices does not
// matter.
bool PostProcessingInput::isDeleted(std::size_t thread, int k) const
{
    if (thread >= threadEdits.size())
        return false;
    const auto& del = threadEdits[thread].deletedPoints;
    return std::find(del.begin(), del.end(), std::uint32_t(k)) != del.end();
}

void PostProcessingInput::setData(const std::vector<std::vector<ThreadPoint>>& points,
                                  const std::vector<ThreadPointEdits>& edits)
{
    // Has to come before the loop, because isDeleted looks in the stored records.
    threadEdits = edits;
    std::size_t widest = 1;
    for (std::size_t i = 0; i < pointTables.size(); ++i) {
        const std::vector<ThreadPoint> none;
        const std::vector<ThreadPoint>& curve = i < points.size() ? points[i] : none;
        // Threads beyond the given records get an empty one, so their shift and added tables end
        // up with no columns.
        const ThreadPointEdits record = i < threadEdits.size() ? threadEdits[i] : ThreadPointEdits();
        curveCounts[i] = curve.size();
        QTableWidget* pt = pointTables[i];
        QTableWidget* st = shiftTables[i];
        QTableWidget* at = addedTables[i];
        pt->setColumnCount(int(curve.size()));
        st->setColumnCount(int(record.pointShiftX.size()));
        at->setColumnCount(int(record.addedPointsX.size()));
        const std::vector<double>* shifts[3] = {&record.pointShiftX, &record.pointShiftY, &record.pointShiftZ};
        for (int k = 0; k < int(curve.size()); ++k) {
            const bool deleted = isDeleted(i, k);
            const double xyz[3] = {curve[std::size_t(k)].x, curve[std::size_t(k)].y, curve[std::size_t(k)].z};
            for (int r = 0; r < 3; ++r) {
                QLineEdit* p = cell(pt, r, k, Cells::Points);
                p->setEnabled(!deleted);
                p->setText(deleted ? kDeletedText : lengthText(xyz[r], unitFactor));
                // The shift table has as many columns as pointShiftX has entries; curve points
                // past that have no shift cell to fill.
                if (k >= st->columnCount())
                    continue;
                QLineEdit* s = cell(st, r, k, Cells::Shifts);
                const QSignalBlocker blocker(s);
                s->setEnabled(!deleted);
                const std::vector<double>& v = *shifts[r];
                s->setText(deleted ? kDeletedText : lengthText(std::size_t(k) < v.size() ? v[std::size_t(k)] : 0.0, unitFactor));
            }
        }
        const std::vector<double>* added[3] = {&record.addedPointsX, &record.addedPointsY, &record.addedPointsZ};
        for (int k = 0; k < at->columnCount(); ++k) {
            for (int r = 0; r < 3; ++r) {
                QLineEdit* a = cell(at, r, k, Cells::Added);
                const QSignalBlocker blocker(a);
                a->setEnabled(true);
                const std::vector<double>& v = *added[r];
                a->setText(lengthText(std::size_t(k) < v.size() ? v[std::size_t(k)] : 0.0, unitFactor));
            }
        }
        widest = std::max({widest, curve.size(), record.addedPointsX.size()});
    }
    // The widest table sets the width: three columns give 105 * 3 + 100 = 415 pixels.
    setFixedSize(int(105 * widest + 100), int(400 * pointTables.size()));
}

// Reads every cell of the kind, not just the edited one. The lists grow with zeros up to the
// column being read and are never shortened. With factor 1000 the text "0.05" is stored as 5e-5 m.
void PostProcessingInput::readTables(Cells kind)
{
    const auto& tables = kind == Cells::Shifts ? shiftTables : addedTables;
    for (std::size_t i = 0; i < tables.size() && i < threadEdits.size(); ++i) {
        ThreadPointEdits& e = threadEdits[i];
        std::vector<double>* lists[3] = {&e.pointShiftX, &e.pointShiftY, &e.pointShiftZ};
        if (kind == Cells::Added) {
            lists[0] = &e.addedPointsX;
            lists[1] = &e.addedPointsY;
            lists[2] = &e.addedPointsZ;
        }
        QTableWidget* table = tables[i];
        for (int k = 0; k < table->columnCount(); ++k) {
            for (int r = 0; r < 3; ++r) {
                std::vector<double>& v = *lists[r];
                if (v.size() <= std::size_t(k))
                    v.resize(std::size_t(k) + 1, 0.0);
                v[std::size_t(k)] = cellNumber(cell(table, r, k, kind)) / unitFactor;
            }
        }
    }
}

void PostProcessingInput::shiftTableChanged()
{
    logDebug("A value in the shift table is changed\n");
    // The records are updated before the signal, so a directly connected slot that calls edits()
    // gets the new values.
    readTables(Cells::Shifts);
    emit shiftChanged();
}

void PostProcessingInput::addTableChanged()
{
    readTables(Cells::Added);
    emit addChanged();
}

void PostProcessingInput::setCaptions()
{
    for (unsigned l = 0; l < layerCount; ++l) {
        for (unsigned t = 0; t < threadsPerLayer; ++t) {
            const std::size_t i = t + l * threadsPerLayer;
            const QStringList rows = captions(t, l);
            for (QTableWidget* table : {pointTables[i], shiftTables[i], addedTables[i]})
                table->setVerticalHeaderLabels(rows);
        }
    }
}

// Converts the displayed text only; the records are in metres and stay as they are. Going from
// factor 1000 to 1e6, "0.1" is read as 1e-4 m and written as "100".
void PostProcessingInput::setUnit(QString newUnit, double newFactor)
{
    const double f0 = unitFactor;
    struct Value
    {
        QLineEdit* edit;
        double metres;
        bool deletedPoint;
    };
    std::vector<Value> values;
    for (std::size_t i = 0; i < pointTables.size(); ++i) {
        const std::pair<QTableWidget*, Cells> tables[] = {
            {pointTables[i], Cells::Points}, {shiftTables[i], Cells::Shifts}, {addedTables[i], Cells::Added}};
        for (const auto& [table, kind] : tables) {
            for (int k = 0; k < table->columnCount(); ++k) {
                // Deleted indices refer to curve points, so they do not apply to the columns of
                // the added table.
                const bool deleted = kind != Cells::Added && isDeleted(i, k);
                for (int r = 0; r < 3; ++r) {
                    QLineEdit* edit = cell(table, r, k, kind);
                    values.push_back({edit, cellNumber(edit) / f0, deleted});
                }
            }
        }
    }
    unit = newUnit;
    unitFactor = newFactor;
    // The headers contain the unit, so this has to follow its assignment.
    setCaptions();
    for (const Value& v : values) {
        const QSignalBlocker blocker(v.edit);
        v.edit->setText(v.deletedPoint ? kDeletedText : lengthText(v.metres, unitFactor));
    }
}

}  // namespace tessaro::Textavo
