/*
 * Brings three generations of particle settings into one set of fields, writes them back with the
 * current keys, validates them and computes mixture values. Reading goes from modes to material
 * models to types, because each stage decides which keys the next one looks up. Every read ends in
 * applyToTypes, which copies the shared models into the types and derives radii, charge and
 * density from the modes. The check and the mixture sums work on those derived values, so after
 * editing fields by hand applyToTypes has to run before them. Material IDs index the per-material
 * arrays directly.
 */
#include "modules/particles/ParticleDistribution.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaro {

namespace {

// The material ID is the array index, so the loops over materials start at 1 and end at kSlots -
// 1; slot 0 is touched only by the fills.
constexpr int kSlots = ParticleType::kMaterialSlots;

// Builds the block name used by the current keys, for example "MaterialID14"; the 2014 reader
// builds "Material14" itself.
QString materialIdBlock(int id)
{
    return QString("MaterialID%1").arg(id);
}

// The number in the block name counts from 1 while the types vector counts from 0, so callers pass
// n + 1: types[0] is stored under "ParticleType1".
QString typeBlock(std::size_t n)
{
    return QString("ParticleType%1").arg(n);
}

// A text outside the known list does not stop the read. It becomes Unknown, which check later
// reports for the six modes that apply to the whole distribution.
ParticleVarMode readMode(SettingsMap& map, const QString& key)
{
    return enumFromText<ParticleVarMode>(particleVarModeTexts(), map.getString(key));
}

// Volume of a sphere of the type's radius; the fractions only need ratios.
double sphereVolume(const ParticleType& type)
{
    // pi/6 times the diameter cubed equals 4/3 pi r^3: a radius of 1 gives about 4.19, a radius of
    // 2 eight times as much.
    return std::numbers::pi / 6.0 * std::pow(2.0 * type.radius, 3);
}

QString modeMessage(const char* key)
{
    return QString("Value of key ParticleDistribution:%1 must be in {%2}").arg(key, particleVarModeTexts().join(","));
}

}  // namespace

// These three arrays have no initialiser in the class, so each slot gets its value here. That
// includes slots no settings mention, which the defaulted comparison and the copies in
// applyToTypes still touch.
ParticleDistribution::ParticleDistribution()
{
    collisionParametersMode.fill(ParticleVarMode::PerType);
    collisionModel.fill(CollisionModel::Caught);
    passThroughModel.fill(PassThroughModel::AllPass);
}

bool ParticleDistribution::listsMaterial(int id) const
{
    return std::find(materialIDs.begin(), materialIDs.end(), id) != materialIDs.end();
}

// Picks one reader by release, then derives the dependent values. Each reader leaves the map's
// prefix as it found it, so the single pop here undoes exactly the push above.
void ParticleDistribution::read(SettingsMap& map, int release, bool pushBlock)
{
    if (pushBlock)
        map.push("ParticleDistribution");
    // Releases are compared by order: 2015 and later share one reader, 2014 has its own, and
    // whatever is older falls to the 2013 reader.
    if (release >= Release2015)
        readCurrent(map, release);
    else if (release == Release2014)
        read2014(map);
    else
        read2013(map);
    if (pushBlock)
        map.pop(1);
    // Has to come after the reader: it copies the models just read and computes the other radii
    // and the charge from each type's radius.
    applyToTypes();
}

// Reads the 2015 keys and the later ones, which differ in a few key names and in three modes. A
// value is looked up only when its mode calls for it; otherwise the field keeps what it held until
// applyToTypes replaces it or leaves it.
void ParticleDistribution::readCurrent(SettingsMap& map, int release)
{
    const bool is2015 = release == Release2015;
    // The lower bound matters for the resize below: -1 cast to an unsigned size would ask for an
    // enormous vector, while 0 gives an empty one.
    const std::int32_t typeCount = std::max(0, map.getInt("NumberOfParticleTypes"));
    materialIDs = map.getIntVector("MaterialIDs");
    particleMaterialID = map.getInt("ParticleMaterialID");

    chargeMode = readMode(map, "Charge");
    densityMode = readMode(map, "Density");
    collisionRadiusMode = readMode(map, "CollisionRadius");
    depositionRadiusMode = readMode(map, "DepositionRadius");
    // For 2015 these three are fixed instead of read: shares count particles, the diffusivity is
    // calculated and each type has its own radius.
    if (is2015) {
        probabilityType = ProbabilityType::Count;
        diffusivityMode = ParticleVarMode::Calculated;
        radiusMode = ParticleVarMode::PerType;
    } else {
        probabilityType = enumFromText<ProbabilityType>(probabilityTypeTexts(), map.getString("ProbabilityType"));
        diffusivityMode = readMode(map, "Diffusivity");
        radiusMode = readMode(map, "Radius");
    }

    if (chargeMode == ParticleVarMode::Calculated)
        surfaceCharge = map.getDouble("ParticleSurfaceCharge");
    if (densityMode == ParticleVarMode::Const)
        densityValue = map.getDouble("DensityValue");
    if (collisionRadiusMode == ParticleVarMode::Calculated)
        collisionRadiusFactor = map.getDouble("CollisionRadiusFactor");
    if (depositionRadiusMode == ParticleVarMode::Calculated)
        depositionRadiusFactor = map.getDouble("DepositionRadiusFactor");

    // Both generations fill the same PassThroughModel array; only the key and the list of accepted
    // texts differ.
    const QString passKey = is2015 ? "AbsorptionModel" : "PassThroughModel";
    const QStringList& passTexts = is2015 ? absorptionModelTexts() : passThroughModelTexts();
    // Walking the slots instead of materialIDs keeps the index in range and visits an ID once even
    // if it is listed twice. The test comes before the push, so a skipped slot leaves the prefix
    // alone. Slots that are not listed keep their earlier models.
    for (int i = 1; i < kSlots; ++i) {
        if (!listsMaterial(i))
            continue;
        map.push(materialIdBlock(i));
        collisionModel[i] = enumFromText<CollisionModel>(collisionModelTexts(), map.getString("CollisionModel"));
        if (collisionModel[i] == CollisionModel::Udf)
            collisionUDFFile[i] = map.getString("CollisionUDFFileName");
        collisionParametersMode[i] = readMode(map, "CollisionParameters");
        if (collisionParametersMode[i] == ParticleVarMode::Const)
            collisionParametersValue[i] = map.getDoubleVector("CollisionParametersValue");
        passThroughModel[i] = enumFromText<PassThroughModel>(passTexts, map.getString(passKey));
        if (passThroughModel[i] == PassThroughModel::Udf)
            passThroughUDFFile[i] = map.getString("PassThroughUDFFileName");
        map.pop(1);
    }

    const QString tableX = is2015 ? "XValues" : "PassThroughTableX";
    const QString tableY = is2015 ? "YValues" : "PassThroughTableY";
    // This loop depends on the material loop above: the collision parameter mode and the
    // pass-through model of each slot decide which keys a type has. The resize keeps types that
    // already exist, so a field without a key here is not reset.
    types.resize(static_cast<std::size_t>(typeCount));
    for (std::size_t n = 0; n < types.size(); ++n) {
        ParticleType& type = types[n];
        map.push(typeBlock(n + 1));
        type.probability = map.getDouble("Probability");
        if (radiusMode == ParticleVarMode::PerType)
            type.radius = map.getDouble("Radius");
        if (collisionRadiusMode == ParticleVarMode::PerType)
            type.collisionRadius = map.getDouble("CollisionRadius");
        if (depositionRadiusMode == ParticleVarMode::PerType)
            type.depositionRadius = map.getDouble("DepositionRadius");
        if (chargeMode == ParticleVarMode::PerType)
            type.charge = map.getDouble("Charge");
        if (densityMode == ParticleVarMode::PerType)
            type.density = map.getDouble("Density");
        if (diffusivityMode == ParticleVarMode::PerType)
            type.diffusivity = map.getDoubleVector("Diffusivity");
        for (const std::int32_t j : materialIDs) {
            // The list comes straight from the settings and may hold any number. An ID such as 0
            // or kSlots has no slot and is skipped before it can index an array or push a block.
            if (j < 1 || j >= kSlots)
                continue;
            map.push(materialIdBlock(j));
            if (collisionParametersMode[j] == ParticleVarMode::PerType)
                type.collisionParameters[j] = map.getDoubleVector("CollisionParameters");
            // The two table columns are read together; their key names depend on the generation,
            // but they land in the same fields.
            if (usesLookUpTable(passThroughModel[j])) {
                type.passThroughTableX[j] = map.getDoubleVector(tableX);
                type.passThroughTableY[j] = map.getDoubleVector(tableY);
            }
            if (passThroughModel[j] == PassThroughModel::Udf)
                type.passThroughUDFParameters[j] = map.getDoubleVector("PassThroughUDFParameters");
            if (usesPassThroughParameters(passThroughModel[j]))
                type.passThroughParameters[j] = map.getDoubleVector("PassThroughParameters");
            map.pop(1);
        }
        map.pop(1);
    }
}

// The modes every set before 2015 implies; the surface charge stays.
void ParticleDistribution::setOlderModes()
{
    // Material 14 takes the role of the particle material. The older readers then make sure that
    // slot's pass-through model suits a deposit, since check refuses an impassable one.
    particleMaterialID = 14;
    chargeMode = ParticleVarMode::Calculated;
    densityMode = ParticleVarMode::PerType;
    // With None, applyToTypes uses the particle radius for both other radii, so the factors reset
    // below have no effect until a mode becomes Calculated.
    collisionRadiusMode = ParticleVarMode::None;
    depositionRadiusMode = ParticleVarMode::None;
    diffusivityMode = ParticleVarMode::Calculated;
    radiusMode = ParticleVarMode::PerType;
    collisionRadiusFactor = 1.0;
    depositionRadiusFactor = 1.0;
    probabilityType = ProbabilityType::Count;
}

// Translates one adhesion text per material into today's pair of collision and pass-through model.
// The models come from the first type's block, the parameters and tables from each type's own.
void ParticleDistribution::read2014(SettingsMap& map)
{
    setOlderModes();
    const std::int32_t typeCount = std::max(0, map.getInt("NumberOfParticleTypes"));
    materialIDs = map.getIntVector("MaterialIDs");

    // The 2014 sets keep the models in the first type only.
    map.push(typeBlock(1));
    for (int i = 1; i < kSlots; ++i) {
        if (!listsMaterial(i))
            continue;
        map.push(QString("Material%1").arg(i));
        collisionParametersMode[i] = ParticleVarMode::PerType;
        const QString adhesion = map.getString("AdhesionModel");
        // Collision texts say nothing about flow through the material, so it follows from the ID:
        // COLLISION_SIEVING on material 3 gives Sieving and Impassable, on material 14 Sieving and
        // AllPass.
        const PassThroughModel blocking = i == 14 ? PassThroughModel::AllPass : PassThroughModel::Impassable;
        if (adhesion == "COLLISION_SIEVING" || adhesion == "COLLISION_CAUGHT" || adhesion == "COLLISION_HAMAKER" ||
            adhesion == "COLLISION_UDF") {
            collisionModel[i] = enumFromText<CollisionModel>(collisionModelTexts(), adhesion);
            passThroughModel[i] = blocking;
            if (collisionModel[i] == CollisionModel::Udf)
                collisionUDFFile[i] = map.getString("UDFFileName");
        } else if (adhesion == "ABSORPTION_CONST") {
            // The absorption texts describe how the material lets flow through, so all three use
            // Caught for the collision and differ only in the pass-through model. A text matching
            // no branch leaves both models of the slot unchanged.
            collisionModel[i] = CollisionModel::Caught;
            passThroughModel[i] = PassThroughModel::ConstAbsorption;
        } else if (adhesion == "ABSORPTION_CLOGGING") {
            collisionModel[i] = CollisionModel::Caught;
            passThroughModel[i] = PassThroughModel::Clogging;
        } else if (adhesion == "ABSORPTION_CAUGHT") {
            collisionModel[i] = CollisionModel::Caught;
            passThroughModel[i] = PassThroughModel::Impassable;
        }
        map.pop(1);
    }
    map.pop(1);

    types.resize(static_cast<std::size_t>(typeCount));
    for (std::size_t n = 0; n < types.size(); ++n) {
        ParticleType& type = types[n];
        map.push(typeBlock(n + 1));
        type.radius = map.getDouble("Radius");
        type.probability = map.getDouble("Probability");
        type.density = map.getDouble("Density");
        for (const std::int32_t j : materialIDs) {
            if (j < 1 || j >= kSlots)
                continue;
            map.push(QString("Material%1").arg(j));
            type.collisionParameters[j] = map.getDoubleVector("Parameters");
            // The text is read again from this type's block, and that one decides whether its
            // tables are read, while the models above came from the first type.
            const QString adhesion = map.getString("AdhesionModel");
            if (adhesion == "ABSORPTION_CONST" || adhesion == "ABSORPTION_CLOGGING") {
                type.passThroughTableX[j] = map.getDoubleVector("XValues");
                type.passThroughTableY[j] = map.getDoubleVector("YValues");
            }
            map.pop(1);
        }
        map.pop(1);
    }

    // A permeable material 15 of the 2014 sets is today's deposit material 14.
    const auto it15 = std::find(materialIDs.begin(), materialIDs.end(), 15);
    // The slot counts only when 15 is listed, hence the search first. A list {1, 15} with
    // ABSORPTION_CONST on 15 becomes {1, 14}, and the settings of slot 15 move along, so lookups
    // and a later write find them under 14. An impassable 15 stays where it is.
    if (it15 != materialIDs.end() &&
        (passThroughModel[15] == PassThroughModel::ConstAbsorption || passThroughModel[15] == PassThroughModel::Clogging)) {
        *it15 = 14;
        // Models, file, mode and the per-type data move together: slot 14 must not combine the
        // model of one material with the parameters or tables of another.
        collisionModel[14] = collisionModel[15];
        passThroughModel[14] = passThroughModel[15];
        collisionUDFFile[14] = collisionUDFFile[15];
        collisionParametersMode[14] = collisionParametersMode[15];
        // Slot 15 keeps its values: no longer listed, it is never read.
        for (ParticleType& type : types) {
            type.collisionParameters[14] = type.collisionParameters[15];
            type.passThroughTableX[14] = type.passThroughTableX[15];
            type.passThroughTableY[14] = type.passThroughTableY[15];
        }
    }
}

// These settings have no material list and one adhesion text per type. Every material from 1 up is
// therefore listed, and the first type's text sets the collision model for all of them.
void ParticleDistribution::read2013(SettingsMap& map)
{
    setOlderModes();
    const std::int32_t typeCount = std::max(0, map.getInt("NumberOfParticleTypes"));
    // Cleared first because the loop appends; a second read into the same object would otherwise
    // double the list.
    materialIDs.clear();
    for (int i = 1; i < kSlots; ++i)
        materialIDs.push_back(i);
    // The fill covers slot 14 too, so the exception for the deposit material has to follow it.
    passThroughModel.fill(PassThroughModel::Impassable);
    passThroughModel[14] = PassThroughModel::AllPass;

    const auto modelOf = [](const QString& text) {
        if (text == "SIEVING")
            return CollisionModel::Sieving;
        if (text == "HAMAKER")
            return CollisionModel::Hamaker;
        if (text == "CAUGHT_ON_FIRST_TOUCH")
            return CollisionModel::Caught;
        // Any other text, including a missing one, ends as Unknown in every slot.
        return CollisionModel::Unknown;
    };
    map.push(typeBlock(1));
    collisionModel.fill(modelOf(map.getString("AdhesionModel")));
    map.pop(1);

    types.resize(static_cast<std::size_t>(typeCount));
    for (std::size_t n = 0; n < types.size(); ++n) {
        ParticleType& type = types[n];
        map.push(typeBlock(n + 1));
        type.radius = map.getDouble("Radius");
        type.probability = map.getDouble("Probability");
        type.density = map.getDouble("Density");
        const QString adhesion = map.getString("AdhesionModel");
        if (adhesion == "SIEVING" || adhesion == "HAMAKER") {
            const std::vector<double> restitutions = map.getDoubleVector("Restitutions");
            // Only the Hamaker model has a second parameter, so for SIEVING the key is not looked
            // up and the list stays empty.
            const std::vector<double> hamaker =
                adhesion == "HAMAKER" ? map.getDoubleVector("HamakerConstants") : std::vector<double>();
            // Entry j-1 belongs to material j; a short list leaves the rest empty.
            for (int j = 1; j < kSlots; ++j) {
                const auto at = static_cast<std::size_t>(j - 1);
                if (at >= restitutions.size())
                    break;
                // The order is restitution, then Hamaker constant. With restitutions {0.5, 0.3}
                // and one constant h, material 1 gets {0.5, h}, material 2 gets {0.3, 0.0}, and
                // the loop stops before material 3.
                type.collisionParameters[j] = {restitutions[at]};
                if (adhesion == "HAMAKER")
                    type.collisionParameters[j].push_back(at < hamaker.size() ? hamaker[at] : 0.0);
            }
        }
        map.pop(1);
    }
}

// The counterpart of readCurrent for releases after 2015: each optional key is written under the
// same condition that reads it. A new key needs the same test in both methods, or a stored set
// will not read back the same. Sets read from older keys come out in this form as well.
void ParticleDistribution::write(SettingsMap& map, bool pushBlock) const
{
    if (pushBlock)
        map.push("ParticleDistribution");
    map.put("NumberOfParticleTypes", static_cast<int>(types.size()));
    map.put("ProbabilityType", toText(probabilityType));
    map.put("MaterialIDs", materialIDs);
    map.put("ParticleMaterialID", static_cast<int>(particleMaterialID));
    map.put("Charge", toText(chargeMode));
    map.put("Density", toText(densityMode));
    map.put("Radius", toText(radiusMode));
    map.put("CollisionRadius", toText(collisionRadiusMode));
    map.put("DepositionRadius", toText(depositionRadiusMode));
    map.put("Diffusivity", toText(diffusivityMode));
    // Derived values are not stored, only their source: a Calculated charge writes the surface
    // charge here and no charge per type below, and applyToTypes computes it again after the next
    // read.
    if (chargeMode == ParticleVarMode::Calculated)
        map.put("ParticleSurfaceCharge", surfaceCharge, "C/m^2");
    if (densityMode == ParticleVarMode::Const)
        map.put("DensityValue", densityValue, "g/l");
    if (collisionRadiusMode == ParticleVarMode::Calculated)
        map.put("CollisionRadiusFactor", collisionRadiusFactor);
    if (depositionRadiusMode == ParticleVarMode::Calculated)
        map.put("DepositionRadiusFactor", depositionRadiusFactor);
    // Blocks follow in ascending ID order whatever the order of materialIDs. An ID outside the
    // slots remains in the list written above but gets no block.
    for (int i = 1; i < kSlots; ++i) {
        if (!listsMaterial(i))
            continue;
        map.push(materialIdBlock(i));
        map.put("CollisionModel", toText(collisionModel[i]));
        if (collisionModel[i] == CollisionModel::Udf)
            map.put("CollisionUDFFileName", collisionUDFFile[i]);
        map.put("CollisionParameters", toText(collisionParametersMode[i]));
        if (collisionParametersMode[i] == ParticleVarMode::Const)
            map.put("CollisionParametersValue", collisionParametersValue[i]);
        map.put("PassThroughModel", toText(passThroughModel[i]));
        if (passThroughModel[i] == PassThroughModel::Udf)
            map.put("PassThroughUDFFileName", passThroughUDFFile[i]);
        map.pop(1);
    }
    for (std::size_t n = 0; n < types.size(); ++n) {
        const ParticleType& type = types[n];
        map.push(typeBlock(n + 1));
        map.put("Probability", type.probability, "1");
        if (radiusMode == ParticleVarMode::PerType)
            map.put("Radius", type.radius, "m");
        if (chargeMode == ParticleVarMode::PerType)
            map.put("Charge", type.charge, "C");
        if (densityMode == ParticleVarMode::PerType)
            map.put("Density", type.density, "g/l");
        if (collisionRadiusMode == ParticleVarMode::PerType)
            map.put("CollisionRadius", type.collisionRadius, "m");
        if (depositionRadiusMode == ParticleVarMode::PerType)
            map.put("DepositionRadius", type.depositionRadius, "m");
        if (diffusivityMode == ParticleVarMode::PerType)
            map.put("Diffusivity", type.diffusivity, "m^2/s");
        // Again by slot, so a repeated ID does not write its block twice.
        for (int j = 1; j < kSlots; ++j) {
            if (!listsMaterial(j))
                continue;
            map.push(materialIdBlock(j));
            if (collisionParametersMode[j] == ParticleVarMode::PerType)
                map.put("CollisionParameters", type.collisionParameters[j]);
            if (usesLookUpTable(passThroughModel[j])) {
                map.put("PassThroughTableX", type.passThroughTableX[j]);
                map.put("PassThroughTableY", type.passThroughTableY[j]);
            }
            if (passThroughModel[j] == PassThroughModel::Udf)
                map.put("PassThroughUDFParameters", type.passThroughUDFParameters[j]);
            if (usesPassThroughParameters(passThroughModel[j]))
                map.put("PassThroughParameters", type.passThroughParameters[j]);
            map.pop(1);
        }
        map.pop(1);
    }
    if (pushBlock)
        map.pop(1);
}

// Kept apart from check, which accepts an empty list of types; a caller about to start a run needs
// both answers.
bool ParticleDistribution::checkParticleTypes(QString& message) const
{
    if (!types.empty())
        return true;
    message = QStringLiteral("No particle types defined: add at least one particle type to the particle definitions.");
    return false;
}

// Stops at the first failure, so the order sets which message appears. The modes come first
// because the later tests branch on them, and the derived radii must already be filled in by
// applyToTypes.
bool ParticleDistribution::check(QString& message) const
{
    const std::pair<ParticleVarMode, const char*> modes[] = {
        {radiusMode, "Radius"},
        {chargeMode, "Charge"},
        {densityMode, "Density"},
        {collisionRadiusMode, "CollisionRadius"},
        {depositionRadiusMode, "DepositionRadius"},
        {diffusivityMode, "Diffusivity"},
    };
    for (const auto& [mode, key] : modes) {
        if (mode == ParticleVarMode::Unknown) {
            message = modeMessage(key);
            return false;
        }
    }
    // Without a known unit the fractions have no defined weights.
    if (probabilityType == ProbabilityType::Unknown) {
        message = QString("Value of key ParticleDistribution:ProbabilityType must be in {%1}")
                      .arg(probabilityTypeTexts().join(","));
        return false;
    }
    // Only this pair is refused here. Radius None with a diffusivity per type passes on to the
    // test of its vector length below.
    if (radiusMode == ParticleVarMode::None && diffusivityMode == ParticleVarMode::Calculated) {
        message = "If no particle radii are given, the diffusivity must be defined per particles type.";
        return false;
    }
    // Returns false so that a caller can fill the message and leave in one statement. The index is
    // shown counted from 1: n = 0 reads "Error in particle type 1: ".
    const auto typeError = [&message](std::size_t n, const QString& text) {
        message = QString("Error in particle type %1: ").arg(n + 1) + text;
        return false;
    };
    for (std::size_t n = 0; n < types.size(); ++n) {
        QString typeMessage;
        if (!types[n].check(typeMessage))
            return typeError(n, typeMessage);
    }
    // The types carry a copy of this ID and are checked above; without types
    // it still indexes the model table.
    if (particleMaterialID < 1 || particleMaterialID > 15) {
        message = "Particle 'MaterialID' must be in the range 1 to 15";
        return false;
    }
    // Must stay behind the range test above, which keeps this index inside the array.
    if (passThroughModel[particleMaterialID] == PassThroughModel::Impassable) {
        message = QString("Particle material ID %1 cannot be set as impassable!").arg(particleMaterialID);
        return false;
    }
    if (diffusivityMode == ParticleVarMode::PerType) {
        for (std::size_t n = 0; n < types.size(); ++n) {
            // A vector of 1 or 16 values passes; an empty one or one with 15 fails. The list
            // therefore needs an entry for slot 0 as well.
            const std::size_t count = types[n].diffusivity.size();
            if (count != 1 && count != static_cast<std::size_t>(kSlots))
                return typeError(n, "Diffusivity can be given either as a single value or as a comma-separated "
                                    "vector of 16 elements.");
        }
    }
    // Molecules are exempt, since applyToTypes has set their radius to 0. For the others this also
    // catches derived values: a CollisionRadiusFactor of 0 makes every collision radius 0 and
    // fails here.
    if (radiusMode != ParticleVarMode::None) {
        for (std::size_t n = 0; n < types.size(); ++n) {
            if (types[n].radius <= 0.0)
                return typeError(n, "Radius must be greater than zero.");
            if (types[n].collisionRadius <= 0.0)
                return typeError(n, "CollisionRadius must be greater than zero.");
            if (types[n].depositionRadius <= 0.0)
                return typeError(n, "DepositionRadius must be greater than zero.");
        }
    }
    return true;
}

// Pushes the shared settings down into each type, overwriting what was there. Values with mode
// PerType are left alone. Results are computed from the radius and the shared fields, not from
// earlier results, so repeated calls change nothing further.
void ParticleDistribution::applyToTypes()
{
    for (ParticleType& type : types) {
        type.materialID = particleMaterialID;
        type.collisionModel = collisionModel;
        type.collisionUDFFile = collisionUDFFile;
        type.passThroughModel = passThroughModel;
        type.passThroughUDFFile = passThroughUDFFile;
        // Molecules: the limit of zero diameter.
        if (radiusMode == ParticleVarMode::None) {
            // Done before the other radii and the charge, which are computed from this value: with
            // radius 0 a Calculated collision radius or charge becomes 0 too.
            type.radius = 0.0;
            type.density = 0.0;
        }
        if (collisionRadiusMode == ParticleVarMode::Calculated)
            type.collisionRadius = collisionRadiusFactor * type.radius;
        else if (collisionRadiusMode == ParticleVarMode::None)
            type.collisionRadius = type.radius;
        if (depositionRadiusMode == ParticleVarMode::Calculated)
            type.depositionRadius = depositionRadiusFactor * type.radius;
        else if (depositionRadiusMode == ParticleVarMode::None)
            type.depositionRadius = type.radius;
        // Charge proportional to the surface area.
        if (chargeMode == ParticleVarMode::Calculated)
            type.charge = type.radius * type.radius * (surfaceCharge * 4.0 * std::numbers::pi);
        else if (chargeMode == ParticleVarMode::None)
            type.charge = 0.0;
        if (densityMode == ParticleVarMode::Const)
            type.density = densityValue;
        // The other modes leave the type's own vector in place. Slot 0 is skipped because no
        // material uses it.
        for (int m = 1; m < kSlots; ++m) {
            if (collisionParametersMode[m] == ParticleVarMode::Const)
                type.collisionParameters[m] = collisionParametersValue[m];
        }
    }
}

// Raw weights by number (byNumber) or by volume, normalised. The types share
// one density in these conversions, so mass and volume weights agree.
std::vector<double> ParticleDistribution::fractions(bool byNumber) const
{
    // Count is the fallback: a probability type that is neither Mass nor Volume, Unknown included,
    // is treated as a number of particles.
    const bool givenByCount = probabilityType != ProbabilityType::Mass && probabilityType != ProbabilityType::Volume;
    std::vector<double> weights(types.size(), 0.0);
    for (std::size_t i = 0; i < types.size(); ++i) {
        const double p = types[i].probability;
        const double v = sphereVolume(types[i]);
        // If the given unit is the wanted one, the probability is the weight. Otherwise the sphere
        // volume converts it: counts 0.5 and 0.5 with radii 1 and 2 give volume weights in the
        // ratio 1 to 8, so 1/9 and 8/9. Volumes 0.5 and 0.5 give number weights 8/9 and 1/9. A
        // sphere of zero volume gets number weight 0 instead of a division by zero.
        if (givenByCount == byNumber)
            weights[i] = p;
        else if (byNumber)
            weights[i] = v > 0.0 ? p / v : 0.0;
        else
            weights[i] = p * v;
    }
    double sum = 0.0;
    for (const double w : weights)
        sum += w;
    // Without a positive sum there is nothing to divide by, and the raw weights are returned as
    // they are; for no types that is an empty vector.
    if (sum > 0.0) {
        for (double& w : weights)
            w /= sum;
    }
    return weights;
}

std::vector<double> ParticleDistribution::numberFractions() const
{
    return fractions(true);
}

std::vector<double> ParticleDistribution::volumeFractions() const
{
    return fractions(false);
}

std::vector<double> ParticleDistribution::massFractions() const
{
    return fractions(false);
}

// Average over particle numbers, so it uses number fractions whatever unit the probabilities are
// given in. Since 1 g/l equals 1 kg/m^3 and radii are in m, the result is in kg.
double ParticleDistribution::massPerParticle() const
{
    const std::vector<double> n = numberFractions();
    double sum = 0.0;
    for (std::size_t i = 0; i < types.size(); ++i)
        sum += 4.0 / 3.0 * std::numbers::pi * std::pow(types[i].radius, 3) * types[i].density * n[i];
    return sum;
}

// The same average without the density, in m^3. Radii 1 and 2 with equal number fractions give
// 4.19 * (0.5 * 1 + 0.5 * 8), about 18.85.
double ParticleDistribution::volumePerParticle() const
{
    const std::vector<double> n = numberFractions();
    double sum = 0.0;
    for (std::size_t i = 0; i < types.size(); ++i)
        sum += 4.0 / 3.0 * std::numbers::pi * std::pow(types[i].radius, 3) * n[i];
    return sum;
}

double ParticleDistribution::meanDensity() const
{
    const double volume = volumePerParticle();
    // The volume is 0 without types and for molecules of radius 0; the mean density is then
    // reported as 0 instead of dividing.
    return volume > 0.0 ? massPerParticle() / volume : 0.0;
}

bool ParticleDistribution::probabilitiesSumToOne() const
{
    double sum = 0.0;
    for (const ParticleType& type : types)
        sum += type.probability;
    // The tolerance absorbs rounding in entered shares: three times 0.333333 gives 0.999999 and
    // passes, three times 0.333 gives 0.999 and does not. No types sum to 0 and fail.
    return std::abs(sum - 1.0) < 1e-5;
}

// Rescales the stored shares themselves, unlike the fraction methods, which return new vectors.
// Shares 2 and 6 become 0.25 and 0.75, still in the unit of probabilityType.
void ParticleDistribution::normalizeProbabilities()
{
    double sum = 0.0;
    for (const ParticleType& type : types)
        sum += type.probability;
    // Shares that sum to 0 have no proportions to keep.
    if (sum == 0.0)
        return;
    for (ParticleType& type : types)
        type.probability /= sum;
}

double ParticleDistribution::maxRadius() const
{
    // Starting from 0 makes the result 0 when there are no types.
    double r = 0.0;
    for (const ParticleType& type : types)
        r = std::max(r, type.radius);
    return r;
}

double ParticleDistribution::maxCollisionRadius() const
{
    double r = 0.0;
    for (const ParticleType& type : types)
        r = std::max(r, type.collisionRadius);
    return r;
}

int ParticleDistribution::typeWithMinRadius() const
{
    // Of several types with the same smallest radius the first wins. The result is an index from
    // 0, not the number in the block name; with no types it is 0 as well, which then refers to
    // nothing.
    const auto it = std::min_element(types.begin(), types.end(),
                                     [](const ParticleType& a, const ParticleType& b) { return a.radius < b.radius; });
    return static_cast<int>(it - types.begin());
}

// Searched separately because collision radii given per type need not rank like the particle
// radii, so the two indices can differ.
int ParticleDistribution::typeWithMinCollisionRadius() const
{
    const auto it = std::min_element(types.begin(), types.end(), [](const ParticleType& a, const ParticleType& b) {
        return a.collisionRadius < b.collisionRadius;
    });
    return static_cast<int>(it - types.begin());
}

double ParticleDistribution::minDiameter() const
{
    // The checked access turns an empty list into a std::out_of_range exception instead of a read
    // past the end.
    return 2.0 * types.at(static_cast<std::size_t>(typeWithMinRadius())).radius;
}

double ParticleDistribution::minCollisionDiameter() const
{
    return 2.0 * types.at(static_cast<std::size_t>(typeWithMinCollisionRadius())).collisionRadius;
}

}  // namespace tessaro
