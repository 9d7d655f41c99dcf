#pragma once

#include "app/commands/Cmd.h"
#include "core/settings/Vec3.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/materials/ConstituentMaterials.h"
#include "structure/objects/Domain.h"

#include <QString>

#include <memory>
#include <vector>

namespace tessaro {

class BaseTAD;
class TADGenerator;
class VG;
class Voxelizer;
class VoxelStacks;

// Piles analytic objects under gravity into a domain: objects drawn from up
// to fourteen generators, or read from an analytic-object file, fall along
// one axis one after the other (or the file's objects settle all at once)
// until the stopping criterion holds. The grid and the objects are installed
// in the core and the result file reports counts, fractions and direction
// tensors per object type. Module 1 is "Psammel:PileTAD", any other
// "Nemavo:PileTAD".
class TadPileCmd : public Cmd
{
public:
    explicit TadPileCmd(int module);
    ~TadPileCmd() override;

    int modifiesStructure() override;
    QString name() override;
    bool run() override;
    bool checkPreconditions() override;
    bool adjustParameters() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    void clearGenerators();
    void setupMaterials();

    const Domain& domain() const { return m_domain; }
    const std::vector<double>& probabilities() const { return m_probability; }
    const QString& stoppingCriterion() const { return m_stoppingCriterion; }
    int numberOfObjects() const { return m_numberOfObjects; }
    const std::vector<std::unique_ptr<BaseTAD>>& initialObjects() const { return m_initialObjects; }
    const std::vector<unsigned>& initialMaterialIDs() const { return m_initialIDs; }
    const ConstituentMaterials& constituentMaterials() const { return m_constituentMaterials; }
    bool needsCavityMaterial() const { return m_needsCavityMaterial; }
    bool nonZeroMatrixID() const { return m_nonZeroMatrixID; }

private:
    void checkMaterialsInDataBase();
    void materialsFromTadFile(bool materialMode, std::vector<ConstituentMaterial>& materials,
                              std::vector<std::int32_t>& ids);
    bool readInitialObjects(bool& materialsFound, std::vector<ConstituentMaterial>& fileMaterials,
                            QString& errorText, const Domain& domain);
    void loosenInitialObjects(const Domain& domain);

    bool prepareGrid(VG& grid, const Domain& pileDomain);
    void fillFloor(VG& grid, unsigned char label, const Domain& pileDomain) const;
    // Label 15 on the solid of the structure in memory (with InExisting)
    // and on the floor layer.
    void markObstacles(VG& grid, const Domain& pileDomain) const;
    std::unique_ptr<BaseTAD> generateObject(int& generator, const Domain& domain,
                                            const std::vector<double>& volumeFractions,
                                            const std::vector<double>& selection);
    void assignMaterials(VG& grid) const;
    int generatorMaterialID(int g) const;
    bool fromFile() const { return m_initialParticlePosition == QLatin1String("TadFile"); }
    bool allAtOnce() const { return m_pileMode == QLatin1String("AllObjectsAtOnce"); }

    int m_module = 1;
    QString m_name;
    Domain m_domain;
    std::int32_t m_matrixMaterialID = 0;
    double m_matrixDensity = 0.0;
    QString m_stoppingCriterion;
    int m_numberOfObjects = 0;
    double m_solidVolumePercentage = 0.0;
    double m_grammage = 0.0;
    double m_density = 0.0;
    QString m_overlapMode;
    double m_isolationDistance = 0.0;
    bool m_saveStructure = true;
    bool m_recordIntermediateResult = false;
    int m_saveTadStep = 1;
    bool m_inExisting = false;
    bool m_keepStructure = false;
    QString m_initialParticlePosition;
    std::vector<Vec3<double>> m_startPoints;
    QString m_pileMode;
    QString m_initTadFileName;
    int m_percentageType = 0;
    int m_maxNumberOfTrials = 0;
    int m_direction = 2;
    double m_shiftMaxAngle = 0.0;
    int m_numberOfShifts = 0;
    double m_rotationMaxAngle = 0.0;
    int m_numberOfRotations = 0;
    bool m_findStableMinimum = false;
    int m_checkStabilityShift = 1;
    double m_loosenInitialObjects = 0.0;
    double m_liftInitialObjects = 0.0;
    int m_randomSeed = 0;
    int m_numberOfGenerators = 0;
    QString m_materialMode;
    QString m_materialIDMode;

    std::vector<std::unique_ptr<TADGenerator>> m_generators;
    std::vector<double> m_probability;
    std::vector<double> m_specificWeight;
    std::vector<ConstituentMaterial> m_material;
    std::vector<int> m_materialID;
    int m_secondAxis = 0;
    int m_thirdAxis = 1;

    bool m_objectsDenserThanMatrix = true;
    bool m_nonZeroMatrixID = false;
    bool m_needsCavityMaterial = false;
    int m_keptMaterialCount = 0;
    ConstituentMaterials m_constituentMaterials;
    std::vector<std::unique_ptr<BaseTAD>> m_initialObjects;
    std::vector<unsigned> m_initialIDs;
};

}  // namespace tessaro
