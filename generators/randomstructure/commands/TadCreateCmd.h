#pragma once

#include "app/commands/Cmd.h"
#include "solverrun/inputs/RemoveOverlapOptions.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/materials/ConstituentMaterials.h"
#include "structure/objects/Domain.h"
#include "structure/voxelizer/VoxelStacks.h"
#include "structure/voxelizer/Voxelizer.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tessaro {

class BaseTAD;
class TADGenerator;
class VG;
struct GenerationQuantities;
struct GenerationTargets;

// Fills a domain with randomly drawn analytic objects until a stopping
// criterion is met, installs the voxel structure with its objects and writes
// the result file. One class serves the grain, fibre and paper modules.
class TadCreateCmd : public Cmd
{
public:
    explicit TadCreateCmd(int variant);
    ~TadCreateCmd() override;

    int modifiesStructure() override;
    QString name() override;
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    // Sets up the materials, normalises the probabilities and takes over the
    // current domain where the objects go into the current structure.
    bool adjustParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    void clearGenerators();
    int variant() const { return m_variant; }
    int generatorCount() const { return int(m_generators.size()); }
    const std::vector<double>& probabilities() const { return m_probability; }
    const Domain& domain() const { return m_domain; }
    const ConstituentMaterials& materials() const { return m_materials; }
    // The final material ID of generator i's objects; -1 before the set-up.
    int generatorMaterialID(int i) const;

    void setUpMaterials();
    void checkMaterialsInDataBase();

private:
    bool generate();
    // The current structure is marked in the grid: objects are added to it,
    // or they must avoid it while the SVP counts it.
    bool needsExistingStructure() const;
    std::unique_ptr<Voxelizer> makeVoxelizer() const;
    // With KeepStructure only the voxels of new objects that do not touch
    // the kept structure count.
    double currentSolidVolumePercentage(const Voxelizer& voxelizer) const;
    // "ForceConnection", once the target is reached: keeps the grid's largest
    // connected component and the objects that lie in it; false, changing
    // nothing, before the target.
    bool keepLargestComponent(const GenerationQuantities& now, const GenerationTargets& target);
    // remainingOverlap: the overlap fraction left by the overlap removal.
    bool assembleResult(double svp, double grammage, double density, const std::vector<double>& fractions,
                        double remainingOverlap);
    // Moves the placed objects apart within the given seconds and puts them
    // back into the generator lists; false, with the error text, on a cancel
    // or a refusal of the removal.
    bool removeOverlap(double seconds, double& remainingOverlap);
    // The objects of every generator must be able to grow by the isolation
    // distance of the overlap removal.
    bool checkIsolationSamples();
    void writeManualDensities();
    void writeIntermediateResult(std::int64_t count);
    // Deletes the grid and every object of a run that failed; the structure
    // in memory stays as it was.
    void discardGeneration();
    void dropVoxelLists();
    void clearCreatedResultFiles();
    QString generatorKey(int i) const;
    QString countKey() const;

    int m_variant;
    Domain m_domain;
    std::vector<std::unique_ptr<TADGenerator>> m_generators;
    std::vector<double> m_probability;
    std::vector<double> m_specificWeight;
    std::vector<int> m_materialID;
    std::vector<ConstituentMaterial> m_material;
    int m_percentageType = 1;
    QString m_stoppingCriterion;
    int m_numberOfObjects = 0;
    double m_svpTarget = 0.0;
    double m_grammageTarget = 0.0;
    double m_densityTarget = 0.0;
    double m_maximalTime = 6.0;
    QString m_overlapMode;
    double m_isolationDistance = 0.0;
    bool m_saveStructure = true;
    bool m_recordIntermediate = false;
    int m_saveTadStep = 1;
    int m_randomSeed = 0;
    bool m_inExisting = false;
    bool m_keepStructure = false;
    double m_layerHeight = 0.0;
    QString m_materialMode;
    QString m_materialIDMode;
    double m_matrixDensity = 0.0;
    ConstituentMaterial m_overlapMaterial;
    QString m_resultFileName;
    RemoveOverlapOptions m_removeOverlap;
    int m_matrixMaterialID = 0;
    bool m_denser = true;

    // Set up by setUpMaterials.
    ConstituentMaterials m_materials;
    int m_firstNew = 0;
    bool m_hollow = false;
    bool m_matrixIDFlag = false;
    bool m_materialsReady = false;

    // One run: the grid of generator bits, the objects per generator, and the
    // objects, IDs and statistics to install (taken-over ones first).
    std::unique_ptr<VG> m_grid;
    std::vector<std::vector<std::unique_ptr<BaseTAD>>> m_lists;
    // Each placed object's voxels as the loop wrote them, beside m_lists, so
    // that the result is written without sampling the objects again. Given
    // up (all empty, m_keepVoxels false) when they would hold too much
    // memory or the objects moved.
    std::vector<std::vector<std::vector<VoxelCoord>>> m_voxelLists;
    std::size_t m_voxelListBytes = 0;
    bool m_keepVoxels = false;
    std::vector<std::unique_ptr<BaseTAD>> m_objects;
    std::vector<int> m_objectIDs;
    std::unique_ptr<VoxelStacks> m_stats;
    int m_objectState = 0;
    // The result folder's entries before the run, so that clearing removes
    // only what the run wrote.
    bool m_folderExisted = false;
    QStringList m_folderEntries;
};

} // namespace tessaro
