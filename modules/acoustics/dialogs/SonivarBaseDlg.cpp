/*
 * Loads the material files of a database folder and couples an absorption table with a graph. The
 * table and the graph hold lists of pointers to curves: an edit is written back into the table's
 * curves, then the graph is redrawn, so it shows the edit for curves that are in both lists. Both
 * widgets exist only after createTable and createGraph, and the update methods return early until
 * then. A change of the table's curves builds a new model, and a flag holds back the read-back
 * while its rows are filled in.
 */
#include "modules/acoustics/dialogs/SonivarBaseDlg.h"

#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "gui/plots/GraphWidget.h"
#include "modules/acoustics/MaterialFile.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <set>

namespace tessaro::Sonivar {

namespace {

// The name list and the loader both use this listing and so share its order, by name regardless of
// case. Folders with the suffix are listed as well.
QFileInfoList snvEntries(const QString& folder)
{
    return QDir(folder).entryInfoList({QStringLiteral("*.snv")}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                                      QDir::Name | QDir::IgnoreCase);
}

// The cell text as a number; 0 for a missing, empty or non-numeric cell.
double cellValue(const QStandardItemModel* model, int row, int column)
{
    const QStandardItem* item = model->item(row, column);
    return item ? item->text().toDouble() : 0.0;
}

}  // namespace

SonivarBaseDlg::SonivarBaseDlg()
    : TSDialog(nullptr, Qt::WindowFlags(), true, false)
{
    SettingsMap& current = SettingsStore::instance().current;
    m_databasePath = current.getString(QStringLiteral("Sonivar:ConfigDlg:DatabasePath"), QString());
    // A path stored as empty counts as not set.
    if (m_databasePath.isEmpty())
        m_databasePath = Config::instance().settingsFolder() + QStringLiteral("/SonivarDataBase");
    const QString frequencies = current.getString(
        QStringLiteral("Sonivar:ConfigDlg:DefaultFrequencies"),
        QStringLiteral("100,125,160,200,250,315,400,500,630,800,1000,1250,1600,2000,2500,3150,4000,5000"));
    // Empty parts are skipped, so a doubled comma adds nothing; a part that is no integer becomes
    // 0.
    for (const QString& part : frequencies.split(QLatin1Char(','), Qt::SkipEmptyParts))
        m_defaultFrequencies.push_back(part.toInt(nullptr, 10));
    setWindowTitle(QStringLiteral("Sonivar"));
}

SonivarBaseDlg::~SonivarBaseDlg() = default;

// Loads on first use. An empty list is the only sign of "not loaded", so a database without a
// usable file is read again at each call.
const std::vector<MaterialPtr>& SonivarBaseDlg::materials()
{
    if (m_materials.empty())
        loadDatabase();
    return m_materials;
}

// Lists the names without opening the files, so it can include entries that loadDatabase leaves
// out because they are unreadable or empty.
QStringList SonivarBaseDlg::materialNames() const
{
    QStringList names;
    for (const QFileInfo& info : snvEntries(m_databasePath))
        names << info.completeBaseName();
    return names;
}

// Adds the default frequencies to the free function of the same name; without the namespace in the
// call, the name would find this member instead.
bool SonivarBaseDlg::readMaterialFile(const QString& fileName, VliessDataList& entries, int& grammage,
                                      int& density) const
{
    return Sonivar::readMaterialFile(fileName, entries, grammage, density, m_defaultFrequencies);
}

void SonivarBaseDlg::writeMaterialFile(const QString& fileName, const VliessDataList& entries, int grammage,
                                       int density) const
{
    Sonivar::writeMaterialFile(fileName, entries, grammage, density);
}

void SonivarBaseDlg::loadDatabase()
{
    m_materials.clear();
    const QFileInfoList listed = snvEntries(m_databasePath);
    ProgressScope level(QStringLiteral("Loading material database"), listed.size());
    int count = 0;
    for (const QFileInfo& info : listed) {
        auto material = std::make_shared<Material>();
        material->name = info.baseName();
        const QString path = info.absoluteFilePath();
        if (!readMaterialFile(path, material->entries, material->grammage, material->density)) {
            // An unreadable file is reported and skipped, so the remaining materials still load.
            messageBoxWarning(this, QStringLiteral("Warning"), QStringLiteral("Could not not load material ") + path);
            continue;
        }
        if (material->entries.empty())
            continue;
        material->computeFigures();
        m_materials.push_back(material);
        ProgressData::instance().setValue(++count);
    }
}

// The returned layout has no parent yet; the caller has to install it. A read-only table gets no
// row buttons, so their pointers must be tested before use.
QGridLayout* SonivarBaseDlg::createTable(bool readOnly)
{
    tableReadOnly = readOnly;
    auto* grid = new QGridLayout;
    tableView = new QTableView(this);
    tableView->setSortingEnabled(true);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    // With this policy the view builds its context menu from its own actions, so adding the save
    // action below is enough.
    tableView->setContextMenuPolicy(Qt::ActionsContextMenu);
    tableView->setToolTip(QStringLiteral("Table of absorption values. Right-click to export as text file."));
    QHeaderView* header = tableView->horizontalHeader();
    header->setSortIndicator(0, Qt::AscendingOrder);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    header->setSortIndicatorShown(false);
    // The header cannot be clicked, so the user cannot sort the rows by another column.
    header->setSectionsClickable(false);
    auto* save = new QAction(QStringLiteral("Save table to text file"), tableView);
    tableView->addAction(save);
    connect(save, &QAction::triggered, this, &SonivarBaseDlg::saveTableClicked);
    // Creates the model with its headers; the rows come from setTableCurves.
    rebuildModel();
    if (!readOnly) {
        insertRowButton = new QPushButton(QStringLiteral("Insert Row"));
        insertRowButton->setToolTip(QStringLiteral("Insert table row above cursor"));
        connect(insertRowButton, &QPushButton::clicked, this, &SonivarBaseDlg::insertRowButtonClicked);
        grid->addWidget(insertRowButton, 1, 1);
        deleteRowButton = new QPushButton(QStringLiteral("Delete Row"));
        deleteRowButton->setToolTip(QStringLiteral("Delete table row at cursor position"));
        connect(deleteRowButton, &QPushButton::clicked, this, &SonivarBaseDlg::deleteRowButtonClicked);
        grid->addWidget(deleteRowButton, 1, 2);
    }
    grid->addWidget(tableView, 2, 1, 1, 2);
    return grid;
}

void SonivarBaseDlg::rebuildModel()
{
    if (!tableView)
        return;
    // Column 0 holds the frequency, so curve k is in column k + 1. The read-back relies on this.
    auto* model = new QStandardItemModel(0, int(tableCurves.size()) + 1, tableView);
    QStringList labels{QStringLiteral("Frequency [1/s]")};
    for (const VliessDataPtr& entry : tableCurves)
        labels << (entry->name.isEmpty() ? QStringLiteral("Absorption [%]") : entry->name);
    model->setHorizontalHeaderLabels(labels);
    // The view is switched to the new model before the old one is deleted, so it never refers to a
    // freed model. The old connection ends with the old model, hence the new connect below.
    QStandardItemModel* old = tableModel;
    tableModel = model;
    tableView->setModel(model);
    delete old;
    connect(model, &QStandardItemModel::dataChanged, this, &SonivarBaseDlg::tableChanged);
}

// Without a table the curves are only stored. createTable then shows just their headers, so this
// has to be called after it to get rows.
void SonivarBaseDlg::setTableCurves(const VliessDataList& curves)
{
    tableCurves = curves;
    if (!tableView)
        return;
    rebuildModel();
    if (tableCurves.empty())
        return;
    // The view has to hear of the rows, so the model's signals stay on; only
    // the read-back waits until the table is complete.
    m_fillingTable = true;
    // The first curve decides the number of rows and their frequencies. The others are matched by
    // index and not by frequency, so they need the same frequency list.
    const AbsorptionCurve& first = tableCurves.front()->curve;
    for (std::size_t j = 0; j < first.size(); ++j) {
        QList<QStandardItem*> row;
        row << new QStandardItem(QString::number(first[j][0], 'g', 6));
        for (const VliessDataPtr& entry : tableCurves)
            // Shorter lists leave their cells empty rather than being read past their end.
            row << new QStandardItem(j < entry->curve.size() ? QString::number(entry->curve[j][1], 'g', 6) : QString());
        if (tableReadOnly)
            for (QStandardItem* item : row)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        tableModel->appendRow(row);
    }
    m_fillingTable = false;
}

// Copies the cells into the curves the table was filled from.
void SonivarBaseDlg::readTableBack()
{
    if (!tableModel)
        return;
    std::vector<std::vector<double>> rows;
    const int columns = tableModel->columnCount();
    for (int r = 0; r < tableModel->rowCount(); ++r) {
        std::vector<double> values;
        for (int c = 0; c < columns; ++c)
            values.push_back(cellValue(tableModel, r, c));
        // A row without a frequency does not count yet. A newly inserted row has no cells and
        // reads as 0, so it stays out of the curves until its first cell holds a number.
        if (values.empty() || values[0] == 0.0)
            continue;
        rows.push_back(std::move(values));
    }
    // Vectors compare element by element, so the rows are ordered by frequency first. The curves
    // become ascending even if 500 was typed below 1000; the table keeps its own row order.
    std::sort(rows.begin(), rows.end());
    for (std::size_t k = 0; k < tableCurves.size(); ++k) {
        AbsorptionCurve curve;
        // A row of 500, 30, 40 gives the first curve the point (500, 30) and the second (500, 40).
        for (const std::vector<double>& row : rows)
            curve.push_back({row[0], k + 1 < row.size() ? row[k + 1] : 0.0});
        // The curve is replaced inside the existing entry, so other lists that point to the same
        // entry see the change. Every curve takes its frequencies from column 0.
        tableCurves[k]->curve = std::move(curve);
    }
}

// Without a selection the result is row 0, so inserting then adds a row at the top and deleting
// takes the first row.
int SonivarBaseDlg::selectedRow() const
{
    if (!tableView || !tableView->selectionModel())
        return 0;
    const QModelIndexList selected = tableView->selectionModel()->selectedRows(0);
    return selected.isEmpty() ? 0 : selected.first().row();
}

void SonivarBaseDlg::tableChanged()
{
    // A read-back halfway through filling would replace the curves being copied by the rows added
    // so far.
    if (m_fillingTable)
        return;
    readTableBack();
    updateGraph();
}

void SonivarBaseDlg::insertRowButtonClicked()
{
    if (!tableModel)
        return;
    // Inserting a row does not emit dataChanged, so tableChanged does not run and the read-back
    // has to be called here.
    tableModel->insertRow(selectedRow());
    readTableBack();
    updateGraph();
}

void SonivarBaseDlg::deleteRowButtonClicked()
{
    if (!tableModel)
        return;
    // Removal does not emit dataChanged either. In an empty table the model refuses the call and
    // nothing changes.
    tableModel->removeRow(selectedRow());
    readTableBack();
    updateGraph();
}

void SonivarBaseDlg::setTableEnabled(bool enabled)
{
    if (insertRowButton)
        insertRowButton->setEnabled(enabled);
    if (deleteRowButton)
        deleteRowButton->setEnabled(enabled);
    if (tableView)
        tableView->setEnabled(enabled);
}

// Writes the curves and not the cells: a header line starting with #, then one line per frequency
// of the first curve. A shorter curve gets 0 where the table shows an empty cell.
bool SonivarBaseDlg::writeTable(const QString& fileName) const
{
    std::FILE* file = std::fopen(QFile::encodeName(fileName).constData(), "w");
    if (!file)
        return false;
    std::fprintf(file, "#  \"Frequency [1/s]\"  ");
    for (const VliessDataPtr& entry : tableCurves)
        std::fprintf(file, " \"%s\" ", entry->name.toLocal8Bit().constData());
    std::fprintf(file, "\n");
    if (!tableCurves.empty()) {
        const AbsorptionCurve& first = tableCurves.front()->curve;
        for (std::size_t j = 0; j < first.size(); ++j) {
            std::fprintf(file, "%f ", first[j][0]);
            for (const VliessDataPtr& entry : tableCurves)
                std::fprintf(file, "%f ", j < entry->curve.size() ? entry->curve[j][1] : 0.0);
            std::fprintf(file, "\n");
        }
    }
    // Buffered text may reach the disk only on closing, so a write error can first show up here
    // and has to decide the result.
    return std::fclose(file) == 0;
}

void SonivarBaseDlg::saveTableClicked()
{
    // A plain chooser of its own title, starting nowhere in particular: the
    // table is an export, not a project file.
    QFileDialog chooser(this, QStringLiteral("Save table"), QString(), QStringLiteral("Text files (*.txt)"));
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    // Cancelling ends without a message; only a failed write is reported.
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    const QString fileName = chooser.selectedFiles().first();
    if (fileName.isEmpty())
        return;
    if (!writeTable(fileName))
        messageBoxCritical(this, QStringLiteral("Error"),
                           QStringLiteral("Unable to open file ") + fileName + QStringLiteral(" for writing!"));
}

QGridLayout* SonivarBaseDlg::createGraph()
{
    auto* grid = new QGridLayout;
    graph = new GraphWidget(QStringLiteral("Frequency [1/s]"), QStringLiteral("Absorption [%]"), 8, -5, 10,
                            QStringLiteral("%.0f"), QStringLiteral("%.0f%%"));
    graph->setMinimumWidth(500);
    graph->setMinimumHeight(500);
    grid->addWidget(graph, 1, 1);
    // Curves set before the graph existed were only stored, so they are drawn now.
    updateGraph();
    return grid;
}

void SonivarBaseDlg::setGraphCurves(const VliessDataList& curves)
{
    graphCurves = curves;
    updateGraph();
}

void SonivarBaseDlg::updateGraph()
{
    if (!graph)
        return;
    // The ticks are whole frequencies. The set sorts them and merges duplicates, so points at 100
    // and 100.7 share one tick at 100.
    std::set<double> ticks;
    for (const VliessDataPtr& entry : graphCurves)
        for (const AbsorptionPoint& point : entry->curve)
            ticks.insert(double(static_cast<long long>(point[0])));
    // The default frequencies are used only when there is no curve at all.
    if (graphCurves.empty())
        for (int f : m_defaultFrequencies)
            ticks.insert(double(f));
    const std::vector<double> tickList(ticks.begin(), ticks.end());
    // Without any point the axis keeps a decade of the default range.
    const double xMin = tickList.empty() ? 100.0 : tickList.front();
    const double xMax = tickList.empty() ? 1000.0 : tickList.back();
    graph->setRanges(false, false, xMin, xMax, 0.0, 100.0);
    graph->setLogScaleX(true, false);
    graph->setXTicks(tickList);
    // Eleven ticks over 0 to 100 put one at every 10 %.
    graph->setYTickCount(11);
    graph->clearCurves();
    for (std::size_t j = 0; j < graphCurves.size(); ++j) {
        GraphWidget::Curve curve;
        for (const AbsorptionPoint& point : graphCurves[j]->curve)
            curve.push_back({point[0], point[1]});
        graph->addCurve(curve);
        // The index fits only because clearCurves ran before the loop and exactly one curve is
        // added per round.
        graph->setCurveName(int(j), graphCurves[j]->name);
    }
    graph->update();
}

}  // namespace tessaro::Sonivar
