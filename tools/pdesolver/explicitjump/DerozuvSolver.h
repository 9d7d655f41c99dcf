#pragma once

#include "tools/pdesolver/solvers/PoissonSolver.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tessaro {
class TufFile;
}

namespace tessaro::pdesolver {

// The insulation colours of a comma-separated list of material IDs; fatal
// (logError) for an item that is not one.
std::set<int> parseInsulationColors(const std::string& text);
// The empty layers below (l1) and above (l2) the structure that centre the
// charges of the pairs in the extended grid: pairEntries voxels of the
// pairs (both of each) whose layer numbers z + 1 add up to layerSum. Logs
// the offsets after limitWarning (the MPI build words it differently).
void derozuvBoundaryOffsets(int baseOffset, std::uint64_t nz, std::int64_t pairEntries, std::int64_t layerSum,
                            int& l1, int& l2,
                            const char* limitWarning = "Warning: _l1 and _l2 are limited to 1500!\n");
// Sets the "EST1" header of file, not yet opened: the potential image and
// the three field components, interleaved per voxel ("Order" "position")
// or one after another (componentsApart: "Order" "field").
void putDerozuvFieldHeader(TufFile& file, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, bool writeFloat,
                           bool componentsApart);

// Electric potential and field of the surface charges on the interfaces
// between insulation and other materials. A face pair of which exactly one
// voxel is insulation carries the charge density of the other material; the
// charges become a source on both voxels, and the potential solves the
// discrete Poisson equation on the structure extended by empty layers below
// and above it (periodic in x and y, zero beyond the ends in z).
//
// Structure index l = x + nx (y + ny z); structure layer z lies at extended
// layer z + l1. Pairs are stored flat per axis (entries 2k, 2k+1), each as
// (voxel, its lower neighbour); the z pairs at the ends name the empty layer
// outside (a negative index or one of nx ny nz or above).
class DerozuvSolver
{
public:
    struct Setup
    {
        // Material byte per voxel, x fastest; not owned.
        const std::uint8_t* voxels = nullptr;
        std::array<std::uint64_t, 3> dims{};
        double voxelLength = 1.0;
        int baseOffset = 1;
        double permittivity = 1.0;
        std::array<double, 16> surfaceCharge{};
        bool writeFloat = true;
        int threads = 1;
        std::string outputFile;
        std::string forceFile;
        std::string insulationColors = "0,14";
    };

    explicit DerozuvSolver(const Setup& setup);
    ~DerozuvSolver();

    DerozuvSolver(const DerozuvSolver&) = delete;
    DerozuvSolver& operator=(const DerozuvSolver&) = delete;

    void solve();
    // The three steps of solve for a caller that solves the Poisson problem
    // itself: the source in the buffer, then (after the caller's solve) the
    // boundary statistics and the fields.
    void prepareSource();
    void finishSolve();
    // The extended grid (nx * ny * (l1 + nz + l2) cells of two doubles, the
    // value first, x fastest) with the source or the potential.
    double* potentialCells() { return potential; }
    bool isInsulation(int material) const { return insulation.count(material) > 0; }
    // The EST1 file: the potential, then the field, its three components
    // interleaved per voxel ("Order" "position") or one whole component after
    // another (componentsApart: "Order" "field").
    void writeOutput(bool componentsApart = false);
    void writeEST1(const std::string& fileName, bool componentsApart = false);
    void readForceFile();

    // Potential at structure voxel l after the solve.
    double potentialAt(std::int64_t l) const { return potential[2 * extendedIndex(l)]; }

    std::uint64_t nx = 0, ny = 0, nz = 0;
    std::uint64_t cellsExtended = 0;
    int baseOffset = 1;
    int l1 = 0, l2 = 0;
    double h = 1.0;
    std::array<double, 16> chargeTable{};
    bool writeFloat = true;
    std::string outputFile;
    std::string forceFile;
    std::set<int> insulation;
    int kindX = 0, kindY = 0, kindZ = 1;
    std::vector<std::int64_t> pairsX, pairsY, pairsZ;
    std::vector<double> fieldX, fieldY, fieldZ;
    // Boundary statistics of the last solve: mean z gradients next to the
    // low and the high end of the extended grid.
    double meanFieldLow = 0.0, meanFieldHigh = 0.0;

private:
    void buildPairsX();
    void buildPairsY();
    void buildPairsZ();
    void centerCorrection();
    void assembleCharges();
    void boundaryFieldStatistics();
    void computeFields();
    std::int64_t extendedIndex(std::int64_t l) const
    {
        return l + static_cast<std::int64_t>(l1) * static_cast<std::int64_t>(nx * ny);
    }
    int materialOf(std::int64_t l) const;

    const std::uint8_t* m_voxels = nullptr;
    double* potential = nullptr; // cellsExtended cells of two doubles
    std::unique_ptr<PoissonSolver> m_poisson;
};

} // namespace tessaro::pdesolver
