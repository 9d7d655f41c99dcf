#pragma once

#include "app/commands/Cmd.h"
#include "generators/paper/TuftGeometry.h"
#include "solverrun/solvers/ParallelData.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/objects/Domain.h"

#include <array>
#include <memory>
#include <vector>

namespace tessaro {

class BaseTAD;
class GeneralFiberTAD;
class VG;
class VolumeField;
class ConstituentMaterial;

// Points of a general fibre: every segment's start and the last segment's end.
std::vector<Vec3<double>> generalFiberPoints(const BaseTAD& object);
// The points of a curved or general fibre; of any other object its reference point.
std::vector<Vec3<double>> fiberPoints(const BaseTAD& object);
// A fibre takes the points (and re-aligns its profiles and joints); any other
// object is moved by the first point minus its reference point.
void setObjectPoints(BaseTAD& object, const std::vector<Vec3<double>>& points);
double meanHeight(const std::vector<Vec3<double>>& points);
double meanFiberHeight(const BaseTAD& object);
// 0 for fewer than two points.
double meanSegmentLength(const std::vector<Vec3<double>>& points);
std::vector<double> heightDeviations(const std::vector<Vec3<double>>& points);
// The image "Potential" of a solver output file, shifted so that its mean on
// the mask's value 1 is 0; null when it cannot be read, with the reason in
// error when given. The solver's field holds the jump of 1 across the grid,
// its level is free.
std::unique_ptr<VolumeField> readPotentialField(const QString& fileName, const VG& mask, QString* error = nullptr);

// Per-tuft shape variations, indexed [tuft X index][tuft Y index]: the
// height factor scales a tuft above the mask's base height, the width and
// length variations stretch it about its centre (relative, at most 0.5).
struct TuftShapeVariations
{
    std::vector<std::vector<double>> heightFactors;
    std::vector<std::vector<double>> widthVariations;
    std::vector<std::vector<double>> lengthVariations;
};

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

    BezierCurve innerWidthCurve() const;
    BezierCurve innerLengthCurve() const;
    BezierCurve outerWidthCurve() const;
    BezierCurve outerLengthCurve() const;
    // The one-cell domain for a tuft of height h: origin 0, periodic in x and y.
    Domain maskDomain(double tuftHeight) const;

    // Tuft mask geometry of one cell. The larger of the two outer curves'
    // largest heights over t in [0.3, 1] (10001 samples each).
    double tuftHeight(BezierCurve outerWidth, BezierCurve outerLength) const;
    // One surface of one cell from a width and a length curve; empty for an
    // unknown pattern.
    std::vector<MaskTriangle> createMaskTriangles(BezierCurve widthCurve, BezierCurve lengthCurve,
                                                  const Domain& maskDomain) const;
    // Points (x, y, 0) on the outline about the element centre, half sizes a
    // (x) and b (y), angle theta in [0, 2 pi] from +x, corners rounded by
    // "CornerRadius".
    Vec3<double> rectanglePoint(double a, double b, double theta) const;
    Vec3<double> diamondPoint(double a, double b, double theta) const;
    // The mask grid of one cell (the mask domain's extents): 1 below the
    // inner surface, 0 in the paper layer between the surfaces, 2 above the
    // outer one. Each surface's plates are voxelized and closed (dilated and
    // eroded by the squared radius K, from 6 on) until no pore path crosses
    // them along z; K beyond the cell's squared diagonal in voxels gives up.
    // None when the layer does not separate the bottom from the top.
    std::unique_ptr<VG> createMaskGrid(Domain maskDomain, BezierCurve innerWidth, BezierCurve innerLength,
                                       BezierCurve outerWidth, BezierCurve outerLength) const;
    // The element of a point: x and y are wrapped into the cell in place
    // (about the domain's origin), ix and iy count cells modulo the cell
    // counts; with "Staggered" the corner elements have ix from
    // NumberSymCellsX on.
    void elementIndex(Vec3<double>& p, const Domain& domain, int& ix, int& iy) const;

    // Fibre guidance along the potential of the mask grid (values 0 paper,
    // 1 below, 2 above): the potential rises from 0 to 1 across the paper.
    bool computePotential(VG& mask);
    // The solve's memory need in KB from the estimate and its unit ("MB",
    // "GB", anything else KB); false when it exceeds the free memory.
    static bool potentialFitsInMemory(double estimate, const QString& unit, double freeKB, double& needKB);
    static Vec3<double> wrapIntoDomain(Vec3<double> p, const Domain& domain);
    static std::array<int, 3> voxelIndex(const Vec3<double>& local, double voxelLength, const VG& mask);
    // Level of a voxel: 1 on the top layer and on value 2, 0 on value 1, else
    // the potential there; indices clamped.
    static double levelAt(const std::array<int, 3>& idx, const VolumeField& potential, const VG& mask);
    static Vec3<double> potentialGradient(const std::array<int, 3>& idx, const Domain& domain,
                                          const VolumeField& potential, int mode);
    std::vector<Vec3<double>> projectToLevel(std::vector<Vec3<double>> points, const Domain& domain,
                                             const VolumeField& potential, const VG& mask, double level) const;
    // Each point walked along the potential gradient (up for a positive,
    // down for a negative relative height) in voxel-length steps until the
    // walk covers |height|: the fibre's height profile laid back onto the
    // paper layer along the potential rather than straight up. The walk
    // stays at or above the grid bottom.
    std::vector<Vec3<double>> liftPoints(const std::vector<Vec3<double>>& points, const Domain& domain,
                                         const VolumeField& potential, const VG& mask,
                                         const std::vector<double>& heights) const;
    // Local point (domain origin subtracted) walked along the gradient until
    // its level reaches the target.
    void moveToLevel(Vec3<double>& local, double current, double target, const Domain& domain,
                     const VolumeField& potential, const VG& mask) const;
    // Cell coordinate in [0, 1] (0 on the cell border, 1 at an element
    // centre); x and y are brought into the cell in place, z set to 0.
    double cellCoordinate(Vec3<double>& point, double& borderDistance) const;
    Vec3<double> descentDirection(const Vec3<double>& point) const;
    Vec3<double> levelTangent(const std::array<int, 3>& idx, const Vec3<double>& point, const Domain& domain,
                              const VolumeField& potential) const;
    std::vector<Vec3<double>> shiftTowardBorder(const std::vector<Vec3<double>>& points, const Domain& domain,
                                                const VolumeField& potential, const VG& mask, double level,
                                                double shift) const;
    void smoothBends(BaseTAD& fibre, double meanLength) const;
    static void setFiberPoints(BaseTAD& fibre, const std::vector<Vec3<double>>& points);
    void insertLevelMidpoint(GeneralFiberTAD& fibre, int segment, const Vec3<double>& start, const Vec3<double>& end,
                             const Domain& domain, const VolumeField& potential, const VG& mask, double level) const;
    std::unique_ptr<BaseTAD> splitLongSegments(std::unique_ptr<BaseTAD> fibre, double meanLength, const Domain& domain,
                                               const VolumeField& potential, const VG& mask, double level,
                                               std::vector<double>& deviations) const;
    // Fractions of fibre volume in the three height regions; total: of the
    // whole grid.
    std::array<double, 3> measureFiberSVF(const VG& mask, const Domain& domain,
                                          const std::vector<std::unique_ptr<BaseTAD>>& fibres, double& total) const;
    // Thins steep segments pass by pass until the grammage is at most the target.
    void thinFibers(const Domain& domain, std::vector<std::unique_ptr<BaseTAD>>& fibres, const std::vector<int>& ids,
                    const std::array<ConstituentMaterial, 16>& materials, const std::array<double, 16>& densities,
                    double target) const;

    // Tuft (X, Y) indices of a point, -1 outside every tuft; with "Staggered"
    // the tufts on the cell corners have X indices from NumberSymCellsX on.
    std::array<int, 2> tuftIndex(const Domain& domain, const Vec3<double>& point) const;
    // Gaussian draws of the three variations for every tuft, X index outer,
    // Y index inner; the random generator is advanced in that order.
    TuftShapeVariations drawShapeVariations() const;
    // Tables indexed [tuft X index][tuft Y index]; points outside every
    // tuft, or of a tuft the tables do not reach, stay.
    std::vector<Vec3<double>> applyShapeVariation(const std::vector<Vec3<double>>& points, const Domain& domain,
                                                  double baseHeight,
                                                  const std::vector<std::vector<double>>& heightFactors,
                                                  const std::vector<std::vector<double>>& widthVariations,
                                                  const std::vector<std::vector<double>>& lengthVariations) const;
    // Top of the tuft wall between the tufts, in metres.
    double maskBaseHeight(const VG& mask) const;
    // False when all three corners lie beyond one face of the domain.
    static bool triangleTouchesDomain(const Vec3<double>& a, const Vec3<double>& b, const Vec3<double>& c,
                                      const Domain& domain);
    // The report's table of the basis-weight trials: a header row and one
    // row per trial of s, total SVF, the three region SVFs and the error.
    static QString trialsTable(const std::vector<std::array<double, 6>>& rows);

private:
    friend std::vector<std::unique_ptr<BaseTAD>> createTriangleObjects(const PatternMaskCmd2& command,
                                                                       const std::vector<MaskTriangle>& surface);

    // What the fibre mode takes from the structure in memory before that is
    // dropped to make room for the mask and its potential.
    struct FibreInput
    {
        std::vector<std::unique_ptr<BaseTAD>> fibres;
        std::vector<int> ids;
        Domain domain;
        std::array<ConstituentMaterial, 16> materials;
        std::array<double, 16> densities{};
        double startGrammage = 0.0;
    };
    // Refuses a region 2 as high as the tuft and analytic objects other than
    // curved and general fibres; otherwise copies the fibres as general
    // fibres, the fibre domain, the materials and the start grammage.
    bool takeFibres(const Domain& cellDomain, double tuftHeight, FibreInput& input);
    // Deforms the fibres into the tufts and installs the result; the report
    // text is appended to report.
    bool runFibers(std::unique_ptr<VG> mask, double tuftHeight, FibreInput input, QString& report);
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

// The plates of a surface, each 2 "VoxelLength" thick, and a cylinder of
// radius "VoxelLength" along every edge two of them share.
std::vector<std::unique_ptr<BaseTAD>> createTriangleObjects(const PatternMaskCmd2& command,
                                                            const std::vector<MaskTriangle>& surface);

}  // namespace tessaro
