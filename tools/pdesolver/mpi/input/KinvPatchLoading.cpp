/*
 * Copies the records of an inverse-permeability file into the slabs that own them. Every process
 * walks through all patches, because getPatch is collective, and keeps the records whose x plane
 * falls in its own range.
 */
#include "tools/pdesolver/mpi/input/KinvPatchLoading.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/mpi/input/PatchReaders.h"

namespace tessaro::pdesolver::mpi {

void loadKinvPatches(const std::string& fileName, OverlapVolumeB& structure,
                     const std::array<OverlapVolumeD*, 3>& cells)
{
    logDebug("%-30s: %s\n", "Material KappaInv file", fileName.c_str());
    const std::uint64_t X = structure.nx(), Y = structure.ny(), Z = structure.nz();
    {
        KinvPatchReader reader(fileName, X, Y, Z);
        const std::uint64_t first = structure.firstPlane();
        const std::uint64_t end = first + structure.ownPlanes();
        for (std::uint64_t g = 0; g < reader.patchCount(); ++g) {
            const auto patch = reader.getPatch(g, reader.recordsOfPatch(g));
            for (std::uint64_t r = 0; r < patch->m; ++r) {
                const auto v = static_cast<std::uint64_t>(patch->index[r]);
                // Undoes v = x + X · (y + Y · z): with X = 4 and Y = 3, v = 17 gives x = 1, y = 1,
                // z = 1.
                const std::uint64_t x = v % X, y = (v / X) % Y, z = (v / X) / Y;
                if (x < first || x >= end)
                    continue;
                const std::uint64_t l = x - first;
                *cells[0]->at(cells[0]->lowerOverlap() + l, y, z) = patch->k1[r];
                *cells[1]->at(cells[1]->lowerOverlap() + l, y, z) = patch->k2[r];
                *cells[2]->at(cells[2]->lowerOverlap() + l, y, z) = patch->k3[r];
                *structure.at(structure.lowerOverlap() + l, y, z) = 0;
            }
        }
    }
    // Runs after the last patch, so that the exchanged planes include every voxel opened above.
    structure.exchangeOverlap();
}

} // namespace tessaro::pdesolver::mpi
