/*
 * Treats an owned list of parts as one object, deriving its position and size from them and
 * passing each transformation on. Scaling and rotating first change a part about its own position
 * and then shift it, so the arrangement follows the parts.
 */
#include "structure/objects/ListBaseTAD.h"

#include "structure/objects/FiberBaseTAD.h"
#include "structure/objects/SphereBaseTAD.h"
#include "structure/objects/VectorOps.h"

#include <algorithm>

namespace tessaro {

using namespace vecops;

ListBaseTAD::~ListBaseTAD() = default;

void ListBaseTAD::clear()
{
    objects.clear();
}

std::vector<BaseTAD*> ListBaseTAD::getObjects() const
{
    std::vector<BaseTAD*> result;
    result.reserve(objects.size());
    for (const auto& object : objects)
        result.push_back(object.get());
    return result;
}

Vec3<double> ListBaseTAD::position() const
{
    V3 sum;
    // Without this the mean would divide by zero.
    if (objects.empty())
        return sum;
    for (const auto& object : objects)
        sum += object->position();
    return sum * (1.0 / static_cast<double>(objects.size()));
}

double ListBaseTAD::radius() const
{
    double result = 0.0;
    for (const auto& object : objects)
        result = std::max(result, object->radius());
    return result;
}

double ListBaseTAD::boundingRadius() const
{
    return enclosingRadius(*this);
}

double enclosingRadius(const ListBaseTAD& list)
{
    const V3 c = list.position();
    double result = 0.0;
    for (const BaseTAD* part : list.getObjects()) {
        double contribution = 0.0;
        if (dynamic_cast<const SphereBaseTAD*>(part) != nullptr) {
            contribution = length(part->position() - c) + part->radius();
        } else if (const auto* fibre = dynamic_cast<const FiberBaseTAD*>(part)) {
            // Both ends are measured because an off-centre fibre has a farther one. Along x with
            // its middle 2 from c, extent 10 and radius 1, the ends lie 7 and 3 away, giving 7 + 1
            // = 8.
            const V3 q = fibre->position();
            const V3 half = fibre->direction() * (fibre->axialExtent() / 2.0);
            contribution = fibre->radius() + std::max(length(q + half - c), length(q - half - c));
        }
        result = std::max(result, contribution);
    }
    return result;
}

bool ListBaseTAD::isResizable() const
{
    return std::all_of(objects.begin(), objects.end(), [](const auto& object) { return object->isResizable(); });
}

void ListBaseTAD::translate(const Vec3<double>& v)
{
    for (auto& object : objects)
        object->translate(v);
}

void ListBaseTAD::scale(double factor)
{
    // Taken once before the loop, because the mean shifts as soon as one part has moved. Parts at
    // x = 0 and 10 have c = 5; factor 2 turns the offsets -5 and 5 into -10 and 10, so they end at
    // -5 and 15.
    const V3 c = position();
    for (auto& object : objects) {
        const V3 offset = object->position() - c;
        object->scale(factor);
        object->translate(offset * factor - offset);
    }
}

void ListBaseTAD::rotate(const Vec3<double>& a1, const Vec3<double>& a2, const Vec3<double>& a3, bool inPlace,
                         const Vec3<double>& centre)
{
    const V3 c = position();
    for (auto& object : objects) {
        const V3 offset = object->position() - c;
        object->rotate(a1, a2, a3, true, object->position());
        object->translate(rotateBy(offset, a1, a2, a3) - offset);
    }
    // The parts are already arranged correctly around c, so one common shift carries the whole
    // list about centre.
    if (!inPlace) {
        const V3 arm = c - centre;
        const V3 move = rotateBy(arm, a1, a2, a3) - arm;
        for (auto& object : objects)
            object->translate(move);
    }
}

}  // namespace tessaro
