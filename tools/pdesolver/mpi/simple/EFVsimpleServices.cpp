// Small collective services of the distributed SIMPLE solver: pressure
// normalisation, the reference pressure and the control file.

#include "tools/pdesolver/mpi/simple/EFVsimple.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/vocabulary/KeyVocabularyText.h"
#include "tools/generators/input/solverInput.h"

#include <mpi.h>

#include <cmath>
#include <cstdio>

namespace tessaro::pdesolver::mpi {

// Takes the mean over all processes off the pressure of the own planes and multiplies the rest by
// numericalViscosity, since solve passes the iteration a body force divided by that factor. The
// returned mean is the one before scaling. A second call would scale the field again.
double EFVsimple::normalizePressure()
{
    const double local = p->localSum();
    double sum = 0.0;
    MPI_Allreduce(&local, &sum, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    const double mean = sum / static_cast<double>(fluidCellCount);
    const std::uint64_t first = p->planeSize() * lowerOverlapWidth;
    const std::uint64_t end = first + p->planeSize() * p->ownPlanes();
    for (std::uint64_t e = first; e < end; ++e) {
        // Flags of 0 or above 63 give exactly 0 instead of a shifted value.
        const std::uint8_t flags = (*cellFlags)[e];
        (*p)[e] = flags >= 1 && flags <= 63 ? ((*p)[e] - mean) * numericalViscosity : 0.0;
    }
    // The loop wrote own planes only, so the overlap planes hold the old pressure until this
    // exchange.
    p->exchangeOverlap();
    return mean;
}

void EFVsimple::shiftPressureCorrection()
{
    // The first own cell of rank 0 is the reference; the 0.0 elsewhere is overwritten by the
    // broadcast.
    double reference = rank == 0 ? (*pCorrection)[pCorrection->index(lowerOverlapWidth, 0, 0)] : 0.0;
    MPI_Bcast(&reference, 1, MPI_DOUBLE, 0, MPI_COMM_WORLD);
    // Starting at entry 0 shifts the lower overlap too, so neighbouring copies stay equal without
    // an exchange.
    for (std::uint64_t e = 0; e < pCorrection->localCount(); ++e)
        (*pCorrection)[e] -= reference;
}

void EFVsimple::readControlFile(const std::string& fileName, double& relaxVelocity, double& relaxPressure) const
{
    std::FILE* file = rank == 0 ? std::fopen(fileName.c_str(), "r") : nullptr;
    int opened = file != nullptr ? 1 : 0;
    // Every process must take the same branch here, or some would wait in the broadcasts below.
    MPI_Bcast(&opened, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (!opened) {
        logDebug("Couldn't open control file: %s\n", fileName.c_str());
        logDebug("RelaxationVelocity and RelaxationPressure are not changed.\n");
        logDebug("Please try again.\n");
        return;
    }
    // Starts from the present factors, so a rejected one keeps its value.
    double values[2] = {relaxVelocity, relaxPressure};
    if (rank == 0) {
        logDebug("################ The Information of Control File ################\n");
        StringMap map;
        map.read(file, true);
        std::fclose(file);
        solverInput input(map, fileName);
        const double read[2] = {input.getDouble(keys::text::RelaxationVelocity, false, relaxVelocity),
                                input.getDouble(keys::text::RelaxationPressure, false, relaxPressure)};
        const char* names[2] = {keys::text::RelaxationVelocity, keys::text::RelaxationPressure};
        // A factor outside (0, 2] would stall or blow up the running solve.
        for (int i = 0; i < 2; ++i) {
            // Each factor is judged alone: 2.0 is taken, while 0, 2.5 or NaN leaves that factor as
            // it was.
            if (std::isfinite(read[i]) && read[i] > 0.0 && read[i] <= 2.0)
                values[i] = read[i];
            else
                logDebug("%s %g of the control file is ignored: it must lie in (0, 2].\n", names[i], read[i]);
        }
    }
    MPI_Bcast(&values[0], 1, MPI_DOUBLE, 0, MPI_COMM_WORLD);
    MPI_Bcast(&values[1], 1, MPI_DOUBLE, 0, MPI_COMM_WORLD);
    relaxVelocity = values[0];
    relaxPressure = values[1];
}

} // namespace tessaro::pdesolver::mpi
