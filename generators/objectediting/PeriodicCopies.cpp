/*
 * Repeats a structure by whole domain lengths along the axes, or cuts voxel layers off its faces.
 * Both change the shared object list and domain in place. Repeating checks its whole request
 * first, so a refusal leaves the geometry as it was. Cropping first turns periodic images into
 * real objects, which also clears the periodic flags.
 */
#include "generators/objectediting/EditableGeometry.h"

namespace tessaro {

bool TadGeometry::addPeriodicDomainCopies(int cx, int cy, int cz, QString& errorText)
{
    if (!allResizable) {
        errorText += QStringLiteral("Not all objects in tad-data can be shifted.\n");
        return false;
    }
    const int counts[3] = {cx, cy, cz};
    static const char* const axisNames[3] = {"x", "y", "z"};
    for (int a = 0; a < 3; ++a) {
        // A negative count would make the voxel count zero or negative.
        if (counts[a] < 0) {
            errorText += QStringLiteral("The number of periodic copies in %1-direction must not be negative.\n")
                             .arg(QLatin1String(axisNames[a]));
            return false;
        }
    }
    // Without a domain there is no period to shift by, so only a request for zero copies succeeds.
    if (!domain)
        return counts[0] == 0 && counts[1] == 0 && counts[2] == 0;
    for (int a = 0; a < 3; ++a) {
        if (counts[a] >= 1 && !domain->periodic[std::size_t(a)]) {
            errorText += QStringLiteral("To add periodic copies in %1-direction the domain must be periodic in "
                                        "%1-direction.\n")
                             .arg(QLatin1String(axisNames[a]));
            return false;
        }
    }
    const Vec3<double> L = domain->lengths();
    for (int a = 0; a < 3; ++a) {
        // Copies made for earlier axes are counted here, so they are repeated too: counts 1, 1, 0
        // turn one object into 2, then 4, which fills the corner cell.
        const std::size_t n = objects.size();
        std::vector<std::unique_ptr<BaseTAD>> copies;
        std::vector<int> ids;
        for (int d = 1; d <= counts[a]; ++d) {
            Vec3<double> shift(0, 0, 0);
            shift[a] = d * L[a];
            for (std::size_t i = 0; i < n; ++i) {
                std::unique_ptr<BaseTAD> copy = objects[i]->clone();
                copy->translate(shift);
                copies.push_back(std::move(copy));
                ids.push_back(i < materialIds.size() ? materialIds[i] : 0);
            }
        }
        for (auto& c : copies)
            objects.push_back(std::move(c));
        materialIds.insert(materialIds.end(), ids.begin(), ids.end());
    }
    // A count is the number of extra cells, hence the + 1: 100 voxels with 2 copies become 300.
    domain->setNX(domain->getNX() * (cx + 1));
    domain->setNY(domain->getNY() * (cy + 1));
    domain->setNZ(domain->getNZ() * (cz + 1));
    return true;
}

void TadGeometry::exposeAndCrop(int x0, int x1, int y0, int y1, int z0, int z1)
{
    QString warnings;
    exposePeriodicObjects(warnings);
    if (!domain)
        return;
    const double h = domain->voxelLength();
    const std::int32_t nx = domain->getNX();
    const std::int32_t ny = domain->getNY();
    const std::int32_t nz = domain->getNZ();
    // Only the lower cut moves the origin; with nx = 100, x0 = 10 and x1 = 20 it moves by 10 h and
    // 70 voxels remain.
    domain->origin.x += x0 * h;
    domain->origin.y += y0 * h;
    domain->origin.z += z0 * h;
    domain->setNX(nx - x0 - x1);
    domain->setNY(ny - y0 - y1);
    domain->setNZ(nz - z0 - z1);
}

}  // namespace tessaro
