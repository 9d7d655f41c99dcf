#pragma once

#include "app/commands/Cmd.h"
#include "structure/grid/VGBase.h"
#include "structure/grid/predicates/Functor.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/materials/ContactAngleProperty.h"
#include "structure/materials/WettabilityProperty.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace tessaro {

class VG;
template <class T>
class VGT;

// "Imbuvar:CapillaryPressure": the pressure-saturation curve of the
// structure by pore morphology. An invading fluid displaces a replaced fluid
// from reservoirs at chosen faces, radius step by radius step; every step
// appends a row (radius, Young-Laplace or measured pressure, non-wetting
// saturation, mean curvature) and rewrites the result file, so a stopped
// run still leaves a readable curve.
//
// run() saves the structure with the results and runs the process of
// "Mode" in the result folder: the sphere-based drainage (I, II) and
// imbibition (I to III) or the incremental imbibition. Grids are 4-bit, the
// first-step field 16-bit; each radius step costs one to four distance maps
// and a few whole-grid passes plus the component relabelling.
class CapillaryPressureCmd : public Cmd
{
public:
    enum Mode
    {
        ImbibitionI = 0,
        ImbibitionII = 1,
        ImbibitionIII = 2,
        DrainageI = 3,
        DrainageII = 4,
        IncrementalImbibition = 5
    };
    enum ContactAngleMode
    {
        ConstantAngle = 0,
        MultipleSchulz = 1,
        MultipleRnvk = 2
    };
    // Index 0 wetting phase, 1 residual wetting, 2 non-wetting, 3 residual
    // non-wetting; noPhaseID for none.
    static constexpr unsigned noPhaseID = 16;

    // Per material ID in the multiple-angle modes: model 0 SCHULZ, 1 RNVK;
    // the record's curvature type 0 curved, 1 straight, radius in voxels.
    struct ContactAngleRecord
    {
        int model = 0;
        ContactAngleProperty angle;
    };

    // Selects the material IDs that form the pore space of the displacement:
    // filled with a manually given fluid or with one of the run's two
    // fluids. The 16 flags are computed once and held inline.
    class EqualToPore final : public Functor<unsigned char>
    {
    public:
        explicit EqualToPore(const CapillaryPressureCmd& command);
        bool test(unsigned char value) const override;

    private:
        const CapillaryPressureCmd& m_command;
        bool m_flags[16];
    };

    CapillaryPressureCmd();
    ~CapillaryPressureCmd() override;

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Imbuvar:CapillaryPressure"); }
    bool readPostProcessingParameters(SettingsMap& map) override;
    bool writePostProcessingParameters(SettingsMap& map) override;
    bool checkPostProcessingParameters() override { return true; }
    bool postProcess(SettingsMap& resultMap, SettingsMap& postProcessingMap, QString& infoPage) override;
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    void readExpertSettings(SettingsMap& map) override;

    // The report table of a stored curve, with the warning first.
    QString reportText(SettingsMap& results) const;
    QString multipleContactAngleWarning(SettingsMap& results) const;

    // Appends a curve row, puts the five lists into the result map and
    // rewrites the result file as finished (completeRun(map, true)).
    bool recordStep(double radiusMetres, double radiusVoxels, double pressure, double saturation, double curvature);
    // Finished: post-processes the map and writes plots and report;
    // otherwise the map with the page "unfinished run".
    bool completeRun(SettingsMap& results, bool finished);
    // The structure file of one radius step, prefix + "_r%06.1f.tst": phase
    // code 0 keeps the structure's value (the merged fluid ID becomes 0),
    // codes 1..4 become ids[0..3]. Returns the grid's hash; with
    // "WriteChangedOnly" an unchanged grid is not written and previousHash
    // comes back. Throws FileWriteError when the file cannot be written.
    std::uint32_t writeStepStructure(const QString& prefix, double radius, const VG& structure, const VG& phases,
                                     const std::array<unsigned, 4>& ids, std::uint32_t previousHash);
    // The .pas file: per voxel the pressure and the non-wetting saturation of
    // the step at which it changed phase (firstStep -1: never). Throws
    // CmdError when the file cannot be opened.
    void writeSaturationState(const VGT<short>& firstStep, const VG& grid, const std::vector<double>& pressures,
                              const std::vector<double>& saturations, bool drainage);

    // Mean curvature (1/m) and capillary pressure (Pa) of one radius step:
    // "Classic" from the radius by Young-Laplace, the measured methods from
    // the triangulated interface of the phases (1 non-wetting, 2 wetting)
    // at the radius in the distance map (squared voxel distances to the
    // solid). A step without a valid mesh sample keeps the Young-Laplace
    // values of its radius.
    void evaluateInterfaceCurvature(const QString& prefix, double radius, const VGBase<unsigned char>& phases,
                                    const VGBase<unsigned int>& squaredDistance, double& curvature, double& pressure);
    double curvatureClipValue() const { return m_curvatureClipValue; }

    // The pore-morphology processes; true when the result file was completed.
    // A cancel ends the radius loop after a completed step and completes the
    // run with the steps done.
    bool runDrainage(int variant);
    bool runImbibition(int variant);
    bool runIncrementalImbibition();
    // One growth step of the wetting phase (12) of G (0 non-wetting pore,
    // 1 solid) from the wetting reservoir faces by radius, band width voxels
    // of wetted solid around the wetting phase.
    void incrementalImbibitionStep(VG& phases, double radius, int bandWidth, int step) const;

    // Building blocks of the processes. Grids are 4-bit structure grids.

    // W = structure with every material of the wetting fluid (when
    // mergeWetting) and of the non-wetting fluid (when mergeNonWetting)
    // merged into the smallest such ID and that ID swapped with 0; with
    // "ConsiderClosedPorosity" the pore components that reach no reservoir
    // face take the closed-pore ID. The processes merge both fluids.
    void prepareWorkingStructure(const VG& structure, VG& working, bool mergeWetting, bool mergeNonWetting);
    // Reservoir layers of trunc(2 gamma cos(theta) / (p_min h)) pore voxels
    // on the non-wetting reservoir faces when "ExtendDomain" is set.
    void addReservoirs(const VG& grid, VG& extended, int& nx, int& ny, int& nz) const;
    // The sphere radius against solid material id in the multiple-angle modes.
    double effectiveRadius(float radius, int material) const;
    // P = 1 where a sphere of the radius fits (M > floor(r^2)), else 0.
    void findDrainageCentres(const VG& domain, VG& phases, const VGBase<unsigned int>& squaredDistance,
                             float radius) const;
    // Every pore voxel within trunc(r r) of a centre (value 1) becomes 1.
    void growDrainageRegion(const VG& domain, VG& phases, float radius) const;
    // As the drainage centres, with 0 in solid and 2 in the remaining pore.
    void findImbibitionCentres(const VG& domain, VG& phases, const VGBase<unsigned int>& squaredDistance,
                               float radius) const;
    void growImbibitionRegion(const VG& domain, VG& phases, float radius) const;
    void drainageRadiusRange(int variant, const VG& domain, unsigned maxSquared, double& start, double& maxRadius,
                             int& steps) const;
    void imbibitionRadiusRange(int variant, const VG& working, unsigned maxSquared, double& start, double& maxRadius,
                               int& steps) const;
    // Mean length (voxels) of the chords outside the displacement's pore
    // space along x, y and z of the structure in memory, periodic; empty
    // without such a chord. A solid line without end counts no chord.
    std::optional<double> mediumChordLength() const;

    // The Young-Laplace pressure 2 sigma cos(theta) / r of a radius in metres.
    double youngLaplacePressure(double radiusMetres) const;

    int mode() const { return m_mode; }
    int contactAngleMode() const { return m_contactAngleMode; }
    const std::array<unsigned, 4>& phaseIDs() const { return m_phaseIDs; }
    const std::array<ConstituentMaterial, 16>& materials() const { return m_materials; }
    const ConstituentMaterial& invadingFluid() const { return m_invadingFluid; }
    const ConstituentMaterial& replacedFluid() const { return m_replacedFluid; }
    const QString& wettingFluidName() const { return m_wettingFluidName; }
    const QString& nonWettingFluidName() const { return m_nonWettingFluidName; }
    const std::array<ContactAngleRecord, 16>& contactAngles() const { return m_contactAngles; }
    double contactAngle() const { return m_contactAngle; }
    double surfaceTension() const { return m_surfaceTension; }
    bool removeSkinnyTriangles() const { return m_removeSkinnyTriangles; }
    // 0: saturation on the x axis; any other value: pressure on the x axis.
    int graphType() const { return m_graphType; }
    const QString& phaseSelection() const { return m_phaseSelection; }
    const QString& pressureUnit() const { return m_pressureUnit; }
    const QString& saturationUnit() const { return m_saturationUnit; }
    // The material ID the two fluids were merged into in the working
    // structure, and the closed-pore ID (16: none) of the processes.
    void setMergedFluidID(int id) { m_mergedFluidID = id; }
    void setClosedPoreID(int id) { m_closedPoreID = id; }

private:
    bool readMaterials(SettingsMap& map, int release);
    void readOldMaterials(SettingsMap& map, int release);
    void deriveFluidNames();
    void choosePhaseIDs();
    bool isDrainage() const { return m_mode == DrainageI || m_mode == DrainageII; }
    // Layers of the six faces (x-, x+, y-, y+, z-, z+) that addReservoirs adds.
    std::array<int, 6> reservoirLayers() const;
    // The components of material that touch none of the faces become
    // newMaterial, with the run's neighbourhood and periodicity.
    void reassignUnconnected(VG& grid, const std::array<bool, 6>& faces, unsigned material, int newMaterial) const;
    // The closing keys of a process, the saved structure and the completed
    // result file.
    bool finishProcess(const VGT<short>& firstStep, const VG& grid, bool drainage, bool chordLength);
    // Step files and the .pas file are written into the result folder, which
    // the result file writer leaves as the current folder's project folder.
    void enterRunFolder() const;

    int m_mode = 0;
    int m_contactAngleMode = 0;
    // The scalars start from the built-in defaults, which older parameter
    // sets keep for the keys they lack.
    double m_surfaceTension = 0.07275;
    double m_contactAngle = 40.0;
    double m_stepSize = 1.0;
    int m_curvatureMethod = 1;
    bool m_radiusWindow = false;
    double m_radiusMin = 1.0;
    double m_radiusMax = 10.0;
    double m_curvatureClipValue = std::numeric_limits<double>::lowest();
    int m_curvatureClipMethod = 0;
    bool m_curvatureFiles = false;
    bool m_extendDomain = false;
    // Pa.
    double m_minimalPressure = 150.0;
    bool m_closedPorosity = false;
    std::array<bool, 6> m_wettingReservoir{false, false, false, false, true, false};
    std::array<bool, 6> m_nonWettingReservoir{false, false, false, false, false, true};
    int m_neighborhood = 2;
    std::array<bool, 3> m_periodic{false, false, false};
    bool m_writeAllStepFiles = true;
    bool m_writeChangedOnly = false;
    bool m_extendedStepFiles = false;
    std::array<unsigned, 4> m_phaseIDs{noPhaseID, noPhaseID, noPhaseID, noPhaseID};
    std::array<ConstituentMaterial, 16> m_materials;
    ConstituentMaterial m_invadingFluid;
    ConstituentMaterial m_replacedFluid;
    std::array<ContactAngleRecord, 16> m_contactAngles;
    WettabilityProperty m_invadingWettability;
    QString m_nonWettingFluidName;
    QString m_wettingFluidName;
    bool m_removeSkinnyTriangles = true;
    int m_mergedFluidID = 0;
    int m_closedPoreID = 16;
    QString m_runFolder;
    // Set when a distance map stopped at a cancel: its values are unusable,
    // so the step that needed it is not recorded.
    mutable bool m_distanceCancelled = false;

    std::vector<double> m_radiusMetres;
    std::vector<double> m_radiusVoxels;
    std::vector<double> m_pressures;
    std::vector<double> m_saturations;
    std::vector<double> m_curvatures;
    SettingsMap m_results;

    int m_graphType = 0;
    QString m_phaseSelection;
    QString m_pressureUnit;
    QString m_saturationUnit;
};

}  // namespace tessaro
