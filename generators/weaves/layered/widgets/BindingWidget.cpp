/*
 * Builds the binding page from the matrix, a sequence table and a thread view for each thread
 * direction, and boxes for shifts and repeats. The grid holds the tables and views, while the
 * boxes and their labels float outside it and are placed by hand. Model changes, resizing and
 * showing all lead to modelChanged(), which postpones the work to modelChangedDeferred(); that
 * fits the table sizes, matches the boxes to the model and moves them into place. Edits in the
 * shift boxes travel back through shiftsChanged(). One view model, created in the constructor, is
 * shared by the matrix, the adapters and the order widgets.
 */
#include "generators/weaves/layered/widgets/BindingWidget.h"

#include "generators/weaves/layered/BindingModel.h"
#include "generators/weaves/layered/ModelBase.h"
#include "generators/weaves/layered/ShotSequence.h"
#include "generators/weaves/layered/widgets/BindingMatrix.h"
#include "generators/weaves/layered/widgets/BindingMatrixModelAdapter.h"
#include "generators/weaves/layered/widgets/FixedSectionSizeHeaderView.h"
#include "generators/weaves/layered/widgets/MaterialColors.h"
#include "generators/weaves/layered/widgets/SeqOrderWidget.h"
#include "generators/weaves/layered/widgets/SequenceAndMaterialDelegate.h"
#include "generators/weaves/layered/widgets/SequenceModelAdapterBase.h"
#include "generators/weaves/layered/widgets/ShotSequenceLengthSpinBox.h"
#include "generators/weaves/layered/widgets/ThreadViewAdapterBase.h"
#include "generators/weaves/layered/widgets/ThreadVisualizer.h"
#include "generators/weaves/layered/widgets/ViewModel.h"

#include <QClipboard>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

namespace tessaro::Textavo::NewWeave {

BindingWidget::BindingWidget(BindingModel* model, MaterialColors* weftColors, MaterialColors* warpColors,
                             QWidget* parent)
    : QWidget(parent), m_model(model)
{
    // The model's library has no clipboard; the widgets give it the system one.
    BindingModel::setClipboardWriter([](const QString& text) { QGuiApplication::clipboard()->setText(text); });
    // These may be connected before the child widgets exist, because modelChanged() only queues
    // work that runs once control is back in the event loop.
    connect(model, &BindingModel::matrixEntryChanged, this, &BindingWidget::modelChanged);
    connect(model->getWeftModel(), &ModelBase::changed, this, &BindingWidget::modelChanged);
    connect(model->getWarpModel(), &ModelBase::changed, this, &BindingWidget::modelChanged);
    // Has to come before the adapters and order widgets below, which all take it or its visibility
    // objects.
    m_viewModel = new ViewModel(this);
    auto* adapter = new BindingMatrixModelAdapter(model, m_viewModel, weftColors, warpColors, this);
    m_matrix = new BindingMatrix(adapter, m_viewModel, this);

    m_weftTable = makeSequenceTable(30);
    m_weftTable->setItemDelegate(new SequenceAndMaterialDelegate(model, m_weftTable, 'X', weftColors));
    m_weftTable->setModel(new WeftSequenceModelAdapter(m_viewModel, model, this));
    // The weft table has no scroll bars showing and follows the matrix, and the other way round.
    // The pair does not loop, since setting a scroll bar to the value it has emits nothing.
    connect(m_weftTable->verticalScrollBar(), &QScrollBar::valueChanged, m_matrix->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(m_matrix->verticalScrollBar(), &QScrollBar::valueChanged, m_weftTable->verticalScrollBar(),
            &QScrollBar::setValue);

    auto* warpAdapter = new WarpThreadViewAdapter(model, m_viewModel, weftColors, warpColors, this);
    m_warpView = new ThreadVisualizer(warpAdapter, this);
    m_warpView->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The weft order widget sits on the warp thread view, and the warp one below on the weft
    // thread view. An order chosen there goes to the sequence, and one set in the sequence comes
    // back to the widget.
    auto* weftOrder = new SeqOrderWidget(m_warpView, m_viewModel->weftVisibility(), weftColors, false);
    ShotSequence* weftSeq = model->getWeftModel()->getSequence();
    connect(weftOrder, &SeqOrderWidget::shotOrderChanged, weftSeq, &ShotSequence::setOrdering);
    connect(weftSeq, &ShotSequence::orderingChanged, weftOrder, &SeqOrderWidget::setOrdering);

    m_warpTable = makeSequenceTable(80);
    m_warpTable->setItemDelegate(new SequenceAndMaterialDelegate(model, m_warpTable, 'Y', warpColors));
    m_warpTable->setModel(new WarpSequenceModelAdapter(m_viewModel, model, this));
    // The same coupling as for the weft table, but sideways: the warp table shares the matrix's
    // columns.
    connect(m_warpTable->horizontalScrollBar(), &QScrollBar::valueChanged, m_matrix->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(m_matrix->horizontalScrollBar(), &QScrollBar::valueChanged, m_warpTable->horizontalScrollBar(),
            &QScrollBar::setValue);

    auto* weftAdapter = new WeftThreadViewAdapter(model, m_viewModel, weftColors, warpColors, this);
    m_weftView = new ThreadVisualizer(weftAdapter, this);
    m_weftView->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* warpOrder = new SeqOrderWidget(m_weftView, m_viewModel->warpVisibility(), warpColors, true);
    ShotSequence* warpSeq = model->getWarpModel()->getSequence();
    connect(warpOrder, &SeqOrderWidget::shotOrderChanged, warpSeq, &ShotSequence::setOrdering);
    connect(warpSeq, &ShotSequence::orderingChanged, warpOrder, &SeqOrderWidget::setOrdering);

    // The matrix takes cell (2, 2), with the warp table above it and the weft table to its left,
    // so columns and rows line up. The four cells at the upper left stay empty, leaving room for
    // floating boxes.
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_weftView, 0, 2);
    grid->addWidget(m_warpTable, 1, 2);
    grid->addWidget(m_warpView, 2, 0);
    grid->addWidget(m_weftTable, 2, 1);
    grid->addWidget(m_matrix, 2, 2);
    auto* hints = new QHBoxLayout;
    hints->addWidget(new QLabel(QStringLiteral("Left-click: increment, right-click: decrement"), this));
    auto* copy = new QPushButton(QStringLiteral("Copy table to clipboard"), this);
    hints->addWidget(copy);
    grid->addLayout(hints, 3, 2);
    connect(copy, &QPushButton::clicked, this, &BindingWidget::toClipboardClicked);

    // These labels, like the repeat boxes below, are children of the page but not in the grid, so
    // they stay where modelChangedDeferred() moves them.
    m_weftShiftLabel = new QLabel(QStringLiteral("Shifts [mm]"), this);
    m_zShiftLabel = new QLabel(QStringLiteral("Z-Shifts [mm]"), this);
    m_warpShiftLabel = new QLabel(QStringLiteral("Shifts [mm]"), this);
    for (QLabel* l : {m_weftShiftLabel, m_zShiftLabel, m_warpShiftLabel})
        l->setFixedHeight(20);
    m_repeatLabel = new QLabel(QStringLiteral("Rep.#"), this);
    m_repeatLabel->setFixedSize(65, 20);
    // Created after the label, the repeat boxes are stacked above it.
    m_weftRepeat = new ShotSequenceLengthSpinBox(model->getWeftModel(), this);
    m_warpRepeat = new ShotSequenceLengthSpinBox(model->getWarpModel(), this);
    m_weftRepeat->setFixedSize(50, 20);
    m_warpRepeat->setFixedSize(50, 20);
}

BindingWidget::~BindingWidget() = default;

QTableView* BindingWidget::makeSequenceTable(int headerWidth)
{
    auto* table = new QTableView(this);
    table->setHorizontalHeader(new FixedSectionSizeHeaderView(Qt::Horizontal, 30, 30, table));
    table->setVerticalHeader(new FixedSectionSizeHeaderView(Qt::Vertical, headerWidth, 30, table));
    table->setSortingEnabled(false);
    table->setShowGrid(false);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // A click starts editing; nothing else does.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Calling edit() directly works in spite of NoEditTriggers; the model's flags still decide
    // whether the cell can be edited.
    connect(table, &QTableView::clicked, table, [table](const QModelIndex& index) { table->edit(index); });
    return table;
}

void BindingWidget::modelChanged()
{
    // Once the views have taken the change.
    QTimer::singleShot(0, this, &BindingWidget::modelChangedDeferred);
}

void BindingWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The floating boxes follow the geometry of the grid's widgets, which changes with the page
    // size, so they need placing again.
    modelChanged();
}

void BindingWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Before the page is first shown the grid may not have given its widgets their final places.
    modelChanged();
}

// Matches the number of boxes to the values, adding or removing at the end so that the others
// survive with their focus, then copies the values in. It is called from the deferred update, so
// no box is deleted while its own valueChanged is being handled.
void BindingWidget::syncBoxes(std::vector<QDoubleSpinBox*>& boxes, const std::vector<double>& values)
{
    while (boxes.size() > values.size()) {
        delete boxes.back();
        boxes.pop_back();
    }
    while (boxes.size() < values.size()) {
        auto* box = new QDoubleSpinBox(this);
        box->setFixedSize(70, 20);
        box->setDecimals(4);
        box->setSingleStep(0.01);
        connect(box, &QDoubleSpinBox::valueChanged, this, &BindingWidget::shiftsChanged);
        // A child added to a parent that is already visible stays hidden until shown.
        box->show();
        boxes.push_back(box);
    }
    for (std::size_t k = 0; k < values.size(); ++k) {
        // The model's values are a thousandth of the displayed ones: 0.0025 shows as 2.5 mm.
        const double mm = values[k] * 1000.0;
        // Comparing as float ignores the tiny rounding errors of the conversion, so a box the user
        // is typing in is not rewritten for nothing.
        if (float(boxes[k]->value()) != float(mm)) {
            // Otherwise setValue() would run shiftsChanged() and write half-updated boxes back to
            // the model. The earlier blocking state is restored afterwards.
            const bool blocked = boxes[k]->blockSignals(true);
            boxes[k]->setValue(mm);
            boxes[k]->blockSignals(blocked);
        }
    }
}

void BindingWidget::modelChangedDeferred()
{
    const auto sumColumns = [](const QTableView* t) {
        int s = 0;
        for (int c = 0; t->model() && c < t->model()->columnCount(); ++c)
            s += t->columnWidth(c);
        return s;
    };
    const auto sumRows = [](const QTableView* t) {
        int s = 0;
        for (int r = 0; t->model() && r < t->model()->rowCount(); ++r)
            s += t->rowHeight(r);
        return s;
    };
    // The table becomes exactly as wide as its content: a header of 30, a frame of 1 on both sides
    // and 3 columns of 30 make 122.
    m_weftTable->setFixedWidth(m_weftTable->verticalHeader()->width() + 2 * m_weftTable->frameWidth() +
                               sumColumns(m_weftTable));
    m_warpTable->setFixedHeight(m_warpTable->horizontalHeader()->height() + 2 * m_warpTable->frameWidth() +
                                sumRows(m_warpTable));

    const int Y = m_warpView->geometry().top();
    // There is one more level than there are layers: 3 layers have levels 0 to 3. Any index beyond
    // gives 0 instead of asking the view.
    const auto levelX = [this](std::size_t k) {
        return k < m_model->getWeftModel()->getLayers().size() + 1 ? m_warpView->layerPosition(this, k).x() : 0;
    };
    syncBoxes(m_weftShifts, m_model->getWeftModel()->getShifts());
    // Each box is centred on its level, and odd ones go 25 pixels higher, so that neighbours 70
    // pixels wide do not cover each other when levels lie close together.
    for (std::size_t k = 0; k < m_weftShifts.size(); ++k)
        m_weftShifts[k]->move(levelX(k) - m_weftShifts[k]->width() / 2, Y - (k % 2 == 0 ? 25 : 50));
    m_weftShiftLabel->move(m_warpView->geometry().left(), Y - 75);

    syncBoxes(m_zShifts, m_model->getWeftModel()->getZShifts());
    // A Z-shift belongs between two levels: with levels at x 40 and 70 the middle is 55, and a box
    // 70 wide starts at 20. These boxes use two rows above those of the plain shifts.
    for (std::size_t k = 0; k < m_zShifts.size(); ++k)
        m_zShifts[k]->move((levelX(k) + levelX(k + 1)) / 2 - m_zShifts[k]->width() / 2,
                           Y - (k % 2 == 0 ? 125 : 150));
    m_zShiftLabel->move(m_warpView->geometry().left(), Y - 175);

    const int X0 = m_weftView->geometry().left();
    syncBoxes(m_warpShifts, m_model->getWarpModel()->getShifts());
    for (std::size_t k = 0; k < m_warpShifts.size(); ++k) {
        const int y = k < m_model->getWeftModel()->getLayers().size() + 1 ? m_weftView->layerPosition(this, k).y() : 0;
        // With a width of 70, the box ends 5 pixels left of the weft view.
        m_warpShifts[k]->move(X0 - 75, y - m_warpShifts[k]->height() / 2);
    }
    m_warpShiftLabel->move(X0 - m_warpShiftLabel->width(), m_weftView->geometry().top());

    const QRect weftTable = m_weftTable->geometry();
    const QRect warpTable = m_warpTable->geometry();
    // The box's lowest pixel row (its bottom(), not bottom() + 1) lies 16 pixels above the table.
    m_weftRepeat->move(weftTable.left(), weftTable.top() - 16 - m_weftRepeat->height() + 1);
    m_warpRepeat->move(warpTable.left() - 20 - m_warpRepeat->width(), warpTable.top());
    const QRect warpBox = m_warpRepeat->geometry();
    // Centred where the column of the weft repeat box meets the row of the warp repeat box, as one
    // label serves both.
    QPoint at(m_weftRepeat->geometry().center().x() - m_repeatLabel->width() / 2,
              warpBox.center().y() - m_repeatLabel->height() / 2);
    // Over a narrow weft table (one layer) the warp repeat box, drawn above
    // the label, would cover its text: the text then ends left of the box.
    const int textWidth = m_repeatLabel->fontMetrics().horizontalAdvance(m_repeatLabel->text());
    // Only the text's width counts, not the label's 65 pixels. With the box at x 100 and text 34
    // wide, the label moves to 62 and the text ends at 96, 4 pixels short of the box.
    if (QRect(at, QSize(textWidth, m_repeatLabel->height())).intersects(warpBox))
        at.setX(warpBox.left() - 4 - textWidth);
    m_repeatLabel->move(at);
}

// Writes all three lists whichever box changed. The setters may report a change at once, but the
// boxes are refilled only in the deferred update, so values still to be read here are not
// overwritten between the calls.
void BindingWidget::shiftsChanged()
{
    const auto values = [](const std::vector<QDoubleSpinBox*>& boxes) {
        std::vector<double> v;
        // Undoes the factor of 1000 applied in syncBoxes().
        for (const QDoubleSpinBox* b : boxes)
            v.push_back(b->value() / 1000.0);
        return v;
    };
    m_model->getWarpModel()->setShifts(values(m_warpShifts));
    m_model->getWeftModel()->setShifts(values(m_weftShifts));
    m_model->getWeftModel()->setZShifts(values(m_zShifts));
}

void BindingWidget::toClipboardClicked()
{
    // The text reaches the system clipboard through the writer set in the constructor.
    m_model->copyToClipboard();
}

}  // namespace tessaro::Textavo::NewWeave
