#pragma once

#include "tools/fftsolver/analytic/TadMicrostructure.h"
#include "tools/fftsolver/materials/ElasticEstimates.h"

#include <ostream>
#include <string>
#include <vector>

namespace tessaro::fft {

class DiscretizedElasticMaterial;
class MaterialVector;
class KeyWordsTessaroAF;

// What the estimates ask of a law beyond its stiffness. The present law
// set (isotropic, rigid and soft laws) is isotropic throughout.
bool lawIsIsotropic(const DiscretizedElasticMaterial& law);
bool lawIsTransverselyIsotropic(const DiscretizedElasticMaterial& law);

// The inputs of the estimates of one run: the material table, the deck's
// normalised volume fractions (one per material ID; IDs past the list count
// 0), the matrix colour and the analytic objects.
struct AnalyticModel
{
    const MaterialVector& table;
    std::vector<double> fractions;
    int matrixColour = 0;
    const TadMicrostructure& objects;

    double fraction(int id) const;
    // The matrix law, or null when the colour names none.
    const DiscretizedElasticMaterial* matrixLaw() const;
    // Over the material IDs below the fractions and the table.
    bool hasRigidPhase() const;
    bool hasSoftPhase() const;
    bool allIsotropic() const;
    bool allTransverselyIsotropic() const;
    EstimateMatrix voigtAverage() const;
    EstimateMatrix reussAverage() const;
    // Whether the group estimates can run: a matrix law and every group
    // diameter positive and finite (the IDD distribution diameters too when
    // asked).
    bool groupsUsable(bool withDistribution) const;
};

enum class EstimateOutcome {
    Computed,        // stiffness block, then its inverse
    ZeroStiffness,   // only a zero stiffness block (soft phase or matrix)
    ZeroCompliance,  // only a zero compliance block (rigid phase or matrix)
    Refused          // the refusal line, nothing written
};

struct EstimateResult
{
    EstimateOutcome outcome = EstimateOutcome::Computed;
    EstimateMatrix stiffness = EstimateMatrix::Zero();
};

// The group estimates: the matrix and one inclusion per group of objects,
// each object a piece of the group with its own orientation.
EstimateMatrix voigtEstimateOfGroups(const AnalyticModel& model);
EstimateMatrix reussEstimateOfGroups(const AnalyticModel& model);
EstimateMatrix moriTanakaEstimateOfGroups(const AnalyticModel& model);
EstimateMatrix iddEstimateOfGroups(const AnalyticModel& model);

EstimateResult voigtResult(const AnalyticModel& model);
EstimateResult reussResult(const AnalyticModel& model);
EstimateResult moriTanakaResult(const AnalyticModel& model);
EstimateResult iddResult(const AnalyticModel& model);

// Six lines "key:r  v1,...,v6", line r holding column r of the matrix (the
// response to unit strain r, as the voxel build's load case r), six
// significant digits; flushed after every line.
void writeRows(std::ostream& out, const std::string& key, const EstimateMatrix& matrix);

// The requested estimates in the order Voigt, Reuss, Mori-Tanaka, IDD,
// each its stiffness block before its compliance block; refusals go to
// standard error.
void writeRequestedEstimates(std::ostream& out, const KeyWordsTessaroAF& keywords, const AnalyticModel& model);

}  // namespace tessaro::fft
