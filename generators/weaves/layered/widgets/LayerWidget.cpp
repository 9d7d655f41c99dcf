/*
 * Edits a stack of thread layers in a table whose cell texts are the only store of the values.
 * Edits, added or removed rows and layers from the model all end in updateTable(), which restyles
 * the cells, derives the dependent columns from layer 1 and emits the layers if they divide
 * evenly. setLayers() closes the loop with the model and stops when the table already shows what
 * arrives. Code that writes cells blocks the table's signals first, because a cell change calls
 * updateTable() again.
 */
#include "generators/weaves/layered/widgets/LayerWidget.h"

#include "generators/weaves/layered/ModelAssert.h"
#include "generators/weaves/layered/ModelBase.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <limits>
#include <stdexcept>

namespace tessaro::Textavo::NewWeave {

namespace {

constexpr const char* kDialogUnit = "NewWeaveDlg";
constexpr int kColumns = 5;
// Decimals for each column. They also limit the stored precision, since getValue() parses the text
// back: a pick count of 10/3 is kept as 3.33.
const int kDecimals[kColumns] = {0, 0, 0, 2, 4};

}  // namespace

// Text that is merely Intermediate, such as an empty field, is dropped as well, so a cell does not
// receive half-typed input. An editor without a validator passes straight through.
void InputValidator::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        QString text = edit->text();
        int pos = 0;
        const QValidator* v = edit->validator();
        if (v && v->validate(text, pos) != QValidator::Acceptable)
            return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

QWidget* PositiveIntDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* edit = new QLineEdit(parent);
    edit->setValidator(new QIntValidator(1, 2147483647, edit));
    return edit;
}

QWidget* PositiveDoubleDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* edit = new QLineEdit(parent);
    auto* validator = new QDoubleValidator(edit);
    // For a floating type min() is the smallest positive normal value, not the most negative one,
    // so this bound refuses zero and negative numbers.
    validator->setBottom(std::numeric_limits<double>::min());
    edit->setValidator(validator);
    return edit;
}

LayerWidget::LayerWidget(const QString& title, ModelBase* model, QWidget* parent) : QGroupBox(title, parent)
{
    m_table = new QTableWidget(0, kColumns, this);
    const QStringList headers{QStringLiteral("Layer"), QStringLiteral("Density"), QStringLiteral("Yarn Count"),
                              QStringLiteral("Pick Count\n[Y/cm]"), QStringLiteral("Distance\n[mm]")};
    NEWWEAVE_ASSERT(kDialogUnit, headers.size() == m_table->columnCount());
    m_table->setHorizontalHeaderLabels(headers);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Columns 0 and 4 need no validating delegate because styleCell() leaves them read-only.
    m_table->setItemDelegateForColumn(1, new PositiveIntDelegate(m_table));
    m_table->setItemDelegateForColumn(2, new PositiveIntDelegate(m_table));
    m_table->setItemDelegateForColumn(3, new PositiveDoubleDelegate(m_table));

    m_add = new QPushButton(QStringLiteral("Add Layer"), this);
    m_remove = new QPushButton(QStringLiteral("Remove layer"), this);
    m_message = new QLabel(this);
    m_message->setStyleSheet(QStringLiteral("color: red"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_table, 0, 0, 1, 3);
    grid->addWidget(m_add, 1, 0);
    grid->addWidget(m_remove, 1, 1);
    grid->addWidget(m_message, 1, 2);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(2, 1);

    // The table must hold one complete row before updateTable() runs, as that reads density, yarn
    // count and pick count of layer 1.
    m_table->blockSignals(true);
    m_table->insertRow(0);
    setValue(0, 1, 1);
    setValue(0, 2, 1);
    setValue(0, 3, 1);
    m_table->blockSignals(false);
    m_remove->setEnabled(false);

    connect(this, &LayerWidget::layersChanged, model, &ModelBase::setLayers);
    connect(model, &ModelBase::layersChanged, this, &LayerWidget::setLayers);
    connect(m_table, &QTableWidget::cellChanged, this, &LayerWidget::cellChanged);
    // Qt calls slots in the order they were connected, so the row is added first and updateTable()
    // then fills its missing cells. The remove button relies on the same order.
    connect(m_add, &QPushButton::clicked, this, &LayerWidget::addLayer);
    connect(m_add, &QPushButton::clicked, this, &LayerWidget::updateTable);
    connect(m_remove, &QPushButton::clicked, this, &LayerWidget::delLayer);
    connect(m_remove, &QPushButton::clicked, this, &LayerWidget::updateTable);
    // The connections already exist, so this first pass also hands the model the default layer:
    // density 1, yarn count 1 and 100 picks per metre.
    updateTable();
}

// Layers count from the bottom and table rows from the top: with 3 rows, layer 0 is row 2 and
// layer 2 is row 0. The result depends on the current row count, so rows must be inserted or
// removed before a layer is addressed.
int LayerWidget::rowOfLayer(int layer) const
{
    return m_table->rowCount() - layer - 1;
}

// Requires an existing cell with numeric text; text that does not parse throws std::logic_error.
double LayerWidget::getValue(int layer, int column) const
{
    NEWWEAVE_ASSERT(kDialogUnit, layer >= 0 && layer < m_table->rowCount());
    NEWWEAVE_ASSERT(kDialogUnit, column >= 0 && column < kColumns);
    const QTableWidgetItem* item = m_table->item(rowOfLayer(layer), column);
    NEWWEAVE_ASSERT(kDialogUnit, item != nullptr);
    bool ok = false;
    const double v = item->text().toDouble(&ok);
    if (!ok)
        throw std::logic_error("LayerWidget::getValue(): Value could not be parsed as number!");
    // Density and yarn count are cast to integers by the callers, so a fraction here would be cut
    // off unnoticed.
    if (column == 1 || column == 2)
        NEWWEAVE_ASSERT(kDialogUnit, v == double(static_cast<long long>(v)));
    return v;
}

// Creates the item on demand, since insertRow() leaves the new cells without one.
void LayerWidget::setValue(int layer, int column, double value)
{
    const int row = rowOfLayer(layer);
    QTableWidgetItem* item = m_table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        m_table->setItem(row, column, item);
    }
    item->setText(QString::number(value, 'f', kDecimals[column]));
}

// Pick counts go from per cm in the table to per m in the record, so 4.00 becomes 400.
std::vector<Layer> LayerWidget::getLayers() const
{
    std::vector<Layer> layers;
    for (int k = 0; k < m_table->rowCount(); ++k)
        layers.push_back({std::uint64_t(getValue(k, 1)), std::uint64_t(getValue(k, 2)), getValue(k, 3) * 100.0});
    return layers;
}

// Resizes the table to the given layers and writes their input columns. updateTable() then derives
// the yarn and pick counts of the upper layers again from layer 1. The vector must not be empty:
// the bottom row always stays, so the closing assertion would not hold.
void LayerWidget::setLayers(std::vector<Layer> layers)
{
    // updateTable() emits the layers and the model may send them back; equal layers end that
    // exchange here.
    if (getLayers() == layers)
        return;
    m_table->blockSignals(true);
    // Rows come and go at the top, so the lower layers keep their rows' contents and numbers.
    while (m_table->rowCount() > int(layers.size()) && m_table->rowCount() > 1)
        m_table->removeRow(0);
    while (m_table->rowCount() < int(layers.size()))
        m_table->insertRow(0);
    for (std::size_t k = 0; k < layers.size(); ++k) {
        setValue(int(k), 1, double(layers[k].density));
        setValue(int(k), 2, double(layers[k].yarnCount));
        setValue(int(k), 3, layers[k].pickCount / 100.0);
    }
    m_table->blockSignals(false);
    m_remove->setEnabled(m_table->rowCount() > 1);
    updateTable();
    NEWWEAVE_ASSERT(kDialogUnit, std::size_t(m_table->rowCount()) == layers.size());
}

void LayerWidget::cellChanged()
{
    updateTable();
}

void LayerWidget::addLayer()
{
    m_table->blockSignals(true);
    // The new layer is the top row.
    m_table->insertRow(0);
    // The layer index is taken after the insertion, so it points at the new row 0. Only the
    // density is set; updateTable() works out the rest.
    setValue(m_table->rowCount() - 1, 1, 1);
    m_table->blockSignals(false);
    m_remove->setEnabled(m_table->rowCount() > 1);
}

void LayerWidget::delLayer()
{
    NEWWEAVE_ASSERT(kDialogUnit, m_table->rowCount() > 0);
    m_table->blockSignals(true);
    m_table->removeRow(0);
    m_table->blockSignals(false);
    // At least one layer has to remain, because updateTable() reads layer 1 unconditionally.
    m_remove->setEnabled(m_table->rowCount() > 1);
}

// Creates a missing item and resets its look. The caller must have the table's signals blocked, as
// flags, colours and font count as cell changes.
void LayerWidget::styleCell(int row, int column)
{
    QTableWidgetItem* item = m_table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        m_table->setItem(row, column, item);
    }
    const bool bottom = row == m_table->rowCount() - 1;
    const bool editable = column == 1 || ((column == 2 || column == 3) && bottom);
    item->setTextAlignment(Qt::AlignCenter);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable)
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    item->setBackground(editable ? QColor(Qt::white) : QColor(Qt::lightGray));
    QFont font = item->font();
    font.setBold(column == 0);
    item->setFont(font);
}

// Brings the whole table into line with layer 1 and reports the result.
void LayerWidget::updateTable()
{
    m_table->blockSignals(true);
    const int n = m_table->rowCount();
    for (int row = 0; row < n; ++row) {
        for (int c = 0; c < kColumns; ++c)
            styleCell(row, c);
    }
    for (int k = 0; k < n; ++k)
        setValue(k, 0, k + 1);
    const std::uint64_t d0 = std::uint64_t(getValue(0, 1));
    const std::uint64_t y0 = std::uint64_t(getValue(0, 2));
    const double p0 = getValue(0, 3);
    // The delegates keep densities positive; a zero still must not divide.
    const bool divisible = d0 != 0 && y0 % d0 == 0;
    if (d0 != 0) {
        for (int k = 0; k < n; ++k) {
            const std::uint64_t dk = std::uint64_t(getValue(k, 1));
            const double pick = double(dk) * p0 / double(d0);
            // Multiplying before dividing keeps the result exact when y0 is a multiple of d0: y0 =
            // 6, d0 = 2 and dk = 3 give 9. For k = 0 the formulas return layer 1's own values.
            setValue(k, 2, double(y0 * dk / d0));
            setValue(k, 3, pick);
            // One cm is 10 mm, so 4 picks per cm lie 2.5 mm apart.
            setValue(k, 4, 10.0 / pick);
        }
    }
    // Set after styleCell(), which has just painted these two cells white and would otherwise wipe
    // out the red.
    const QColor mark = divisible ? QColor(Qt::white) : QColor(Qt::red);
    m_table->item(rowOfLayer(0), 1)->setBackground(mark);
    m_table->item(rowOfLayer(0), 2)->setBackground(mark);
    m_message->setText(divisible ? QString() : QStringLiteral("Layer 1: Yarn count not\ndivisable by density"));
    // Unblocked before the emit, so the table is back in its normal state when the model's reply
    // arrives in setLayers().
    m_table->blockSignals(false);
    if (divisible)
        emit layersChanged(getLayers());
}

}  // namespace tessaro::Textavo::NewWeave
