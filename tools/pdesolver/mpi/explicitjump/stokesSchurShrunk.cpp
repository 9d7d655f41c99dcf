// The start of a distributed Stokes run from the field of an earlier run (a
// moment file with its deck and results beside it) in place of a solve.
#include "tools/pdesolver/mpi/explicitjump/stokesSchur.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/mpi/core/CollectiveChecks.h"
#include "tools/pdesolver/mpi/input/PatchReaders.h"

#include <mpi.h>

#include <cmath>
#include <cstdio>
#include <strings.h>

namespace tessaro::pdesolver::mpi {

namespace {

// The earlier run's scale factors, as rank 0 reads them from its deck and results.
struct ShrunkScaling
{
    // The pressure is divided by this after the read, since solve() multiplies it by the present
    // run's viscosity in scalePressure. It is the deck's value, or the one derived from the
    // physical scaling when the deck uses that.
    double nu = 1.0;
    int outputFloat = 0;
    int layeredPressure = 0;
    // File velocities divided by this factor, and pressures by the next one, are in numerical
    // units. Both stay 1 unless the deck has physical scaling on.
    double velocity = 1.0;
    double pressure = 1.0;
};

// The deck and results of the moment file path: its last four characters
// replaced. A shorter path names neither.
std::string besideShrunkFile(const std::string& path, const char* ending)
{
    // For example "run.vap" with ".pde" gives "run.pde". The four characters are cut unseen, so
    // the path has to end in a dot and three letters for the stem to come out right.
    return path.size() < 4 ? std::string() : path.substr(0, path.size() - 4) + ending;
}

// Returns false for an empty name or a file that can't be opened and leaves the map untouched
// then; otherwise the file is closed again here.
bool readSettingsFile(const std::string& name, StringMap& map)
{
    std::FILE* file = name.empty() ? nullptr : std::fopen(name.c_str(), "rb");
    if (!file)
        return false;
    map.read(file, true);
    std::fclose(file);
    return true;
}

} // namespace

// Replaces the Krylov stage when loadFromShrunkFile is set. Rank 0 derives the scale factors from
// deck and results, every process gets them by broadcast, then each one picks its own slab out of
// the z slices and scales it back. The four fields must be allocated and m_flowAxis and m_force
// set before the call, as solve() does.
void stokesSchur::loadFromShrunk(const std::string& path)
{
    StringMap deck;
    int failed = 0;
    if (m_rank == 0)
        failed = readSettingsFile(besideShrunkFile(path, ".pde"), deck) ? 0 : 1;
    mpiCheckError(m_rank, failed, "Couldn't open restart file: %s\n", path.c_str());

    ShrunkScaling scale;
    std::string message;
    failed = 0;
    // Only records the fault: reading goes on, and a later fault replaces an earlier message, so
    // the check after this block reports the last one found.
    auto fail = [&](const std::string& text) {
        failed = 1;
        message = text;
    };
    if (m_rank == 0) {
        logDebug("################ The Information of Restart File ################\n");
        scale.outputFloat = deck.getLong("OutputPrecisionFloat", 0);
        logDebug("Output precision of restart file is: %s\n", scale.outputFloat != 0 ? "FLOAT" : "DOUBLE");
        // Stays 1 when the deck names no pressure difference, so the divisions by dp below remain
        // defined in that case.
        double dp = 1.0;
        if (deck.contains("PressureDifference")) {
            dp = deck.getDouble("PressureDifference", 0.0);
            if (dp != 0.0)
                logDebug(deck.contains("MeanVelocity") ? "Used pressure difference of restart file: %16.8e\n"
                                                       : "Pressure difference of restart file: %16.8e\n",
                         dp);
            else
                logDebug("PressureDifference in restart file is zero!!!\n");
        } else {
            logDebug("No PressureDifference is given in restart file: either in non-PhysicalScaling mode or file is "
                     "modified.\n");
        }
        if (deck.contains("MeanVelocity"))
            logDebug("Mean velocity is %16.8e\n", deck.getDouble("MeanVelocity", 0.0));
        const double rho = deck.getDouble("PhysicalDensity", 0.0);
        const double mu = deck.getDouble("PhysicalViscosity", 0.0);
        if (!deck.contains("F_x") || !deck.contains("F_y") || !deck.contains("F_z"))
            fail("solverInput error for restart: no key F_x, F_y or F_z\n");
        scale.layeredPressure = deck.getLong("WriteLayeredPressure", 0) != 0 ? 1 : 0;
        logDebug(scale.layeredPressure ? "writeLayeredPressure was done.\n" : "writeLayeredPressure was NOT done.\n");
        // The lower-case key wins when the deck has both spellings.
        if (deck.contains("viscosity"))
            scale.nu = deck.getDouble("viscosity", 1.0);
        else if (deck.contains("Viscosity"))
            scale.nu = deck.getDouble("Viscosity", 1.0);
        else
            fail("no key Viscosity in restart file.\n");
        // The key itself is required; with the value 0 the deck's viscosity and the factors of 1
        // stand.
        if (!deck.contains("UsePhysicalScaling")) {
            fail("no key UsePhysicalScaling in restart file.\n");
        } else if (deck.getLong("UsePhysicalScaling", 0) != 0) {
            const char* direction = deck.get("FlowDirection", nullptr);
            int m = -1;
            if (direction == nullptr)
                fail("Flow direction is not given for physical input scaling. \n");
            else if (strcasecmp(direction, "x") == 0)
                m = 0;
            else if (strcasecmp(direction, "y") == 0)
                m = 1;
            else if (strcasecmp(direction, "z") == 0)
                m = 2;
            else
                fail("solverInput error: error with FlowDirection");
            // Rebuilds the earlier run's scaling from its physical data. The time scale t is
            // chosen so that the force f comes out as 0.01 in size: dp = 0.02, rho = 1 and n = 200
            // give t = sqrt(2 / 200) = 0.1 and f = 0.02 / 200 / 0.01 = 0.01. The extent n is taken
            // from this run, so both runs must share it along the flow.
            if (m >= 0) {
                const std::int64_t extents[3] = {m_nx, m_ny, m_nz};
                const double n = static_cast<double>(extents[m]);
                const double L = deck.getDouble("VoxelLength", 1.0);
                const double t = std::sqrt(std::fabs(dp / 0.01) / rho / n);
                scale.nu = mu / t / L / rho;
                logDebug("Used viscosity is %7.5e\n", scale.nu);
                const double f = dp / rho / n / t / t;
                StringMap results;
                const std::string resultsName = besideShrunkFile(path, ".txt");
                double w = 0.0;
                if (!readSettingsFile(resultsName, results)) {
                    fail("Error in solver: fromShrunk input file " + resultsName + " not found!\n");
                } else if (!results.contains("PhysicalPressureDifference")) {
                    fail("error happens when reading .txt file for restart file.\n");
                } else {
                    w = results.getDouble("PhysicalPressureDifference", 0.0);
                    logDebug("Calculate pressure difference of restart file: %16.8e\n", w);
                }
                // The results may hold another pressure difference than the deck's dp, and the
                // linear flow scales with their ratio. With w = 0.04 and dp = 0.02 the pressure
                // factor is 2, and the velocity factor is t times that, 0.2 for t = 0.1.
                scale.pressure = w / dp;
                // The force has its one component along m.
                scale.velocity = std::sqrt(dp / f / n / rho) * scale.pressure;
            }
        }
        logDebug("scaleFactor  was %16.8e\n", scale.velocity);
        logDebug("scaleFactorP was %16.8e\n", scale.pressure);
    }
    // Stands before the broadcasts so that factors computed after a recorded fault are not used.
    // Only rank 0 has a message to give.
    mpiCheckError(m_rank, failed, "%s", message.c_str());
    MPI_Bcast(&scale.nu, 1, MPI_DOUBLE, 0, MPI_COMM_WORLD);
    MPI_Bcast(&scale.outputFloat, 1, MPI_INT, 0, MPI_COMM_WORLD);
    MPI_Bcast(&scale.layeredPressure, 1, MPI_INT, 0, MPI_COMM_WORLD);
    MPI_Bcast(&scale.velocity, 1, MPI_DOUBLE, 0, MPI_COMM_WORLD);
    MPI_Bcast(&scale.pressure, 1, MPI_DOUBLE, 0, MPI_COMM_WORLD);

    const std::uint64_t nx = static_cast<std::uint64_t>(m_nx), ny = static_cast<std::uint64_t>(m_ny),
                        nz = static_cast<std::uint64_t>(m_nz);
    MomSliceReader reader(path, nx, ny, nz);
    // Every process walks all z slices in the same order and keeps only the planes x of its own
    // slab.
    for (std::uint64_t z = 0; z < nz; ++z) {
        const std::unique_ptr<MomSlice> slice = reader.getSlice(z, scale.outputFloat != 0);
        for (std::uint64_t x = m_x0; x < m_x1; ++x)
            for (std::uint64_t y = 0; y < ny; ++y) {
                // The slice runs fastest in x, the slab fastest in z, hence the two separate
                // indices.
                const std::uint64_t from = x + nx * y;
                const std::int64_t to = localIndex(static_cast<std::int64_t>(x), static_cast<std::int64_t>(y),
                                                   static_cast<std::int64_t>(z));
                p->data()[to] = slice->p[from];
                u->data()[to] = slice->u[from];
                v->data()[to] = slice->v[from];
                w->data()[to] = slice->w[from];
            }
    }
    const std::int64_t extents[3] = {m_nx, m_ny, m_nz};
    const double nd = static_cast<double>(extents[m_flowAxis]);
    const double Fd = m_force[static_cast<std::size_t>(m_flowAxis)];
    // One count serves all four fields because solve() builds them with the same extents and
    // overlap. The overlap planes are divided too, which has no effect as the exchange below
    // rewrites them.
    for (std::uint64_t i = 0; i < p->localCount(); ++i) {
        u->data()[i] /= scale.velocity;
        v->data()[i] /= scale.velocity;
        w->data()[i] /= scale.velocity;
    }
    const std::uint64_t plane = p->planeSize();
    for (std::uint64_t l = 0; l < p->localPlanes(); ++l)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t z = 0; z < nz; ++z) {
                double& value = p->data()[z + nz * y + plane * l];
                if (scale.layeredPressure == 0) {
                    // Without layering the stored pressure is already the periodic part, so the
                    // factor alone is undone.
                    value /= scale.pressure;
                } else if (l >= p->lowerOverlap() && l < p->lowerOverlap() + p->ownPlanes()) {
                    // A layered pressure back to its periodic part.
                    const std::uint64_t position[3] = {m_x0 + l - p->lowerOverlap(), y, z};
                    // Global position along the flow. With nd = 4 and i = 1 the linear drop
                    // contributes 4 - 1 - 1 = 2 layers, so a stored value worth 2.5 layers leaves
                    // 0.5, which Fd turns into numerical pressure. Overlap planes are left out
                    // because m_x0 + l - lowerOverlap is an own position only for own planes.
                    const double i = static_cast<double>(position[m_flowAxis]);
                    value = (value / (scale.pressure * m_setup.pressureDifference / nd) - (nd - 1.0 - i)) * Fd;
                }
                value /= scale.nu;
            }
    // The read loop filled own planes only, so the overlap planes must be fetched from the
    // neighbours once all scaling is done.
    for (OverlapVolumeD* f : {p.get(), u.get(), v.get(), w.get()})
        f->exchangeOverlap();
    logDebug("############## The End of Restart File Information ##############\n");
}

} // namespace tessaro::pdesolver::mpi
