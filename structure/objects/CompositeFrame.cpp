/*
 * Holds the placement of a composite and turns its templates into world-space parts, and reads and
 * writes both. placeObject handles a simple part itself and hands a nested composite to its
 * placedCopy, for which placeFrame merges the two frames. read recurses when the installed part
 * factory meets another composite, so a per-thread depth counter spans the nested calls. It
 * completes the frame before it passes on the first part, because the receiver may place the part
 * at once.
 */
#include "structure/objects/CompositeFrame.h"

#include "core/settings/SettingsMap.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/IntersectedObjectTAD.h"
#include "structure/objects/ObjectKeys.h"
#include "structure/objects/TadGeometry.h"
#include "structure/objects/VectorOps.h"

#include <atomic>

namespace tessaro {

using namespace vecops;

namespace {

// Counts the reads now nested on this thread. Being per thread, it keeps reads on different
// threads from using up each other's levels.
thread_local int t_readDepth = 0;

// Lowers the count on every way out of read, early error returns included. A copy would lower it a
// second time, hence the deleted copy operations.
struct DepthGuard
{
    DepthGuard() { ++t_readDepth; }
    ~DepthGuard() { --t_readDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

QString subObjectKey(int index)
{
    return QStringLiteral("SubObject") + QString::number(index);
}

// Atomic: objects are read on worker threads too.
std::atomic<CompositeFrame::PartFactory>& partFactory()
{
    // Null until a factory is set, in which case read fails at the first sub-object. As a
    // function-local static it is initialized on first use, so it can be set during static
    // initialization too.
    static std::atomic<CompositeFrame::PartFactory> factory{nullptr};
    return factory;
}

}  // namespace

void CompositeFrame::setPartFactory(PartFactory factory)
{
    partFactory().store(factory);
}

CompositeFrame::CompositeFrame()
{
    setDefaults();
}

CompositeFrame::CompositeFrame(const Vec3<double>& position_, double scalingFactor_, const Vec3<double>& axis1,
                               const Vec3<double>& axis2)
    : position(position_), scalingFactor(scalingFactor_), axes{axis1, axis2, Vec3<double>()}
{
    makeAxes(axes[0], axes[1], axes[2]);
}

void CompositeFrame::setDefaults()
{
    position = Vec3<double>();
    scalingFactor = 1.0;
    axes = {Vec3<double>(1.0, 0.0, 0.0), Vec3<double>(0.0, 1.0, 0.0), Vec3<double>(0.0, 0.0, 1.0)};
}

// Computes position + scale · (turned offset). With the frame at (10, 0, 0), unturned, scale 2 and
// a template at (1, 0, 0), the copy goes to (11, 0, 0), doubles its size there and moves on by 1
// to (12, 0, 0).
std::unique_ptr<BaseTAD> CompositeFrame::placeObject(const BaseTAD& templ) const
{
    if (const auto* combined = dynamic_cast<const CombinedObjectTAD*>(&templ))
        return combined->placedCopy(*this);
    if (const auto* intersected = dynamic_cast<const IntersectedObjectTAD*>(&templ))
        return intersected->placedCopy(*this);
    std::unique_ptr<BaseTAD> c = templ.clone();
    // Moving first makes the frame origin, as seen from the part, coincide with position, which is
    // the centre of the turn below.
    c->translate(position);
    // The template's offset from the frame origin turns with the frame.
    c->rotate(axes[0], axes[1], axes[2], false, position);
    if (scalingFactor == 1.0)
        return c;
    // Taken after the turn, since it is the turned offset that has to be stretched. scale works
    // about the object's own position and leaves the offset alone, so the extra move is needed.
    const V3 arm = c->position() - position;
    c->scale(scalingFactor);
    c->translate(arm * scalingFactor - arm);
    return c;
}

void CompositeFrame::placeFrame(Vec3<double>& innerPosition, double& innerScale,
                                std::array<Vec3<double>, 3>& innerAxes) const
{
    // The same operations, in the same order, as translate, rotate and scale
    // of a composite, so that the result does not depend on the path taken.
    V3 p = innerPosition + position;
    // A temporary frame, so that the turn runs through the same rotate as a composite's own. Its
    // scale and templates are not used.
    CompositeFrame turned;
    turned.position = p;
    turned.axes = innerAxes;
    turned.rotate(axes[0], axes[1], axes[2], false, position);
    p = turned.position;
    if (scalingFactor != 1.0) {
        const V3 arm = p - position;
        // Scales multiply: an inner 3 inside an outer 2 gives 6. An outer scale of 1 leaves the
        // inner scale and offset untouched.
        innerScale *= scalingFactor;
        p += arm * scalingFactor - arm;
    }
    innerPosition = p;
    innerAxes = turned.axes;
}

// Turns two axes and lets makeAxes derive the third, so that rounding in repeated turns does not
// pull the three apart. For a quarter turn about z with centre (1, 0, 0), position (3, 0, 0) has
// the offset (2, 0, 0), which becomes (0, 2, 0), giving (1, 2, 0).
void CompositeFrame::rotate(const Vec3<double>& a1, const Vec3<double>& a2, const Vec3<double>& a3, bool inPlace,
                            const Vec3<double>& centre)
{
    axes[0] = rotateBy(axes[0], a1, a2, a3);
    axes[1] = rotateBy(axes[1], a1, a2, a3);
    makeAxes(axes[0], axes[1], axes[2]);
    if (!inPlace)
        position = centre + rotateBy(position - centre, a1, a2, a3);
}

bool CompositeFrame::read(SettingsMap& map, QString& errorText, bool withOperation,
                          const std::function<void(std::unique_ptr<BaseTAD>, bool)>& add)
{
    // The outermost read sees 0, so 32 nested levels pass and the 33rd is refused.
    if (t_readDepth >= maxNestingDepth) {
        errorText += QStringLiteral(" Sub-objects are nested deeper than ") + QString::number(maxNestingDepth) +
                     QStringLiteral(" levels");
        return false;
    }
    // Declared after the check, so a refused read never changes the count.
    const DepthGuard depth;

    const QString countKey = QStringLiteral("NumberOfSubObjects");
    if (!map.contains(countKey)) {
        errorText += QStringLiteral(" NumberOfSubObjects is missing");
        return false;
    }
    const int n = map.getInt(countKey);
    // Keys that are absent below thus give the default frame, not remnants of an earlier one. The
    // templates are not cleared here; the caller has to do that before reading.
    setDefaults();
    if (map.contains(QStringLiteral("Position")))
        position = map.getVec3(QStringLiteral("Position"));
    if (map.contains(QStringLiteral("ScalingFactor"))) {
        scalingFactor = map.getDouble(QStringLiteral("ScalingFactor"));
        // A zero or negative scale collapses or mirrors every part.
        if (!objectkeys::requirePositive(scalingFactor, QStringLiteral("ScalingFactor"), errorText))
            return false;
    }
    if (map.contains(QStringLiteral("Axis1")))
        axes[0] = map.getVec3(QStringLiteral("Axis1"));
    if (map.contains(QStringLiteral("Axis2")))
        axes[1] = map.getVec3(QStringLiteral("Axis2"));
    // A degenerate pair is kept as given: the parts are placed distorted, as
    // they were when the file was written.
    makeAxes(axes[0], axes[1], axes[2]);
    // A count of zero or less is a valid empty composite, and its frame has already been read.
    if (n < 1)
        return true;

    // The loop ends at the first missing block, so a huge count in a file
    // costs nothing beyond the blocks that are really there.
    for (int i = 1; i <= n; ++i) {
        const QString key = subObjectKey(i);
        if (!map.contains(key)) {
            errorText += key + QStringLiteral(" is missing");
            return false;
        }
        // From here on each way out of the loop body has to pop the key, or the caller would go on
        // reading inside this block.
        map.push(key);
        QString e;
        // Loaded once per block, so that the null test and the call use the same pointer even if
        // another thread installs a factory in between.
        const PartFactory makePart = partFactory().load();
        std::unique_ptr<BaseTAD> object = makePart ? makePart(map, e) : nullptr;
        if (!makePart)
            e = QStringLiteral(" no object factory is installed");
        // The operation is checked before the object, so a block with both faults reports only the
        // unknown operation. A block without the key adds.
        bool additive = true;
        if (withOperation && map.contains(QStringLiteral("Operation"))) {
            const QString operation = map.getString(QStringLiteral("Operation"));
            if (operation == QLatin1String("add")) {
                additive = true;
            } else if (operation == QLatin1String("subtract")) {
                additive = false;
            } else {
                errorText += key + QStringLiteral(": operation ") + operation + QStringLiteral("unknown");
                map.pop(key);
                return false;
            }
        }
        if (!object) {
            errorText += key + QStringLiteral(" Error:") + e;
            map.pop(key);
            return false;
        }
        // Ownership passes to the receiver here. Parts handed over before a later block fails are
        // not taken back.
        add(std::move(object), additive);
        map.pop(key);
    }
    return true;
}

// Stores the templates unplaced beside the frame: a box of length 10 in a frame of scale 2 is
// written with length 10 and ScalingFactor 2. Writing the placed size would apply the scale twice
// on reading. When additive is given, it needs a flag for every template.
void CompositeFrame::write(SettingsMap& map, const QString& typeName, const std::vector<bool>* additive) const
{
    map.put(QStringLiteral("Type"), typeName);
    map.put(QStringLiteral("NumberOfSubObjects"), static_cast<int>(templates.size()));
    map.put(QStringLiteral("Position"), position);
    map.put(QStringLiteral("ScalingFactor"), scalingFactor);
    map.put(QStringLiteral("Axis1"), axes[0]);
    map.put(QStringLiteral("Axis2"), axes[1]);
    for (std::size_t i = 0; i < templates.size(); ++i) {
        const QString key = subObjectKey(static_cast<int>(i) + 1);
        map.push(key);
        templates[i]->writeToMap(map);
        // Goes into the part's own block, next to the keys the template has just written, which is
        // where read looks for it.
        if (additive != nullptr)
            map.put(QStringLiteral("Operation"), (*additive)[i] ? QStringLiteral("add") : QStringLiteral("subtract"));
        map.pop(key);
    }
}

}  // namespace tessaro
