#pragma once

#include "app/commands/Cmd.h"
#include "structure/grid/VGBase.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro {

// "Imbuvar:DynamicSaturation": quasi-static invasion of a non-wetting fluid
// from one face ("track and fill"). The front always advances through the
// reachable pore voxel farthest from the solid, and each voxel taken fills
// the ball of its distance radius; the order gives the pressure-saturation
// curve and the bubble point, the first track on the opposite face. Writes
// the .pas state file, "BubblePoint.tst" (only with a breakthrough) and the
// "_pcsw.txt" curve. Memory: three 4-byte arrays per voxel plus the queue;
// time: one heap operation per pore voxel and one ball per track.
class DynSatCmd : public Cmd
{
public:
    // "Direction" 0..5: inlet face x = nx - 1, x = 0, y = ny - 1, y = 0,
    // z = nz - 1, z = 0.
    DynSatCmd();
    ~DynSatCmd() override;

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Imbuvar:DynamicSaturation"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // Young-Laplace pressure (Pa) of a squared distance in voxels.
    double pressureOfSquaredDistance(double squaredDistance) const;

    // The invasion on a grid without files: tracks in order, the voxels each
    // track's ball filled (cumulative count per track), the squared distance
    // of each track's voxel and the bubble track (-1: none). Cancellation is
    // polled before each pop; cancelled reports whether it stopped there.
    struct Invasion
    {
        std::vector<int> track;
        std::vector<int> fill;
        std::vector<std::uint64_t> cumulative;
        std::vector<unsigned> squaredDistance;
        int bubbleTrack = -1;
        bool cancelled = false;
        // Milliseconds spent filling balls, logged with the run's timings.
        std::int64_t fillMilliseconds = 0;
    };
    Invasion invade(const VGBase<unsigned char>& structure, const VGBase<unsigned int>& distance) const;

    double contactAngle() const { return m_contactAngle; }
    double surfaceTension() const { return m_surfaceTension; }
    int direction() const { return m_direction; }

private:
    double m_contactAngle = 0.0;
    double m_surfaceTension = 1.0;
    int m_direction = 0;
    std::array<int, 3> m_extents{0, 0, 0};
};

}  // namespace tessaro
