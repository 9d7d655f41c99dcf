#pragma once

#include "app/commands/Cmd.h"
#include "generators/paper/TuftGeometry.h"
#include "solverrun/solvers/ParallelData.h"

#include <vector>

namespace tessaro {

// "Chartane:Mask2": tufted paper on a periodic pattern of raised elements
// whose cross-sections across (width) and along (length) are polygonal
// profiles over the height. "Homogenous" makes the tuft wall itself the solid
// structure, one mask cell repeated NumberSymCellsX x NumberSymCellsY times.
// The structure in memory is replaced only when the new one is installed.
class PatternMaskCmd2 : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Chartane:Mask2"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    TuftShape shape() const;
    BezierCurve innerWidthCurve() const;
    BezierCurve innerLengthCurve() const;
    BezierCurve outerWidthCurve() const;
    BezierCurve outerLengthCurve() const;
    // The one-cell domain for a tuft of height h: origin 0, periodic in x and y.
    Domain maskDomain(double tuftHeight) const;

private:
    bool fiberMode() const { return m_maskMode == QLatin1String("Fiber"); }

    int m_randomSeed = 0;
    QString m_maskMode;
    QString m_pattern;
    QString m_elementShape;
    double m_cornerRadius = 0.0;
    double m_voxelLength = 0.0;
    double m_length = 0.0;
    double m_width = 0.0;
    int m_cellsX = 0;
    int m_cellsY = 0;
    int m_pointWeightWidth = 0;
    int m_pointWeightLength = 0;
    bool m_useShapeVariations = false;
    double m_heightVariation = 0.0;
    double m_widthVariation = 0.0;
    double m_lengthVariation = 0.0;
    ParallelData m_parallel;
    bool m_fibersOnMask = false;
    bool m_loadPotentialFile = false;
    QString m_fileName;
    bool m_preserveBasisWeight = false;
    bool m_bwRedistribution = false;
    bool m_autoBWRedistribution = false;
    double m_relativeRedistribution = 0.0;
    double m_heightRegion1 = 0.0;
    double m_heightRegion2 = 0.0;
    double m_svfRegion2 = 0.0;
    double m_svfRegion3 = 0.0;
    std::vector<double> m_innerWidth, m_outerWidth, m_innerWidthHeight, m_outerWidthHeight;
    std::vector<double> m_innerLength, m_outerLength, m_innerLengthHeight, m_outerLengthHeight;
};

}  // namespace tessaro
