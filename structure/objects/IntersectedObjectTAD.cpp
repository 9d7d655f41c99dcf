/*
 * Intersects a list of parts, each kept twice: as a template in the frame's own coordinates and as
 * a placed copy in objects. Point queries use the placed copies, while moving, scaling or rotating
 * changes only the frame and then places the templates afresh. Any change to m_frame must
 * therefore be followed by placeAgain(), or the queries would still see the old placement.
 */
#include "structure/objects/IntersectedObjectTAD.h"

#include "core/settings/SettingsMap.h"
#include "structure/objects/CompositeParts.h"

namespace tessaro {

IntersectedObjectTAD::IntersectedObjectTAD() = default;

IntersectedObjectTAD::IntersectedObjectTAD(const Vec3<double>& position, double scalingFactor,
                                           const Vec3<double>& axis1, const Vec3<double>& axis2)
    : m_frame(position, scalingFactor, axis1, axis2)
{
}

IntersectedObjectTAD::~IntersectedObjectTAD()
{
    clearObjects();
}

void IntersectedObjectTAD::addObject(std::unique_ptr<BaseTAD> object)
{
    if (!object)
        return;
    // Placing comes before the move, since the pointer is null afterwards. Both lists grow
    // together and in the same order.
    objects.push_back(placeObject(*object));
    m_frame.templates.push_back(std::move(object));
}

std::unique_ptr<BaseTAD> IntersectedObjectTAD::placeObject(const BaseTAD& templ) const
{
    return m_frame.placeObject(templ);
}

// Both lists have to be emptied; the inherited clear() drops only the placed copies, and the next
// placeAgain() works from the templates.
void IntersectedObjectTAD::clearObjects()
{
    objects.clear();
    m_frame.templates.clear();
}

QString IntersectedObjectTAD::typeName() const
{
    return QStringLiteral("IntersectedObject");
}

Vec3<double> IntersectedObjectTAD::position() const
{
    return m_frame.position;
}

bool IntersectedObjectTAD::contains(const Vec3<double>& p) const
{
    // The first part that misses p settles the answer. With no parts the loop does not run and the
    // result is true.
    for (const auto& part : objects) {
        if (!part->contains(p))
            return false;
    }
    return true;
}

bool IntersectedObjectTAD::readFromMap(SettingsMap& map, QString& errorText)
{
    // The callback only appends, so parts from an earlier read would otherwise go on cutting the
    // new intersection.
    clearObjects();
    return m_frame.read(map, errorText, false,
                        [this](std::unique_ptr<BaseTAD> object, bool) { addObject(std::move(object)); });
}

bool IntersectedObjectTAD::writeToMap(SettingsMap& map) const
{
    m_frame.write(map, typeName(), nullptr);
    return true;
}

std::unique_ptr<BaseTAD> IntersectedObjectTAD::clone() const
{
    auto copy = std::make_unique<IntersectedObjectTAD>();
    copy->m_frame = m_frame;
    // The placed parts are those the frame gives; copying them is the same
    // as placing the templates again.
    copy->objects = cloneParts(objects);
    return copy;
}

std::unique_ptr<BaseTAD> IntersectedObjectTAD::placedCopy(const CompositeFrame& outer) const
{
    auto copy = std::make_unique<IntersectedObjectTAD>();
    // The copy receives a frame already combined with the outer one, so its parts must be placed
    // anew rather than cloned.
    copy->m_frame = placedFrame(m_frame, outer);
    copy->placeAgain();
    return copy;
}

void IntersectedObjectTAD::placeAgain()
{
    placeTemplates(m_frame, objects);
}

void IntersectedObjectTAD::translate(const Vec3<double>& v)
{
    m_frame.position.x += v.x;
    m_frame.position.y += v.y;
    m_frame.position.z += v.z;
    placeAgain();
}

void IntersectedObjectTAD::scale(double factor)
{
    m_frame.scalingFactor *= factor;
    placeAgain();
}

void IntersectedObjectTAD::rotate(const Vec3<double>& a1, const Vec3<double>& a2, const Vec3<double>& a3,
                                  bool inPlace, const Vec3<double>& centre)
{
    m_frame.rotate(a1, a2, a3, inPlace, centre);
    placeAgain();
}

bool IntersectedObjectTAD::hasVolume() const
{
    return true;
}

bool IntersectedObjectTAD::orientationAt(const Vec3<double>& p, double& phi, double& theta, double& psi) const
{
    // Outside the intersection the caller's angles are left as they are.
    if (!contains(p))
        return false;
    // Parts are asked in list order, so where several have an orientation the earlier one decides.
    // An empty intersection contains p but has no part to answer, hence false.
    for (const auto& part : objects) {
        if (part->orientationAt(p, phi, theta, psi))
            return true;
    }
    return false;
}

}  // namespace tessaro
