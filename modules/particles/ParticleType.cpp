/*
 * Validates one particle type, looks up model-dependent parameters for a material and puts
 * pass-through tables in order. Parameters sit in plain vectors whose meaning depends on the model
 * chosen for that material, so the getters test the model before they use a position. Checking and
 * sorting walk materials 1 to 15 and skip the pore slot.
 */
#include "modules/particles/ParticleType.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace tessaro {

namespace {

// Lets a short vector stand for trailing zeros: with {0.8}, position 0 gives 0.8 and position 1
// gives 0.0.
double parameterAt(const std::vector<double>& values, std::size_t position)
{
    return position < values.size() ? values[position] : 0.0;
}

}  // namespace

// The enum arrays have no initialiser in the class, so without these fills their values would be
// indeterminate. Slot 0 is filled too, because the defaulted operator== compares it as well.
ParticleType::ParticleType()
{
    collisionModel.fill(CollisionModel::Caught);
    passThroughModel.fill(PassThroughModel::AllPass);
}

// Stops at the first failure, so the order of the tests decides which message the user sees. On
// success message keeps its old content.
bool ParticleType::check(QString& message) const
{
    if (materialID < 1 || materialID > 15) {
        message = "Particle 'MaterialID' must be in the range 1 to 15";
        return false;
    }
    // The texts speak of diameters while the fields hold radii; the sign is the same for both, and
    // zero is accepted.
    if (radius < 0.0) {
        message = "Mobility diameter should be >= 0.0";
        return false;
    }
    if (collisionRadius < 0.0) {
        message = "Collision diameter should be >= 0.0";
        return false;
    }
    if (density < 0.0) {
        message = "Density should be >= 0.0";
        return false;
    }
    if (probability < 0.0) {
        message = "Quota must be >= 0.0";
        return false;
    }
    for (int m = 1; m < kMaterialSlots; ++m) {
        if (collisionModel[m] == CollisionModel::Unknown) {
            message = QString("Value of CollisionModel key for Material %1 must be one of {%2}")
                          .arg(m)
                          .arg(collisionModelTexts().join(","));
            return false;
        }
    }
    for (int m = 1; m < kMaterialSlots; ++m) {
        if (passThroughModel[m] == PassThroughModel::Unknown) {
            message = QString("Value of PassThroughModel key for Material %1 must be one of {%2}")
                          .arg(m)
                          .arg(passThroughModelTexts().join(","));
            return false;
        }
    }
    for (int m = 1; m < kMaterialSlots; ++m) {
        const auto& x = passThroughTableX[m];
        const auto& y = passThroughTableY[m];
        // Only models that use a table need one, and then with at least two rows. The size and
        // sign tests below apply under every model, so a leftover table can still fail; two empty
        // vectors pass.
        if (usesLookUpTable(passThroughModel[m])) {
            if (x.empty()) {
                message = QString("Look Up Table is empty for particle type %1 on material %2").arg(materialID).arg(m);
                return false;
            }
            if (x.size() == 1) {
                message = QString("Not enought input for Look Up Table for particle type %1 material %2")
                              .arg(materialID)
                              .arg(m);
                return false;
            }
        }
        if (x.size() != y.size()) {
            message = "PassThroughTableX and PassThroughTableY are not with the same sizes!";
            return false;
        }
        if (std::any_of(x.begin(), x.end(), [](double v) { return v < 0.0; })) {
            message = "PassThroughTableX Cannot be negative!";
            return false;
        }
        // A relative name is resolved against the current directory of the process, so the result
        // can depend on where the program was started.
        if (passThroughModel[m] == PassThroughModel::Udf && !QFileInfo::exists(passThroughUDFFile[m])) {
            message = "Pass Through UDF file not found: " + passThroughUDFFile[m];
            return false;
        }
    }
    return true;
}

double ParticleType::restitution(int material) const
{
    // Position 0 holds the restitution for both models, and position 1 is used by Hamaker alone.
    // The material must be 0 to 15, as the array index is not checked.
    const CollisionModel model = collisionModel[material];
    if (model != CollisionModel::Hamaker && model != CollisionModel::Sieving)
        return 0.0;
    return parameterAt(collisionParameters[material], 0);
}

double ParticleType::hamakerConstant(int material) const
{
    if (collisionModel[material] != CollisionModel::Hamaker)
        return 0.0;
    return parameterAt(collisionParameters[material], 1);
}

double ParticleType::passThroughEfficiency(int material) const
{
    if (!usesPassThroughParameters(passThroughModel[material]))
        return 0.0;
    return parameterAt(passThroughParameters[material], 0);
}

double ParticleType::passThroughSecondParameter(int material) const
{
    if (passThroughModel[material] != PassThroughModel::ConstEfficiency)
        return 0.0;
    return parameterAt(passThroughParameters[material], 1);
}

void ParticleType::sortPassThroughTables()
{
    for (int m = 1; m < kMaterialSlots; ++m) {
        auto& x = passThroughTableX[m];
        auto& y = passThroughTableY[m];
        // Only whole pairs can be sorted; a table of unequal lengths is the
        // check's to report.
        if (x.size() != y.size())
            continue;
        std::vector<std::pair<double, double>> pairs(x.size());
        for (std::size_t j = 0; j < x.size(); ++j)
            pairs[j] = {x[j], y[j]};
        // Pairs compare by X, then by Y: X {3, 1, 1} with Y {0.2, 0.9, 0.5} becomes X {1, 1, 3}
        // with Y {0.5, 0.9, 0.2}. Rows with equal X are all kept.
        std::sort(pairs.begin(), pairs.end());
        for (std::size_t j = 0; j < x.size(); ++j) {
            x[j] = pairs[j].first;
            y[j] = pairs[j].second;
        }
    }
}

}  // namespace tessaro
