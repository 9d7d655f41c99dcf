/*
 * Combines added and subtracted parts into one body and keeps the parts in step with the
 * composite's frame. Three lists run in parallel: the placed parts in objects, the templates in
 * m_frame and the flags in m_additive, where one index means the same part. Point queries look
 * only at the placed parts and flags, while writing uses only the frame, templates and flags. A
 * transform therefore changes the frame first and then calls placeAgain, without which queries
 * would still see the old placement.
 */
#include "structure/objects/CombinedObjectTAD.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/NumberOfThreads.h"
#include "structure/objects/CompositeParts.h"

#include <algorithm>

namespace tessaro {

CombinedObjectTAD::CombinedObjectTAD() = default;

CombinedObjectTAD::CombinedObjectTAD(const Vec3<double>& position, double scalingFactor, const Vec3<double>& axis1,
                                     const Vec3<double>& axis2)
    : m_frame(position, scalingFactor, axis1, axis2)
{
}

CombinedObjectTAD::~CombinedObjectTAD()
{
    clearObjects();
}

void CombinedObjectTAD::addObject(std::unique_ptr<BaseTAD> object, bool additive)
{
    if (!object)
        return;
    // An empty list starts a new history, so a subtractive part removed earlier no longer counts.
    if (objects.empty())
        m_isUnion = true;
    if (!additive)
        m_isUnion = false;
    // The placed copy has to be made before the next line moves the object away.
    objects.push_back(placeObject(*object));
    m_frame.templates.push_back(std::move(object));
    m_additive.push_back(additive);
}

void CombinedObjectTAD::addObjects(std::vector<std::unique_ptr<BaseTAD>> list, bool additive)
{
    const std::size_t first = m_frame.templates.size();
    // Stands in for objects.empty(), since objects is filled only after the loop. A list of
    // nothing but null pointers leaves the union flag as it was.
    bool empty = objects.empty();
    for (auto& object : list) {
        if (!object)
            continue;
        if (empty)
            m_isUnion = true;
        if (!additive)
            m_isUnion = false;
        empty = false;
        m_frame.templates.push_back(std::move(object));
        m_additive.push_back(additive);
    }
    // Placing starts at the first new template; the parts before it already have their copies.
    placeTemplates(m_frame, objects, first, partThreads());
}

int CombinedObjectTAD::partThreads() const
{
    return m_parallelParts ? getNumberOfThreads() : 1;
}

std::unique_ptr<BaseTAD> CombinedObjectTAD::placeObject(const BaseTAD& templ) const
{
    return m_frame.placeObject(templ);
}

void CombinedObjectTAD::clearObjects()
{
    objects.clear();
    m_frame.templates.clear();
    m_additive.clear();
}

// Erases the same index from all three lists to keep them aligned. The union flag is not
// recomputed: after adding A, subtracting B and removing B, isUnion still answers false, while a
// clone answers true.
void CombinedObjectTAD::removeObject(int index)
{
    if (index < 0 || index >= static_cast<int>(objects.size()))
        return;
    objects.erase(objects.begin() + index);
    m_frame.templates.erase(m_frame.templates.begin() + index);
    m_additive.erase(m_additive.begin() + index);
}

// What adding the parts again gives: a flag left by a removed subtractive
// part does not carry over into a copy.
bool CombinedObjectTAD::unionOfFlags() const
{
    return std::find(m_additive.begin(), m_additive.end(), false) == m_additive.end();
}

bool CombinedObjectTAD::isUnion() const
{
    return m_isUnion;
}

// False also comes back for an index out of range, so it does not prove that a subtractive part
// exists there.
bool CombinedObjectTAD::isAdditive(int index) const
{
    return index >= 0 && index < static_cast<int>(m_additive.size()) && m_additive[index];
}

QString CombinedObjectTAD::typeName() const
{
    return QStringLiteral("CombinedObject");
}

Vec3<double> CombinedObjectTAD::position() const
{
    return m_frame.position;
}

bool CombinedObjectTAD::contains(const Vec3<double>& p) const
{
    if (objects.empty())
        return false;
    bool inAdded = false;
    bool inRemoved = false;
    // One subtractive hit outweighs any number of additive ones. Each part applies its own
    // boundary rule, so a subtracted box, which owns its faces, removes the points on them as
    // well.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->contains(p)) {
            if (m_additive[i])
                inAdded = true;
            else
                inRemoved = true;
        }
    }
    return inAdded && !inRemoved;
}

// The old parts must go first, because the frame's read only appends through the callback. It sets
// the frame before handing over the first part, so addObject places each one correctly. After a
// failure the parts read so far stay in the list.
bool CombinedObjectTAD::readFromMap(SettingsMap& map, QString& errorText)
{
    clearObjects();
    m_isUnion = true;
    return m_frame.read(map, errorText, true,
                        [this](std::unique_ptr<BaseTAD> object, bool additive) { addObject(std::move(object), additive); });
}

bool CombinedObjectTAD::writeToMap(SettingsMap& map) const
{
    m_frame.write(map, typeName(), &m_additive);
    return true;
}

std::unique_ptr<BaseTAD> CombinedObjectTAD::clone() const
{
    auto copy = std::make_unique<CombinedObjectTAD>();
    copy->m_frame = m_frame;
    copy->m_additive = m_additive;
    copy->m_isUnion = unionOfFlags();
    copy->m_parallelParts = m_parallelParts;
    // The placed parts are those the frame gives; copying them is the same
    // as placing the templates again.
    copy->objects = cloneParts(objects);
    return copy;
}

// Merges the two frames first and then places each template once, straight into the outer frame.
std::unique_ptr<BaseTAD> CombinedObjectTAD::placedCopy(const CompositeFrame& outer) const
{
    auto copy = std::make_unique<CombinedObjectTAD>();
    copy->m_frame = placedFrame(m_frame, outer);
    copy->m_additive = m_additive;
    copy->m_isUnion = unionOfFlags();
    // Must be set before placeAgain, which reads it to choose how the parts are placed.
    copy->m_parallelParts = m_parallelParts;
    copy->placeAgain();
    return copy;
}

// Derives the placed parts anew from the templates and the current frame, so a change made
// directly to a placed part does not outlast the next transform.
void CombinedObjectTAD::placeAgain()
{
    if (m_parallelParts)
        placeTemplates(m_frame, objects, 0, partThreads());
    else
        placeTemplates(m_frame, objects);
}

void CombinedObjectTAD::translate(const Vec3<double>& v)
{
    m_frame.position.x += v.x;
    m_frame.position.y += v.y;
    m_frame.position.z += v.z;
    placeAgain();
}

// Factors accumulate in the frame: 2 and then 3 give 6. The position stays, so the parts spread
// out from the composite's origin.
void CombinedObjectTAD::scale(double factor)
{
    m_frame.scalingFactor *= factor;
    placeAgain();
}

void CombinedObjectTAD::rotate(const Vec3<double>& a1, const Vec3<double>& a2, const Vec3<double>& a3, bool inPlace,
                               const Vec3<double>& centre)
{
    m_frame.rotate(a1, a2, a3, inPlace, centre);
    placeAgain();
}

bool CombinedObjectTAD::hasVolume() const
{
    return true;
}

// Subtractive parts are passed over without testing p against them, so true means that an additive
// part reported its angles, not that contains accepts p.
bool CombinedObjectTAD::orientationAt(const Vec3<double>& p, double& phi, double& theta, double& psi) const
{
    phi = theta = psi = 0.0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (m_additive[i] && objects[i]->orientationAt(p, phi, theta, psi))
            return true;
    }
    return false;
}

}  // namespace tessaro
