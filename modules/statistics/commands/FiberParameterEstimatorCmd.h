#pragma once

#include "app/commands/Cmd.h"
#include "gui/inputs/MaterialAnalysisChoice.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace tessaro {

class VG;
template <typename T>
class STLmesh;

// "Filomant:FiberParameterEstimator": fibre orientation tensors of the
// material to analyse, one per block of an NX x NY x NZ partition of the
// structure. Local fibre directions come either from the principal axes of
// the fibre pieces in cubic windows ("PCA") or from the star length
// distribution of every fibre voxel along 13 lattice directions ("SLD").
// Writes the per-block tensors, eigen systems, anisotropies and Euler angles
// into the result map with an HTML report, "OrientationArrows.stl" (one
// double-headed arrow per block, labelled by its fibre fraction), a copy of
// the structure and, for "SLD" on request, a per-voxel orientation file. The
// structure in memory is not changed. Runs on the main thread; the parallel
// work happens in the distance map, the labelling and the chord rays.
class FiberParameterEstimatorCmd : public Cmd
{
public:
    // The accumulator of one block: voxel counts and the sum of the dyads of
    // the directions added to it.
    class OrientationArrow
    {
    public:
        virtual ~OrientationArrow() = default;

        void addDirection(const std::array<double, 3>& d);
        // xx, xy, xz, yy, yz, zz of the dyad sum divided by its trace; zeros
        // without directions.
        std::vector<double> orientationTensor() const;
        // Fibre voxels over all counted voxels; 0 when none were counted.
        float fiberFraction() const;
        // The arrow glyph along the block's main axis, scaled by g and moved to
        // the centre; none without directions.
        std::unique_ptr<STLmesh<float>> makeArrow(const std::array<float, 3>& centre, float g) const;

        std::uint64_t fiberVoxels = 0;
        std::uint64_t otherVoxels = 0;
        std::array<std::array<double, 3>, 3> dyadSum{};
        float directionCount = 0.0f;
        std::uint16_t colourValue = 0;
    };

    FiberParameterEstimatorCmd();
    ~FiberParameterEstimatorCmd() override;

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Filomant:FiberParameterEstimator"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // The steps of a run, on the marked grid and the block counts.
    std::uint64_t estimateWindowSize();
    void estimateByPCA(std::vector<OrientationArrow>& arrows, std::uint64_t w);
    void estimateByStarLength(std::vector<OrientationArrow>& arrows, std::FILE* orientationStream);
    std::uint64_t blockOfWindow(std::uint64_t x0, std::uint64_t y0, std::uint64_t z0, std::uint64_t w) const;
    void computeAnisotropies(SettingsMap& resultMap, std::vector<OrientationArrow>& arrows);
    void computeOrientation(SettingsMap& resultMap, std::uint64_t w);
    // Sets every block's colour value from its fibre fraction.
    std::unique_ptr<STLmesh<float>> buildArrowMesh(std::vector<OrientationArrow>& arrows);
    QString writeReport(SettingsMap& resultMap);

    // The marked copy of the last run (1 fibre, 0 other), or a grid given for
    // the steps above.
    const VG* markedGrid() const { return m_marked.get(); }
    void setMarkedGrid(std::unique_ptr<VG> grid);

    const QString& method() const { return m_method; }
    bool writeOrientationFile() const { return m_writeTOF; }
    const std::array<std::uint64_t, 3>& blockCounts() const { return m_blocks; }
    std::uint64_t windowSize() const { return m_windowSize; }
    bool automaticWindowSize() const { return m_automaticWindowSize; }
    const MaterialAnalysisChoice& materialSelection() const { return m_selection; }

private:
    std::unique_ptr<VG> m_marked;
    MaterialAnalysisChoice m_selection;
    QString m_method = QStringLiteral("PCA");
    bool m_writeTOF = false;
    std::array<std::uint64_t, 3> m_blocks{3, 3, 3};
    std::uint64_t m_windowSize = 32;
    bool m_automaticWindowSize = false;
};

}  // namespace tessaro
