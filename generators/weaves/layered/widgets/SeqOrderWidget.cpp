/*
 * Connects an order list and four material checkboxes to the state behind a thread view. A chosen
 * list entry is looked up in kOrders and emitted as an ordering; setOrdering() goes the other way,
 * from an ordering to the list index. The checkboxes write to the shared Visibility object, whose
 * signal writes back into them with their own signals blocked. An event filter on the watched view
 * keeps the frame in its corner.
 */
#include "generators/weaves/layered/widgets/SeqOrderWidget.h"

#include "generators/weaves/layered/widgets/MaterialColors.h"
#include "generators/weaves/layered/widgets/Visibility.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QIcon>

#include <stdexcept>

namespace tessaro::Textavo::NewWeave {

namespace {

using Ord = ShotSequenceOrdering;

// Apart from the manual entry, a pair joins one horizontal and one vertical direction: four
// combinations, each with either direction as the primary one, make eight.
struct OrderEntry
{
    Ord::Direction primary;
    Ord::Direction secondary;
};

// The combo index is the table index.
const std::array<OrderEntry, 9> kOrders{{{Ord::MANUAL, Ord::MANUAL},
                                         {Ord::LEFT, Ord::UP},
                                         {Ord::RIGHT, Ord::UP},
                                         {Ord::UP, Ord::LEFT},
                                         {Ord::UP, Ord::RIGHT},
                                         {Ord::LEFT, Ord::DOWN},
                                         {Ord::RIGHT, Ord::DOWN},
                                         {Ord::DOWN, Ord::LEFT},
                                         {Ord::DOWN, Ord::RIGHT}}};

// The picture of an order in the resource archive: the letters name the
// primary sweep, then the secondary one.
QIcon orderIcon(const OrderEntry& e)
{
    const auto letter = [](Ord::Direction d) {
        switch (d) {
        case Ord::UP: return QLatin1Char('U');
        case Ord::DOWN: return QLatin1Char('D');
        case Ord::LEFT: return QLatin1Char('L');
        case Ord::RIGHT: return QLatin1Char('R');
        default: return QLatin1Char('X');
        }
    };
    // Manual order gives the single letter X, so its picture is order_X.png, while LEFT with UP
    // gives order_LU.png.
    const QString name = e.primary == Ord::MANUAL ? QStringLiteral("X")
                                                  : QString(letter(e.primary)) + QString(letter(e.secondary));
    return QIcon(QStringLiteral("://icons/order_%1.png").arg(name));
}

}  // namespace

SeqOrderWidget::SeqOrderWidget(QWidget* watched, Visibility* visibility, MaterialColors* colors, bool layersVertical)
    : QFrame(watched), m_visibility(visibility), m_colors(colors), m_watched(watched), m_layersVertical(layersVertical)
{
    setFrameStyle(QFrame::Box);
    setAutoFillBackground(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(3, 3, 3, 3);
    for (int i = 0; i < 4; ++i) {
        auto* box = new QCheckBox(this);
        // Checked before the connect, because the slot reads all four boxes and the later ones are
        // still null at this point.
        box->setChecked(true);
        grid->addWidget(box, i / 2, i % 2, Qt::AlignCenter);
        connect(box, &QCheckBox::stateChanged, this, &SeqOrderWidget::visibilityCheckboxesChanged);
        m_boxes[std::size_t(i)] = box;
    }
    // The first item added makes index 0 current and emits currentIndexChanged. Connecting after
    // the list is filled keeps construction from sending out an ordering.
    m_order = new QComboBox(this);
    for (const OrderEntry& e : kOrders)
        m_order->addItem(orderIcon(e), QString());
    grid->addWidget(m_order, 2, 0, 1, 2);
    connect(m_order, &QComboBox::currentIndexChanged, this, &SeqOrderWidget::selectionChanged);
    if (watched)
        watched->installEventFilter(this);
    // Pushes the ticked boxes into the Visibility, making all four materials visible whatever it
    // held before. The connection back follows afterwards, so these writes are not echoed.
    visibilityCheckboxesChanged();
    connect(visibility, &Visibility::materialVisibilityChanged, this, &SeqOrderWidget::visibilityChanged);
    connect(colors, &MaterialColors::changed, this, &SeqOrderWidget::materialColorsChanged);
}

bool SeqOrderWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The frame is a child of the watched view, so the position is in the view's coordinates: a 60
    // x 80 frame in a 400 x 300 view goes to (340, 220).
    if (watched == m_watched && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        move(m_watched->width() - width(), m_watched->height() - height());
    // False lets the view handle the event itself.
    return false;
}

void SeqOrderWidget::selectionChanged()
{
    // With no current entry the index is -1, which turns into a huge unsigned number, and at()
    // throws.
    const OrderEntry& e = kOrders.at(std::size_t(m_order->currentIndex()));
    ShotSequenceOrdering ord;
    ord.primary = e.primary;
    ord.secondary = e.secondary;
    ord.layersVertical = m_layersVertical;
    emit shotOrderChanged(ord);
}

// Compares the two directions only; layersVertical stays as given to the constructor. LEFT with
// DOWN selects index 5. If the index changes, selectionChanged() runs and emits the ordering
// again; an unchanged index stays silent.
void SeqOrderWidget::setOrdering(ShotSequenceOrdering ord)
{
    for (std::size_t i = 0; i < kOrders.size(); ++i) {
        if (kOrders[i].primary == ord.primary && kOrders[i].secondary == ord.secondary) {
            m_order->setCurrentIndex(int(i));
            return;
        }
    }
    throw std::logic_error("SeqOrderWidget::setOrdering(): Invalid ordering combination!");
}

void SeqOrderWidget::visibilityCheckboxesChanged()
{
    // All states first: every set echoes the visibility back into the boxes.
    std::array<bool, 4> states{};
    // If box 2 was just cleared but read only after material 0 had been set, the echo would
    // already have ticked it again from the old visibility.
    for (std::size_t i = 0; i < 4; ++i)
        states[i] = m_boxes[i]->isChecked();
    for (std::size_t i = 0; i < 4; ++i)
        m_visibility->setMaterialVisible(i, states[i]);
}

void SeqOrderWidget::visibilityChanged()
{
    for (std::size_t i = 0; i < 4; ++i) {
        // Without the block, setChecked() would start visibilityCheckboxesChanged() while the
        // later boxes still show old states, and write those back. The previous blocking state is
        // restored afterwards.
        const bool blocked = m_boxes[i]->blockSignals(true);
        m_boxes[i]->setChecked(m_visibility->isMaterialVisible(i));
        m_boxes[i]->blockSignals(blocked);
    }
}

void SeqOrderWidget::materialColorsChanged()
{
    for (std::size_t i = 0; i < 4; ++i) {
        QPalette p = m_boxes[i]->palette();
        const QBrush brush(m_colors->color(i));
        // Base is the palette role behind the check mark, so the box itself shows the material's
        // colour, whether or not its window is active.
        p.setBrush(QPalette::Active, QPalette::Base, brush);
        p.setBrush(QPalette::Inactive, QPalette::Base, brush);
        m_boxes[i]->setPalette(p);
    }
}

}  // namespace tessaro::Textavo::NewWeave
