/*
 * Reads, writes and checks thread types and supplies the geometry of bundles and ropes. Reading
 * first takes the stored values and then overwrites those that follow from others, such as the
 * size of a rope. The rope functions look up their construction by name in one table and give
 * positions as factors of the rope diameter less one filament diameter, the form in which the
 * filament layout scales them. Unknown names yield zeros there, so checkTypes is the place where
 * they are reported.
 */
#include "generators/weaves/ThreadType.h"

#include "generators/weaves/BundleRows.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"

#include <cmath>
#include <numbers>

namespace tessaro {

namespace {

struct RopeConstruction
{
    const char* name;
    int filaments;
    int perStrand;
    // Rope diameter in filament diameters.
    double diameterFactor;
    int symmetry1;  // rotational symmetry of what lay 1 turns
    // The same for lay 2: in a 3x7 rope lay 1 turns three strands, lay 2 the six outer filaments
    // of a strand.
    int symmetry2;
};

// Three touching circles of radius r have their centres at r times this value from the middle. It
// must stay above kRopes, whose initialisers use it.
const double kInvCos30 = 1.0 / std::cos(std::numbers::pi / 6.0);

const RopeConstruction kRopes[] = {
    {"1x2", 2, 2, 2.0, 2, 2},
    {"1x3", 3, 3, 1.0 + kInvCos30, 3, 3},
    {"1x4", 4, 4, 1.0 + std::numbers::sqrt2, 4, 4},
    {"1x5", 5, 5, 3.0, 4, 4},
    {"1x6", 6, 6, 3.0, 6, 6},
    {"1x7", 7, 7, 3.0, 6, 6},
    {"1x19", 19, 19, 5.0, 12, 12},
    {"3x3", 9, 3, (1.0 + kInvCos30) * (1.0 + kInvCos30), 3, 3},
    {"3x7", 21, 7, 3.0 * (1.0 + kInvCos30), 3, 6},
    {"7x7", 49, 7, 9.0, 6, 6},
    {"7x19", 133, 19, 15.0, 6, 12},
};

const RopeConstruction* findRope(const QString& rope)
{
    for (const RopeConstruction& r : kRopes) {
        if (rope == QLatin1String(r.name))
            return &r;
    }
    return nullptr;
}

// The order matters: oldTypeName uses the stored number as the index.
const char* const kThreadTypeNames[] = {"Circular", "Elliptical", "Rectangular", "Multifil", "Rope", "Bundle"};

// Old maps store the profile type and the rope construction as numbers.
QString oldTypeName(int value)
{
    return value >= 1 && value <= 5 ? QLatin1String(kThreadTypeNames[value]) : QStringLiteral("Circular");
}

QString oldRopeName(int value)
{
    // Indexed by the stored number, in an order that differs from kRopes. Numbers outside 1 to 6
    // fall back to "1x7".
    static const char* const names[] = {"1x7", "1x19", "7x7", "7x19", "1x3", "3x3", "3x7"};
    return value >= 1 && value <= 6 ? QLatin1String(names[value]) : QStringLiteral("1x7");
}

bool hasFilaments(const QString& type)
{
    return type == QLatin1String("Multifil") || type == QLatin1String("Rope") || type == QLatin1String("Bundle");
}

}  // namespace

ThreadType::ThreadType()
{
    material.setManualSolid();
}

void ThreadType::setMaterial(const ConstituentMaterial& m)
{
    material.materialType = m.materialType;
    material.hasSolid = m.hasSolid;
    material.hasFluid = m.hasFluid;
    material.solidName = m.solidName;
    material.fluidName = m.fluidName;
    material.information = m.information;
}

bool ThreadType::readFromMap(SettingsMap& map, int release, const QString& materialMode)
{
    if (release >= Release2014) {
        name = map.getString(QStringLiteral("Name"));
        type = map.getString(QStringLiteral("Type"));
        ropeType = map.getString(QStringLiteral("RopeType"));
    } else {
        name.clear();
        type = oldTypeName(map.getInt(QStringLiteral("Type")));
        ropeType = oldRopeName(map.getInt(QStringLiteral("RopeType")));
    }
    if (release < Release2015) {
        materialID = map.getInt(QStringLiteral("ThreadMaterial"));
        material.setManualSolid();
    } else if (materialMode == QLatin1String("Material")) {
        material.read(map, release, QStringLiteral("ThreadMaterial"));
    } else {
        materialID = map.getInt(QStringLiteral("ThreadMaterialID"));
        material.setManualSolid();
    }
    height = map.getDouble(QStringLiteral("ThreadHeight"));
    width = map.getDouble(QStringLiteral("ThreadWidth"));
    stiffness = map.getDouble(QStringLiteral("Stiffness"));
    filamentDiameter = map.getDouble(QStringLiteral("FilamentDiameter"));
    filamentNumber = map.getInt(QStringLiteral("FilamentNumber"));
    filamentOscillation = map.getDouble(QStringLiteral("FilamentOscillation"));
    layLength1 = map.getDouble(QStringLiteral("FilamentLayLength1"));
    layLength2 = map.getDouble(QStringLiteral("FilamentLayLength2"));
    layDirection1 = map.getBool(QStringLiteral("FilamentLayDirection1"));
    layDirection2 = map.getBool(QStringLiteral("FilamentLayDirection2"));

    if (type == QLatin1String("Rope")) {
        // The stored size and count of a rope are replaced: 1x7 with filaments of 0.1 mm becomes
        // 0.3 mm wide and high with 7 filaments.
        width = height = ropeDiameter(ropeType, filamentDiameter);
        filamentNumber = ropeFilamentCount(ropeType);
    } else if (type == QLatin1String("Bundle")) {
        // The count has to be limited first, because bundleHeight derives the rows from it.
        filamentNumber = std::min(filamentNumber, maxBundleFilaments());
        height = bundleHeight();
    } else if (type == QLatin1String("Circular") || type == QLatin1String("Elliptical") ||
               type == QLatin1String("Rectangular")) {
        filamentNumber = 1;
    }
    return true;
}

bool ThreadType::writeToMap(SettingsMap& map, const QString& materialMode) const
{
    map.put(QStringLiteral("Name"), name);
    map.put(QStringLiteral("Type"), type);
    map.put(QStringLiteral("RopeType"), ropeType);
    map.put(QStringLiteral("ThreadHeight"), height);
    map.put(QStringLiteral("ThreadWidth"), width);
    map.put(QStringLiteral("Stiffness"), stiffness);
    map.put(QStringLiteral("FilamentDiameter"), filamentDiameter);
    map.put(QStringLiteral("FilamentNumber"), int(filamentNumber));
    map.put(QStringLiteral("FilamentOscillation"), filamentOscillation);
    map.put(QStringLiteral("FilamentLayLength1"), layLength1);
    map.put(QStringLiteral("FilamentLayLength2"), layLength2);
    map.put(QStringLiteral("FilamentLayDirection1"), layDirection1 ? 1 : 0);
    map.put(QStringLiteral("FilamentLayDirection2"), layDirection2 ? 1 : 0);
    if (materialMode == QLatin1String("Material")) {
        // Writing from a copy keeps this object unchanged.
        ConstituentMaterial m = material;
        m.write(map, QStringLiteral("ThreadMaterial"));
    } else {
        map.put(QStringLiteral("ThreadMaterialID"), int(materialID));
    }
    return true;
}

bool ThreadType::check(QString& message) const
{
    if (stiffness < 0.0 || stiffness > 1.0) {
        message = QStringLiteral("The stiffness of a thread must be in the range from 0.0 to 1.0.");
        return false;
    }
    if (width < 0.0) {
        message = QStringLiteral("A negative thread width is not allowed.");
        return false;
    }
    if (height < 0.0) {
        message = QStringLiteral("A negative thread height is not allowed.");
        return false;
    }
    // The filament diameter only matters for these types, so a monofilament may carry any value. A
    // width or height equal to the diameter passes.
    if (hasFilaments(type)) {
        if (filamentDiameter < 0.0) {
            message = QStringLiteral("A negative filament diameter is not allowed.");
            return false;
        }
        if (filamentDiameter > width) {
            message = QStringLiteral("The thread width can not be smaller than the filament diameter.");
            return false;
        }
        if (filamentDiameter > height) {
            message = QStringLiteral("The thread height can not be smaller than the filament diameter.");
            return false;
        }
    }
    if (type == QLatin1String("Bundle") && filamentNumber > maxBundleFilaments()) {
        message = QStringLiteral("The maximal number of filaments is ") + QString::number(maxBundleFilaments()) +
                  QStringLiteral(".");
        return false;
    }
    return true;
}

bool ThreadType::checkTypes(QString& message) const
{
    bool known = false;
    for (const char* t : kThreadTypeNames)
        known = known || type == QLatin1String(t);
    if (!known) {
        message = QStringLiteral("The 'Type' of a thread must be 'Circular', 'Elliptical', 'Rectangular', "
                                 "'Multifil', 'Rope' or 'Bundle'.");
        return false;
    }
    // Other types may keep an unknown rope name, since they do not use it.
    if (type == QLatin1String("Rope") && findRope(ropeType) == nullptr) {
        message = QStringLiteral("The 'RopeType' must be '1x2', '1x3', '1x4', '1x5', '1x6', '1x7', '1x19', '3x3', "
                                 "'3x7', '7x7' or '7x19'.");
        return false;
    }
    return true;
}

int ThreadType::maxBundleFilaments() const
{
    const int q = weavedetail::bundleWidthCount(width, filamentDiameter);
    // The largest odd number up to q sets how many row pairs are added around the middle row. For
    // q = 5 this gives two pairs and 5 + 2 * 4 + 2 * 3 = 19 filaments, for q = 4 one pair and 4 +
    // 2 * 3 = 10.
    const int m = q <= 2 ? 1 : (q % 2 == 1 ? q : q - 1);
    const int b = m / 2;
    int total = q;
    for (int k = 1; k <= b; ++k)
        total += 2 * (q - k);
    return total;
}

int ThreadType::bundleRowCount() const
{
    if (width < filamentDiameter)
        return 1;
    if (filamentNumber <= 0)
        return 0;
    const int q = weavedetail::bundleWidthCount(width, filamentDiameter);
    int rows = 0;
    int sum = 0;
    // Rows that hold no filament add nothing: stop there.
    while (sum < filamentNumber && weavedetail::bundleRowFilaments(q, rows) > 0) {
        // The last row counts even if it is only partly filled. bundleFilamentPosition works out
        // the row sizes by its own formula, so a change to the row rule has to reach both.
        sum += weavedetail::bundleRowFilaments(q, rows);
        ++rows;
    }
    return rows;
}

double ThreadType::bundleHeight() const
{
    const int r = bundleRowCount();
    return r <= 1 ? filamentDiameter : std::sqrt(0.75) * r * filamentDiameter;
}

double ThreadType::deformedWidth(double broadening, double relative) const
{
    // Uses the factor of placeSegment, and deformedHeight divides by it; the three must agree for
    // the sizes to match the segments.
    return width * (std::fabs(2.0 * relative - 1.0) * broadening + 1.0);
}

double ThreadType::deformedHeight(double broadening, double relative) const
{
    return height / (std::fabs(2.0 * relative - 1.0) * broadening + 1.0);
}

const std::vector<QString>& ropeTypeNames()
{
    static const std::vector<QString> names = [] {
        std::vector<QString> v;
        for (const RopeConstruction& r : kRopes)
            v.push_back(QLatin1String(r.name));
        return v;
    }();
    return names;
}

int ropeFilamentCount(const QString& rope)
{
    const RopeConstruction* r = findRope(rope);
    return r ? r->filaments : 0;
}

int ropeFilamentsPerStrand(const QString& rope)
{
    const RopeConstruction* r = findRope(rope);
    return r ? r->perStrand : 0;
}

double ropeDiameter(const QString& rope, double filamentDiameter)
{
    const RopeConstruction* r = findRope(rope);
    return r ? r->diameterFactor * filamentDiameter : 0.0;
}

int ropeStrandIndex(const QString& rope, int filament)
{
    const int p = ropeFilamentsPerStrand(rope);
    // Filaments are numbered strand by strand: in a 3x7 rope filament 10 is position 3 of strand
    // 1. An unknown rope has p = 0, which must not be divided by.
    return p > 0 ? filament / p : 0;
}

int ropeFilamentInStrand(const QString& rope, int filament)
{
    const int p = ropeFilamentsPerStrand(rope);
    return p > 0 ? filament % p : 0;
}

double ropeStrandRadius(const QString& rope, double d, int strand)
{
    const double D = ropeDiameter(rope, d);
    if (!(D - d != 0.0))
        return 0.0;
    // A strand is (1 + kInvCos30) * d thick and three of them touch, so their centres lie at 1.244
    // d. Divided by D - d = 3.643 d this is 0.341; with the 0.158 of ropeFilamentRadius it adds up
    // to 0.5, the outline.
    if (rope == QLatin1String("3x3"))
        return (1.0 + kInvCos30) * (d / 2.0) * kInvCos30 / (D - d);
    if (rope == QLatin1String("3x7"))
        return (D / 2.0 - 1.5 * d) / (D - d);
    // Strand 0 is the core. The others touch it, so their distance is one strand diameter: 3 d
    // here, 5 d for 7x19.
    if (rope == QLatin1String("7x7"))
        return strand == 0 ? 0.0 : 3.0 * d / (D - d);
    if (rope == QLatin1String("7x19"))
        return strand == 0 ? 0.0 : 5.0 * d / (D - d);
    return 0.0;
}

double ropeStrandAngle(const QString& rope, int strand)
{
    if (rope == QLatin1String("3x3") || rope == QLatin1String("3x7"))
        return strand * 2.0 * std::numbers::pi / 3.0;
    if (rope == QLatin1String("7x7") || rope == QLatin1String("7x19"))
        return strand * std::numbers::pi / 3.0;
    return 0.0;
}

double ropeFilamentRadius(const QString& rope, double d, int k)
{
    const double D = ropeDiameter(rope, d);
    if (!(D - d != 0.0))
        return 0.0;
    // The core, the first ring of six, the outer ring.
    const double ring = k == 0 ? 0.0 : (k <= 6 ? d / (D - d) : 2.0 * d / (D - d));
    // Every filament touches the outline: half of D - d plus the filament radius is D / 2.
    if (rope == QLatin1String("1x2") || rope == QLatin1String("1x3") || rope == QLatin1String("1x4"))
        return 0.5;
    // There is no core filament here, so position 0 belongs to the ring as well and must not get
    // the radius 0.
    if (rope == QLatin1String("1x6"))
        return d / (D - d);
    if (rope == QLatin1String("3x3"))
        return (d / 2.0) * kInvCos30 / (D - d);
    if (findRope(rope) != nullptr)
        return ring;
    return 0.0;
}

double ropeFilamentAngle(const QString& rope, int k)
{
    const double pi = std::numbers::pi;
    // The angles are -90 and 90 degrees, which puts the two filaments side by side, as angles
    // count from the vertical.
    if (rope == QLatin1String("1x2"))
        return (k - 1) * pi + pi / 2.0;
    if (rope == QLatin1String("1x3") || rope == QLatin1String("3x3"))
        return k * 2.0 * pi / 3.0;
    if (rope == QLatin1String("1x4"))
        return (k - 1) * pi / 2.0;
    if (rope == QLatin1String("1x5"))
        return k == 0 ? 0.0 : (k - 1) * pi / 2.0;
    if (rope == QLatin1String("1x6"))
        return k * pi / 3.0;
    // Positions 1 to 6 step by 60 degrees, 7 to 18 by 30. The outer ring starts at 180 degrees,
    // but its twelve steps still fill each place once.
    if (findRope(rope) != nullptr)
        return k == 0 ? 0.0 : (k <= 6 ? (k - 1) * pi / 3.0 : (k - 1) * pi / 6.0);
    return 0.0;
}

double ropeLayQuantum(const QString& rope, double period, int lay)
{
    const RopeConstruction* r = findRope(rope);
    if (r == nullptr)
        return 0.0;
    // A rope with n-fold symmetry looks the same after 1/n turn, so that much per period is
    // enough: 1x19 with a period of 0.01 m gives 1 / 0.12 = 8.33 turns per metre.
    return 1.0 / (period * (lay == 0 ? r->symmetry1 : r->symmetry2));
}

Vec3<double> segmentNormal(const Vec3<double>& start, const Vec3<double>& end)
{
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    const double l = std::sqrt(dx * dx + dy * dy);
    if (l == 0.0)
        return Vec3<double>(0.0, 0.0, 0.0);
    // The direction in the x-y plane turned by a right angle, its slope in z ignored: a segment
    // along +y gives (1, 0, 0).
    return Vec3<double>(dy / l, -dx / l, 0.0);
}

}  // namespace tessaro
