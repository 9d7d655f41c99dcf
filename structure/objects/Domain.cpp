/*
 * Describes the voxel box of a structure: origin, voxel length, size and periodicity per axis,
 * plus overlap and matrix material options, with conversion between points and voxel indices.
 * DomainMode picks the authority for the size: counts in mode 0, lengths in mode 1, both stored
 * side by side in mode 2. count and axisLength apply that choice, and the geometry queries go
 * through them. The geometry setters also reset the material options, so options have to be set
 * afterwards. read takes values as they come and marks unknown modes with -1, which check rejects.
 */
#include "structure/objects/Domain.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"

#include <cmath>
#include <limits>

namespace tessaro {

namespace {

constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();

std::int32_t saturate(double t)
{
    // Converting a double outside the integer range is undefined in C++, so the limits are tested
    // before the cast, and NaN, which fails both comparisons, is caught first.
    if (std::isnan(t))
        return 0;
    if (t >= static_cast<double>(int32Max))
        return int32Max;
    if (t <= static_cast<double>(int32Min))
        return int32Min;
    return static_cast<std::int32_t>(t);
}

// Half away from zero; saturating, since a count derived from a length can
// exceed the integer range.
std::int32_t roundHalfAway(double x)
{
    return saturate(x >= 0.0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5));
}

// round(L/h) of the quotient itself: L·(1/h) rounds twice and drops decimal
// half-voxel lengths below the half. Without a voxel length there is no count.
std::int32_t countOfLength(double length, double h)
{
    return h != 0.0 ? roundHalfAway(length / h) : 0;
}

// Floor instead of a plain cast: -0.25 becomes -1, where truncation would put a point below the
// origin into voxel 0.
std::int32_t floorToInt(double x)
{
    return saturate(std::floor(x));
}

const QString axisNames[3] = {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};

// Accepts a name in any letter case or its number as text. Anything else, an empty text included,
// gives -1, which check turns into an error.
int parseDomainMode(const QString& text)
{
    const QString t = text.toLower();
    if (t == QLatin1String("voxelnumber") || t == QLatin1String("0"))
        return 0;
    if (t == QLatin1String("length") || t == QLatin1String("1"))
        return 1;
    if (t == QLatin1String("voxelnumberandlength") || t == QLatin1String("2"))
        return 2;
    return -1;
}

int parseOverlapMode(const QString& t)
{
    if (t == QLatin1String("OverlapMaterial") || t == QLatin1String("OverlapColor") || t == QLatin1String("0"))
        return 0;
    if (t == QLatin1String("NewMaterial") || t == QLatin1String("NewColor") || t == QLatin1String("1"))
        return 1;
    if (t == QLatin1String("OldMaterial") || t == QLatin1String("OldColor") || t == QLatin1String("2"))
        return 2;
    if (t == QLatin1String("GivenMaterial") || t == QLatin1String("GivenColor") || t == QLatin1String("3"))
        return 3;
    return -1;
}

QString resolvePrefix(const QString& prefix, int release)
{
    if (prefix != QLatin1String("automatic"))
        return prefix;
    return release < Release2014 ? QStringLiteral("World") : QStringLiteral("Domain");
}

// Missing keys give the getters' defaults without recording a map error.
bool boolOf(SettingsMap& map, const QString& key)
{
    return map.contains(key) ? map.getBool(key) : false;
}

double doubleOf(SettingsMap& map, const QString& key)
{
    return map.contains(key) ? map.getDouble(key) : 0.0;
}

std::int32_t intOf(SettingsMap& map, const QString& key)
{
    return map.contains(key) ? map.getInt(key) : 0;
}

QString stringOf(SettingsMap& map, const QString& key)
{
    return map.contains(key) ? map.getString(key) : QString();
}

bool outsideMaterialRange(std::int32_t id)
{
    // Taken as unsigned, so negative IDs fail as well.
    return static_cast<std::uint32_t>(id) > 15u;
}

}  // namespace

Domain::Domain()
{
    m_matrixMaterial.setPore();
}

Domain::Domain(const Domain& other)
{
    copy(other);
}

Domain& Domain::operator=(const Domain& other)
{
    if (this != &other)
        copy(other);
    return *this;
}

void Domain::copy(const Domain& other)
{
    origin = other.origin;
    periodic = other.periodic;
    legacyMaterialID = other.legacyMaterialID;
    OverlapMaterialID = other.OverlapMaterialID;
    HollowMaterialID = other.HollowMaterialID;
    DomainMode = other.DomainMode;
    OverlapMode = other.OverlapMode;
    m_lengths = other.m_lengths;
    m_counts = other.m_counts;
    m_matrixMaterial = other.m_matrixMaterial;
    setVoxelLength(other.m_voxelLength);
}

// Keeps the inverse in step with the voxel length, so other methods must not assign m_voxelLength
// directly. An h of 0 gives an inverse of 0 in place of a division by zero.
void Domain::setVoxelLength(double h)
{
    m_voxelLength = h;
    m_inverseVoxelLength = h != 0.0 ? 1.0 / h : 0.0;
}

// Runs at the end of each geometry setter, so overlap, hollow and matrix settings made before such
// a call are lost.
void Domain::resetOptions()
{
    OverlapMode = 0;
    legacyMaterialID = 0;
    OverlapMaterialID = 1;
    HollowMaterialID = 0;
    m_matrixMaterial.setPore();
}

void Domain::setByVoxelNumber(const Vec3<double>& origin_, std::int32_t nx, std::int32_t ny, std::int32_t nz,
                              double h, const std::array<bool, 3>& periodic_)
{
    origin = origin_;
    periodic = periodic_;
    setVoxelLength(h);
    m_counts = {nx, ny, nz};
    for (int i = 0; i < 3; ++i)
        m_lengths[i] = m_counts[i] * h;
    DomainMode = 0;
    resetOptions();
}

void Domain::setByLength(const Vec3<double>& origin_, const Vec3<double>& lengths_, double h,
                         const std::array<bool, 3>& periodic_)
{
    origin = origin_;
    periodic = periodic_;
    setVoxelLength(h);
    // The length is kept as given and only the count is rounded, so m_counts times h can differ
    // from it.
    m_lengths = lengths_;
    for (int i = 0; i < 3; ++i)
        m_counts[i] = countOfLength(m_lengths[i], m_voxelLength);
    DomainMode = 1;
    resetOptions();
}

void Domain::setAll(const Vec3<double>& origin_, const Vec3<double>& lengths_, std::int32_t nx, std::int32_t ny,
                    std::int32_t nz, double h, const std::array<bool, 3>& periodic_)
{
    origin = origin_;
    periodic = periodic_;
    setVoxelLength(h);
    m_lengths = lengths_;
    m_counts = {nx, ny, nz};
    DomainMode = 2;
    resetOptions();
}

// Replays the setter that fits the other domain's mode, so the derived side is computed anew,
// whereas copy takes the members over as they are. With an unknown mode this domain keeps its
// geometry and DomainMode.
void Domain::assignFrom(const Domain& other)
{
    switch (other.DomainMode) {
    case 0:
        setByVoxelNumber(other.origin, other.m_counts[0], other.m_counts[1], other.m_counts[2], other.m_voxelLength,
                         other.periodic);
        break;
    case 1:
        setByLength(other.origin, other.lengths(), other.m_voxelLength, other.periodic);
        break;
    case 2:
        setAll(other.origin, other.m_lengths, other.m_counts[0], other.m_counts[1], other.m_counts[2],
               other.m_voxelLength, other.periodic);
        break;
    default:
        break;
    }
    // Must follow the switch, because the setters above reset these options.
    legacyMaterialID = other.legacyMaterialID;
    m_matrixMaterial = other.m_matrixMaterial;
    OverlapMode = other.OverlapMode;
    OverlapMaterialID = other.OverlapMaterialID;
    HollowMaterialID = other.HollowMaterialID;
}

// Writes count and length together so that they agree in each mode; in mode 1, with a positive
// voxel length, count gets n back by rounding the quotient.
void Domain::setNX(std::int32_t n)
{
    m_counts[0] = n;
    m_lengths.x = n * m_voxelLength;
}

void Domain::setNY(std::int32_t n)
{
    m_counts[1] = n;
    m_lengths.y = n * m_voxelLength;
}

void Domain::setNZ(std::int32_t n)
{
    m_counts[2] = n;
    m_lengths.z = n * m_voxelLength;
}

// Switches only which stored values are used; neither counts nor lengths are recomputed.
void Domain::setDomainMode(int mode)
{
    DomainMode = mode;
}

const ConstituentMaterial& Domain::getMatrixMaterial() const
{
    return m_matrixMaterial;
}

void Domain::setMatrixMaterial(const ConstituentMaterial& material)
{
    m_matrixMaterial = material;
}

double Domain::voxelLength() const
{
    return m_voxelLength;
}

double Domain::inverseVoxelLength() const
{
    return m_inverseVoxelLength;
}

// In mode 1 the count is derived from the length on each call, so m_counts is not consulted.
std::int32_t Domain::count(int axis) const
{
    if (DomainMode == 1)
        return countOfLength(m_lengths[axis], m_voxelLength);
    return m_counts[axis];
}

double Domain::axisLength(int axis) const
{
    if (DomainMode == 0)
        return m_counts[axis] * m_voxelLength;
    return m_lengths[axis];
}

Vec3<double> Domain::lengths() const
{
    return {axisLength(0), axisLength(1), axisLength(2)};
}

std::int32_t Domain::getNX() const
{
    return count(0);
}

std::int32_t Domain::getNY() const
{
    return count(1);
}

std::int32_t Domain::getNZ() const
{
    return count(2);
}

std::int64_t Domain::voxelCount() const
{
    // Widening the first factor makes the whole product 64-bit: 2000 voxels per axis are
    // 8,000,000,000, beyond the 32-bit range.
    return static_cast<std::int64_t>(count(0)) * count(1) * count(2);
}

// Centre of the voxel grid, not of the given length: in mode 1 a length of 10 with h = 4 rounds
// 2.5 to 3 voxels, so the centre lies 6 from the origin, not 5.
Vec3<double> Domain::center() const
{
    Vec3<double> c;
    for (int i = 0; i < 3; ++i)
        c[i] = origin[i] + count(i) * m_voxelLength / 2.0;
    return c;
}

// Borders count as inside at both ends, and periodicity plays no part; a point that should be
// folded has to be wrapped first.
bool Domain::contains(const Vec3<double>& p) const
{
    for (int i = 0; i < 3; ++i) {
        if (p[i] < origin[i] || p[i] > origin[i] + count(i) * m_voxelLength)
            return false;
    }
    return true;
}

// Overwrites p with its coordinates in voxel units, which voxelIndexAndOffset relies on. The index
// is not limited to the grid and may be negative.
Vec3<std::int32_t> Domain::toVoxelCoordinates(Vec3<double>& p) const
{
    Vec3<std::int32_t> index;
    for (int i = 0; i < 3; ++i) {
        const double u = (p[i] - origin[i]) * m_inverseVoxelLength;
        p[i] = u;
        const std::int32_t n = count(i);
        // A point exactly on the upper border of a non-periodic axis belongs to the last voxel:
        // with n = 10, u = 10 gives 9. A periodic axis keeps 10, which wrapIndex folds to 0.
        index[i] = (!periodic[i] && u == static_cast<double>(n)) ? n - 1 : floorToInt(u);
    }
    return index;
}

// Changes p and index even when the result is false. Nothing is wrapped, so an index beyond a
// periodic border also fails.
bool Domain::voxelIndexChecked(Vec3<double>& p, Vec3<std::int32_t>& index) const
{
    index = toVoxelCoordinates(p);
    for (int i = 0; i < 3; ++i) {
        if (index[i] < 0 || index[i] >= count(i))
            return false;
    }
    return true;
}

Vec3<std::int32_t> Domain::voxelIndexAndOffset(Vec3<double>& p, Vec3<double>& offset) const
{
    const Vec3<std::int32_t> index = toVoxelCoordinates(p);
    // p is already in voxel units here, so the offset is the fraction inside the voxel: 2.75 gives
    // 0.75, and -0.25 gives 0.75 in voxel -1. On a non-periodic upper border it is 1.
    for (int i = 0; i < 3; ++i)
        offset[i] = p[i] - index[i];
    return index;
}

// Tries b and, on each periodic axis, its image one period towards a, at most 8 combinations. That
// finds the nearest image if the points are no more than one period apart on those axes. With
// length 10, a = 1 and b = 9 the differences are -2 and 8, giving 4.
double Domain::periodicDistanceSquared(const Vec3<double>& a, const Vec3<double>& b) const
{
    std::array<std::array<double, 2>, 3> offsets{};
    std::array<int, 3> choices{};
    for (int i = 0; i < 3; ++i) {
        if (!periodic[i]) {
            offsets[i] = {0.0, 0.0};
            choices[i] = 1;
        } else if (b[i] > a[i]) {
            offsets[i] = {-axisLength(i), 0.0};
            choices[i] = 2;
        } else {
            offsets[i] = {0.0, axisLength(i)};
            choices[i] = 2;
        }
    }
    double best = std::numeric_limits<double>::max();
    for (int ix = 0; ix < choices[0]; ++ix) {
        for (int iy = 0; iy < choices[1]; ++iy) {
            for (int iz = 0; iz < choices[2]; ++iz) {
                const double dx = b.x + offsets[0][ix] - a.x;
                const double dy = b.y + offsets[1][iy] - a.y;
                const double dz = b.z + offsets[2][iz] - a.z;
                const double d2 = dx * dx + dy * dy + dz * dz;
                if (d2 < best)
                    best = d2;
            }
        }
    }
    return best;
}

void Domain::neighbours(std::int32_t x, std::int32_t y, std::int32_t z, int connectivity,
                        std::vector<Vec3<std::int32_t>>& list) const
{
    // Faces, then edges, then corners; the order is part of the contract.
    static constexpr int offsets[26][3] = {
        {-1, 0, 0},  {1, 0, 0},   {0, -1, 0},  {0, 1, 0},  {0, 0, -1},  {0, 0, 1},   {-1, -1, 0},
        {1, -1, 0},  {1, 1, 0},   {-1, 1, 0},  {-1, 0, -1}, {1, 0, -1}, {-1, 0, 1},  {1, 0, 1},
        {0, 1, 1},   {0, -1, -1}, {0, 1, -1},  {0, -1, 1}, {1, 1, 1},   {-1, -1, -1}, {1, -1, -1},
        {-1, 1, -1}, {-1, -1, 1}, {1, 1, -1},  {1, -1, 1}, {-1, 1, 1}};
    list.clear();
    // A connectivity of 2 or more takes all 26 offsets, 1 adds the 12 edges to the 6 faces, and 0
    // or less leaves the faces.
    const int candidates = connectivity >= 2 ? 26 : (connectivity >= 1 ? 18 : 6);
    for (int k = 0; k < candidates; ++k) {
        // 64-bit sums: an index at the integer limit must not overflow.
        const std::int64_t c[3] = {std::int64_t{x} + offsets[k][0], std::int64_t{y} + offsets[k][1],
                                   std::int64_t{z} + offsets[k][2]};
        bool inRange = true;
        Vec3<std::int32_t> index;
        for (int i = 0; i < 3; ++i) {
            if (c[i] < int32Min || c[i] > int32Max)
                inRange = false;
            else
                index[i] = static_cast<std::int32_t>(c[i]);
        }
        // Neighbours beyond a non-periodic border are dropped, those beyond a periodic one are
        // folded back. On a periodic axis of two voxels the steps -1 and 1 reach the same voxel,
        // so it can appear twice.
        if (inRange && wrapIndex(index))
            list.push_back(index);
    }
}

bool Domain::wrapIndexAxis(std::int32_t& i, int axis) const
{
    const std::int32_t n = count(axis);
    // An empty axis has no valid index, and this test also keeps the modulo below from dividing by
    // zero.
    if (n <= 0)
        return false;
    if (!periodic[axis])
        return i >= 0 && i < n;
    // The C++ remainder takes the sign of i: with n = 10, 23 gives 3 and -1 gives -1, which the
    // correction turns into 9.
    i %= n;
    if (i < 0)
        i += n;
    return true;
}

bool Domain::wrapIndex(Vec3<std::int32_t>& index) const
{
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
        if (!wrapIndexAxis(index[i], i))
            ok = false;
    }
    return ok;
}

bool Domain::wrapIndexX(std::int32_t& i) const
{
    return wrapIndexAxis(i, 0);
}

bool Domain::wrapIndexY(std::int32_t& i) const
{
    return wrapIndexAxis(i, 1);
}

bool Domain::wrapIndexZ(std::int32_t& i) const
{
    return wrapIndexAxis(i, 2);
}

// Folds p by whole periods and adds the removed distance to shift, so p plus the added shift is
// the original point up to rounding. A non-periodic axis accepts both borders and changes nothing,
// while a periodic one also moves a point at hi. With lo = 0, hi = 10 and period 10, p = 23 ends
// at 3 with shift 20, and p = -3 at 7 with shift -10.
bool Domain::wrapAxis(double& p, double& shift, int axis) const
{
    const double lo = origin[axis];
    const double hi = lo + count(axis) * m_voxelLength;
    if (!periodic[axis])
        return !(p > hi || p < lo);
    const double period = axisLength(axis);
    // Without a positive period or a finite point there is nothing to wrap to.
    if (!(period > 0.0) || !std::isfinite(p))
        return false;

    // Whole periods one at a time keep the usual small moves exact; a point
    // many periods away jumps by fmod, so the loops always end.
    constexpr int maxSteps = 16;
    int steps = 0;
    while (p >= hi && steps < maxSteps) {
        p -= period;
        shift += period;
        ++steps;
    }
    // Still too far after 16 steps: with the box from 0 to 10, 1005 has come down to 845, and fmod
    // leaves 5 with a total shift of 1000.
    if (p >= hi) {
        const double before = p;
        p = lo + std::fmod(p - lo, period);
        shift += before - p;
    }
    steps = 0;
    while (p < lo && steps < maxSteps) {
        p += period;
        shift -= period;
        ++steps;
    }
    if (p < lo) {
        const double before = p;
        // fmod keeps the sign of its first argument, so r is zero or negative here, and a negative
        // one needs a period added.
        const double r = std::fmod(p - lo, period);
        p = r < 0.0 ? lo + r + period : lo + r;
        if (p < lo)
            p = lo;
        shift += before - p;
    }
    return true;
}

bool Domain::wrapPoint(Vec3<double>& p) const
{
    Vec3<double> shift;
    return wrapPointWithShift(p, shift);
}

// Adds to the shift passed in without clearing it, so the caller supplies the start value. All
// three axes are handled even if one fails.
bool Domain::wrapPointWithShift(Vec3<double>& p, Vec3<double>& shift) const
{
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
        if (!wrapAxis(p[i], shift[i], i))
            ok = false;
    }
    return ok;
}

// Fills the members from the map without validating them, which is left to check. Push and pop
// must stay paired: an early return between them would leave the map inside the prefix.
void Domain::read(SettingsMap& map, int release, QString prefix)
{
    prefix = resolvePrefix(prefix, release);
    if (!prefix.isEmpty())
        map.push(prefix);

    for (int i = 0; i < 3; ++i) {
        periodic[i] = boolOf(map, QStringLiteral("Periodic") + axisNames[i]);
        origin[i] = doubleOf(map, QStringLiteral("Origin") + axisNames[i]);
    }
    setVoxelLength(doubleOf(map, QStringLiteral("VoxelLength")));

    const QString modeKey = release < Release2014 ? QStringLiteral("WorldMode") : QStringLiteral("DomainMode");
    DomainMode = parseDomainMode(stringOf(map, modeKey));
    // An unknown mode reads neither side, and m_counts and m_lengths keep their earlier values.
    const bool readCounts = DomainMode == 0 || DomainMode == 2;
    const bool readLengths = DomainMode == 1 || DomainMode == 2;
    for (int i = 0; i < 3; ++i) {
        if (readCounts)
            m_counts[i] = intOf(map, QStringLiteral("N") + axisNames[i]);
        if (readLengths)
            m_lengths[i] = doubleOf(map, QStringLiteral("Length") + axisNames[i]);
    }
    for (int i = 0; i < 3; ++i) {
        if (DomainMode == 0)
            m_lengths[i] = m_counts[i] * m_voxelLength;
        else if (DomainMode == 1)
            m_counts[i] = countOfLength(m_lengths[i], m_voxelLength);
    }

    OverlapMode = release <= Release2012R2 ? 0 : parseOverlapMode(stringOf(map, QStringLiteral("OverlapMode")));

    // Before Release2015 the matrix is a plain ID: under Material in Release2014, under Color in
    // Release2013, and 0 for the others. Later releases read a full material record and set the ID
    // to 0.
    if (release < Release2015) {
        m_matrixMaterial.setPore();
        if (release == Release2014)
            legacyMaterialID = intOf(map, QStringLiteral("Material"));
        else if (release == Release2013)
            legacyMaterialID = intOf(map, QStringLiteral("Color"));
        else
            legacyMaterialID = 0;
    } else {
        m_matrixMaterial.read(map, release, QStringLiteral("Material"));
        legacyMaterialID = 0;
    }

    if (OverlapMode == 3)
        OverlapMaterialID = intOf(map, QStringLiteral("OverlapMaterialID"));
    HollowMaterialID = release < Release2015 ? 0 : intOf(map, QStringLiteral("HollowMaterialID"));

    if (!prefix.isEmpty())
        map.pop(prefix);
}

void Domain::write(SettingsMap& map, int release, QString prefix) const
{
    prefix = resolvePrefix(prefix, release);
    if (!prefix.isEmpty())
        map.push(prefix);

    for (int i = 0; i < 3; ++i)
        map.put(QStringLiteral("Periodic") + axisNames[i], static_cast<bool>(periodic[i]));
    for (int i = 0; i < 3; ++i)
        map.put(QStringLiteral("Origin") + axisNames[i], origin[i]);
    map.put(QStringLiteral("VoxelLength"), m_voxelLength);
    map.put(QStringLiteral("DomainMode"), domainModeName(DomainMode));
    // Writes only the values the mode takes as given; read derives the others again.
    if (DomainMode == 0 || DomainMode == 2) {
        for (int i = 0; i < 3; ++i)
            map.put(QStringLiteral("N") + axisNames[i], static_cast<int>(m_counts[i]));
    }
    if (DomainMode == 1 || DomainMode == 2) {
        for (int i = 0; i < 3; ++i)
            map.put(QStringLiteral("Length") + axisNames[i], m_lengths[i]);
    }
    // The material's writer normalises the record it writes; the domain's own
    // stays as it is.
    ConstituentMaterial material = m_matrixMaterial;
    material.write(map, QStringLiteral("Material"));
    map.put(QStringLiteral("OverlapMode"), overlapModeName(OverlapMode));
    if (OverlapMode == 3)
        map.put(QStringLiteral("OverlapMaterialID"), static_cast<int>(OverlapMaterialID));
    map.put(QStringLiteral("HollowMaterialID"), static_cast<int>(HollowMaterialID));

    if (!prefix.isEmpty())
        map.pop(prefix);
}

bool Domain::check(QString& errorText) const
{
    if (OverlapMode == -1) {
        errorText = QStringLiteral("The OverlapMode must be 'OverlapMaterial', 'NewMaterial' or 'OldMaterial'.");
        return false;
    }
    if (DomainMode == -1) {
        errorText =
            QStringLiteral("The DomainMode must be 'VoxelNumber', 'Length' or 'VoxelNumberAndLength'.");
        return false;
    }
    if (OverlapMode == 3 && outsideMaterialRange(OverlapMaterialID)) {
        errorText = QStringLiteral("The 'OverlapMaterialID' must be in the range from 0 to 15.");
        return false;
    }
    // The structure grid holds material IDs 0 to 15 only; these two are
    // written into it as they stand.
    if (outsideMaterialRange(HollowMaterialID)) {
        errorText = QStringLiteral("The 'HollowMaterialID' must be in the range from 0 to 15.");
        return false;
    }
    if (outsideMaterialRange(legacyMaterialID)) {
        errorText = QStringLiteral("The matrix material ID must be in the range from 0 to 15.");
        return false;
    }
    // Counts are tested unless the mode is Length, and lengths unless it is VoxelNumber, so mode 2
    // needs both.
    if (DomainMode != 1 && (m_counts[0] < 1 || m_counts[1] < 1 || m_counts[2] < 1)) {
        errorText = QStringLiteral("Domain dimensions must be larger than 0");
        return false;
    }
    // The negated comparison also rejects NaN, which a test for x <= 0 would let through.
    if (DomainMode != 0 && !(m_lengths.x > 0.0 && m_lengths.y > 0.0 && m_lengths.z > 0.0)) {
        errorText = QStringLiteral("Domain side lengths must be larger than 0");
        return false;
    }
    if (!(m_voxelLength > 0.0)) {
        errorText = QStringLiteral("Voxel length must be positive.");
        return false;
    }
    return m_matrixMaterial.check(errorText);
}

// Each mode name goes back through parseDomainMode to the same number, and Undefined gives -1.
QString Domain::domainModeName(int mode)
{
    switch (mode) {
    case 0:
        return QStringLiteral("VoxelNumber");
    case 1:
        return QStringLiteral("Length");
    case 2:
        return QStringLiteral("VoxelNumberAndLength");
    default:
        return QStringLiteral("Undefined");
    }
}

QString Domain::overlapModeName(int mode)
{
    switch (mode) {
    case 0:
        return QStringLiteral("OverlapMaterial");
    case 1:
        return QStringLiteral("NewMaterial");
    case 2:
        return QStringLiteral("OldMaterial");
    case 3:
        return QStringLiteral("GivenMaterial");
    default:
        return QStringLiteral("Undefined");
    }
}

}  // namespace tessaro
