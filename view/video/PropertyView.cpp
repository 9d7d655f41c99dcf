/*
 * Shows numeric properties as rows of check boxes and reports which curves are to be drawn, and in
 * which colour. Ticking a box takes a colour from a pool shared by the rows, paints the swatch and
 * emits Selected with a component index, or -1 for a property with a single value. PropertyView
 * turns that into a full name such as "a::2" and passes it on; unticking returns the colour and
 * runs the same way through Deselected. Within a row the main box and the component boxes drive
 * each other, and m_busy keeps their slots from calling one another in circles.
 */
#include "view/video/PropertyView.h"

#include "gui/util/TextMetrics.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QListWidget>
#include <QMenu>

namespace tessaro {

QColor takePoolColour(QList<QColor>& pool)
{
    // Colours come off the end, so a refilled pool hands out red, then green, then blue. Once all
    // six are in use the next call refills it, and a seventh ticked curve is red again.
    if (pool.isEmpty())
        pool = {QColor(255, 255, 0), QColor(0, 255, 255), QColor(255, 0, 255),
                QColor(0, 0, 255),   QColor(0, 255, 0),   QColor(255, 0, 0)};
    return pool.takeLast();
}

void givePoolColour(QList<QColor>& pool, const QColor& colour)
{
    // Appended at the end, so the colour returned last is the next one handed out.
    pool.append(colour);
}

// ---- PropertyView_ListItem ----

PropertyView_ListItem::PropertyView_ListItem(const InterpolationDescription& description, QMenu* addPropertyMenu,
                                             QListWidgetItem* listEntry, QList<QColor>* pool, QWidget* parent)
    : QWidget(parent)
    , listEntry(listEntry)
    , m_name(description.name)
    , m_description(description)
    , m_count(description.componentCount)
    , m_addPropertyMenu(addPropertyMenu)
    , m_pool(pool)
{
    const int h = getLabelHeight();
    mainSwatch = swatch();
    // A single-valued property leaves these three lists empty, so code that indexes them has to
    // check m_count > 1 first.
    if (m_count > 1)
        for (int i = 0; i < m_count; ++i) {
            componentBoxes << new QCheckBox(m_description.componentLabel(i), this);
            componentSwatches << swatch();
            componentColours << QColor();
        }
    mainBox = new QCheckBox(m_name, this);
    expandBox = new QCheckBox(this);
    // With nothing to unfold the box is disabled, and the style sheet then shows its empty image.
    expandBox->setEnabled(m_count > 1);
    expandBox->setStyleSheet(QStringLiteral(
        " QCheckBox::indicator:checked{image: url(:/Retract);}QCheckBox::indicator:unchecked{image: "
        "url(:/Expand);}QCheckBox::indicator:unchecked:disabled{image: "
        "url(:/Empty);}QCheckBox::indicator:checked:disabled{image: url(:/Empty);}"));

    auto* layout = new QGridLayout(this);
    layout->setAlignment(Qt::AlignLeft);
    layout->addWidget(mainSwatch, 0, 0);
    layout->addWidget(expandBox, 0, 1);
    layout->addWidget(mainBox, 0, 2, 1, 2, Qt::AlignLeft);
    for (int i = 0; i < componentBoxes.size(); ++i) {
        layout->addWidget(componentSwatches[i], i + 1, 1);
        layout->addWidget(componentBoxes[i], i + 1, 2);
    }
    for (int i = 0; i < m_count; ++i)
        componentSelected << false;

    connect(expandBox, &QCheckBox::stateChanged, this, &PropertyView_ListItem::ExpandRetract);
    connect(mainBox, &QCheckBox::stateChanged, this, &PropertyView_ListItem::stateChanged);
    for (QCheckBox* box : componentBoxes)
        connect(box, &QCheckBox::stateChanged, this, &PropertyView_ListItem::stateChangedVec);
    // m_busy is true from the start, so the state slots do nothing until the row is fully built.
    m_busy = false;
    mainSelected = false;
    if (m_count > 1) {
        for (int i = 0; i < componentBoxes.size(); ++i) {
            componentBoxes[i]->hide();
            componentSwatches[i]->hide();
        }
        if (listEntry)
            listEntry->setSizeHint(QSize(0, 2 * h + 2));
    }
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &PropertyView_ListItem::customMenuRequested);
}

QFrame* PropertyView_ListItem::swatch()
{
    const int h = getLabelHeight();
    auto* frame = new QFrame(this);
    frame->setFixedSize(h + 2, h + 2);
    // Without this the frame would not fill itself with the palette colour that paint sets.
    frame->setAutoFillBackground(true);
    paint(frame, Qt::white);
    return frame;
}

void PropertyView_ListItem::paint(QFrame* frame, const QColor& colour)
{
    QPalette palette = frame->palette();
    palette.setBrush(QPalette::All, frame->backgroundRole(), colour);
    frame->setPalette(palette);
}

void PropertyView_ListItem::setMainState(bool checked, bool setBox)
{
    // A vector property has no colour of its own: each component is matched to its box, and
    // checked matters only for the main box. mainSelected stays false for such a row.
    if (m_count > 1) {
        for (int i = 0; i < m_count; ++i)
            setComponentState(componentBoxes[i]->isChecked(), i, setBox);
    } else {
        // Only a change of state takes or returns a colour, so repeating a call with the same
        // state leaves the pool alone.
        if (mainSelected && !checked) {
            givePoolColour(*m_pool, mainColour);
            paint(mainSwatch, Qt::white);
            emit Deselected(-1);
        } else if (!mainSelected && checked) {
            // The colour is stored before Selected goes out, because PropertyView::_Selected reads
            // mainColour from this object.
            mainColour = takePoolColour(*m_pool);
            paint(mainSwatch, mainColour);
            emit Selected(-1);
        }
        mainSelected = checked;
    }
    if (setBox)
        mainBox->setChecked(checked);
    mainBox->update();
    mainSwatch->update();
}

void PropertyView_ListItem::setComponentState(bool checked, int index, bool setBox)
{
    if (m_count > 1) {
        if (checked && !componentSelected[index]) {
            // Stored before the signal for the same reason as mainColour: the receiver looks it up
            // in componentColours.
            componentColours[index] = takePoolColour(*m_pool);
            paint(componentSwatches[index], componentColours[index]);
            emit Selected(index);
        } else if (!checked && componentSelected[index]) {
            givePoolColour(*m_pool, componentColours[index]);
            paint(componentSwatches[index], Qt::white);
            emit Deselected(index);
        }
    }
    // Marked before the box is set: the box's own slot then finds the colour
    // already taken or returned.
    componentSelected[index] = checked;
    if (m_count > 1) {
        componentBoxes[index]->update();
        if (setBox)
            componentBoxes[index]->setChecked(checked);
    }
}

void PropertyView_ListItem::stateChanged(int state)
{
    if (m_busy)
        return;
    m_busy = true;
    // For a vector the component boxes still hold their old ticks here, so this changes nothing;
    // the loop below ticks or unticks them.
    setMainState(state == Qt::Checked, false);
    // The user can only switch between ticked and unticked; the partial state is reserved for
    // stateChangedVec. A click on a partly ticked box moves on to ticked and so ticks the
    // remaining components.
    mainBox->setTristate(false);
    if (m_count > 1 && (state == Qt::Unchecked || state == Qt::Checked))
        for (int i = 0; i < m_count; ++i)
            setComponentState(state == Qt::Checked, i, true);
    for (QCheckBox* box : componentBoxes)
        box->update();
    m_busy = false;
}

void PropertyView_ListItem::stateChangedVec(int state)
{
    if (m_busy)
        return;
    // Held while the main box is adjusted below. Otherwise its stateChanged would run and force
    // the same tick onto every component.
    m_busy = true;
    // Run for its loop over the components, which finds the box that has just changed and takes or
    // returns its colour.
    setMainState(state == Qt::Checked, false);
    int ticked = 0;
    for (QCheckBox* box : componentBoxes)
        ticked += box->isChecked() ? 1 : 0;
    // With three components, three ticks give a ticked main box, one or two a partial one, and
    // none an unticked one.
    if (ticked == componentBoxes.size()) {
        mainBox->setTristate(false);
        setMainState(true, true);
    } else if (ticked > 0) {
        mainBox->setTristate(true);
        mainBox->setCheckState(Qt::PartiallyChecked);
    } else {
        mainBox->setTristate(false);
        setMainState(false, true);
    }
    mainBox->update();
    m_busy = false;
}

void PropertyView_ListItem::ExpandRetract(int state)
{
    if (m_count > 1) {
        const int h = getLabelHeight();
        for (int i = 0; i < m_count; ++i) {
            componentBoxes[i]->setVisible(state != 0);
            componentSwatches[i]->setVisible(state != 0);
        }
        // The list does not measure the row itself, so its height is set here. For a label height
        // of 13 and three components it is 28 folded and 90 unfolded.
        if (listEntry)
            listEntry->setSizeHint(state == 0 ? QSize(0, 2 * h + 2) : QSize(0, 2 * m_count * (h + 2)));
    }
    update();
}

QStringList PropertyView_ListItem::menuEntries() const
{
    // A partly ticked box also counts as checked, so a vector with some components showing offers
    // "Hide", which unticks them all.
    return {mainBox->isChecked() ? QStringLiteral("Hide") : QStringLiteral("Show"), QStringLiteral("Remove")};
}

void PropertyView_ListItem::customMenuRequested(QPoint position)
{
    // Built anew for each request, so that the first entry matches the current tick.
    auto* menu = new QMenu(this);
    if (mainBox->isChecked())
        menu->addAction(QStringLiteral("Hide"), this, &PropertyView_ListItem::Hide);
    else
        menu->addAction(QStringLiteral("Show"), this, &PropertyView_ListItem::Show);
    menu->addAction(QStringLiteral("Remove"), this, &PropertyView_ListItem::RemoveMe);
    if (m_addPropertyMenu)
        menu->addMenu(m_addPropertyMenu);
    menu->exec(mapToGlobal(position));
    delete menu;
}

void PropertyView_ListItem::Hide()
{
    // Goes through the box, so stateChanged does the colour and signal work just as for a click.
    mainBox->setChecked(false);
}

void PropertyView_ListItem::Show()
{
    mainBox->setChecked(true);
}

// ---- PropertyView ----

PropertyView::PropertyView(QList<QColor>* pool, QMenu* addPropertyMenu, QWidget* parent)
    : QWidget(parent)
    , list(new QListWidget(this))
    , m_pool(pool)
    , m_addPropertyMenu(addPropertyMenu)
{
    auto* layout = new QGridLayout(this);
    layout->addWidget(list, 0, 0);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, &PropertyView::customMenuRequested);
}

int PropertyView::rowCount() const
{
    return list->count();
}

PropertyView_ListItem* PropertyView::row(int index) const
{
    return qobject_cast<PropertyView_ListItem*>(list->itemWidget(list->item(index)));
}

void PropertyView::addProperty(InterpolationDescription description)
{
    // The same test as in PropertyManager::addProperty, so rows appear only for properties that it
    // also accepts.
    if (description.interpolation == 0 || (description.dataType != 0 && description.dataType != 4))
        return;
    auto* entry = new QListWidgetItem;
    auto* item = new PropertyView_ListItem(description, m_addPropertyMenu, entry, m_pool, list);
    const float h = float(getLabelHeight());
    // Scales with the label height: 13 gives a row of 31, 26 gives 62. This replaces the height
    // that the row's constructor has set for a vector.
    entry->setSizeHint(QSize(0, int(h / 13.0f * 31.0f)));
    // The entry has to be in the list before a widget can be attached to it.
    list->addItem(entry);
    list->setItemWidget(entry, item);
    connect(item, &PropertyView_ListItem::Selected, this, &PropertyView::_Selected);
    connect(item, &PropertyView_ListItem::Deselected, this, &PropertyView::_Deselected);
    connect(item, &PropertyView_ListItem::RemoveMe, this, &PropertyView::RemoveMe_Reciever);
}

void PropertyView::_Selected(int n)
{
    auto* item = qobject_cast<PropertyView_ListItem*>(sender());
    if (!item)
        return;
    // The names built here have to match the keys of PropertyManager's map: the plain name for -1,
    // otherwise "name::n".
    if (n == -1)
        emit selected(item->name(), item->mainColour);
    else
        emit selected(item->name() + QStringLiteral("::") + QString::number(n), item->componentColours.value(n));
}

void PropertyView::_Deselected(int n)
{
    auto* item = qobject_cast<PropertyView_ListItem*>(sender());
    if (!item)
        return;
    emit deselected(n == -1 ? item->name() : item->name() + QStringLiteral("::") + QString::number(n));
}

void PropertyView::customMenuRequested(QPoint position)
{
    if (m_addPropertyMenu)
        m_addPropertyMenu->exec(list->mapToGlobal(position));
}

void PropertyView::RemoveMe_Reciever()
{
    // Only announces the wish; the row itself goes when removeProperty_slot is called with the
    // name.
    if (auto* item = qobject_cast<PropertyView_ListItem*>(sender()))
        emit RemoveProperty(item->name());
}

void PropertyView::removeProperty_slot(QString name)
{
    for (int i = list->count() - 1; i >= 0; --i) {
        PropertyView_ListItem* item = row(i);
        if (item && item->name() == name) {
            list->removeItemWidget(list->item(i));
            // takeItem hands the entry over to the caller, so it has to be deleted here.
            delete list->takeItem(i);
            return;
        }
    }
}

void PropertyView::clear()
{
    // Runs from the end, so that a removal does not shift the entries still to be visited.
    for (int i = list->count() - 1; i >= 0; --i) {
        list->removeItemWidget(list->item(i));
        delete list->takeItem(i);
    }
    // The colours of the removed rows are not returned one by one; emptying the pool makes the
    // next take start again with the full set.
    m_pool->clear();
}

void PropertyView::selectAll()
{
    for (int i = 0; i < list->count(); ++i)
        if (PropertyView_ListItem* item = row(i))
            item->mainBox->setChecked(true);
}

void PropertyView::deselectAll()
{
    for (int i = 0; i < list->count(); ++i)
        if (PropertyView_ListItem* item = row(i))
            item->mainBox->setChecked(false);
}

void PropertyView::selectMatching(const QString& text)
{
    // Matches any part of the name, with case respected, and only adds ticks; rows that do not
    // match keep their state.
    for (int i = 0; i < list->count(); ++i)
        if (PropertyView_ListItem* item = row(i); item && item->name().contains(text))
            item->mainBox->setChecked(true);
}

}  // namespace tessaro
