/*
 * Builds the particle-type table page and keeps one of the count, volume and mass percentage
 * columns on show. m_shownColumn names the column whose values count: a change of the mode box
 * computes the new column from it, and m_shownColumn moves on only if the conversion succeeds. The
 * two hidden columns may be out of date and are not read as a source. Row edits and conversions
 * end in updateDistributionGraph(), which plots the shown column over the diameter. Rows have to
 * pass through initRow() so that all their cells hold items.
 */
#include "modules/particles/widgets/ParticleTab.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "core/text/TextFormat.h"
#include "generators/distributions/widgets/QTableWithCopyPaste.h"
#include "gui/inputs/ComboBoxInputWithWidgets.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/plots/GraphWidget.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTextStream>
#include <QVBoxLayout>

namespace tessaro {

namespace {

// A sphere of diameter d has this value times d cubed as its volume; convertPercentages() treats
// the particles as spheres.
constexpr double kSixthPi = 0.5235987755982988;

const char* const kFixedHeaders[ParticleTab::FirstParameterColumn] = {
    "Diameter [m]",
    "Count\nPercentage",
    "Volume\nPercentage",
    "Mass\nPercentage",
    "Particle Density\n[kg/m%pow3]",
    "Collision\nDiameter [m]",
    "Deposition\nDiameter [m]",
    "Particle\nCharge [C]",
    "Particle\nDiffusivity [m%pow2/s]",
};

// Mode box index to the percentage column it shows.
int percentageColumnOf(int index)
{
    // Has to match the order in which makeSizePage() fills the mode box, and modeIndexOf() has to
    // stay its inverse.
    return index == 0 ? ParticleTab::MassColumn : index == 1 ? ParticleTab::VolumeColumn : ParticleTab::CountColumn;
}

int modeIndexOf(int column)
{
    return column == ParticleTab::MassColumn ? 0 : column == ParticleTab::VolumeColumn ? 1 : 2;
}

}  // namespace

QWidget* ParticleTab::makeSizePage()
{
    auto* splitter = new QSplitter(Qt::Vertical);
    auto* upper = new QWidget;
    auto* upperGrid = new QGridLayout(upper);
    table = new QTableWithCopyPaste;
    table->setColumnCount(kColumnCount);
    for (int c = 0; c < kColumnCount; ++c) {
        // The parameter columns get a placeholder header and stay hidden; setParameterHeader()
        // replaces the text once a model uses the column. The 521 columns are 9 fixed ones plus 2
        // * 16 blocks of 16.
        const QString text =
            c < FirstParameterColumn ? unitMarkupToText(QString::fromUtf8(kFixedHeaders[c])) : QStringLiteral("dummy");
        table->setHorizontalHeaderItem(c, new QTableWidgetItem(text));
        if (c >= FirstParameterColumn)
            table->hideColumn(c);
    }
    upperGrid->addWidget(table, 0, 0, 5, 1);
    distributionMode = new QComboBox;
    distributionMode->addItems({QStringLiteral("Mass %"), QStringLiteral("Volume %"), QStringLiteral("Count %")});
    deleteButton = new QPushButton(QStringLiteral("Delete Row"));
    insertButton = new QPushButton(QStringLiteral("Insert Row"));
    importButton = new QPushButton(QStringLiteral("Import ..."));
    upperGrid->addWidget(distributionMode, 0, 1);
    upperGrid->addWidget(deleteButton, 1, 1);
    upperGrid->addWidget(insertButton, 2, 1);
    upperGrid->addWidget(importButton, 3, 1);
    upperGrid->setRowStretch(4, 1);
    splitter->addWidget(upper);
    graph = new GraphWidget(QString(), QString(), 10, 10, 10, QStringLiteral("adapted"), QStringLiteral("adapted"));
    splitter->addWidget(graph);

    // Connected only after the table, the buttons and the graph exist, because the slots use them
    // together.
    connect(table->horizontalHeader(), &QHeaderView::sectionClicked, this, &ParticleTab::tableColumnClicked);
    connect(table, &QTableWidget::cellChanged, this, &ParticleTab::updateDistributionGraph);
    connect(deleteButton, &QPushButton::clicked, this, &ParticleTab::removeRow);
    connect(insertButton, &QPushButton::clicked, this, qOverload<>(&ParticleTab::insertRow));
    connect(importButton, &QPushButton::clicked, this, &ParticleTab::import);
    connect(distributionMode, &QComboBox::currentIndexChanged, this, &ParticleTab::distributionModeChanged);

    // The page is complete: the options may now act on the table.
    diffusivityModeChanged();
    radiusModeChanged();
    // The box starts on "Mass %" while m_shownColumn starts as the count column. With no rows yet,
    // this call converts nothing and just brings the two into line.
    distributionModeChanged();
    return splitter;
}

void ParticleTab::initRow(int row)
{
    const QSignalBlocker block(table);
    for (int c = 0; c < kColumnCount; ++c) {
        // Only missing items are created, so an existing row keeps its own items. Row 0 keeps the
        // texts it has, "0" for a new row.
        if (table->item(row, c) == nullptr)
            table->setItem(row, c, new QTableWidgetItem(QStringLiteral("0")));
    }
    // A new row starts as a copy of the one above, including its model parameters, and that row
    // must already have an item in each column. The percentage is copied too, so the sum changes
    // until the user edits it.
    if (row > 0) {
        for (int c = 0; c < kColumnCount; ++c)
            table->item(row, c)->setText(table->item(row - 1, c)->text());
    }
}

void ParticleTab::insertRow()
{
    const int current = table->currentRow();
    // Inserts below the current row, or at the top when no cell is current.
    insertRow(current < 0 ? 0 : current + 1);
}

void ParticleTab::insertRow(int row)
{
    table->insertRow(row);
    initRow(row);
    updateDistributionGraph();
}

void ParticleTab::removeRow()
{
    // The last row is kept, and nothing happens without a current row.
    if (table->rowCount() > 1 && table->currentRow() >= 0)
        table->removeRow(table->currentRow());
    updateDistributionGraph();
}

void ParticleTab::showPercentageColumn(int column)
{
    for (int c : {CountColumn, VolumeColumn, MassColumn})
        table->setColumnHidden(c, c != column);
    m_shownColumn = column;
    // The box merely follows the column here, so its change must not run
    // distributionModeChanged().
    const QSignalBlocker block(distributionMode);
    distributionMode->setCurrentIndex(modeIndexOf(column));
}

void ParticleTab::distributionModeChanged()
{
    const int column = percentageColumnOf(distributionMode->currentIndex());
    for (int c : {CountColumn, VolumeColumn, MassColumn})
        table->setColumnHidden(c, c != column);
    // Makes repeated calls harmless: if the column is already the shown one, its values are kept
    // as they are and not converted again.
    if (column == m_shownColumn)
        return;
    const auto source = static_cast<TableColumns>(m_shownColumn);
    if (column == CountColumn)
        determineCountPercentage(source);
    else if (column == VolumeColumn)
        determineVolumePercentage(source);
    else
        determineMassPercentage(source);
}

// This slot and the two below differ only in the target column; validation, scaling and the move
// of m_shownColumn happen in convertPercentages().
void ParticleTab::determineCountPercentage(ParticleTab::TableColumns source)
{
    convertPercentages(CountColumn, source);
}

void ParticleTab::determineVolumePercentage(ParticleTab::TableColumns source)
{
    convertPercentages(VolumeColumn, source);
}

void ParticleTab::determineMassPercentage(ParticleTab::TableColumns source)
{
    convertPercentages(MassColumn, source);
}

bool ParticleTab::convertPercentages(int target, int source)
{
    const int rows = table->rowCount();
    std::vector<double> x(std::size_t(rows), 0.0);
    bool defined = true;
    double sum = 0.0;
    // Computes unscaled amounts per row and stops at the first row whose divisor is 0. Common
    // factors such as the division by 100 cancel out later, when the amounts are divided by their
    // sum.
    for (int i = 0; i < rows && defined; ++i) {
        const double d = cellNumber(i, DiameterColumn);
        const double rho = densityConstant() ? densityValue->getValue() : cellNumber(i, DensityColumn);
        const double v = kSixthPi * d * d * d;
        const double s = cellNumber(i, source);
        double value = 0.0;
        if (target == CountColumn) {
            // Volume to count needs no density, so a density of 0 is accepted there; mass to count
            // divides by the mass of one particle.
            const double divisor = source == VolumeColumn ? v : rho * v;
            defined = divisor != 0.0;
            value = defined ? s / divisor : 0.0;
        } else if (target == VolumeColumn) {
            if (source == CountColumn) {
                // With diameters 1 and 2 at 50 % count each, the volumes stand 1 to 8, which the
                // scaling below turns into 11.1 % and 88.9 %.
                value = v * s / 100.0;
            } else {
                defined = rho != 0.0;
                value = defined ? s / rho : 0.0;
            }
        } else {
            value = source == CountColumn ? rho * v * s / 100.0 : rho * s;
        }
        x[std::size_t(i)] = value;
        sum += value;
    }
    // isfinite() also catches overflow and NaN from the cells. An empty table passes, so the mode
    // can change before there are rows.
    if (rows > 0 && (!defined || !(sum != 0.0) || !std::isfinite(sum))) {
        // Stay with the column shown before: its values are the valid ones.
        messageBoxWarning(this, QStringLiteral("Particle Distribution"),
                          QStringLiteral("The percentages cannot be converted: a diameter or a density is 0, or "
                                         "the percentages sum to 0."));
        // m_shownColumn has not moved yet; this shows the source column again and puts the mode
        // box back without starting another conversion.
        showPercentageColumn(source);
        updateDistributionGraph();
        return false;
    }
    {
        // Blocked so that the graph is not redrawn for each cell while the target column is half
        // written; one update follows at the end.
        const QSignalBlocker block(table);
        for (int i = 0; i < rows; ++i) {
            const double share = target == CountColumn ? x[std::size_t(i)] * (1.0 / sum) * 100.0
                                                       : 100.0 * x[std::size_t(i)] / sum;
            setCellNumber(i, target, share);
        }
    }
    m_shownColumn = target;
    updateDistributionGraph();
    return true;
}

void ParticleTab::tableColumnClicked(int column)
{
    if (column == VolumeColumn || table->rowCount() == 0)
        return;
    if (messageBoxQuestion(this, QStringLiteral("Particle Distribution"),
                           QStringLiteral("Set all values in the selected column\nto the value in the first row?"),
                           MsgYes | MsgNo, MsgNo) != MsgYes)
        return;
    // Copied as text, so a cell with a comma-separated list is passed on unchanged.
    const QString first = cellText(0, column);
    for (int r = 1; r < table->rowCount(); ++r)
        setCellText(r, column, first);
}

void ParticleTab::updateDistributionGraph()
{
    // Cell changes can arrive before makeSizePage() has created the graph. The graph is created
    // after the table and the buttons, so once it exists they do too.
    if (graph == nullptr)
        return;
    deleteButton->setEnabled(table->rowCount() > 1);
    if (table->rowCount() == 0 || !finiteSize()) {
        graph->hide();
        return;
    }
    graph->show();
    graph->clearCurves();
    const QString y = m_shownColumn == CountColumn    ? QStringLiteral("Count %")
                      : m_shownColumn == VolumeColumn ? QStringLiteral("Volume %")
                                                      : QStringLiteral("Mass %");
    graph->setAxisCaptions(true, unitMarkupToText(QStringLiteral("Particle Diameter [%mum]")), y);
    GraphWidget::Curve curve;
    // Diameters are stored in metres and plotted in micrometres: 2e-6 becomes 2. The points follow
    // the row order and are not sorted.
    for (int r = 0; r < table->rowCount(); ++r)
        curve.push_back({cellNumber(r, DiameterColumn) * 1000000.0, cellNumber(r, m_shownColumn)});
    graph->addCurve(curve);
}

void ParticleTab::import()
{
    const QString fileName = selectFile(QStringLiteral("ParticleImport"),
                                        QStringLiteral("Text Files with 2 Columns (*.txt)"), nullptr, this);
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        messageBoxCritical(this, QStringLiteral("Import"), QStringLiteral("Couldn't open file for reading."));
        return;
    }
    std::vector<std::pair<QString, QString>> pairs;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Lines without exactly two fields, such as blank lines or longer captions, are skipped
        // without a message.
        if (fields.size() == 2)
            pairs.emplace_back(fields[0], fields[1]);
    }
    if (pairs.empty()) {
        messageBoxCritical(this, QStringLiteral("Import"), QStringLiteral("File must contain at least 1 line."));
        return;
    }
    logDebug("found %d diameters and probabilities\n", int(pairs.size()));

    // The table is cleared only after the file has given at least one pair, so a failed import
    // leaves the old rows in place.
    table->setRowCount(0);
    densityOption->setCurrentIndex(0);
    const int remembered = distributionMode->currentIndex();
    // The second file column holds count percentages, so the count column must be the shown one
    // while it is filled. With the table empty, this switch converts nothing and cannot raise the
    // warning.
    distributionMode->setCurrentIndex(2);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const int row = int(i);
        insertRow(row);
        setCellNumber(row, DiameterColumn, pairs[i].first.toDouble());
        setCellNumber(row, CountColumn, pairs[i].second.toDouble());
    }
    // Going back to the remembered mode converts the imported counts to mass or volume. If that
    // fails, the page stays on the count column, and the call below then finds nothing to convert.
    distributionMode->setCurrentIndex(remembered);
    distributionModeChanged();
}

}  // namespace tessaro
