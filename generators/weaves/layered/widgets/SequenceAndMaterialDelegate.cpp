/*
 * Draws one shot of a sequence table as a coloured tile and edits it through a popup. Painting and
 * editing both start from the ShotInfo in the cell's data; a cell without a present shot stays
 * white and opens no editor. For an editable shot, createEditor() builds the popup and queues its
 * move to screen coordinates, setEditorData() loads the record, and setModelData() closes the
 * popup and writes the record back.
 */
#include "generators/weaves/layered/widgets/SequenceAndMaterialDelegate.h"

#include "generators/weaves/layered/ModelAssert.h"
#include "generators/weaves/layered/ShotInfo.h"
#include "generators/weaves/layered/widgets/MaterialColors.h"
#include "generators/weaves/layered/widgets/SequenceAndMaterialEditor.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace tessaro::Textavo::NewWeave {

namespace {

constexpr const char* kDelegateUnit = "ShotSequence";

// A red corner triangle, drawn here rather than kept as an image file.
QImage conflictMarker()
{
    // A new QImage has undefined pixels, so it is cleared first; the alpha channel lets the tile
    // show through outside the triangle.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(Qt::red));
    p.drawPolygon(QPolygon({QPoint(0, 0), QPoint(15, 0), QPoint(15, 15)}));
    return image;
}

const char kLetters[] = {'A', 'B', 'C', 'D'};

}  // namespace

SequenceAndMaterialDelegate::SequenceAndMaterialDelegate(BindingModel*, QObject* parent, char directionLetter,
                                                         MaterialColors* colors)
    : QStyledItemDelegate(parent), m_letter(directionLetter), m_colors(colors), m_conflictMarker(conflictMarker())
{
}

// Paints from back to front, so the order of the steps decides what covers what.
void SequenceAndMaterialDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    const QRect r = option.rect;
    const int x1 = r.left();
    const int y1 = r.top();
    const int x2 = r.right();
    const int y2 = r.bottom();
    painter->save();
    painter->fillRect(r, Qt::white);
    const QVariant v = index.data();
    if (!v.canConvert<ShotInfo>() || !v.value<ShotInfo>().present) {
        // The view uses the same painter for other cells, so this early exit has to undo the save
        // as well.
        painter->restore();
        return;
    }
    const ShotInfo info = v.value<ShotInfo>();
    painter->fillRect(QRect(QPoint(x1 + 1, y1 + 1), QPoint(x2, y2)), Qt::black);
    // QRect includes both corner points. For a cell from 0 to 29 the black covers 1 to 29 and the
    // colour 1 to 27, leaving a white line at the left and top and a black edge two pixels wide at
    // the right and bottom.
    const QRect inner(QPoint(x1 + 1, y1 + 1), QPoint(x2 - 2, y2 - 2));
    // Materials without a slot (read unchecked from a key map) draw grey.
    const QColor color = info.materialIndex < 4 ? m_colors->color(std::size_t(info.materialIndex)) : QColor(Qt::gray);
    painter->fillRect(inner, color);
    // The dense pattern covers only part of the pixels, so the material colour of a locked shot
    // still shows through.
    if (!info.editable)
        painter->fillRect(inner, QBrush(Qt::darkGray, Qt::Dense4Pattern));

    QFont font = option.font;
    font.setFixedPitch(true);
    font.setWeight(QFont::Bold);
    painter->setPen(Qt::white);
    font.setPixelSize(10);
    painter->setFont(font);
    // Places count from 0 in the record and from 1 on screen.
    const QString place = QString::number(info.sequenceIndex + 1);
    QFontMetrics metrics(font);
    // drawText() takes the baseline, hence the added ascent. Horizontally the text is centred: 12
    // pixels in a cell 30 wide start 9 from the left.
    painter->drawText(x1 + (r.width() - metrics.horizontalAdvance(place)) / 2, y1 + metrics.ascent() + 3, place);
    font.setPixelSize(11);
    painter->setFont(font);
    // Measured again for the larger font, or the letters would be centred by the widths of the
    // smaller one.
    metrics = QFontMetrics(font);
    const QString letter = info.materialIndex < 4
                               ? QString(QLatin1Char(kLetters[info.materialIndex])) + QLatin1Char(m_letter)
                               : QStringLiteral("?") + QLatin1Char(m_letter);
    painter->drawText(x1 + (r.width() - metrics.horizontalAdvance(letter)) / 2, y2 - 3, letter);
    // The + 1 puts the marker's last column on x2: 16 pixels wide with x2 = 29, it covers 14 to
    // 29.
    if (info.conflict)
        painter->drawImage(QPoint(x2 - m_conflictMarker.width() + 1, y1), m_conflictMarker);
    // Comes last so that the half-transparent white fades the whole cell, marker and text
    // included.
    if (!info.visible)
        painter->fillRect(r, QColor(255, 255, 255, 128));
    painter->restore();
}

// Returning null makes the view open no editor, which is how empty and locked shots refuse
// editing.
QWidget* SequenceAndMaterialDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                                   const QModelIndex& index) const
{
    const QVariant v = index.data();
    if (!v.canConvert<ShotInfo>())
        return nullptr;
    const ShotInfo info = v.value<ShotInfo>();
    if (!info.present || !info.editable)
        return nullptr;
    auto* editor = new SequenceAndMaterialEditor(parent, QString(QLatin1Char(m_letter)));
    // The view places the editor in its parent's coordinates; the popup is
    // top-level, so on the next pass of the event loop it moves to the screen
    // position of that place.
    QPointer<SequenceAndMaterialEditor> guard(editor);
    // The view may delete the editor before the timer fires; the guard is null then and the move
    // is skipped.
    m_deferred.push_back([guard] {
        if (guard && guard->parentWidget())
            guard->move(guard->parentWidget()->mapToGlobal(guard->pos()));
    });
    QTimer::singleShot(0, this, &SequenceAndMaterialDelegate::runDeferred);
    return editor;
}

void SequenceAndMaterialDelegate::runDeferred()
{
    // The list is swapped out before the calls run, so a call that queues another one does not
    // disturb the loop. If two editors were queued, the first timer handles both and the second
    // finds the list empty.
    std::vector<std::function<void()>> calls;
    calls.swap(m_deferred);
    for (const auto& call : calls)
        call();
}

// Expects the kind of cell that createEditor() accepts; another editor type, an invalid index or
// data without a ShotInfo counts as a programming error.
void SequenceAndMaterialDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* e = qobject_cast<SequenceAndMaterialEditor*>(editor);
    NEWWEAVE_ASSERT(kDelegateUnit, e);
    NEWWEAVE_ASSERT(kDelegateUnit, index.isValid());
    if (!index.data().canConvert<ShotInfo>())
        failAssert(kDelegateUnit, __LINE__, "index.data().canConvert<IndexAndMaterial>()");
    e->setShotInfo(index.data().value<ShotInfo>());
}

void SequenceAndMaterialDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                               const QModelIndex& index) const
{
    auto* e = qobject_cast<SequenceAndMaterialEditor*>(editor);
    NEWWEAVE_ASSERT(kDelegateUnit, e);
    NEWWEAVE_ASSERT(kDelegateUnit, index.isValid());
    // Copied out before closeEditor, after which the view may dispose of the editor.
    const ShotInfo info = e->shotInfo();
    // The signal is not const while this override has to be, hence the cast.
    emit const_cast<SequenceAndMaterialDelegate*>(this)->closeEditor(editor);
    model->setData(index, QVariant::fromValue(info), Qt::EditRole);
}

}  // namespace tessaro::Textavo::NewWeave
