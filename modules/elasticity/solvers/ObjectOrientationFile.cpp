/*
 * Turns the analytic objects of a run into a per-voxel orientation file by delegating to
 * writeOrientationFile, after checking that domain and structure share one grid. The per-material
 * result comes back as a bitset.
 */
#include "modules/elasticity/solvers/ObjectOrientationFile.h"

#include "generators/objectediting/OrientationFile.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"

#include <array>

namespace tessaro {

bool writeObjectOrientationFile(const QString& fileName, const VG& structure, const Domain& domain,
                                const std::vector<const BaseTAD*>& objects, std::bitset<16>& covered,
                                QString& error)
{
    // Runs before anything is written, and on this path covered keeps the caller's old bits.
    if (domain.getNX() != structure.nx() || domain.getNY() != structure.ny() || domain.getNZ() != structure.nz()) {
        error = QStringLiteral("The analytic objects' domain does not have the extents of the structure.");
        return false;
    }
    // Every object is evaluated (material mode 0), so their material IDs do
    // not matter here.
    std::array<bool, 16> flags{};
    const bool written = writeOrientationFile({fileName, 0, 0}, domain, objects,
                                              std::vector<int>(objects.size(), 0), &structure, flags, error);
    // The flags are copied even when the write failed, so the return value must be checked before
    // covered is used.
    covered.reset();
    for (std::size_t m = 0; m < flags.size(); ++m)
        covered.set(m, flags[m]);
    return written;
}

}  // namespace tessaro
