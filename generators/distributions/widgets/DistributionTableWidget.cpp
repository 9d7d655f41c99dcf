/*
 * Wraps an editable table of number texts with a row counter, file loading and saving, and
 * normalizing of the first column. Size changes go through setDimensions, which keeps the table,
 * the counters and the spin box in step. An edited cell goes through checkIfDouble, which blanks
 * what is not a number, refreshes the probability sum and passes the change on as the widget's own
 * signal. Signals are blocked wherever one of these updates would otherwise trigger itself.
 */
#include "generators/distributions/widgets/DistributionTableWidget.h"

#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "generators/distributions/widgets/QTableWithCopyPaste.h"
#include "generators/distributions/widgets/TableReading.h"

#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTextStream>

#include <cmath>
#include <vector>

namespace tessaro {

using tablereading::numberOrZero;

namespace {

const QString fileKey = QStringLiteral("Save Distribution");
const QString fileFilter = QStringLiteral("ASCII text file (*.txt)");

}  // namespace

DistributionTableWidget::DistributionTableWidget(int columns, const QStringList& headers, bool countProbabilityFlag,
                                                 bool checkCells)
    : countProbability(countProbabilityFlag)
{
    innerTable = new QTableWithCopyPaste;
    rowsSpinBox = new QSpinBox;
    rowsSpinBox->setRange(0, 1000);
    sumLabel = new QLabel(QStringLiteral("Probability Sum: "));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(innerTable, 0, 0, 1, 2);
    auto* normalize = new QPushButton(QStringLiteral("Normalize"));
    if (countProbability) {
        grid->addWidget(sumLabel, 1, 0);
        grid->addWidget(normalize, 1, 1);
    } else {
        // Label and button exist in both kinds of table, since checkIfDouble writes to the label
        // without asking. Outside a layout they need this widget as an explicit parent to be shown
        // nowhere and deleted with it.
        sumLabel->setParent(this);
        sumLabel->hide();
        normalize->setParent(this);
        normalize->hide();
    }
    grid->addWidget(new QLabel(QStringLiteral("Number of Rows")), 2, 0);
    grid->addWidget(rowsSpinBox, 2, 1);
    auto* load = new QPushButton(QStringLiteral("Load..."));
    auto* save = new QPushButton(QStringLiteral("Save..."));
    grid->addWidget(load, 3, 0);
    grid->addWidget(save, 3, 1);

    // The dimensions come first because setHeaderLabels cuts the header list to numberOfColumns.
    setDimensions(columns, 10);
    setHeaderLabels(headers);

    connect(rowsSpinBox, &QSpinBox::valueChanged, this, &DistributionTableWidget::changeRowNumber);
    connect(save, &QPushButton::clicked, this, &DistributionTableWidget::saveDist);
    connect(load, &QPushButton::clicked, this, &DistributionTableWidget::loadDist);
    connect(normalize, &QPushButton::clicked, this, &DistributionTableWidget::normPro);
    connect(innerTable, &QTableWithCopyPaste::sizeChanged, this, &DistributionTableWidget::tableSizeChanged);
    // Without this connection the widget's own cellChanged is not emitted for edits either,
    // because checkIfDouble is what forwards it.
    if (checkCells)
        connect(innerTable, &QTableWidget::cellChanged, this, &DistributionTableWidget::checkIfDouble);
}

void DistributionTableWidget::setDimensions(int columns, int rows)
{
    // The previous blocking state is restored at the end instead of plain false, so a caller that
    // had already blocked the table keeps it blocked.
    const bool wasBlocked = innerTable->blockSignals(true);
    numberOfColumns = columns;
    numberOfRows = rows;
    innerTable->setColumnCount(columns);
    innerTable->setRowCount(rows);
    // Only positions without an item are filled, so texts survive when the table grows.
    // setCellText relies on these items, as it ignores a position that has none.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (!innerTable->item(r, c))
                innerTable->setItem(r, c, new QTableWidgetItem(QString()));
    // Unblocked, the new value would call changeRowNumber and so come back here.
    const bool spinBlocked = rowsSpinBox->blockSignals(true);
    rowsSpinBox->setValue(rows);
    rowsSpinBox->blockSignals(spinBlocked);
    innerTable->blockSignals(wasBlocked);
}

void DistributionTableWidget::setColumnCount(int columns)
{
    setDimensions(columns, numberOfRows);
}

void DistributionTableWidget::setRowCount(int rows)
{
    setDimensions(numberOfColumns, rows);
}

void DistributionTableWidget::setCellText(int row, int column, const QString& text)
{
    // Unless signals are blocked, the new text runs through checkIfDouble like a typed one when
    // cell checking is connected.
    if (QTableWidgetItem* cell = innerTable->item(row, column))
        cell->setText(text);
}

QString DistributionTableWidget::getCellText(int row, int column) const
{
    const QTableWidgetItem* cell = innerTable->item(row, column);
    return cell ? cell->text() : QString();
}

void DistributionTableWidget::setHeaderLabels(const QStringList& headers)
{
    QStringList labels;
    // The probability column gets its fixed title, so the caller names one column fewer: two
    // columns with the header "Value" become "Count Probability [1]" and "Value".
    if (countProbability && numberOfColumns > 0) {
        labels << QStringLiteral("Count Probability [1]");
        labels += headers.mid(0, numberOfColumns - 1);
    } else {
        labels = headers.mid(0, numberOfColumns);
    }
    innerTable->setHorizontalHeaderLabels(labels);
    innerTable->resizeColumnsToContents();
}

void DistributionTableWidget::setNumberCheck(bool on)
{
    // Switched off, checkIfDouble leaves texts as typed and no longer updates the sum, but still
    // emits cellChanged.
    checkNumbers = on;
}

void DistributionTableWidget::changeRowNumber(int number)
{
    setRowCount(number);
}

void DistributionTableWidget::tableSizeChanged()
{
    // The row count is taken over before the spin box changes. A changed spin box value then calls
    // changeRowNumber, and setDimensions gives the added rows their empty items.
    numberOfRows = innerTable->rowCount();
    rowsSpinBox->setValue(numberOfRows);
}

double DistributionTableWidget::columnZeroSum() const
{
    double sum = 0.0;
    for (int r = 0; r < innerTable->rowCount(); ++r)
        if (const QTableWidgetItem* cell = innerTable->item(r, 0))
            sum += numberOrZero(cell->text());
    return sum;
}

void DistributionTableWidget::checkIfDouble(int row, int column)
{
    // Blanking a cell would emit the table's cellChanged and enter this slot again.
    const bool wasBlocked = innerTable->blockSignals(true);
    if (checkNumbers) {
        if (QTableWidgetItem* cell = innerTable->item(row, column)) {
            bool ok = false;
            // The conversion follows the C locale whatever the user's settings: "0.5" stays, while
            // "0,5" is blanked.
            cell->text().toDouble(&ok);
            if (!ok)
                cell->setText(QString());
        }
        probabilitySum = columnZeroSum();
        sumLabel->setText(QStringLiteral("Probability Sum: ") + QString::number(probabilitySum, 'g', 10));
    }
    // Unblocked before the emit, so that a receiver which edits cells has its edits checked too.
    innerTable->blockSignals(wasBlocked);
    emit cellChanged(row, column);
}

void DistributionTableWidget::normPro()
{
    // Taken once before the loop, because the column changes while it is being divided.
    const double sum = columnZeroSum();
    // A zero or broken sum has nothing to divide by; the cells stay as typed.
    if (sum != 0.0 && std::isfinite(sum)) {
        // Each changed cell passes through checkIfDouble when that is connected, so probabilitySum
        // afterwards belongs to the rounded texts. The values 1, 1 and 2 become 0.25, 0.25 and 0.5
        // with sum 1; three cells of 1 become 0.333333 each, the sum is 0.999999 and the warning
        // below appears.
        for (int r = 0; r < innerTable->rowCount(); ++r)
            if (QTableWidgetItem* cell = innerTable->item(r, 0))
                cell->setText(QString::number(numberOrZero(cell->text()) / sum, 'g', 6));
    }
    if (!(probabilitySum == 1.0) || sum == 0.0 || !std::isfinite(sum))
        messageBoxWarning(this, QStringLiteral("Distribution"),
                          QStringLiteral("Normalization not possible due to rounding errors.\n Adjust by hand."));
}

void DistributionTableWidget::loadDist()
{
    const QString path = selectFile(fileKey, fileFilter, nullptr, this);
    if (path.isEmpty())
        return;
    loadFromFile(path);
}

bool DistributionTableWidget::loadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream stream(&file);
    // The file is read completely before the table is touched, so a refusal on a later line leaves
    // the old contents in place.
    std::vector<std::vector<double>> lines;
    while (!stream.atEnd()) {
        // Each single blank separates two fields, so a doubled or trailing blank adds an empty
        // field to the count: "1 2 " has three. A blank line counts as one field.
        const QStringList fields = stream.readLine().split(QLatin1Char(' '));
        std::vector<double> values;
        values.reserve(static_cast<std::size_t>(fields.size()));
        for (const QString& field : fields)
            values.push_back(numberOrZero(field));
        if (!lines.empty() && values.size() != lines.back().size()) {
            messageBoxCritical(this, QStringLiteral("Distribution"),
                               QStringLiteral("The number of values per line is not allowed to change."));
            return false;
        }
        lines.push_back(std::move(values));
    }
    // An empty file gives 0 columns and 0 rows, which a table with keepsColumnCount refuses unless
    // it has no columns itself.
    const int columns = lines.empty() ? 0 : static_cast<int>(lines.back().size());
    if (keepsColumnCount && columns != numberOfColumns) {
        messageBoxCritical(this, QStringLiteral("Distribution"),
                           QStringLiteral("The number of values per line is not allowed to change."));
        return false;
    }
    setDimensions(columns, static_cast<int>(lines.size()));
    // Six significant digits are kept, so 0.123456789 in the file becomes 0.123457 in the cell.
    for (int r = 0; r < static_cast<int>(lines.size()); ++r)
        for (int c = 0; c < columns; ++c)
            setCellText(r, c, QString::number(lines[r][c], 'g', 6));
    return true;
}

void DistributionTableWidget::saveDist()
{
    const QString path = selectSaveFileName(fileKey, fileFilter, this);
    if (path.isEmpty())
        return;
    saveToFile(path);
}

bool DistributionTableWidget::saveToFile(const QString& path)
{
    QString text;
    for (int r = 0; r < innerTable->rowCount(); ++r) {
        for (int c = 0; c < innerTable->columnCount(); ++c) {
            // Blanks go only between values, since loadFromFile would count a trailing one as
            // another field. A row of 0.5 and 3 is written as "5.000000e-01 3.000000e+00".
            if (c > 0)
                text += QLatin1Char(' ');
            // asprintf formats in the C locale whatever the process locale is.
            text += QString::asprintf("%le", numberOrZero(getCellText(r, c)));
        }
        text += QLatin1Char('\n');
    }
    // Written aside and renamed, so a failed write leaves an older file whole.
    QSaveFile file(path);
    // The conditions run in order, so commit replaces the target only after opening and writing
    // have succeeded.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        messageBoxCritical(this, QStringLiteral("Distribution"),
                           QStringLiteral("The file ") + path + QStringLiteral(" could not be written: ")
                               + file.errorString());
        return false;
    }
    return true;
}

}  // namespace tessaro
