#include "generators/randomstructure/TadCreateOldReleases.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "generators/randomstructure/TadCreateRules.h"

#include <cmath>
#include <limits>

namespace tessaro {

namespace {

// Missing keys read as 0 or false without a map error: older sets often
// lack the keys of options they did not have.
bool boolOf(SettingsMap& map, const QString& key)
{
    return map.contains(key) && map.getBool(key);
}

int intOf(SettingsMap& map, const QString& key)
{
    return map.contains(key) ? map.getInt(key) : 0;
}

double doubleOf(SettingsMap& map, const QString& key)
{
    return map.contains(key) ? map.getDouble(key) : 0.0;
}

// The quotient rounded half away from zero; 0 when it is no usable count, so
// that the domain check refuses the set instead of the run allocating garbage.
int wholeVoxelCount(double length, double voxelLength)
{
    const double q = length / voxelLength;
    if (!std::isfinite(q) || q < 0.0 || q > double(std::numeric_limits<int>::max()))
        return 0;
    return int(std::lround(q));
}

// 2012R2 paper sets gave the box by its lengths, one periodicity flag for x
// and y, and the voxel length at the top level. The domain reader of that
// release reads the "WorldMode" key.
void writeChartane2012R2Domain(SettingsMap& map)
{
    const double h = doubleOf(map, keys::VoxelLength);
    const bool periodic = boolOf(map, keys::Periodicity);
    const int nx = wholeVoxelCount(doubleOf(map, keys::LengthX), h);
    const int ny = wholeVoxelCount(doubleOf(map, keys::LengthY), h);
    const int nz = wholeVoxelCount(doubleOf(map, keys::LengthZ), h);
    map.remove(keys::Domain);
    map.push(keys::Domain);
    map.put(keys::Periodic[0], periodic);
    map.put(keys::Periodic[1], periodic);
    map.put(keys::Periodic[2], false);
    map.put(keys::Origin[0], 0.0);
    map.put(keys::Origin[1], 0.0);
    map.put(keys::Origin[2], 0.0);
    map.put(keys::VoxelLength, h);
    map.put(keys::WorldMode, QStringLiteral("VoxelNumber"));
    map.put(keys::NX, nx);
    map.put(keys::NY, ny);
    map.put(keys::NZ, nz);
    map.pop(1);
}

QString psammel2013OverlapMode(SettingsMap& map)
{
    if (boolOf(map, keys::AllowOverlapping))
        return QStringLiteral("AllowOverlap");
    if (boolOf(map, keys::UseIsolationDistance))
        return QStringLiteral("IsolationDistance");
    if (boolOf(map, keys::NoOverlapWithVG))
        return QStringLiteral("ProhibitWithExisting");
    return QStringLiteral("ProhibitOverlap");
}

QString psammel2013Criterion(SettingsMap& map)
{
    if (boolOf(map, keys::ExceedSVF))
        return QStringLiteral("SolidVolumePercentage");
    if (boolOf(map, keys::ExceedGrammage))
        return QStringLiteral("Grammage");
    return QStringLiteral("NumberOfObjects");
}

} // namespace

OlderTadCreateParameters::OlderTadCreateParameters(SettingsMap& map, int release, int variant) : m_map(map)
{
    if (release >= Release2017)
        return;
    m_original = std::make_unique<SettingsMap>(map);
    convert(release, variant);
}

OlderTadCreateParameters::~OlderTadCreateParameters()
{
    if (!m_original)
        return;
    // Copying nodes resets the prefix and keeps the map's own error text.
    const QString prefix = m_map.currentPrefix();
    m_map = *m_original;
    if (!prefix.isEmpty())
        m_map.setPrefix(prefix);
}

void OlderTadCreateParameters::convert(int release, int variant)
{
    SettingsMap& map = m_map;
    const bool chartane = variant == int(TadCreateVariant::Chartane);
    if (chartane) {
        if (release == Release2012R1) {
            m_errorText =
                QStringLiteral("Chartane in Tessaro 2017 is not compatible with macros from the 12R1 release.");
            return;
        }
        if (release == Release2012R2) {
            writeChartane2012R2Domain(map);
            map.put(keys::InExisting, false);
            map.put(keys::KeepStructure, false);
            // Those sets ran until the target was met.
            map.put(keys::MaximalTime, 1000000.0, QStringLiteral("h"));
            map.put(keys::NumberOfObjects, 0);
            map.put(keys::OverlapMode, intOf(map, keys::AllowOverlapping) == 0
                                                       ? QStringLiteral("AllowOverlap")
                                                       : QStringLiteral("ProhibitOverlap"));
        } else if (release < Release2015) {
            map.put(keys::KeepStructure, boolOf(map, keys::InExisting));
        }
    } else {
        if (release < Release2013) {
            map.put(keys::SaveTadStep, 0);
            map.put(keys::RecordIntermediateResult, false);
            map.put(keys::OverlapMode, psammel2013OverlapMode(map));
            map.put(keys::StoppingCriterion, psammel2013Criterion(map));
            map.put(keys::NumberOfObjects, intOf(map, keys::FixedNumberValue));
            map.put(keys::SolidVolumePercentage, doubleOf(map, keys::ExceedSVFValue),
                    QStringLiteral("%"));
            const bool keep = boolOf(map, keys::KeepStructure);
            map.put(keys::InExisting, keep);
            map.put(keys::KeepStructure, keep);
        } else if (release < Release2015) {
            map.put(keys::KeepStructure, boolOf(map, keys::InExisting));
        }
        if (release < Release2014) {
            map.put(keys::Density, 0.0, QStringLiteral("g/cm^3"));
            // The command's own defaults of the overlap removal apply.
            map.remove(keys::RemoveOverlap);
        }
    }

    if (release < Release2015) {
        map.put(keys::MaterialMode, QStringLiteral("MaterialID"));
        map.put(keys::MaterialIDMode, QStringLiteral("MaterialIDPerMaterial"));
        map.put(keys::MatrixDensity, 0.0, QStringLiteral("g/cm^3"));
        // The domain's matrix material ID is a key of 2015 and later.
        map.push(keys::Domain);
        map.remove(keys::MaterialID);
        map.pop(1);
    }

    if (release >= Release2013)
        map.put(keys::SaveStructure,
                boolOf(map, keys::SaveAsTST) || boolOf(map, keys::SaveAsTAD));
    else
        map.put(keys::SaveStructure, boolOf(map, keys::SaveAsTAD));

    if (release >= Release2015)
        return;
    // Generators named their material by a number 1 to 4, which is the bit of
    // the generation grid the generator writes.
    const QString countKey = chartane ? QStringLiteral("NumberOfFiberTypes") : QStringLiteral("NumberOfGenerators");
    const int count = map.contains(countKey) ? int(doubleOf(map, countKey)) : 2;
    for (int i = 1; i <= count; ++i) {
        const QString block = (chartane ? QStringLiteral("FiberType%1") : QStringLiteral("Generator%1")).arg(i);
        map.push(block);
        if (map.contains(keys::Material)) {
            const int number = intOf(map, keys::Material);
            if (number < 1 || number > 4) {
                map.pop(1);
                m_errorText = QStringLiteral("The material number of generator %1 is %2; it must be 1, 2, 3 or 4.")
                                  .arg(i)
                                  .arg(number);
                return;
            }
            map.put(keys::MaterialID, 1 << (number - 1));
        }
        // Paper fibre types gave it in kg/m^3.
        if (chartane && map.contains(keys::SpecificWeight))
            map.put(keys::SpecificWeight, doubleOf(map, keys::SpecificWeight) / 1000.0,
                    QStringLiteral("g/cm^3"));
        map.pop(1);
    }
}

} // namespace tessaro
