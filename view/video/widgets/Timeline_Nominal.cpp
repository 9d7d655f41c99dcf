/*
 * Lists properties as rows, each with a name box and a StringView ruler that has one dot per key
 * frame. Timeline_Nominal passes key frames, marker, view and name width on to the rows and
 * remembers them, so that a property added later starts in step with the others. The text a row
 * works with sits in the "Content" property of its dots: the fields edit it there, and valueAt()
 * holds it until the next key frame. Rows follow a key frame through its mainDotMoved and removeMe
 * signals.
 */
#include "view/video/widgets/Timeline_Nominal.h"

#include "view/video/Keyframe.h"
#include "view/video/widgets/StringView.h"

#include "core/settings/SettingsMap.h"
#include "gui/util/TextMetrics.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace tessaro {

// Drops empty parts, so "A::B:" becomes "A:B".
QString detail::storedKeyPath(const QString& key)
{
    return key.split(QLatin1Char(':'), Qt::SkipEmptyParts).join(QLatin1Char(':'));
}

// The dot keeps a position of its own, so the key frame's time is copied over each time the frame
// reports a move.
void Keyframe_Nominal::mainDotMoved()
{
    dot->position = double(keyframe->getTime());
}

TL_Nominal_ListItem::TL_Nominal_ListItem(const InterpolationDescription& d, QMenu* menu, QWidget* parent)
    : QWidget(parent)
    , description(d)
    , addPropertyMenu(menu)
{
    auto* layout = new QGridLayout(this);
    nameBox = new QCheckBox(description.name, this);
    nameBox->setEnabled(false);
    layout->addWidget(nameBox, 0, 0);
    nameWidth = 300;
    setContextMenuPolicy(Qt::CustomContextMenu);
    stringView = new StringView(this);
    stringView->setShowScale(true);
    layout->addWidget(stringView, 0, 1);
    connect(stringView, &View1D::viewChanged, this, &TL_Nominal_ListItem::viewChanged_slot);
    connect(stringView, &View1D::rightClick, this, &TL_Nominal_ListItem::openContextMenu_General);
    connect(nameBox, &QCheckBox::stateChanged, this, &TL_Nominal_ListItem::checkBoxStateChanged);
    nameBox->setFixedWidth(nameWidth + 25);
    mainDot = new View1D_Dot(0.0);
    mainDot->color = QColor(0, 255, 0, 255);
    // Set before addDot(), whose layout pass reads the mark to tell this dot from the key frames.
    mainDot->setProperty("IsMainDot", true);
    mainDot->movable = true;
    stringView->addDot(mainDot);
}

TL_Nominal_ListItem::~TL_Nominal_ListItem()
{
    // The ruler lets go of the dots first, because its layout pass must not run over deleted ones.
    // The key frames themselves are not deleted here.
    stringView->removeAllDots();
    for (Keyframe_Nominal* entry : entries) {
        delete entry->dot;
        delete entry;
    }
    delete mainDot;
}

QString TL_Nominal_ListItem::key() const
{
    // value(0) gives a null string when there are no component names, where an index access would
    // run out of range.
    return description.componentNames().value(0);
}

// Gives the key frame a dot on this row, with the text read from the frame's settings at this
// moment. Later changes of those settings do not reach the dot by themselves; setKeyframeValue()
// or the text field change it.
void TL_Nominal_ListItem::addKeyframe(Keyframe* k)
{
    connect(k, &Keyframe::removeMe, this, &TL_Nominal_ListItem::removeKeyframe);
    auto* entry = new Keyframe_Nominal;
    auto* dot = new View1D_Dot(double(k->getTime()));
    dot->setProperty("IsMainDot", false);
    if (k->content) {
        // The push is undone by pop(1) straight after the lookup. The two must stay paired, since
        // several key frames can point to the same map and the next lookup starts from the level
        // left here.
        k->content->push(QStringLiteral("RendererData"));
        const QString text = k->content->getString(detail::storedKeyPath(key()));
        k->content->pop(1);
        dot->setProperty("Content", text);
    } else {
        dot->setProperty("Content", QStringLiteral("undef"));
    }
    dot->movable = false;
    dot->color = QColor(0, 0, 0, 255);
    // Both properties are in place by now, since adding the dot already lays out the fields and
    // fills them from "Content".
    stringView->addDot(dot);
    entry->keyframe = k;
    entry->dot = dot;
    entries.append(entry);
    // Qt runs slots in the order they were connected, so the dot takes the new time before the
    // ruler sorts and lays out its fields.
    connect(k, &Keyframe::mainDotMoved, entry, &Keyframe_Nominal::mainDotMoved);
    connect(k, &Keyframe::mainDotMoved, stringView, &StringView::UpdateElements);
    stringView->UpdateElements();
}

// Gives an index its meaning as a rank in time instead of the order of adding. Whole frames are
// compared, so 4.2 and 4.9 count as equal, and std::sort promises no order between equals.
void TL_Nominal_ListItem::sortEntries()
{
    std::sort(entries.begin(), entries.end(), [](const Keyframe_Nominal* a, const Keyframe_Nominal* b) {
        return int(std::trunc(a->dot->position)) < int(std::trunc(b->dot->position));
    });
}

// `index` must lie between 0 and the number of key frames less one; it is not checked here, nor in
// setKeyframeValue().
QString TL_Nominal_ListItem::keyframeValue(int index)
{
    sortEntries();
    return entries[index]->dot->property("Content").toString();
}

void TL_Nominal_ListItem::setKeyframeValue(int index, const QString& text)
{
    sortEntries();
    entries[index]->dot->setProperty("Content", text);
    stringView->UpdateElements();
}

// Step function over the key frames. With "a" at 0, "b" at 10 and "c" at 20, t = 5 gives "a", t =
// 10 already gives "b" because the next position must be greater than t, and t = 25 falls through
// to "c". A time before the first of several key frames gives the first text.
QString TL_Nominal_ListItem::valueAt(double t)
{
    // Before any key frame exists there is no value.
    if (entries.isEmpty())
        return QString();
    sortEntries();
    for (int i = 0; i + 1 < entries.size(); ++i)
        if (entries[i + 1]->dot->position > t)
            return entries[i]->dot->property("Content").toString();
    return entries.last()->dot->property("Content").toString();
}

void TL_Nominal_ListItem::writeValue(SettingsMap* map, double t)
{
    // A row without key frames still puts its key, with a null text.
    map->put(key(), valueAt(t), QString());
}

void TL_Nominal_ListItem::selectKeyframe(int index)
{
    if (index == -1) {
        selected = nullptr;
        return;
    }
    if (selected)
        selected->dot->color = QColor(0, 0, 0, 255);
    // value() returns null for an index outside the list, which leaves nothing selected.
    selected = entries.value(index);
    if (selected)
        selected->dot->color = QColor(128, 128, 128, 255);
}

// A repaint is enough: the main dot bounds no field, so the fields keep their places, and the
// ruler sorts its dots again at the next layout pass.
void TL_Nominal_ListItem::setMarker(int t)
{
    mainDot->position = double(t);
    update();
    stringView->update();
}

// The flag keeps viewChanged_slot() quiet, so a view set from outside is not reported back as if
// the user had moved this row.
void TL_Nominal_ListItem::setView(const Vector2d& v)
{
    updatingView = true;
    stringView->setView(v);
    updatingView = false;
}

void TL_Nominal_ListItem::setNameWidth(int w)
{
    nameWidth = w;
    nameBox->setFixedWidth(w + 25);
    update();
}

void TL_Nominal_ListItem::viewChanged_slot(Vector2d View)
{
    if (!updatingView)
        emit viewChanged(View);
}

void TL_Nominal_ListItem::checkBoxStateChanged(int state)
{
    // 2 is Qt::Checked.
    if (state == 2)
        emit Selected();
    else
        emit Deselected();
}

void TL_Nominal_ListItem::removeKeyframe()
{
    // The signal brings no argument, so the key frame is recognised by its address as the sender;
    // the pointer is only compared.
    QObject* frame = sender();
    for (int i = 0; i < entries.size(); ++i) {
        Keyframe_Nominal* entry = entries[i];
        if (entry->keyframe != frame)
            continue;
        // Emitted while the dot still exists, so that listeners can let go of it before the delete
        // below.
        emit entry->dot->disposeMe();
        entries.removeAt(i);
        // A pointer left behind would make the next selectKeyframe() recolour a deleted dot.
        if (selected == entry)
            selected = nullptr;
        delete entry->dot;
        delete entry;
        break;
    }
    stringView->UpdateElements();
    update();
}

void TL_Nominal_ListItem::openContextMenu_General(double Position, QPoint GlobalPos)
{
    // Kept for the menu's slots, which run without arguments and send this time along with their
    // signals.
    contextPosition = Position;
    QMenu menu(this);
    if (addPropertyMenu)
        menu.addMenu(addPropertyMenu);
    menu.addAction(QStringLiteral("Pull Keyframe"), this, &TL_Nominal_ListItem::pullKeyframe_contextMenu);
    menu.addAction(QStringLiteral("Interpolate Keyframe"), this, &TL_Nominal_ListItem::interpolateKeyframe_contextMenu);
    menu.addAction(QStringLiteral("Remove Property"), this, &TL_Nominal_ListItem::removeProperty_contextMenu);
    menu.exec(GlobalPos);
}

void TL_Nominal_ListItem::removeProperty_contextMenu()
{
    emit removeProperty(key());
}

void TL_Nominal_ListItem::pullKeyframe_contextMenu()
{
    emit pullKeyframe(contextPosition);
}

void TL_Nominal_ListItem::interpolateKeyframe_contextMenu()
{
    emit interpolateKeyframe(contextPosition);
}

void TL_Nominal_ListItem::paintEvent(QPaintEvent*)
{
    QPixmap pixmap(size());
    // White with alpha 0 is fully transparent, so only the red square covers the row's background.
    pixmap.fill(QColor(255, 255, 255, 0));
    {
        // The inner block ends this painter before the pixmap is drawn onto the widget.
        QPainter painter(&pixmap);
        painter.setPen(QColor(255, 0, 0, 255));
        // A one-pixel outline runs right of and below its rectangle: a 9 x 9
        // rectangle gives the 10 x 10 square.
        painter.drawRect(QRect(nameWidth + 40, 10, 9, 9));
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, pixmap);
}

Timeline_Nominal::Timeline_Nominal(const BoundingBox2d& box, QMenu* menu, QWidget* parent)
    : QWidget(parent)
    , view(box)
    , addPropertyMenu(menu)
{
    rowList = new QListWidget(this);
    rowList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(rowList, &QListWidget::customContextMenuRequested, this, &Timeline_Nominal::customMenuRequested);
    auto* layout = new QGridLayout(this);
    layout->addWidget(rowList);
}

Timeline_Nominal::~Timeline_Nominal() = default;

int Timeline_Nominal::rowCount() const
{
    return rowList->count();
}

// Null when the item carries no widget of this type, which is why the loops below test the result.
TL_Nominal_ListItem* Timeline_Nominal::row(int index) const
{
    return qobject_cast<TL_Nominal_ListItem*>(rowList->itemWidget(rowList->item(index)));
}

// The widget is fetched first, since it can be found only through its item. takeItem() hands the
// item over to the caller, hence the delete.
void Timeline_Nominal::removeRow(int index)
{
    QListWidgetItem* item = rowList->item(index);
    QWidget* widget = rowList->itemWidget(item);
    rowList->removeItemWidget(item);
    delete rowList->takeItem(index);
    delete widget;
}

void Timeline_Nominal::clear()
{
    // From the last row to the first, so that a removal does not shift the indexes still to come.
    for (int i = rowList->count() - 1; i >= 0; --i)
        removeRow(i);
    markerPosition = 0;
    // The key frames are only forgotten here, not deleted.
    keyframes.clear();
}

// `index` is the key frame's rank in time. A name without a row gives a null string.
QString Timeline_Nominal::keyframeValue(const QString& name, int index)
{
    for (int i = rowCount() - 1; i >= 0; --i)
        if (TL_Nominal_ListItem* item = row(i); item && item->key() == name)
            return item->keyframeValue(index);
    return QString();
}

void Timeline_Nominal::setKeyframeValue(const QString& name, int index, const QString& text)
{
    for (int i = rowCount() - 1; i >= 0; --i)
        if (TL_Nominal_ListItem* item = row(i); item && item->key() == name) {
            item->setKeyframeValue(index, text);
            return;
        }
}

void Timeline_Nominal::writeValues(SettingsMap* map, double t)
{
    for (int i = rowCount() - 1; i >= 0; --i)
        if (TL_Nominal_ListItem* item = row(i))
            item->writeValue(map, t);
}

void Timeline_Nominal::addKeyframe(Keyframe* frame)
{
    connect(frame, &Keyframe::removeMe, this, &Timeline_Nominal::removeKeyframe);
    // Remembered for addProperty(), which gives a new row dots for the key frames that exist
    // already.
    keyframes.append(frame);
    for (int i = rowCount() - 1; i >= 0; --i)
        if (TL_Nominal_ListItem* item = row(i))
            item->addKeyframe(frame);
}

void Timeline_Nominal::removeKeyframe()
{
    // Only the list and the selection are handled here; each row drops its own dot through its own
    // connection to removeMe.
    keyframes.removeOne(static_cast<Keyframe*>(sender()));
    selectedKeyframe = -1;
}

void Timeline_Nominal::removeProperty_slot(QString Name)
{
    for (int i = rowCount() - 1; i >= 0; --i)
        if (TL_Nominal_ListItem* item = row(i); item && item->key() == Name) {
            removeRow(i);
            return;
        }
    update();
}

void Timeline_Nominal::markerPositionChanged_slot(int Pos)
{
    markerPosition = Pos;
    for (int i = rowCount() - 1; i >= 0; --i)
        if (TL_Nominal_ListItem* item = row(i))
            item->setMarker(Pos);
}

void Timeline_Nominal::addProperty(InterpolationDescription prop)
{
    // Interpolated numbers are plotted by the property model instead.
    if (prop.interpolation != 0 && (prop.dataType == 0 || prop.dataType == 4))
        return;
    auto* item = new QListWidgetItem;
    // The row takes over the stored view and marker right away; being set through setView(), the
    // view is not signalled back.
    auto* row = new TL_Nominal_ListItem(prop, addPropertyMenu, rowList);
    row->setView(Vector2d{view.x0, view.width});
    row->setMarker(markerPosition);
    item->setSizeHint(QSize(0, 2 * getLabelHeight() + 4));
    rowList->addItem(item);
    rowList->setItemWidget(item, row);
    connect(row, &TL_Nominal_ListItem::Selected, this, &Timeline_Nominal::_Selected);
    connect(row, &TL_Nominal_ListItem::Deselected, this, &Timeline_Nominal::_Deselected);
    connect(row, &TL_Nominal_ListItem::viewChanged, this, &Timeline_Nominal::viewChanged_item);
    connect(row, &TL_Nominal_ListItem::interpolateKeyframe, this, &Timeline_Nominal::interpolateKeyframe);
    connect(row, &TL_Nominal_ListItem::pullKeyframe, this, &Timeline_Nominal::pullKeyframe);
    connect(row, &TL_Nominal_ListItem::removeProperty, this, &Timeline_Nominal::removeProperty);
    for (Keyframe* frame : keyframes) {
        // Each known key frame is pointed at the current state before the row reads its text from
        // there, so a new property starts with the same text at all of them. The pointer stays set
        // afterwards.
        frame->content = currentState;
        row->addKeyframe(frame);
    }
    // Has to follow the loop, because the index refers to the entries just added; -1 selects
    // nothing.
    row->selectKeyframe(selectedKeyframe);
    row->setNameWidth(nameWidth);
}

void Timeline_Nominal::viewChanged_slot(BoundingBox2d View)
{
    // Kept for rows added later. Only the horizontal part goes to the rows, as a start and a
    // width.
    view = View;
    for (int i = rowCount() - 1; i >= 0; --i)
        if (TL_Nominal_ListItem* item = row(i))
            item->setView(Vector2d{View.x0, View.width});
}

void Timeline_Nominal::setWidth(int V, int)
{
    nameWidth = V;
    for (int i = rowCount() - 1; i >= 0; --i)
        if (TL_Nominal_ListItem* item = row(i))
            item->setNameWidth(V);
    update();
}

void Timeline_Nominal::_Selected()
{
}

void Timeline_Nominal::_Deselected()
{
}

// Only the horizontal range comes from the row; the vertical one stays as last stored. The other
// rows are not moved here: they follow when viewChanged_slot() is called with the new view.
void Timeline_Nominal::viewChanged_item(Vector2d View)
{
    view.x0 = View.x;
    view.width = View.y;
    emit viewChanged(view);
}

void Timeline_Nominal::customMenuRequested(QPoint p)
{
    // exec() expects screen coordinates, hence the mapping; without a menu the click does nothing.
    if (addPropertyMenu)
        addPropertyMenu->exec(rowList->mapToGlobal(p));
}

}  // namespace tessaro
