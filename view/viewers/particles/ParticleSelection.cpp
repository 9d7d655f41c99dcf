/*
 * Decides whether a custom selection takes a particle, and saves and restores the selection's
 * settings. matches() runs the tests one after another and rejects at the first that fails; a
 * criterion that is switched off lets every particle through. write() and read() share their key
 * names and work at whatever prefix the caller has pushed. Tolerances are not saved: read()
 * derives them from each range's minimum.
 */
#include "view/viewers/particles/ParticleSelection.h"

#include "core/settings/SettingsMap.h"

#include <algorithm>
#include <limits>

namespace tessaro::ParticleVis {

namespace {

// Asks contains() first because getUInt() is called without a fallback value.
std::uint32_t uintOrZero(SettingsMap& map, const QString& key)
{
    return map.contains(key) ? map.getUInt(key) : 0u;
}

// The tolerance of a range read from a view state: 1e-6 of its minimum,
// truncated toward zero for integers.
template <typename T>
T toleranceFor(T minimum)
{
    // For an integer minimum of 2500000 the product 2.5 becomes 2, and for a minimum of 500 it
    // becomes 0, so small integer ranges compare exactly. A double minimum of 50 gives 0.00005.
    return static_cast<T>(1e-6 * static_cast<double>(minimum));
}

}  // namespace

// Each code in StatusCodes needs a case here, as write() and read() pass the result on without a
// null test. The strings are keys in saved view states, so renaming one makes read() miss the
// stored value and take 0.
const char* ParticleSelection::statusKey(int code)
{
    switch (code) {
    case 8:
        return "ParticlesSelectionStateOutflow";
    case 9:
        return "ParticlesSelectionStateInflow";
    case 12:
        return "ParticlesSelectionStateTimeout";
    case 32:
        return "ParticlesSelectionStateAdhesion";
    case 33:
        return "ParticlesSelectionStateCollisionCount";
    case 34:
        return "ParticlesSelectionStateSieving";
    case 35:
        return "ParticlesSelectionStateFirstTouch";
    case 36:
        return "ParticlesSelectionStatePleatScale";
    default:
        return nullptr;
    }
}

bool ParticleSelection::matches(const ParticleTrajectory& particle, std::uint64_t particleId, double r) const
{
    // A disabled selection takes nothing, unlike a disabled range, which passes everything.
    if (!enabled)
        return false;
    // An ID above the signed 64-bit maximum would turn negative in the conversion and could fall
    // below the range. Held at that maximum, it lies above every bound an int range can have.
    constexpr auto widest = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    if (!id.passesWide(std::int64_t(std::min(particleId, widest))))
        return false;
    if (typeId.enabled && (particle.type < typeId.getMin() || particle.type > typeId.getMax()))
        return false;
    if (!radius.passes(r))
        return false;
    // Uses the last recorded point, not the position at the display time. A particle without
    // points counts as z = 0.
    if (zPos.enabled) {
        const double z = particle.points.empty() ? 0.0 : double(particle.points.back().value[2]);
        if (!zPos.passes(z))
            return false;
    }
    // Looks at the last recorded multiplicity only. A particle without any passes, while a last
    // value of 0 fails the default range, which is enabled and starts at 1.
    if (multiplicity.enabled && !particle.multiplicities.empty()
        && !multiplicity.passes(particle.multiplicities.back().value))
        return false;
    if (stateEnabled) {
        // A status that has no entry counts as not chosen. After read() the map holds just the
        // codes of StatusCodes, so a particle with status 0 is rejected whenever this test is on.
        const auto it = states.find(particle.status);
        return it != states.end() && it->second;
    }
    return true;
}

void ParticleSelection::write(SettingsMap& map) const
{
    map.put(QStringLiteral("ParticlesSelectionEnabled"), enabled);
    map.put(QStringLiteral("ParticlesSelectionPrevBatches"), prevBatches);
    map.put(QStringLiteral("ParticlesSelectionIdEnabled"), id.enabled);
    map.put(QStringLiteral("ParticlesSelectionIdMin"), id.getMin());
    map.put(QStringLiteral("ParticlesSelectionIdMax"), id.getMax());
    map.put(QStringLiteral("ParticlesSelectionTypeIdEnabled"), typeId.enabled);
    map.put(QStringLiteral("ParticlesSelectionTypeIdMin"), typeId.getMin());
    map.put(QStringLiteral("ParticlesSelectionTypeIdMax"), typeId.getMax());
    map.put(QStringLiteral("ParticlesSelectionRadiusEnabled"), radius.enabled);
    map.put(QStringLiteral("ParticlesSelectionRadiusMin"), radius.getMin());
    map.put(QStringLiteral("ParticlesSelectionRadiusMax"), radius.getMax());
    map.put(QStringLiteral("ParticlesSelectionStateEnabled"), stateEnabled);
    // Writes a value for every code, 0 where the map has no entry, so the set of saved keys does
    // not depend on what was chosen.
    for (const int code : StatusCodes) {
        const auto it = states.find(code);
        map.put(QString::fromLatin1(statusKey(code)), it != states.end() && it->second ? 1 : 0);
    }
    map.put(QStringLiteral("ParticlesSelectionZPosEnabled"), zPos.enabled);
    map.put(QStringLiteral("ParticlesSelectionZPosMin"), zPos.getMin());
    map.put(QStringLiteral("ParticlesSelectionZPosMax"), zPos.getMax());
    map.put(QStringLiteral("ParticlesSelectionMultiplicityEnabled"), multiplicity.enabled);
    map.put(QStringLiteral("ParticlesSelectionMultiplicityMin"), multiplicity.getMin());
    map.put(QStringLiteral("ParticlesSelectionMultiplicityMax"), multiplicity.getMax());
    map.put(QStringLiteral("ParticlesSelectionDrawParticles"), drawParticles);
    map.put(QStringLiteral("ParticlesSelectionDrawTrajectories"), drawTrajectories);
    map.put(QStringLiteral("ParticlesSelectionPeriodicTrajectories"), periodicTrajectories);
    // Only the three channels are saved. An invalid colour has 0 in each of them, so it comes back
    // from read() as a valid, opaque black.
    map.put(QStringLiteral("ParticlesSelectionColorRed"), colour.red());
    map.put(QStringLiteral("ParticlesSelectionColorGreen"), colour.green());
    map.put(QStringLiteral("ParticlesSelectionColorBlue"), colour.blue());
    map.put(QStringLiteral("ParticlesSelectionRadiusFactor"), radiusFactor);
}

// The fallbacks are not the member initialisers: a new selection is enabled and draws particles,
// but one read from a block without these keys does neither.
void ParticleSelection::read(SettingsMap& map, int version)
{
    enabled = map.getBool(QStringLiteral("ParticlesSelectionEnabled"), false);
    prevBatches = map.getBool(QStringLiteral("ParticlesSelectionPrevBatches"), false);

    const bool idOn = map.getBool(QStringLiteral("ParticlesSelectionIdEnabled"), false);
    const int idMin = map.getInt(QStringLiteral("ParticlesSelectionIdMin"), 0);
    const int idMax = map.getInt(QStringLiteral("ParticlesSelectionIdMax"), 0);
    id = SelectionRange<int>(idOn, idMin, idMax, toleranceFor(idMin));

    // Older view states have no type range.
    if (version >= 5) {
        const bool typeOn = map.getBool(QStringLiteral("ParticlesSelectionTypeIdEnabled"), false);
        const int typeMin = map.getInt(QStringLiteral("ParticlesSelectionTypeIdMin"), 0);
        const int typeMax = map.getInt(QStringLiteral("ParticlesSelectionTypeIdMax"), 0);
        typeId = SelectionRange<int>(typeOn, typeMin, typeMax, toleranceFor(typeMin));
    } else {
        // The range is disabled, so its bounds reject nothing and particles of every type pass.
        typeId = SelectionRange<int>(false, 0, 1);
    }

    const bool radiusOn = map.getBool(QStringLiteral("ParticlesSelectionRadiusEnabled"), false);
    const double radiusMin = map.getDouble(QStringLiteral("ParticlesSelectionRadiusMin"), 0.0);
    const double radiusMax = map.getDouble(QStringLiteral("ParticlesSelectionRadiusMax"), 0.0);
    radius = SelectionRange<double>(radiusOn, radiusMin, radiusMax, toleranceFor(radiusMin));

    stateEnabled = map.getBool(QStringLiteral("ParticlesSelectionStateEnabled"), false);
    // Drops codes outside StatusCodes that the object held before; the loop then gives each saved
    // code an explicit true or false.
    states.clear();
    for (const int code : StatusCodes)
        states[code] = map.getInt(QString::fromLatin1(statusKey(code)), 0) != 0;

    const bool zOn = map.getBool(QStringLiteral("ParticlesSelectionZPosEnabled"), false);
    const double zMin = map.getDouble(QStringLiteral("ParticlesSelectionZPosMin"), 0.0);
    const double zMax = map.getDouble(QStringLiteral("ParticlesSelectionZPosMax"), 0.0);
    zPos = SelectionRange<double>(zOn, zMin, zMax, toleranceFor(zMin));

    const bool multOn = map.getBool(QStringLiteral("ParticlesSelectionMultiplicityEnabled"), false);
    const std::uint32_t multMin = uintOrZero(map, QStringLiteral("ParticlesSelectionMultiplicityMin"));
    const std::uint32_t multMax = uintOrZero(map, QStringLiteral("ParticlesSelectionMultiplicityMax"));
    multiplicity = SelectionRange<unsigned int>(multOn, multMin, multMax, toleranceFor(multMin));

    drawParticles = map.getBool(QStringLiteral("ParticlesSelectionDrawParticles"), false);
    drawTrajectories = map.getBool(QStringLiteral("ParticlesSelectionDrawTrajectories"), false);
    periodicTrajectories = map.getBool(QStringLiteral("ParticlesSelectionPeriodicTrajectories"), false);
    const int red = map.getInt(QStringLiteral("ParticlesSelectionColorRed"), 0);
    const int green = map.getInt(QStringLiteral("ParticlesSelectionColorGreen"), 0);
    const int blue = map.getInt(QStringLiteral("ParticlesSelectionColorBlue"), 0);
    colour = QColor(red, green, blue, 255);
    radiusFactor = map.getDouble(QStringLiteral("ParticlesSelectionRadiusFactor"), 0.0);
}

}  // namespace tessaro::ParticleVis
