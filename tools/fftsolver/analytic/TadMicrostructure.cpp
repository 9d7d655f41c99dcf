/*
 * Reads an analytic-object file into a voxel domain and a list of ellipsoids and derives from them
 * the volume fractions, distribution shapes and orientation data of the estimates. The constructor
 * checks the object kinds, then reads the domain and the objects and groups them; each reading
 * step parses the file again and drops its tree at the end. Grouping needs both the domain and the
 * objects, because it leaves out objects positioned outside. The groups hold indices into the
 * inclusion list, so that list must not be reordered or shortened without grouping again. Group
 * queries go through these indices, the other queries over all inclusions.
 */
#include "tools/fftsolver/analytic/TadMicrostructure.h"

#include "tools/fftsolver/analytic/KeyWordsTessaroAF.h"
#include "tools/fftsolver/analytic/TadParser.h"
#include "tools/fftsolver/input/TextConversions.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>

namespace tessaro::fft {

namespace {

constexpr double kFourPiThirds = 4.1887902047863905;
constexpr int kColourCount = 16;

// The caller owns the tree. Blocks and texts looked up in it are handed around as references, so
// the returned pointer has to stay alive for as long as they are used.
std::unique_ptr<TadStruct> parseFile(const std::string& fileName)
{
    std::ifstream in(fileName);
    if (!in)
        throw TadError("The file " + fileName + " could not be opened for reading!");
    return std::make_unique<TadStruct>(in, std::string());
}

// The reader's refusal: what is wrong, then the file, what was found there
// and what was expected.
[[noreturn]] void refuse(const std::string& fileName, const std::string& message, const std::string& found,
                         const std::string& expected)
{
    throw TadError(message + " (file '" + fileName + "', found " + found + ", expected " + expected + ")");
}

// Returns a reference into the block. The iterator is dereferenced only for a key that was found,
// since refuse does not return. A key that is present with an unusable value passes here and is
// left to the caller.
const std::string& requiredValue(const TadStruct& block, const std::string& blockName, const std::string& key,
                                 const std::string& fileName, const std::string& expected)
{
    const auto it = block.values.find(key);
    if (it == block.values.end())
        refuse(fileName, "The key " + key + " of block " + blockName + " is missing", "no line " + key, expected);
    return it->second;
}

// Group indices are 32-bit signed, so no more objects than that.
std::uint32_t objectCount(const TadStruct& root, const std::string& fileName)
{
    // A file without the key counts as one with 0 objects and is not refused; the loops over the
    // objects then do nothing and no groups arise.
    const auto it = root.values.find("NumberOfObjects");
    if (it == root.values.end())
        return 0u;
    const std::optional<std::int64_t> n = wholeInteger(it->second);
    if (!n || *n < 0 || *n > std::numeric_limits<std::int32_t>::max())
        refuse(fileName, "NumberOfObjects is not a count", "NumberOfObjects '" + it->second + "'",
               "a whole number 0 to " + std::to_string(std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::uint32_t>(*n);
}

// The names of the blocks "Object<n>" the file holds, in number order.
std::string objectBlockNames(const TadStruct& root)
{
    // Sorting by the number first puts Object2 before Object10, which sorting by name would not.
    std::vector<std::pair<std::int64_t, std::string>> blocks;
    for (const auto& entry : root.children) {
        const std::string& name = entry.first;
        if (name.rfind("Object", 0) != 0)
            continue;
        // Names whose rest after "Object" is no whole number are left out of the message.
        if (const std::optional<std::int64_t> n = wholeInteger(name.substr(6)))
            blocks.emplace_back(*n, name);
    }
    if (blocks.empty())
        return "no block Object<n>";
    std::sort(blocks.begin(), blocks.end());
    std::string names = "the blocks";
    // Keeps the message short for large files: of 10 blocks the first 8 are named, followed by
    // "and 2 more".
    const std::size_t shown = std::min<std::size_t>(blocks.size(), 8);
    for (std::size_t i = 0; i < shown; ++i)
        names += (i ? ", " : " ") + blocks[i].second;
    return blocks.size() > shown ? names + " and " + std::to_string(blocks.size() - shown) + " more" : names;
}

// Objects are looked up by number, so a gap is an error even if enough blocks exist. With
// NumberOfObjects 3 and the blocks Object1, Object2 and Object4, the lookup of Object3 throws and
// the message lists the three blocks found.
const TadStruct& objectBlock(const TadStruct& root, std::uint32_t number, std::uint32_t count,
                             const std::string& fileName)
{
    const std::string name = "Object" + std::to_string(number);
    const auto it = root.children.find(name);
    if (it == root.children.end())
        refuse(fileName, "The block " + name + " is missing",
               "NumberOfObjects " + std::to_string(count) + " and " + objectBlockNames(root),
               "the blocks Object1 to Object" + std::to_string(count) + ", numbered without gaps");
    return *it->second;
}

const std::string& objectType(const TadStruct& block, std::uint32_t number, const std::string& fileName)
{
    return requiredValue(block, "Object" + std::to_string(number), "Type", fileName,
                         "Type and the object's kind, such as Sphere, Ellipsoid, ShortCircularFiber or "
                         "InfiniteCircularFiber");
}

const TadStruct& domainBlock(const TadStruct& root, const std::string& fileName)
{
    const auto it = root.children.find("Domain");
    if (it == root.children.end())
        refuse(fileName, "The block Domain is missing", "no block <Domain>",
               "a block Domain with OriginX, OriginY, OriginZ, PeriodicX, PeriodicY, PeriodicZ, VoxelLength and NX "
               "or LengthX per axis");
    return *it->second;
}

// A finite number of the domain, the whole value.
double domainNumber(const TadStruct& domain, const std::string& key, const std::string& fileName)
{
    const std::string& text = requiredValue(domain, "Domain", key, fileName, key + " and a number");
    // Domain values must be numbers as a whole, because all volume fractions depend on them;
    // object values go through textToDouble and are not checked here.
    const std::optional<double> value = wholeFiniteNumber(text);
    if (!value)
        refuse(fileName, "The key " + key + " of block Domain is not a number", key + " '" + text + "'",
               "a finite decimal number");
    return *value;
}

// Three comma-joined numbers of the value's first word; missing pieces 0.
Vector3 vectorOf(const std::string& value)
{
    const std::vector<std::string> pieces = splitText(firstWord(value), ",");
    Vector3 v{0.0, 0.0, 0.0};
    // Pieces after the third are ignored, and "1,2" gives (1, 2, 0).
    for (std::size_t i = 0; i < 3 && i < pieces.size(); ++i)
        v[i] = textToDouble(pieces[i]);
    return v;
}

// Access to one object's keys that replaces missing ones by zeros and reports them. The messages
// end in "Object", so that report completes them with the number, as in "Could not find Position
// for Object3". It keeps only a reference to the block and must not outlive the parsed tree.
class ObjectKeys
{
public:
    ObjectKeys(const TadStruct& block, std::uint32_t number)
        : m_block(block)
        , m_number(number)
    {
    }
    bool has(const char* key) const { return m_block.values.count(key) > 0; }
    // The key must exist, since at() throws otherwise; callers test has() first.
    const std::string& text(const char* key) const { return m_block.values.at(key); }
    void report(const char* message) const { std::cerr << message << m_number << std::endl; }
    double number(const char* key, const char* message) const
    {
        if (has(key))
            return textToDouble(text(key));
        report(message);
        return 0.0;
    }
    // The vector, or (0, 0, 0) with the message.
    Vector3 vector(const char* key, const char* message) const
    {
        if (has(key))
            return vectorOf(text(key));
        report(message);
        return {0.0, 0.0, 0.0};
    }

private:
    const TadStruct& m_block;
    std::uint32_t m_number;
};

// The voxel count along an axis: NX, or the domain length over the voxel
// length rounded to the nearest count (a truncated quotient makes 0.3/0.1
// two voxels). Counts are 32-bit signed and at least 1.
std::int32_t voxelCount(const TadStruct& domain, const std::string& countKey, const std::string& lengthKey,
                        double voxelLength, const std::string& fileName)
{
    constexpr std::int32_t kLargest = std::numeric_limits<std::int32_t>::max();
    const std::string expected = "a whole number 1 to " + std::to_string(kLargest);
    // The count key wins: if NX is there, LengthX is not looked at, even if the two disagree.
    if (domain.values.count(countKey)) {
        const std::string& text = domain.values.at(countKey);
        const std::optional<std::int64_t> n = wholeInteger(text);
        if (!n || *n > kLargest)
            refuse(fileName, "The key " + countKey + " of block Domain is not a voxel count",
                   countKey + " '" + text + "'", expected);
        if (*n < 1)
            refuse(fileName, "Domain dimensions must be larger than 0", countKey + " '" + text + "'", expected);
        return static_cast<std::int32_t>(*n);
    }
    if (!domain.values.count(lengthKey))
        refuse(fileName, "The keys " + countKey + " and " + lengthKey + " of block Domain are both missing",
               "neither line", countKey + " and a voxel count, or " + lengthKey + " and a length");
    const double length = domainNumber(domain, lengthKey, fileName);
    const std::string found = lengthKey + " " + toString(length) + " over VoxelLength " + toString(voxelLength);
    if (!(length > 0.0))
        refuse(fileName, "Domain side lengths must be larger than 0", found, "a length above 0");
    // A half rounds up: length 10 over voxel length 4 is 2.5 and gives 3 voxels. The domain is
    // then 12 long, as later steps work with the voxel count and not with the length.
    const long double n = std::round(static_cast<long double>(length) / voxelLength);
    // Has to come before the cast at the end, because converting a floating-point value that does
    // not fit the integer type is undefined. The negated comparison also catches a quotient that
    // is not a number.
    if (!(n <= static_cast<long double>(kLargest)))
        refuse(fileName, "The domain's " + lengthKey + " over its VoxelLength gives no voxel count", found,
               "at most " + std::to_string(kLargest) + " voxels");
    // Reached for lengths under half a voxel: 0.4 over 1 rounds to 0 and is refused, while 0.5
    // gives one voxel.
    if (n < 1.0L)
        refuse(fileName, "Domain dimensions must be larger than 0", found + " giving 0 voxels",
               "a length of at least half a voxel");
    return static_cast<std::int32_t>(n);
}

}  // namespace

// The tolerance is 0.1 % of the sum, so about 0.2 % of either value. 10 and 10.01 are equal
// (0.02001 > 0.01), 10 and 10.03 are not (0.02003 < 0.03).
bool approxEqual(double a, double b)
{
    return (a + b) * 0.001 > std::abs(a - b);
}

bool approxEqualSequences(const std::vector<double>& a, const std::vector<double>& b)
{
    const std::size_t m = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < m; ++i)
        if (!approxEqual(a[i], b[i]))
            return false;
    return true;
}

// Takes full diameters, hence the halving. A missing diameter counts as 0 and makes the volume 0,
// so an inclusion that was never filled adds nothing to a volume fraction.
double ellipsoidVolume(const std::vector<double>& d)
{
    const auto at = [&d](std::size_t i) { return i < d.size() ? d[i] : 0.0; };
    return kFourPiThirds * (at(0) / 2.0) * (at(1) / 2.0) * (at(2) / 2.0);
}

TadMicrostructure::TadMicrostructure(const std::string& fileName)
{
    checkObjectTypes(fileName);
    // Leaves the domain at its defaults and the lists empty, so callers have to look at
    // allTypesSupported before using any result.
    if (!allTypesSupported)
        return;
    readDomain(fileName);
    readObjects(fileName);
    // Must come last: it compares the positions from readObjects with the origin, counts and
    // periodicity from readDomain.
    groupInclusions();
}

// Goes through all objects even after an unsupported one, so a missing block or Type later in the
// file still throws instead of being hidden by the flag.
void TadMicrostructure::checkObjectTypes(const std::string& fileName)
{
    const std::unique_ptr<TadStruct> root = parseFile(fileName);
    allTypesSupported = true;
    numberOfObjects = objectCount(*root, fileName);
    for (std::uint32_t i = 1; i <= numberOfObjects && i != 0; ++i) {
        const TadStruct& block = objectBlock(*root, i, numberOfObjects, fileName);
        const std::string type = firstWord(objectType(block, i, fileName));
        bool known = false;
        // The names match anywhere in the type word. readObjects has one branch for each of these
        // four; a kind added here without a branch there would leave its inclusions with empty
        // diameters and angles.
        for (const char* kind : {"Ellipsoid", "Sphere", "ShortCircularFiber", "InfiniteCircularFiber"})
            known = known || type.find(kind) != std::string::npos;
        if (!known)
            allTypesSupported = false;
    }
}

void TadMicrostructure::readDomain(const std::string& fileName)
{
    const std::unique_ptr<TadStruct> root = parseFile(fileName);
    const TadStruct& domain = domainBlock(*root, fileName);
    originX = domainNumber(domain, "OriginX", fileName);
    originY = domainNumber(domain, "OriginY", fileName);
    originZ = domainNumber(domain, "OriginZ", fileName);
    // Any text that textIsNotFalse does not take for false makes the axis periodic, "no" included.
    const auto periodic = [&](const char* key) {
        const std::string expected = std::string(key) + " and true or false";
        return textIsNotFalse(requiredValue(domain, "Domain", key, fileName, expected));
    };
    periodicX = periodic("PeriodicX");
    periodicY = periodic("PeriodicY");
    periodicZ = periodic("PeriodicZ");
    const std::string& voxelText = requiredValue(domain, "Domain", "VoxelLength", fileName, "VoxelLength and a length");
    const std::optional<double> h = wholeFiniteNumber(voxelText);
    if (!h || !(*h > 0.0))
        refuse(fileName, "Voxel length must be positive.", "VoxelLength '" + voxelText + "'",
               "a finite decimal number above 0");
    voxelLength = *h;
    // voxelLength has to be set and found positive before this point, since voxelCount divides by
    // it.
    nx = voxelCount(domain, "NX", "LengthX", voxelLength, fileName);
    ny = voxelCount(domain, "NY", "LengthY", voxelLength, fileName);
    nz = voxelCount(domain, "NZ", "LengthZ", voxelLength, fileName);
    // Every volume fraction divides by it.
    const double volume = domainVolume();
    // A positive voxel length is not enough: 1e-120 cubed underflows to 0 and 1e110 cubed
    // overflows to infinity, and both are refused here.
    if (!(std::isfinite(volume) && volume > 0.0))
        refuse(fileName, "The domain volume VoxelLength^3 NX NY NZ is not a finite positive number",
               "VoxelLength " + toString(voxelLength) + " and " + std::to_string(nx) + " x " + std::to_string(ny) +
                   " x " + std::to_string(nz) + " voxels giving " + toString(volume),
               "a volume above 0 that a 64-bit floating-point number holds");
}

void TadMicrostructure::readObjects(const std::string& fileName)
{
    const std::unique_ptr<TadStruct> root = parseFile(fileName);
    numberOfObjects = objectCount(*root, fileName);
    // Both lists get their full size at once and are reset on a repeated call. Object i goes to
    // index i - 1, and the references taken in the loop stay valid because nothing is appended.
    inclusions.assign(numberOfObjects, TadInclusion());
    positions.assign(numberOfObjects, Vector3{0.0, 0.0, 0.0});
    for (std::uint32_t i = 1; i <= numberOfObjects && i != 0; ++i) {
        const TadStruct& block = objectBlock(*root, i, numberOfObjects, fileName);
        const ObjectKeys keys(block, i);
        // An object without MaterialID keeps material 0, which is a valid slot, so it takes part
        // in the grouping like any other.
        std::int32_t id = 0;
        if (keys.has("MaterialID"))
            id = textToInt(keys.text("MaterialID"));
        else
            keys.report("Could not find Material for Object");
        // The material table has 16 slots; the estimates would read past it.
        if (id < 0 || id >= kColourCount)
            throw TadError("The MaterialID " + std::to_string(id) + " of Object" + std::to_string(i) +
                           " lies outside 0 to 15");
        const std::string type = firstWord(objectType(block, i, fileName));
        TadInclusion& inclusion = inclusions[i - 1];
        Vector3& position = positions[i - 1];
        // The branches are not exclusive, but none of the four kind names contains another, so a
        // plain kind runs exactly one of them.
        if (type.find("Ellipsoid") != std::string::npos) {
            std::vector<double> d{0.0, 0.0, 0.0};
            // If one diameter is missing all three stay 0, and the object keeps its place in the
            // list with volume 0.
            if (keys.has("Diameter1") && keys.has("Diameter2") && keys.has("Diameter3"))
                d = {textToDouble(keys.text("Diameter1")), textToDouble(keys.text("Diameter2")),
                     textToDouble(keys.text("Diameter3"))};
            else
                keys.report("Could not find at least one of the diameters for Object");
            const Vector3 axis1 = keys.vector("Axis1", "Could not find Axis1 for Object");
            const Vector3 axis2 = keys.vector("Axis2", "Could not find Axis2 for Object");
            position = keys.vector("Position", "Could not find Position for Object");
            inclusion.materialId = id;
            inclusion.setDiameters(d);
            inclusion.setOrientationFromAxes(axis1, axis2);
        }
        if (type.find("Sphere") != std::string::npos) {
            const double d = keys.number("Diameter", "Could not find the diameter for Object");
            position = keys.vector("Position", "Could not find Position for Object");
            inclusion.initSphere(id, d);
        }
        if (type.find("ShortCircularFiber") != std::string::npos) {
            const double d = keys.number("Diameter", "Could not find the diameter for Object");
            // Noted before the points are read, since a missing point comes back as (0, 0, 0) and
            // could not be told from a real one. With only Point2 = (0, 0, 4) the fibre still gets
            // length 4 along z, but its position is the zero vector and not the midpoint (0, 0,
            // 2).
            const bool both = keys.has("Point1") && keys.has("Point2");
            const Vector3 p1 = keys.vector("Point1", "Could not find Point1 for Object");
            const Vector3 p2 = keys.vector("Point2", "Could not find Point2 for Object");
            std::string end1, end2;
            // Both end types are needed; with one missing, neither end counts as rounded and the
            // volume is that of the plain cylinder.
            if (keys.has("FiberEndType1") && keys.has("FiberEndType2")) {
                end1 = firstWord(keys.text("FiberEndType1"));
                end2 = firstWord(keys.text("FiberEndType2"));
            } else {
                keys.report("Could not find at least one Ending type for Object");
            }
            if (!both)
                keys.report("Could not determine Position for Object");
            inclusion.initShortFiber(id, d, {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]}, end1, end2);
            position = both ? Vector3{(p1[0] + p2[0]) / 2.0, (p1[1] + p2[1]) / 2.0, (p1[2] + p2[2]) / 2.0}
                            : Vector3{0.0, 0.0, 0.0};
        }
        if (type.find("InfiniteCircularFiber") != std::string::npos) {
            const double d = keys.number("Diameter", "Could not find the diameter for Object");
            const Vector3 direction = keys.vector("Direction", "Could not find Direction for Object");
            position = keys.vector("Position", "Could not find Position for Object");
            inclusion.initInfiniteFiber(id, d, direction);
        }
    }
}

// Tests only the reference point, not the extent of the body, so an inclusion that sticks out
// still counts as inside. Both faces belong to the domain: with origin 0, 10 voxels and voxel
// length 0.5, positions 0 to 5 pass. A periodic axis accepts any position.
bool TadMicrostructure::isInsideDomain(std::size_t object) const
{
    const Vector3& p = positions[object];
    const double origin[3] = {originX, originY, originZ};
    const std::int32_t n[3] = {nx, ny, nz};
    const bool periodic[3] = {periodicX, periodicY, periodicZ};
    for (int c = 0; c < 3; ++c) {
        const long double t = static_cast<long double>(p[c]) - origin[c];
        const long double extent = static_cast<long double>(n[c]) * voxelLength;
        if (!periodic[c] && (t < 0.0L || t > extent))
            return false;
    }
    return true;
}

// Puts each object into the first group that fits, or starts a new one. Orientation plays no part.
// Objects with a zero diameter end up in groups of their own, since zeros never compare equal.
void TadMicrostructure::groupInclusions()
{
    groups.clear();
    for (std::size_t a = 0; a < numberOfObjects; ++a) {
        if (!isInsideDomain(a))
            continue;
        const TadInclusion& object = inclusions[a];
        bool placed = false;
        for (auto& group : groups) {
            // Groups are created with one member, so front() exists. Comparing with the first
            // member keeps a group from drifting, but makes the result depend on file order:
            // diameters 10, 10.015, 10.03 form two groups, while 10.015, 10, 10.03 form one.
            const TadInclusion& key = inclusions[static_cast<std::size_t>(group.front())];
            if (key.materialId == object.materialId && approxEqualSequences(key.diameters, object.diameters)) {
                group.push_back(static_cast<std::int32_t>(a));
                placed = true;
                break;
            }
        }
        // The braces make a group with this index as its one member, not a group of that size.
        if (!placed)
            groups.push_back({static_cast<std::int32_t>(a)});
    }
}

double TadMicrostructure::domainVolume() const
{
    const std::int64_t voxels = static_cast<std::int64_t>(nx) * ny * nz;
    return voxelLength * voxelLength * voxelLength * static_cast<double>(voxels);
}

std::vector<std::int32_t> TadMicrostructure::groupMaterialIds() const
{
    std::vector<std::int32_t> ids;
    for (const auto& group : groups)
        ids.push_back(inclusions[static_cast<std::size_t>(group.front())].materialId);
    return ids;
}

// The first member stands for its group; the others may differ from it by the tolerance of
// approxEqual.
std::vector<std::vector<double>> TadMicrostructure::groupDiameters() const
{
    std::vector<std::vector<double>> d;
    for (const auto& group : groups)
        d.push_back(inclusions[static_cast<std::size_t>(group.front())].diameters);
    return d;
}

// Sums each member's own volume, not the first one's times the count. Overlaps and parts beyond
// the domain are not taken off, so the fractions can add up to more than 1.
std::vector<double> TadMicrostructure::groupVolumeFractions() const
{
    const double volume = domainVolume();
    std::vector<double> f;
    for (const auto& group : groups) {
        double sum = 0.0;
        for (std::int32_t member : group)
            sum += ellipsoidVolume(inclusions[static_cast<std::size_t>(member)].diameters) / volume;
        f.push_back(sum);
    }
    return f;
}

std::vector<std::vector<double>> TadMicrostructure::iddDistributionDiameters() const
{
    const std::vector<std::vector<double>> d = groupDiameters();
    const std::vector<double> f = groupVolumeFractions();
    double total = 0.0;
    for (double x : f)
        total += x;
    const double volume = domainVolume();
    std::vector<std::vector<double>> result;
    for (std::size_t k = 0; k < groups.size(); ++k) {
        // The whole domain is split among the groups in proportion to their fractions, so the
        // shares add up to the domain volume.
        const double share = volume * f[k] / total;
        const double members = static_cast<double>(groups[k].size());
        const auto at = [&](std::size_t i) { return i < d[k].size() ? d[k][i] : 0.0; };
        double e = std::max({at(0), at(1), at(2)});
        std::vector<double> r{e, e, e};
        double w = members * ellipsoidVolume(r);
        // Only the axes shorter than e shrink with it; the others stay at the inclusion's
        // diameter. One inclusion of 4 x 1 x 1 with a share of 25 starts at volume 33.5 and passes
        // 30.2 and 27.3 before 24.6 fits, giving 4 x 3.43 x 3.43. If the inclusions alone exceed
        // the share, w never gets down to it; the step limit then ends the loop with the
        // inclusion's own diameters.
        for (int step = 0; step < 9999 && w > share; ++step) {
            e *= 0.95;
            r = {std::max(e, at(0)), std::max(e, at(1)), std::max(e, at(2))};
            w = members * ellipsoidVolume(r);
        }
        result.push_back(r);
    }
    return result;
}

// In file order, so the indices stored in groups also address this list and the other per-object
// lists.
std::vector<std::vector<double>> TadMicrostructure::inclusionEulerAngles() const
{
    std::vector<std::vector<double>> angles;
    for (const TadInclusion& inclusion : inclusions)
        angles.push_back(inclusion.eulerAngles);
    return angles;
}

std::vector<std::int32_t> TadMicrostructure::inclusionMaterialIds() const
{
    std::vector<std::int32_t> ids;
    for (const TadInclusion& inclusion : inclusions)
        ids.push_back(inclusion.materialId);
    return ids;
}

std::vector<std::vector<double>> TadMicrostructure::inclusionDiameters() const
{
    std::vector<std::vector<double>> d;
    for (const TadInclusion& inclusion : inclusions)
        d.push_back(inclusion.diameters);
    return d;
}

// Objects outside the domain count here too, so the sum can be larger than that of
// groupVolumeFractions.
std::vector<double> TadMicrostructure::inclusionVolumeFractions() const
{
    const double volume = domainVolume();
    std::vector<double> f;
    for (const TadInclusion& inclusion : inclusions)
        f.push_back(ellipsoidVolume(inclusion.diameters) / volume);
    return f;
}

// Each object has the same weight, whatever its volume. The trace is 1 because the axes are unit
// vectors, and reversing an axis changes nothing: one fibre along x and one along y give the
// diagonal 0.5, 0.5, 0. A sphere has zero angles and counts as lying along x.
std::array<std::array<double, 3>, 3> TadMicrostructure::orientationTensor() const
{
    std::array<std::array<double, 3>, 3> a{};
    // Without objects the result stays all zeros; the mean below would divide 0 by 0.
    if (inclusions.empty())
        return a;
    for (const TadInclusion& inclusion : inclusions) {
        const Vector3 u = mainAxis(inclusion);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                a[i][j] += u[i] * u[j];
    }
    for (auto& row : a)
        for (double& v : row)
            v /= static_cast<double>(inclusions.size());
    return a;
}

// The first diameter is free, so spheres pass as well. A single group does not mean that all
// objects are in it, because those outside the domain belong to none.
bool TadMicrostructure::hasSingleSpheroidGroup() const
{
    if (groups.size() != 1)
        return false;
    const std::vector<double>& d = inclusions[static_cast<std::size_t>(groups.front().front())].diameters;
    return d.size() >= 3 && approxEqual(d[1], d[2]);
}

}  // namespace tessaro::fft
