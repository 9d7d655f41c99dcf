/*
 * Lays text fields between the key-frame dots of a ruler and writes typed text back into the dot a
 * field belongs to. Changes of the dots or the view lead to UpdateTextfields(), which sorts the
 * dots, finds the span of each and lets placeField() reuse the fields from the front. Typing
 * arrives in textChanged(), which finds the dot by the index stored on the field, so each new
 * sorting of `dots` has to be followed by a layout pass that renews the indexes.
 */
#include "view/video/widgets/StringView.h"

#include "view/video/widgets/TimelinePositions.h"

#include <QLineEdit>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

using detail::truncated;

// A dot without the property counts as not main, since an invalid QVariant converts to false.
bool isMainDot(const View1D_Dot* dot)
{
    return dot->property("IsMainDot").toBool();
}

// Only a dot marked as a key frame ends the field before it: one without the
// mark is stepped over like the cursor.
bool endsField(const View1D_Dot* dot)
{
    const QVariant mark = dot->property("IsMainDot");
    return mark.isValid() && !mark.toBool();
}

}  // namespace

StringView::StringView(QWidget* parent)
    : View1D(0, parent)
{
}

StringView::~StringView() = default;

void StringView::addDot(View1D_Dot* dot)
{
    View1D::addDot(dot);
    dots.append(dot);
    std::sort(dots.begin(), dots.end(),
              [](const View1D_Dot* a, const View1D_Dot* b) { return a->position < b->position; });
    UpdateTextfields();
    updating = false;
    connect(dot, &View1D_Dot::moved, this, &StringView::UpdateTextfields);
}

void StringView::removeDot(View1D_Dot* dot)
{
    View1D::removeDot(dot);
    if (dots.removeOne(dot))
        UpdateTextfields();
}

void StringView::removeAllDots()
{
    View1D::removeAllDots();
    dots.clear();
    UpdateTextfields();
}

void StringView::setView(const Vector2d& view)
{
    View1D::setView(view);
    UpdateTextfields();
}

void StringView::UpdateElements()
{
    UpdateTextfields();
}

void StringView::UpdateTextfields()
{
    std::sort(dots.begin(), dots.end(),
              [](const View1D_Dot* a, const View1D_Dot* b) { return a->position < b->position; });
    const int n = int(dots.size());
    int slot = 0;
    // With a key frame at 0, the main dot at 5 and a key frame at 10, j = 0 steps over the main
    // dot and gets a field from 0 to 10, j = 1 is skipped, and j = 2 has nothing after it.
    for (int j = 0; j < n; ++j) {
        if (isMainDot(dots[j]))
            continue;
        const int from = truncated(dots[j]->position);
        // The field runs to the next key frame; the main dot in between is
        // stepped over, a key frame followed by nothing has no field.
        int next = -1;
        if (j + 1 < n)
            next = endsField(dots[j + 1]) ? j + 1 : (j + 2 < n ? j + 2 : -1);
        if (next < 0)
            continue;
        // The slot moves on only when a field was placed, so the used fields fill the front of the
        // list and the loop below can hide the rest.
        if (placeField(dots[j], from, truncated(dots[next]->position), slot))
            ++slot;
    }
    for (int k = slot; k < textFields.size(); ++k)
        textFields[k]->hide();
    update();
}

bool StringView::placeField(View1D_Dot* dot, int from, int to, int slot)
{
    const QString text = dot->property("Content").toString();
    const double left = toPixel(from).x() + 30.0;
    const double right = toPixel(to).x() - 30.0;
    // The 30 pixels kept free at each end count here: dots 70 pixels apart leave 10 and get no
    // field, dots 80 apart leave 20 and get one.
    if (right - left < 20.0 || right < 10.0 || left > width() - 10.0)
        return false;
    while (textFields.size() <= slot) {
        auto* field = new QLineEdit(this);
        textFields.append(field);
        connect(field, &QLineEdit::textChanged, this, &StringView::textChanged);
    }
    QLineEdit* field = textFields[slot];
    field->setGeometry(int(left), 0, int(right - left), 20);
    field->setProperty("Owner", int(dots.indexOf(dot)));
    // setText() emits textChanged at once; the flag makes the slot ignore it, so that filling a
    // field is not taken for typing and reported through stateUpdate.
    updating = true;
    field->setText(text);
    updating = false;
    field->show();
    return true;
}

void StringView::textChanged(const QString& newText)
{
    if (updating)
        return;
    auto* field = qobject_cast<QLineEdit*>(sender());
    if (!field)
        return;
    const int owner = field->property("Owner").toInt();
    if (owner < 0 || owner >= dots.size())
        return;
    View1D_Dot* dot = dots[owner];
    dot->setProperty("Content", newText);
    dot->setProperty("Content", field->text());
    emit stateUpdate(dot);
}

void StringView::paintEvent(QPaintEvent* event)
{
    View1D::paintEvent(event);
}

}  // namespace tessaro
