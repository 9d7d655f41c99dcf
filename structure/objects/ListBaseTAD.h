#pragma once

#include "structure/objects/BaseTAD.h"

#include <memory>
#include <vector>

namespace tessaro {

// Objects made of an ordered list of sub-objects, which the list owns.
class ListBaseTAD : public BaseTAD
{
public:
    ~ListBaseTAD() override;

    // Deletes every sub-object and empties the list.
    void clear();
    // The sub-objects stay owned by the list.
    std::vector<BaseTAD*> getObjects() const;

    // The mean of the parts' positions; the origin for an empty list.
    Vec3<double> position() const override;
    // The largest radius of the parts, without their offsets (see
    // enclosingRadius); 0 for an empty list.
    double radius() const override;
    // enclosingRadius(*this).
    double boundingRadius() const;
    bool isResizable() const override;
    void translate(const Vec3<double>& v) override;
    // Each part scales about its own position, and the part positions scale
    // about the list's position.
    void scale(double factor) override;
    void rotate(const Vec3<double>& a1, const Vec3<double>& a2, const Vec3<double>& a3, bool inPlace,
                const Vec3<double>& centre) override;

protected:
    ListBaseTAD() = default;
    ListBaseTAD(const ListBaseTAD&) = delete;
    ListBaseTAD& operator=(const ListBaseTAD&) = delete;

    std::vector<std::unique_ptr<BaseTAD>> objects;
};

// Radius of a sphere about list.position() that holds every sphere-like part
// and straight fibre: the part's distance plus its radius, for a fibre the
// distance of its farther end (half the axial extent from its position).
// Other parts count 0, as does an empty list.
double enclosingRadius(const ListBaseTAD& list);

}  // namespace tessaro
