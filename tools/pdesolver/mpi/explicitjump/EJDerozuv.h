#pragma once

#include "tools/pdesolver/explicitjump/DerozuvSolver.h"

#include <cstdint>
#include <memory>

namespace tessaro::pdesolver::mpi {

class FFTVolume;

// The electrostatic field of the surface charges on P processes: rank 0
// sets up the charges and writes the field file with the serial solver's
// code, and the Poisson problem on the extended grid (periodic in x and y,
// zero beyond the ends in z) is solved by the slab FFT volume, rank 0
// sending every process its x planes and collecting the potential again one
// plane at a time. Every operation is collective; a fault on rank 0 ends
// every process.
class EJDerozuv
{
public:
    explicit EJDerozuv(const DerozuvSolver::Setup& setup);
    ~EJDerozuv();
    EJDerozuv(const EJDerozuv&) = delete;
    EJDerozuv& operator=(const EJDerozuv&) = delete;

    void solve();
    // The EST1 file with "Order" "field" (whole components one after
    // another), written by rank 0.
    void writeOutput();

    static constexpr int tagPlanes = 4;

private:
    void sendPlanes();
    void collectPlanes();

    int m_rank = 0;
    int m_size = 1;
    std::uint64_t m_nx = 0, m_ny = 0, m_layers = 0;
    std::unique_ptr<DerozuvSolver> m_serial; // rank 0
    std::unique_ptr<FFTVolume> m_volume;
};

} // namespace tessaro::pdesolver::mpi
