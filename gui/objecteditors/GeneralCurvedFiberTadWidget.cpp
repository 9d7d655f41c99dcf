/*
 * Edits a polyline fibre through three tables: n points, and n - 1 rows each of segment sizes and
 * perpendiculars, where row k belongs to the segment from point k to point k + 1. Lengths are
 * shown multiplied by m_unitFactor; writeToMap divides them again and builds a GeneralFiberTAD
 * segment by segment, while readFromMap fills the tables from such an object in metres. The
 * segmentRowSlots layout serves both ways. Row counts follow numberOfPoints through changeNumRows,
 * except during a read, when signals are blocked.
 */
#include "gui/objecteditors/GeneralCurvedFiberTadWidget.h"

#include "core/settings/SettingsMap.h"
#include "gui/objecteditors/FiberProfileFields.h"
#include "structure/fibres/GeneralFiberTAD.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>

#include <algorithm>

namespace tessaro {

using namespace fiberfields;

namespace {

// Gives the captions and, by their number, the column count of the segment table; the order has to
// match segmentRowSlots. Circular and angular profiles reach the last line with their two
// diameters.
QStringList segmentHeaders(const QString& plain)
{
    if (plain == QLatin1String("Hollow"))
        return {"Diameter 1", "Diameter 2", "Inner Dia. 1", "Inner Dia. 2"};
    if (plain == QLatin1String("Elliptical"))
        return {"Diameter 1", "Diameter 2", "Diameter 3", "Diameter 4"};
    if (plain == QLatin1String("Rectangular"))
        return {"Side Len. 1", "Side Len. 2", "Side Len. 3", "Side Len. 4"};
    if (plain == QLatin1String("Rosetta"))
        return {"Diameter 1", "Diameter 2", "Amplitude 1", "Amplitude 2"};
    if (plain == QLatin1String("Cellulose"))
        return {"Diameter 1",   "Diameter 2",   "Diameter 3",   "Diameter 4",
                "Inner Dia. 1", "Inner Dia. 2", "Inner Dia. 3", "Inner Dia. 4"};
    return {"Diameter 1", "Diameter 2"};
}

}  // namespace

GeneralCurvedFiberTadWidget::GeneralCurvedFiberTadWidget(int id, const QString& profileName_)
    : TadSettingsWidget(id), profileName(profileName_), m_plain(plainProfileName(profileName_))
{
    // The pages keep their own margins; a second pair around the tab widget
    // would take the width the tables need in the object list's column.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    pages = new QTabWidget(this);
    grid->addWidget(pages, 0, 0);

    auto* shape = new QWidget(pages);
    auto* g = new QGridLayout(shape);
    numberOfPoints = new QSpinBox(shape);
    numberOfPoints->setRange(1, 10000);
    countLabel = new QLabel(QStringLiteral("Number of Leaves"), shape);
    count = new QSpinBox(shape);
    roundedEndings = new QCheckBox(QStringLiteral("Rounded Endings"), shape);
    g->addWidget(new QLabel(QStringLiteral("Number of Points"), shape), 0, 0);
    g->addWidget(numberOfPoints, 0, 1);
    g->addWidget(countLabel, 1, 0);
    g->addWidget(count, 1, 1);
    g->addWidget(roundedEndings, 2, 0, 1, 2);
    pages->addTab(shape, QStringLiteral("Fiber Shape"));

    points = new QTableWidget(0, 3, pages);
    pages->addTab(points, QStringLiteral("Points"));
    segments = new QTableWidget(0, static_cast<int>(segmentHeaders(m_plain).size()), pages);
    pages->addTab(segments, QStringLiteral("Diameters"));
    // The table is made and filled for profiles without a direction too, just not shown, so that
    // reading and writing need no special case.
    perpendiculars = new QTableWidget(0, 6, pages);
    if (profileHasDirection(m_plain))
        pages->addTab(perpendiculars, QStringLiteral("Perpendiculars"));
    else
        perpendiculars->hide();

    const QString countText = countCaption(m_plain);
    countLabel->setText(countText.isEmpty() ? QStringLiteral("Number of Leaves") : countText);
    countLabel->setVisible(!countText.isEmpty());
    count->setVisible(!countText.isEmpty());

    fillTable(points, {{0.0, 0.0, 0.0}, {2.5e-5, 0.0, 0.0}, {2.5e-5, 2.5e-5, 0.0}, {2.5e-5, 2.5e-5, 2.5e-5}});
    // Every diameter 1e-5; a rosetta's amplitudes half of that, as its
    // reader refuses a relative amplitude of 1.
    std::vector<double> row(8, 1e-5);
    // Cells 2 and 3 of a rosetta's row are the amplitudes; 5e-6 over a diameter of 1e-5 gives the
    // relative amplitude 0.5.
    if (m_plain == QLatin1String("Rosetta"))
        row[2] = row[3] = 5e-6;
    fillTable(segments, std::vector<std::vector<double>>(3, row));
    // The default points run along x, then y, then z. (0, 0, 1) is perpendicular to the first two
    // segments but parallel to the third, which therefore gets (0, 1, 0).
    fillTable(perpendiculars, {{0, 0, 1, 0, 0, 1}, {0, 0, 1, 0, 0, 1}, {0, 1, 0, 0, 1, 0}});
    // Set before the connections below, so no edit is announced during construction; the 4 agrees
    // with the four points and three segment rows just filled in.
    numberOfPoints->setValue(4);
    count->setValue(4);
    labelAllRows();
    refreshHeaders();

    connect(numberOfPoints, &QSpinBox::valueChanged, this, &GeneralCurvedFiberTadWidget::changeNumRows);
    connect(count, &QSpinBox::valueChanged, this, &GeneralCurvedFiberTadWidget::emitObEdited);
    connect(roundedEndings, &QCheckBox::stateChanged, this, &GeneralCurvedFiberTadWidget::emitObEdited);
    connect(numberOfPoints, &QSpinBox::textChanged, this, &GeneralCurvedFiberTadWidget::emitObEdited);
    for (QTableWidget* table : {points, segments, perpendiculars})
        connect(table, &QTableWidget::cellChanged, this, &GeneralCurvedFiberTadWidget::emitObEdited);
}

void GeneralCurvedFiberTadWidget::refreshHeaders()
{
    const QString suffix = QStringLiteral(" [%1]").arg(m_unit);
    points->setHorizontalHeaderLabels({"X" + suffix, "Y" + suffix, "Z" + suffix});
    QStringList headers = segmentHeaders(m_plain);
    for (QString& header : headers)
        header += suffix;
    segments->setHorizontalHeaderLabels(headers);
    // No unit here: perpendiculars are directions, which setUnit leaves unconverted.
    perpendiculars->setHorizontalHeaderLabels(
        {"Per. 1 X", "Per. 1 Y", "Per. 1 Z", "Per. 2 X", "Per. 2 Y", "Per. 2 Z"});
}

void GeneralCurvedFiberTadWidget::labelAllRows()
{
    labelRows(points, QStringLiteral("Point "));
    labelRows(segments, QStringLiteral("Seg. "));
    labelRows(perpendiculars, QStringLiteral("Seg. "));
}

// At factor 1e6 a shown 25 goes out as 2.5e-5 m; the perpendiculars are passed on as typed.
void GeneralCurvedFiberTadWidget::writeToMap(SettingsMap& map)
{
    const double f = m_unitFactor;
    const int ends = roundedEndings->isChecked() ? FiberEndType::Rounded : FiberEndType::Flat;
    GeneralFiberTAD fibre(ends, ends, m_plain);
    std::vector<Vec3<double>> p = tablePoints(points);
    for (Vec3<double>& q : p)
        q = {q.x / f, q.y / f, q.z / f};
    const FieldSlots used = segmentRowSlots(m_plain);
    // n points give n - 1 segments; with a single point the loop does not run and the fibre is
    // written without segments.
    for (int k = 0; k + 1 < static_cast<int>(p.size()); ++k) {
        // Starts at 0 because the table may have just two or four columns, which leaves the rest
        // of the eight cells untouched.
        std::array<double, 8> cells{};
        for (int c = 0; c < segments->columnCount(); ++c)
            cells[c] = cellValue(segments, k, c) / f;
        ProfileValues values;
        fieldsToValues(cells, used, true, values);
        values.count = count->value();
        values.perpendicular1 = {cellValue(perpendiculars, k, 0), cellValue(perpendiculars, k, 1),
                                 cellValue(perpendiculars, k, 2)};
        values.perpendicular2 = {cellValue(perpendiculars, k, 3), cellValue(perpendiculars, k, 4),
                                 cellValue(perpendiculars, k, 5)};
        fibre.addSegment(p[static_cast<std::size_t>(k)], p[static_cast<std::size_t>(k) + 1],
                         buildProfile(m_plain, true, values));
    }
    fibre.writeToMap(map);
}

// The tables are filled in metres, so factor and unit go back to 1 and m; a later setUnit then
// converts from the right base.
void GeneralCurvedFiberTadWidget::readFromMap(SettingsMap& map)
{
    m_unitFactor = 1.0;
    m_unit = QStringLiteral("m");
    // Blocked until the end, as setValue on numberOfPoints would otherwise run changeNumRows, and
    // the cells being filled would count as edits.
    blockInputSignals(true);
    GeneralFiberTAD fibre(m_plain);
    QString errors;
    fibre.readFromMap(map, errors);

    std::vector<std::vector<double>> pointRows;
    for (const Vec3<double>& q : fibre.getPoints())
        pointRows.push_back({q.x, q.y, q.z});
    // A fibre without segments keeps one point, which writes it back so.
    if (pointRows.empty())
        pointRows.push_back({0.0, 0.0, 0.0});
    std::vector<std::vector<double>> segmentRows;
    std::vector<std::vector<double>> perpendicularRows;
    const FieldSlots used = segmentRowSlots(m_plain);
    // One count is shown for all segments: that of the first, so that a
    // read and write keeps it.
    int shownCount = 4;
    for (int k = 0; k < fibre.numberOfSegments(); ++k) {
        const ProfileValues values = profileValues(fibre.segment(k).profile(), 4);
        if (k == 0)
            shownCount = values.count;
        std::array<double, 8> cells{};
        valuesToFields(values, used, cells);
        segmentRows.emplace_back(cells.begin(), cells.end());
        const Vec3<double>& a = values.perpendicular1;
        const Vec3<double>& b = values.perpendicular2;
        perpendicularRows.push_back({a.x, a.y, a.z, b.x, b.y, b.z});
    }
    fillTable(points, pointRows);
    fillTable(segments, segmentRows);
    fillTable(perpendiculars, perpendicularRows);
    labelAllRows();
    refreshHeaders();
    // With its signals blocked the spin box changes no rows here; fillTable has already set them.
    numberOfPoints->setValue(points->rowCount());
    roundedEndings->setChecked(fibre.endType1() != FiberEndType::Flat);
    count->setValue(shownCount);
    blockInputSignals(false);
}

// The block is not counted: false lifts it whoever set it, and readFromMap ends that way. Blocking
// numberOfPoints also holds back changeNumRows.
void GeneralCurvedFiberTadWidget::blockInputSignals(bool block)
{
    count->blockSignals(block);
    roundedEndings->blockSignals(block);
    numberOfPoints->blockSignals(block);
    for (QTableWidget* table : {points, segments, perpendiculars})
        table->blockSignals(block);
}

void GeneralCurvedFiberTadWidget::setUnit(double factor, const QString& unit)
{
    // Must be taken before m_unitFactor changes, since the tables still show lengths in the old
    // factor.
    const double old = m_unitFactor;
    m_unitFactor = factor;
    m_unit = unit;
    convertTable(points, old, factor);
    convertTable(segments, old, factor);
    refreshHeaders();
}

void GeneralCurvedFiberTadWidget::setViewMode(bool expanded)
{
    pages->setVisible(expanded);
}

// Rows are cut or added at the end: going from 4 to 3 points drops the last point and the last
// segment with their texts, and going back to 4 brings empty cells that read as 0 until filled.
void GeneralCurvedFiberTadWidget::changeNumRows(int n)
{
    points->setRowCount(n);
    segments->setRowCount(std::max(0, n - 1));
    perpendiculars->setRowCount(std::max(0, n - 1));
    labelAllRows();
}

}  // namespace tessaro
