// Velocity/pressure blocks of restart files into the slab fields.

#include "tools/pdesolver/mpi/simple/EFVsimple.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/mpi/core/CollectiveChecks.h"
#include "tools/pdesolver/mpi/core/MpiMessages.h"

#include <vector>

namespace tessaro::pdesolver::mpi {

namespace {

// One plane of a section: rank 0 reads count values, every process gets
// them widened to doubles. A short read is fatal on every process.
void readPlane(std::FILE* file, const std::string& fileName, const char* section, std::uint32_t z, bool asFloat,
               std::uint64_t count, int rank, std::vector<double>& values)
{
    values.resize(count);
    int failed = 0;
    if (rank == 0) {
        if (asFloat) {
            std::vector<float> raw(count);
            failed = file == nullptr || std::fread(raw.data(), sizeof(float), count, file) != count;
            for (std::uint64_t e = 0; e < count && !failed; ++e)
                values[e] = raw[e];
        } else {
            failed = file == nullptr || std::fread(values.data(), sizeof(double), count, file) != count;
        }
    }
    mpiCheckError(rank, failed, "%s ends inside the %s block at plane z = %u.", fileName.c_str(), section,
                  static_cast<unsigned>(z));
    broadcastBytes(values.data(), count * sizeof(double), 0);
}

} // namespace

void EFVsimple::readVelocityPressureBlock(std::FILE* file, const std::string& fileName, bool velocityAsFloat,
                                          bool pressureAsFloat, const std::array<std::uint32_t, 3>& blockExtent,
                                          const std::array<std::uint32_t, 6>& box)
{
    const std::uint32_t x0 = box[0], y0 = box[1], z0 = box[2], x1 = box[3], y1 = box[4], z1 = box[5];
    if (x1 < x0 || y1 < y0 || z1 < z0 || blockExtent[0] != x1 - x0 || blockExtent[1] != y1 - y0 ||
        blockExtent[2] != z1 - z0 || x1 > nx || y1 > ny || z1 > nz)
        failOnEveryRank(rank, "The data size in .vap does not fit the asked domain!");
    const std::uint64_t bx = blockExtent[0], by = blockExtent[1];
    const bool mirrorX = mirrorDomain == 1;
    const std::uint64_t first = u->firstPlane();
    const std::uint64_t end = first + u->ownPlanes();
    auto local = [&](std::uint64_t x) { return lowerOverlapWidth + x - first; };
    std::vector<double> plane;

    for (std::uint32_t z = z0; z < z1; ++z) {
        readPlane(file, fileName, "velocity", z, velocityAsFloat, 3 * bx * by, rank, plane);
        std::uint64_t e = 0;
        for (std::uint64_t y = y0; y < y1; ++y)
            for (std::uint64_t x = x0; x < x1; ++x, e += 3) {
                if (x >= first && x < end) {
                    *u->at(local(x), y, z) = plane[e];
                    *v->at(local(x), y, z) = plane[e + 1];
                    *w->at(local(x), y, z) = plane[e + 2];
                }
                const std::uint64_t image = nx - 1 - x;
                if (mirrorX && image >= first && image < end) {
                    *u->at(local(image), y, z) = plane[e];
                    *v->at(local(image), y, z) = -plane[e + 1];
                    *w->at(local(image), y, z) = -plane[e + 2];
                }
            }
    }
    for (std::uint32_t z = z0; z < z1; ++z) {
        readPlane(file, fileName, "pressure", z, pressureAsFloat, bx * by, rank, plane);
        std::uint64_t e = 0;
        for (std::uint64_t y = y0; y < y1; ++y)
            for (std::uint64_t x = x0; x < x1; ++x, ++e) {
                if (x >= first && x < end)
                    *p->at(local(x), y, z) = plane[e];
                const std::uint64_t image = nx - 1 - x;
                if (mirrorX && image >= first && image < end)
                    *p->at(local(image), y, z) = -plane[e];
            }
    }
}

} // namespace tessaro::pdesolver::mpi
