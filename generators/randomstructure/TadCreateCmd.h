/*
 * Keeps the state of one random structure run in its members: the domain, the generators and the
 * settings exchanged with a settings map. Reading, checking and running are separate calls on the
 * same object, so they share data through these members rather than through arguments.
 */
#pragma once

#include "app/commands/Cmd.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/objects/Domain.h"

#include <QString>

#include <memory>
#include <vector>

namespace tessaro {

class BaseTAD;
class TADGenerator;
class VG;

// Fills a domain with randomly drawn analytic objects until a stopping
// criterion is met, installs the voxel structure with its objects and writes
// the result file. One class serves the grain, fibre and paper modules.
class TadCreateCmd : public Cmd
{
public:
    explicit TadCreateCmd(int variant);
    // Must be defined where TADGenerator is a complete type, because destroying the unique_ptr
    // elements needs its destructor and this header only declares the class.
    ~TadCreateCmd() override;

    int modifiesStructure() override;
    QString name() override;
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    void clearGenerators();
    int variant() const { return m_variant; }
    // Derived from the vector on each call, so there is no separate counter to keep in step.
    int generatorCount() const { return int(m_generators.size()); }

private:
    bool generate();
    double currentSvp() const;
    QString generatorKey(int i) const;
    QString countKey() const;

    // Has no default here, unlike the numeric settings below, so the constructor has to set it.
    int m_variant;
    Domain m_domain;
    // Sole owner of the generators; this also makes the command non-copyable.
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
    bool m_denser = true;
};

} // namespace tessaro
