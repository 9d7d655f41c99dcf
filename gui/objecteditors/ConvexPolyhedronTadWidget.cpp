/*
 * Edits a convex polyhedron as a centre and a table of corner points. The table holds the data:
 * its row count, not the spin box, decides how many points are saved, and the spin box merely
 * resizes it. Values are displayed in the current unit and divided by its factor on saving.
 * Loading and saving both go through a ConvexPolyhedronTAD, which handles the stored format.
 */
#include "gui/objecteditors/ConvexPolyhedronTadWidget.h"

#include "core/settings/SettingsMap.h"
#include "structure/objects/ConvexPolyhedronTAD.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>

namespace tessaro {

using namespace editorfields;

ConvexPolyhedronTadWidget::ConvexPolyhedronTadWidget(int id) : TadSettingsWidget(id)
{
    auto* grid = new QGridLayout(this);
    centerLabel = new QLabel(QStringLiteral("Center [m]"), this);
    grid->addWidget(centerLabel, 0, 0);
    for (int i = 0; i < 3; ++i) {
        center[i] = makeEdit(this, QStringLiteral("0"));
        grid->addWidget(center[i], 0, i + 1);
    }
    m_countLabel = new QLabel(QStringLiteral("Number of Points"), this);
    pointCount = new QSpinBox(this);
    pointCount->setRange(1, 1000);
    pointCount->setValue(4);
    grid->addWidget(m_countLabel, 1, 0, 1, 2);
    grid->addWidget(pointCount, 1, 2, 1, 2);
    table = new QTableWidget(0, 3, this);
    table->setHorizontalHeaderLabels({QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")});
    grid->addWidget(table, 2, 0, 1, 4);
    // Four corners match the spin box's 4, which was set before changeNumRows is connected and so
    // did not size the table.
    setPoints({{0, 0, 1e-5}, {1e-5, 0, 0}, {-1e-5, 1e-5, 0}, {-1e-5, -1e-5, 0}});
    updatePointLabels();

    connect(pointCount, qOverload<int>(&QSpinBox::valueChanged), this, &ConvexPolyhedronTadWidget::changeNumRows);
    for (QLineEdit* edit : center)
        connect(edit, &QLineEdit::textChanged, this, &ConvexPolyhedronTadWidget::emitObEdited);
    connect(pointCount, &QSpinBox::textChanged, this, &ConvexPolyhedronTadWidget::emitObEdited);
    connect(table, &QTableWidget::cellChanged, this, &ConvexPolyhedronTadWidget::emitObEdited);
}

// Reuses existing cells and creates the missing ones. Setting a text emits cellChanged, so callers
// block the table's signals unless nothing is connected yet.
void ConvexPolyhedronTadWidget::setPoints(const std::vector<Vec3<double>>& points)
{
    table->setRowCount(static_cast<int>(points.size()));
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < 3; ++column) {
            QTableWidgetItem* item = table->item(row, column);
            if (!item) {
                item = new QTableWidgetItem;
                table->setItem(row, column, item);
            }
            item->setText(exactText(points[static_cast<std::size_t>(row)][column]));
        }
    }
}

// Values come back in the displayed unit, and text that is not a number counts as 0, just as a
// missing cell does.
std::vector<Vec3<double>> ConvexPolyhedronTadWidget::points() const
{
    std::vector<Vec3<double>> result(static_cast<std::size_t>(table->rowCount()));
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < 3; ++column) {
            const QTableWidgetItem* item = table->item(row, column);
            bool ok = false;
            const double v = item ? item->text().toDouble(&ok) : 0.0;
            result[static_cast<std::size_t>(row)][column] = ok ? v : 0.0;
        }
    }
    return result;
}

void ConvexPolyhedronTadWidget::updatePointLabels()
{
    QStringList labels;
    for (int row = 1; row <= table->rowCount(); ++row)
        labels << QStringLiteral("Point%1 [%2]").arg(row).arg(m_unit);
    table->setVerticalHeaderLabels(labels);
}

// Shrinking drops rows from the end. Growing from 4 to 6 keeps the first four and adds two rows
// without items, which points() reads as (0, 0, 0) until they are filled.
void ConvexPolyhedronTadWidget::changeNumRows(int n)
{
    table->setRowCount(n);
    updatePointLabels();
}

// Centre and corners are both lengths: with a factor of 1e6, an entry of 10 is stored as 1e-5.
void ConvexPolyhedronTadWidget::writeToMap(SettingsMap& map)
{
    const double f = m_unitFactor;
    const Vec3<double> c = editVector(center);
    std::vector<Vec3<double>> corners = points();
    for (Vec3<double>& p : corners)
        p = {p.x / f, p.y / f, p.z / f};
    ConvexPolyhedronTAD({c.x / f, c.y / f, c.z / f}, corners).writeToMap(map);
}

void ConvexPolyhedronTadWidget::readFromMap(SettingsMap& map)
{
    m_unitFactor = 1.0;
    m_unit = QStringLiteral("m");
    ConvexPolyhedronTAD polyhedron;
    QString errors;
    polyhedron.readFromMap(map, errors);
    SettingsMap block;
    polyhedron.writeToMap(block);
    std::vector<Vec3<double>> corners;
    const int n = block.getInt(QStringLiteral("NumberOfPoints"), 0);
    for (int k = 1; k <= n; ++k)
        corners.push_back(block.getVec3(QStringLiteral("Point%1").arg(k)));
    blockInputSignals(true);
    setPoints(corners);
    updatePointLabels();
    // The signal is blocked, so this does not resize the table. A number outside 1 to 1000 is
    // clamped in the spin box, while the table keeps the rows that were read.
    pointCount->setValue(static_cast<int>(corners.size()));
    showVector(center, block.getVec3(QStringLiteral("Position")), true);
    blockInputSignals(false);
}

void ConvexPolyhedronTadWidget::blockInputSignals(bool block)
{
    table->blockSignals(block);
    pointCount->blockSignals(block);
    for (QLineEdit* edit : center)
        edit->blockSignals(block);
}

void ConvexPolyhedronTadWidget::setUnit(double factor, const QString& unit)
{
    const double old = m_unitFactor;
    m_unitFactor = factor;
    m_unit = unit;
    std::vector<Vec3<double>> corners = points();
    // Goes back through the old factor, so 1e-5 at factor 1 becomes 10 at factor 1e6. Rounding to
    // 15 digits removes noise: 0.30000000000000004 becomes 0.3.
    auto convert = [old, factor](double v) { return QString::number(v / old * factor, 'g', 15).toDouble(); };
    for (Vec3<double>& p : corners)
        p = {convert(p.x), convert(p.y), convert(p.z)};
    for (QLineEdit* edit : center)
        convertLength(edit, old, factor);
    // Restores the earlier state instead of simply unblocking, because a composite editor calls
    // this while it has the part's signals blocked.
    const bool was = table->blockSignals(true);
    setPoints(corners);
    table->blockSignals(was);
    centerLabel->setText(QStringLiteral("Center [%1]").arg(unit));
    updatePointLabels();
}

void ConvexPolyhedronTadWidget::setViewMode(bool expanded)
{
    centerLabel->setVisible(expanded);
    for (QLineEdit* edit : center)
        edit->setVisible(expanded);
    m_countLabel->setVisible(expanded);
    pointCount->setVisible(expanded);
    table->setVisible(expanded);
}

}  // namespace tessaro
