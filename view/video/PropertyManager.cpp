/*
 * Holds the animated numeric values of a timeline as one curve per component, edited as dots in a
 * plot, and writes the interpolated values into a settings map. Adding a key frame or a property
 * creates a Property_Point for each new pairing of the two, and the position of its dot is where
 * the value is stored. When a dot or key frame moves, the point leads to Property::UpdateGraphic,
 * which sorts the points and joins them with lines again. Property's destructor does not free dots
 * and lines, so clearGraphics has to run before a Property is deleted.
 */
#include "view/video/PropertyManager.h"

#include "view/video/Keyframe.h"

#include "core/settings/SettingsMap.h"
#include "gui/plots/View2D.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessaro {

// ---- Property_Point ----

Property_Point::Property_Point(Keyframe* keyframe, View2D_Dot* dot, View2D_Line* line, bool limited,
                               double limitLow, double limitSpan)
    : QObject(nullptr)
    , keyframe(keyframe)
    , dot(dot)
    , line(line)
    , limited(limited)
    , limitLow(limitLow)
    , limitSpan(limitSpan)
{
    dot->sizeMode = 0;
    dot->size = 7;
    connect(dot, &View2D_Dot::moved, this, &Property_Point::PointMoved);
    connect(keyframe, &Keyframe::mainDotMoved, this, &Property_Point::KeyframeMoved);
    updateDot();
}

void Property_Point::updateDot()
{
    // Dragged only vertically, and within the constraint where there is one.
    dot->bounds = BoundingBox2d{double(keyframe->getTime()), limitLow, 0.0, limitSpan};
    dot->clampY = limited;
    dot->clampX = true;
}

void Property_Point::updateLine(const Vector2d& previous, bool first)
{
    // The earliest point has no predecessor, so its line is hidden and previous is not read.
    if (first) {
        line->shown = false;
        return;
    }
    line->p1 = previous;
    line->p2 = dot->position;
    line->shown = dot->shown;
}

void Property_Point::setValueText(const QString& text)
{
    // Text that does not parse as a number yields 0.
    dot->position = Vector2d{double(keyframe->getTime()), text.toDouble()};
    dot->emitMoved();
}

void Property_Point::setColour(const QColor& colour)
{
    dot->color = colour;
    line->color = colour;
}

void Property_Point::setVisible(bool visible)
{
    dot->shown = visible;
    line->shown = visible;
}

Vector2d Property_Point::position() const
{
    return dot->position;
}

void Property_Point::disposeGraphics()
{
    // The signals go out while both objects still exist, so directly connected listeners can
    // detach them. The pointers are nulled afterwards because clearGraphics tests dot; position()
    // must not be called from here on.
    emit dot->disposeMe();
    emit line->disposeMe();
    delete dot;
    delete line;
    dot = nullptr;
    line = nullptr;
}

void Property_Point::KeyframeMoved()
{
    // Only the time follows the key frame; the value in y is kept. The bounds hold the old time
    // until updateDot sets them again.
    dot->position = Vector2d{double(keyframe->getTime()), dot->position.y};
    dot->emitMoved();
    updateDot();
}

void Property_Point::PointMoved()
{
    emit moved();
}

// ---- Property ----

Property::Property(const InterpolationDescription& description, int componentIndex)
    : QObject(nullptr)
    , componentIndex(componentIndex)
    , m_description(description)
{
}

Property::~Property()
{
    // Frees the points alone; their dots and lines must already have gone through clearGraphics.
    qDeleteAll(points);
}

QString Property::name() const
{
    return m_description.componentNames().value(componentIndex);
}

void Property::sortPoints()
{
    // Being stable, the sort leaves points that share a time in their present order, so they do
    // not swap while dots are dragged past each other.
    std::stable_sort(points.begin(), points.end(), [](const Property_Point* a, const Property_Point* b) {
        return a->position().x < b->position().x;
    });
}

void Property::UpdateGraphic()
{
    // Sorting comes first because each line starts at the point before it in time, and a drag may
    // have changed which one that is.
    sortPoints();
    Vector2d previous;
    for (int i = 0; i < points.size(); ++i) {
        points[i]->updateLine(previous, i == 0);
        previous = points[i]->position();
    }
    emit UpdateKeyframes();
}

void Property::openContextMenu_slot(QPoint position)
{
    emit openContextMenu(position);
}

void Property::AddKeyframe(Keyframe* keyframe)
{
    // The starting value comes from the key frame's content. A name such as "a::2" reads element 2
    // of the vector "a", and a plain name reads a single number. Without content, with a missing
    // key or with an index outside the vector the point starts at 0.
    double value = 0.0;
    if (SettingsMap* content = keyframe->content) {
        content->push(QStringLiteral("RendererData"));
        const QStringList parts = name().split(QStringLiteral("::"));
        if (parts.size() == 2) {
            if (content->contains(parts[0])) {
                const std::vector<double> vector = content->getDoubleVector(parts[0]);
                bool ok = false;
                const int index = parts[1].toInt(&ok, 10);
                if (ok && index >= 0 && std::size_t(index) < vector.size())
                    value = vector[std::size_t(index)];
            }
        } else if (content->contains(parts[0])) {
            value = content->getDouble(parts[0]);
        }
        // Balances the push above, on the paths that found no value as well.
        content->pop(1);
    }

    View2D_Dot* dot = nullptr;
    // The pointer is passed by reference, so a directly connected slot fills it in before emit
    // returns. PropertyManager forwards this signal under the same name.
    emit getNewDot(dot);
    if (!dot)  // no plot listens: the point keeps a dot of its own
        dot = new View2D_Dot(Vector2d{});
    dot->position = Vector2d{double(keyframe->getTime()), value};
    dot->emitMoved();
    View2D_Line* line = nullptr;
    emit getNewLine(line);
    if (!line)
        line = new View2D_Line(Vector2d{}, Vector2d{});
    dot->snap = isInteger();

    auto* point = new Property_Point(keyframe, dot, line, m_description.hasConstraint, m_description.constraintLow,
                                     m_description.constraintSpan);
    point->setColour(m_colour);
    point->setVisible(m_visible);
    // Connected only after the dot has its place, so the set-up above does not trigger
    // UpdateGraphic for a point that is not in the list yet.
    connect(point, &Property_Point::moved, this, &Property::UpdateGraphic);
    connect(dot, &View2D_Dot::rightClick, this, &Property::openContextMenu_slot);
    points.append(point);
    connect(keyframe, &Keyframe::removeMe, this, &Property::RemoveKeyframe);
    UpdateGraphic();
}

void Property::RemoveKeyframe()
{
    // The key frame is known only as the signal's sender, so this works as a slot of
    // Keyframe::removeMe and does nothing when called directly.
    QObject* from = sender();
    for (int i = 0; i < points.size(); ++i) {
        if (points[i]->keyframe != from)
            continue;
        // Taken out of the list before its graphics go, because sorting reads every listed point
        // through its dot. UpdateGraphic then joins the two neighbours, or hides the line of a new
        // first point.
        Property_Point* point = points.takeAt(i);
        point->disposeGraphics();
        delete point;
        UpdateGraphic();
        return;
    }
}

double Property::valueAt(double time)
{
    if (points.isEmpty())
        return 0.0;
    sortPoints();
    int next = 0;
    // Stops at the first point strictly later than time, so a time exactly on a point uses that
    // point as the left end, and among points at the same time the last one counts.
    while (next < points.size() && !(points[next]->position().x > time))
        ++next;
    if (next == points.size())
        return points.last()->position().y;
    if (next == 0)
        return points.first()->position().y;
    const Vector2d p = points[next - 1]->position();
    const Vector2d q = points[next]->position();
    // Here p.x <= time < q.x, so the divisor is above zero. With points (10, 2) and (20, 6), time
    // 15 gives f = 0.5 and the value 4.
    const double f = (time - p.x) / (q.x - p.x);
    return (1.0 - f) * p.y + f * q.y;
}

void Property::writeValue(SettingsMap& map, double time)
{
    const double v = valueAt(time);
    const QStringList parts = name().split(QStringLiteral("::"));
    if (parts.size() == 2) {
        const QString& key = parts[0];
        if (!map.contains(key))
            map.put(key, std::vector<double>());
        std::vector<double> vector = map.getDoubleVector(key);
        const int index = parts[1].toInt();
        if (index >= 0) {
            // The vector only ever grows, so components may be written in any order: "a::10" makes
            // room for 11 elements, and "a::2" then fills its own without touching the rest.
            if (vector.size() <= std::size_t(index))
                vector.resize(std::size_t(index) + 1, 0.0);
            vector[std::size_t(index)] = v;
        }
        if (isInteger())
            for (double& element : vector)
                element = std::trunc(element);
        map.put(key, vector);
        return;
    }
    // Integers are cut toward zero, so 2.9 is written as 2 and -2.9 as -2.
    if (isInteger())
        map.put(name(), int(std::trunc(v)));
    else
        map.put(name(), v);
}

double Property::keyframeValue(int index)
{
    // The index counts key frames in time order, hence the sort; it must lie within the list, as
    // at() does not accept others.
    sortPoints();
    return points.at(index)->position().y;
}

void Property::setKeyframeValue(int index, const QString& text)
{
    sortPoints();
    points.at(index)->setValueText(text);
}

void Property::setColour(const QColor& colour)
{
    m_colour = colour;
    for (Property_Point* point : points)
        point->setColour(colour);
}

void Property::setVisible(bool visible)
{
    m_visible = visible;
    // Sorted so that index 0 is the earliest point, whose line has to stay hidden although
    // setVisible has just shown it.
    sortPoints();
    for (int i = 0; i < points.size(); ++i) {
        points[i]->setVisible(visible);
        if (i == 0)
            points[i]->line->shown = false;
    }
}

void Property::clearGraphics()
{
    // Points already stripped are skipped, so a second call is harmless. The points stay listed
    // without dots, which leaves deletion as the only use for the property.
    for (Property_Point* point : points)
        if (point->dot)
            point->disposeGraphics();
}

// ---- PropertyManager ----

PropertyManager::PropertyManager()
    : QObject(nullptr)
{
}

PropertyManager::~PropertyManager()
{
    clear();
    delete currentState;
}

void PropertyManager::setCurrentState(SettingsMap* state)
{
    // The manager owns the state and frees the previous one; passing the same pointer again must
    // not delete it.
    if (state != currentState)
        delete currentState;
    currentState = state;
}

void PropertyManager::clear()
{
    while (!properties.isEmpty()) {
        auto last = std::prev(properties.end());
        Property* property = last.value();
        // Leaves the map before its graphics are disposed of, so that slots run by those signals
        // no longer find it there.
        properties.erase(last);
        property->clearGraphics();
        delete property;
    }
}

double PropertyManager::keyframeValue(const QString& name, int index)
{
    Property* property = properties.value(name);
    return property ? property->keyframeValue(index) : 0.0;
}

void PropertyManager::setKeyframeValue(const QString& name, int index, const QString& text)
{
    if (Property* property = properties.value(name))
        property->setKeyframeValue(index, text);
}

QList<int> PropertyManager::keyframeIntervals()
{
    // Sorts the stored list itself. Key frames at 0, 10, 28 and 40 give 10, 18, 12; fewer than two
    // give an empty list.
    std::stable_sort(keyframes.begin(), keyframes.end(),
                     [](const Keyframe* a, const Keyframe* b) { return a->getTime() < b->getTime(); });
    QList<int> intervals;
    for (int i = 1; i < keyframes.size(); ++i)
        intervals << keyframes[i]->getTime() - keyframes[i - 1]->getTime();
    return intervals;
}

void PropertyManager::writeValues(SettingsMap* map, double time)
{
    for (Property* property : properties)
        property->writeValue(*map, time);
}

void PropertyManager::addProperty(InterpolationDescription description)
{
    // Texts, flags and every property not interpolated stay on the nominal timeline.
    if (description.interpolation == 0 || (description.dataType != 0 && description.dataType != 4))
        return;
    for (int i = 0; i < description.componentCount; ++i) {
        auto* property = new Property(description, i);
        connect(property, &Property::getNewLine, this, &PropertyManager::getNewLine);
        connect(property, &Property::getNewDot, this, &PropertyManager::getNewDot);
        connect(property, &Property::openContextMenu, this, &PropertyManager::openContextMenu_slot);
        for (Keyframe* keyframe : keyframes) {
            // Existing key frames are pointed at the current state, so a property added later
            // starts from the present values at each of them.
            keyframe->content = currentState;
            property->AddKeyframe(keyframe);
        }
        const QString name = property->name();
        // A property of the same name is replaced; insert would overwrite the pointer without
        // freeing the old object.
        if (Property* old = properties.value(name)) {
            old->clearGraphics();
            delete old;
        }
        properties.insert(name, property);
    }
}

void PropertyManager::removeProperty_slot(QString text)
{
    // Collected first, since removing entries would disturb the loop over the map.
    QList<Property*> gone;
    for (Property* property : properties)
        if (property->name().contains(text))
            gone << property;
    for (Property* property : gone) {
        properties.remove(property->name());
        property->clearGraphics();
        delete property;
    }
}

void PropertyManager::addKeyframe(Keyframe* keyframe)
{
    connect(keyframe, &Keyframe::removeMe, this, &PropertyManager::removeKeyframe);
    keyframes.append(keyframe);
    // Each property reads its starting value from the key frame's content, so that has to be set
    // before this call.
    for (Property* property : properties)
        property->AddKeyframe(keyframe);
}

void PropertyManager::removeKeyframe()
{
    // Only drops the pointer from the list; the key frame itself is not deleted here.
    keyframes.removeOne(static_cast<Keyframe*>(sender()));
}

void PropertyManager::selected(QString name, QColor colour)
{
    if (Property* property = properties.value(name)) {
        property->setVisible(true);
        property->setColour(colour);
    }
}

void PropertyManager::deselected(QString name)
{
    if (Property* property = properties.value(name))
        property->setVisible(false);
}

void PropertyManager::openContextMenu_slot(QPoint position)
{
    emit OpenContextMenu(position, qobject_cast<Property*>(sender()));
}

}  // namespace tessaro
