#include "generators/randomstructure/TadCreateOldReleases.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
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
    const double h = doubleOf(map, QStringLiteral("VoxelLength"));
    const bool periodic = boolOf(map, QStringLiteral("Periodicity"));
    const int nx = wholeVoxelCount(doubleOf(map, QStringLiteral("LengthX")), h);
    const int ny = wholeVoxelCount(doubleOf(map, QStringLiteral("LengthY")), h);
    const int nz = wholeVoxelCount(doubleOf(map, QStringLiteral("LengthZ")), h);
    map.remove(QStringLiteral("Domain"));
    map.push(QStringLiteral("Domain"));
    map.put(QStringLiteral("PeriodicX"), periodic);
    map.put(QStringLiteral("PeriodicY"), periodic);
    map.put(QStringLiteral("PeriodicZ"), false);
    map.put(QStringLiteral("OriginX"), 0.0);
    map.put(QStringLiteral("OriginY"), 0.0);
    map.put(QStringLiteral("OriginZ"), 0.0);
    map.put(QStringLiteral("VoxelLength"), h);
    map.put(QStringLiteral("WorldMode"), QStringLiteral("VoxelNumber"));
    map.put(QStringLiteral("NX"), nx);
    map.put(QStringLiteral("NY"), ny);
    map.put(QStringLiteral("NZ"), nz);
    map.pop(1);
}

QString psammel2013OverlapMode(SettingsMap& map)
{
    if (boolOf(map, QStringLiteral("AllowOverlapping")))
        return QStringLiteral("AllowOverlap");
    if (boolOf(map, QStringLiteral("UseIsolationDistance")))
        return QStringLiteral("IsolationDistance");
    if (boolOf(map, QStringLiteral("NoOverlapWithVG")))
        return QStringLiteral("ProhibitWithExisting");
    return QStringLiteral("ProhibitOverlap");
}

QString psammel2013Criterion(SettingsMap& map)
{
    if (boolOf(map, QStringLiteral("ExceedSVF")))
        return QStringLiteral("SolidVolumePercentage");
    if (boolOf(map, QStringLiteral("ExceedGrammage")))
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
            map.put(QStringLiteral("InExisting"), false);
            map.put(QStringLiteral("KeepStructure"), false);
            // Those sets ran until the target was met.
            map.put(QStringLiteral("MaximalTime"), 1000000.0, QStringLiteral("h"));
            map.put(QStringLiteral("NumberOfObjects"), 0);
            map.put(QStringLiteral("OverlapMode"), intOf(map, QStringLiteral("AllowOverlapping")) == 0
                                                       ? QStringLiteral("AllowOverlap")
                                                       : QStringLiteral("ProhibitOverlap"));
        } else if (release < Release2015) {
            map.put(QStringLiteral("KeepStructure"), boolOf(map, QStringLiteral("InExisting")));
        }
    } else {
        if (release < Release2013) {
            map.put(QStringLiteral("SaveTadStep"), 0);
            map.put(QStringLiteral("RecordIntermediateResult"), false);
            map.put(QStringLiteral("OverlapMode"), psammel2013OverlapMode(map));
            map.put(QStringLiteral("StoppingCriterion"), psammel2013Criterion(map));
            map.put(QStringLiteral("NumberOfObjects"), intOf(map, QStringLiteral("FixedNumberValue")));
            map.put(QStringLiteral("SolidVolumePercentage"), doubleOf(map, QStringLiteral("ExceedSVFValue")),
                    QStringLiteral("%"));
            const bool keep = boolOf(map, QStringLiteral("KeepStructure"));
            map.put(QStringLiteral("InExisting"), keep);
            map.put(QStringLiteral("KeepStructure"), keep);
        } else if (release < Release2015) {
            map.put(QStringLiteral("KeepStructure"), boolOf(map, QStringLiteral("InExisting")));
        }
        if (release < Release2014) {
            map.put(QStringLiteral("Density"), 0.0, QStringLiteral("g/cm^3"));
            // The command's own defaults of the overlap removal apply.
            map.remove(QStringLiteral("RemoveOverlap"));
        }
    }

    if (release < Release2015) {
        map.put(QStringLiteral("MaterialMode"), QStringLiteral("MaterialID"));
        map.put(QStringLiteral("MaterialIDMode"), QStringLiteral("MaterialIDPerMaterial"));
        map.put(QStringLiteral("MatrixDensity"), 0.0, QStringLiteral("g/cm^3"));
        // The domain's matrix material ID is a key of 2015 and later.
        map.push(QStringLiteral("Domain"));
        map.remove(QStringLiteral("MaterialID"));
        map.pop(1);
    }

    if (release >= Release2013)
        map.put(QStringLiteral("SaveStructure"),
                boolOf(map, QStringLiteral("SaveAsTST")) || boolOf(map, QStringLiteral("SaveAsTAD")));
    else
        map.put(QStringLiteral("SaveStructure"), boolOf(map, QStringLiteral("SaveAsTAD")));

    if (release >= Release2015)
        return;
    // Generators named their material by a number 1 to 4, which is the bit of
    // the generation grid the generator writes.
    const QString countKey = chartane ? QStringLiteral("NumberOfFiberTypes") : QStringLiteral("NumberOfGenerators");
    const int count = map.contains(countKey) ? int(doubleOf(map, countKey)) : 2;
    for (int i = 1; i <= count; ++i) {
        const QString block = (chartane ? QStringLiteral("FiberType%1") : QStringLiteral("Generator%1")).arg(i);
        map.push(block);
        if (map.contains(QStringLiteral("Material"))) {
            const int number = intOf(map, QStringLiteral("Material"));
            if (number < 1 || number > 4) {
                map.pop(1);
                m_errorText = QStringLiteral("The material number of generator %1 is %2; it must be 1, 2, 3 or 4.")
                                  .arg(i)
                                  .arg(number);
                return;
            }
            map.put(QStringLiteral("MaterialID"), 1 << (number - 1));
        }
        // Paper fibre types gave it in kg/m^3.
        if (chartane && map.contains(QStringLiteral("SpecificWeight")))
            map.put(QStringLiteral("SpecificWeight"), doubleOf(map, QStringLiteral("SpecificWeight")) / 1000.0,
                    QStringLiteral("g/cm^3"));
        map.pop(1);
    }
}

} // namespace tessaro
