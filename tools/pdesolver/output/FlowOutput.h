#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tessaro::pdesolver {

class FieldInfo;
class IntVector;
class StoppingCriteria;
class Vector;
class s_field;

// The result writer of every flow solve. It borrows the solver's numerical
// pressure and staggered velocities, derives the velocity and pressure
// scales back from the physical inputs, writes the velocity/pressure file
// (TUF "VAP1", with ".ivap"/".ovap" companions for inlet and outlet layers),
// prints the physical results and writes the flow keys of the results file.
// writeFlowField comes first: it supplies the means and scales that
// writeResults reports.
class FlowOutput
{
public:
    struct Inputs
    {
        std::string creatorName;
        Vector* p = nullptr;
        const Vector* u = nullptr;
        const Vector* v = nullptr;
        const Vector* w = nullptr;
        std::int32_t stoppingFlag = 0;
        std::int32_t iterations = 0;
        double runtime = 0.0;            // seconds
        std::uint64_t memoryUsage = 0;   // peak bytes
        const s_field* structure = nullptr;
        std::array<double, 3> force{};   // numerical body force
        double voxelLength = 0.0;        // metres
        double viscosity = 0.0;          // kg/(m s)
        double density = 0.0;            // kg/m^3
        double pressureDifference = 0.0; // Pa
        std::array<double, 3> boxel{1.0, 1.0, 1.0};
        std::string forceFile;
        int mirrorAxis = 0; // 0 none, 1 x, 2 y, 3 z
        std::array<bool, 3> symmetric{};
        std::array<bool, 3> vinPout{};
        std::array<bool, 3> noSlip{};
        bool inletOutlet = false;
        std::uint32_t inletLength = 0;
        std::uint32_t outletLength = 0;
    };

    explicit FlowOutput(const Inputs& inputs);
    virtual ~FlowOutput() = default;
    FlowOutput(const FlowOutput&) = delete;
    FlowOutput& operator=(const FlowOutput&) = delete;

    // velocityGrid: 0 staggered, 1 centre, 2 corner. freeBytes is the free
    // space of the output drive (0: unknown, no check).
    void writeFlowField(const std::string& fileName, bool singlePrecision, int velocityGrid, bool zeroOnCorner,
                        double targetMeanVelocity, bool meanVelocityExperiment, bool layered,
                        std::uint64_t freeBytes);
    void writeResults(const std::string& resultsFile, bool writeLayered, const FieldInfo* convergence,
                      const StoppingCriteria* criteria);

    // The name the field is written under: the stem up to the last "." and ".vap".
    static std::string vapName(const std::string& fileName);

    // flags (resized to one byte per voxel of the output grid, registered as
    // "IntVector") gets 1 at every corner (x, y, z) touched by a solid voxel
    // of x-1..x, y-1..y, z-1..z, the -1 wrapping on every axis; mask is the
    // output grid's solid mask, x fastest, 0 pore. The writing process only.
    void cornerFlags(const std::uint8_t* mask, IntVector& flags) const;

    int flowDirection() const { return m_direction; }
    double velocityScale() const { return m_sv; }
    double pressureScale() const { return m_sp; }
    double pressureDifference() const { return m_pressureDifference; }
    const std::array<double, 3>& numericalMeans() const { return m_means; }
    std::int32_t fileStatus() const { return m_fileStatus; }
    const std::vector<double>& layerPressure() const { return m_layerP; }

protected:
    // What the writer needs of the output grid's structure as a whole.
    struct GridFacts
    {
        std::array<std::uint64_t, 3> extents{};
        bool allPore = false; // no solid value was read or added
        bool noPore = false;  // every voxel of the grid is solid
    };
    static GridFacts gridFactsOf(const s_field& structure);
    // inputs.structure may be null: the solid hooks then supply the voxels.
    FlowOutput(const Inputs& inputs, const GridFacts& facts);

    // Whether (own) voxel (x, y, z) of the output grid is solid.
    virtual bool solidAt(std::uint64_t x, std::uint64_t y, std::uint64_t z) const;
    // The output grid's solid mask, x fastest, 0 pore, on the writing
    // process: the structure's own voxels, or a copy made in storage (may be
    // collective).
    virtual const std::uint8_t* solidMask(std::vector<std::uint8_t>& storage) const;

    // Where the fields live. The serial writer reads the whole fields of
    // Inputs; a distributed one sums over its slabs, visits its own voxels
    // and gathers z planes. Every hook may be collective: all processes run
    // the writer alike, and only those for which writesFiles() holds touch a
    // file.
    using VoxelVisitor = std::function<void(std::uint64_t x, std::uint64_t y, std::uint64_t z, double& p, double u,
                                            double w)>;
    // Sum of u (0), v (1) or w (2) over the output grid.
    virtual double fieldSum(int component) const;
    // Sum of u^2 + v^2 + w^2 over the output grid.
    virtual double squaredSum() const;
    // That sum per voxel of the output grid, in numerical units.
    virtual void meanSquaredVelocity(double& out) const;
    virtual double pressureMinimum() const;
    // Every (own) voxel of the output grid in z, y, x order.
    virtual void visitVoxels(const VoxelVisitor& visit);
    // Adds the other processes' layer sums and counts.
    virtual void combineLayers(std::vector<double>& p, std::vector<double>& u, std::vector<double>& w,
                               std::vector<std::uint64_t>& counts) const;
    // Plane z of p (0), u, v or w (1 to 3) over the output grid, x fastest.
    virtual void zPlane(int field, std::uint64_t z, std::vector<double>& out) const;
    virtual bool writesFiles() const { return true; }
    // Voxels of each field handed over, which the disk check counts: the
    // output grid here, the whole solved domain of a distributed solve.
    virtual std::uint64_t fieldVoxelCount() const { return m_count; }
    // Whether the file was opened (by the writing process).
    virtual bool agreeOnSuccess(bool success) const { return success; }
    // Where all processes meet after the velocity image (failed: never) and
    // after the file is closed (failed: the writing process could not write
    // it). A failure ends the run.
    virtual void checkOutputFiles(bool failed, const std::string& fileName) const;
    // The results' pressure-drop line for the reported drop.
    virtual void logPressureDrop(double drop) const;
    // Where all processes meet after the results file (failed: the writing
    // process could not write it, text the reason). A failure ends the run.
    virtual void checkResultsFile(bool failed, const std::string& text) const;

    const Inputs& inputs() const { return m_in; }
    const std::array<std::uint64_t, 3>& outputSize() const { return m_n; }
    // Voxels of the output grid without the no-slip wall layers.
    std::uint64_t averagingCount() const { return m_averagingCount; }

private:
    void computeNumericalMeans();
    void computeLayeredValues();
    void writeVapRegions(const std::string& fileName, bool singlePrecision, int velocityGrid, bool zeroOnCorner);
    void solverFI(const std::string& fileName, bool singlePrecision, int velocityGrid, bool zeroOnCorner,
                  const std::array<std::uint64_t, 6>& box);
    bool anyVinPout() const { return m_in.vinPout[0] || m_in.vinPout[1] || m_in.vinPout[2]; }
    std::uint64_t index(std::uint64_t x, std::uint64_t y, std::uint64_t z) const { return x + m_n[0] * (y + m_n[1] * z); }

    Inputs m_in;
    std::array<std::uint64_t, 3> m_n{};
    std::uint64_t m_count = 0;
    std::uint64_t m_averagingCount = 0;
    std::uint32_t m_flowLength = 0;
    int m_direction = 0;
    bool m_empty = false;
    bool m_noPore = false;
    bool m_forceDriven = false;
    std::array<std::string, 3> m_boundary{"Periodic", "Periodic", "Periodic"};
    double m_pressureDifference = 0.0;
    double m_sv = 1.0;
    double m_sp = 1.0;
    bool m_meanVelocityExperiment = false;
    double m_targetMeanVelocity = 0.0;
    std::array<double, 3> m_means{};
    bool m_layered = false;
    std::vector<double> m_layerP;
    std::vector<double> m_layerU;
    std::vector<double> m_layerW;
    std::int32_t m_fileStatus = 1;
};

} // namespace tessaro::pdesolver
