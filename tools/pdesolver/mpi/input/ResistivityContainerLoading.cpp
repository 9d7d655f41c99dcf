/*
 * Streams a resistivity container from rank 0 to all processes, one z layer at a time. The slabs
 * are cut along x while the file is layered along z, so each layer can hold voxels for every
 * process; each converts the whole layer and stores just what falls in its own planes. Header and
 * layers are checked before they are broadcast or used, and the overlaps are exchanged last.
 */
#include "tools/pdesolver/mpi/input/ResistivityContainerLoading.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/FlowResistivity.h"
#include "tools/pdesolver/SolverRun.h"
#include "tools/pdesolver/mpi/core/CollectiveChecks.h"
#include "tools/pdesolver/mpi/core/MpiMessages.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"

#include <memory>
#include <vector>

namespace tessaro::pdesolver::mpi {

void loadResistivityContainer(const SolverRun& run, const std::string& fileName, OverlapVolumeB& structure,
                              const std::array<OverlapVolumeD*, 3>& cells)
{
    logDebug("%-30s: %s\n", "Material KappaInv file", fileName.c_str());
    const int rank = worldRank();
    std::unique_ptr<TufFile> tuf;
    std::FILE* file = nullptr;
    ResistivityHeader header;
    if (rank == 0) {
        tuf = std::make_unique<TufFile>(fileName);
        file = tuf->open(TufFile::readMode);
        if (file)
            header = readResistivityHeader(*tuf);
    }
    mpiCheckError(rank, rank == 0 && !file ? 1 : 0, "Error opening %s\n", fileName.c_str());
    // The header travels as raw bytes, which requires it to stay a plain type without pointers or
    // owning members.
    broadcastBytes(&header, sizeof header, 0);
    ResistivityLayout layout;
    // Runs on every process with identical header bytes, so that all of them reach the same
    // verdict and hold the same layout for the loop below.
    if (const std::string fault = checkResistivityHeader(run, fileName, header, layout, true); !fault.empty())
        failOnEveryRank(rank, "%s", fault.c_str());

    const std::uint64_t n[3] = {structure.nx(), structure.ny(), structure.nz()};
    const std::uint64_t first = structure.firstPlane();
    const std::uint64_t end = first + structure.ownPlanes();
    // Maps mirrorDomain 1 to 3 onto axis 0 to 2; other values become -1, no mirroring.
    const int mirror = run.mirrorDomain >= 1 && run.mirrorDomain <= 3 ? run.mirrorDomain - 1 : -1;
    // Sets padded voxel p when it lies in an own plane.
    const auto store = [&](const std::uint64_t p[3], const double k[3]) {
        if (p[0] < first || p[0] >= end)
            return;
        const std::uint64_t l = p[0] - first;
        bool porous = false;
        for (std::size_t a = 0; a < 3; ++a) {
            *cells[a]->at(cells[a]->lowerOverlap() + l, p[1], p[2]) = k[a];
            // One positive component is enough to open the voxel. If all are zero, the cells are
            // still written but the structure keeps its value.
            porous = porous || k[a] > 0;
        }
        if (porous)
            *structure.at(structure.lowerOverlap() + l, p[1], p[2]) = 0;
    };
    const std::uint64_t layerBytes = header.n[0] * header.n[1] * layout.voxelBytes;
    std::vector<unsigned char> layer(layerBytes);
    for (std::uint64_t z = 0; z < header.n[2]; ++z) {
        const bool shortRead = rank == 0 && std::fread(layer.data(), 1, layerBytes, file) != layerBytes;
        mpiCheckError(rank, shortRead ? 1 : 0, "Error reading %s: the file is shorter than its header says.\n",
                      fileName.c_str());
        broadcastBytes(layer.data(), layerBytes, 0);
        for (std::uint64_t y = 0; y < header.n[1]; ++y)
            for (std::uint64_t x = 0; x < header.n[0]; ++x) {
                // Shifts file coordinates into the padded volume; the wall test and the store both
                // work on padded coordinates.
                std::uint64_t p[3] = {x + layout.offset[0], y + layout.offset[1], z + layout.offset[2]};
                double k[3] = {0.0, 0.0, 0.0};
                // On a fixed wall k stays zero, so store does not open the voxel, nor its mirror
                // copy, which reuses the same k.
                if (!onFixedWall(run, p))
                    resistivityOfVoxel(header, layout, layer.data() + (x + header.n[0] * y) * layout.voxelBytes, k);
                store(p, k);
                // The file holds the first half of a mirrored axis.
                if (mirror >= 0) {
                    const auto m = static_cast<std::size_t>(mirror);
                    // With 10 planes along the axis, plane 2 is copied to plane 7.
                    p[m] = n[m] - 1 - p[m];
                    store(p, k);
                }
            }
    }
    if (tuf)
        tuf->close();
    structure.exchangeOverlap();
}

} // namespace tessaro::pdesolver::mpi
