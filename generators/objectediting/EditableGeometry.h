#pragma once

#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"

#include <memory>
#include <vector>

namespace tessaro {

// Working copy of an analytic geometry: a domain, objects and one material ID
// per object. Everything handed in is cloned, so edits never touch the
// caller's objects.
class TadGeometry
{
public:
    TadGeometry();
    TadGeometry(const Domain& domain, std::vector<int> materialIds, const std::vector<const BaseTAD*>& objects);
    TadGeometry(const Domain& domain, std::vector<int> materialIds,
                const std::vector<std::unique_ptr<BaseTAD>>& objects);
    ~TadGeometry();
    TadGeometry(const TadGeometry&) = delete;
    TadGeometry& operator=(const TadGeometry&) = delete;

    const std::vector<std::unique_ptr<BaseTAD>>& getObjects() const { return objects; }

    // Replaces straight and infinite fibres by their pieces between the
    // planes of the domain lattice, wrapped into the domain on periodic axes
    // and dropped outside it on the others. Other objects keep their place.
    void cutFibersToDomain();

    // Lattice cell of p; p is wrapped into the domain box.
    std::array<int, 3> periodicCell(Vec3<double>& p) const;

    std::unique_ptr<Domain> domain;
    std::vector<int> materialIds;
    std::vector<std::unique_ptr<BaseTAD>> objects;
    bool allResizable = true;

private:
    void takeClones(const std::vector<const BaseTAD*>& source);
};

class VG;

// Writes the domain's HollowMaterialID into the still empty voxels enclosed by
// every hollow object's outer surface (keep-old-material overlap mode), so the
// walls and other objects inside keep their IDs. Nothing with a hollow ID 0.
void voxelizeCavities(VG& grid, const Domain& domain, const std::vector<std::unique_ptr<BaseTAD>>& objects);

} // namespace tessaro
