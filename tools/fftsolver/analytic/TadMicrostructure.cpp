#include "tools/fftsolver/analytic/TadMicrostructure.h"

#include "tools/fftsolver/analytic/KeyWordsTessaroAF.h"
#include "tools/fftsolver/analytic/TadParser.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>

namespace tessaro::fft {

namespace {

constexpr double kFourPiThirds = 4.1887902047863905;
constexpr int kColourCount = 16;

std::unique_ptr<TadStruct> parseFile(const std::string& fileName)
{
    std::ifstream in(fileName);
    if (!in)
        throw TadError("The file " + fileName + " could not be opened for reading!");
    return std::make_unique<TadStruct>(in, std::string());
}

std::uint32_t objectCount(const TadStruct& root)
{
    const auto it = root.values.find("NumberOfObjects");
    return it == root.values.end() ? 0u : static_cast<std::uint32_t>(textToInt(it->second));
}

const TadStruct& objectBlock(const TadStruct& root, std::uint32_t number)
{
    return *root.children.at("Object" + std::to_string(number));
}

// Three comma-joined numbers of the value's first word; missing pieces 0.
Vector3 vectorOf(const std::string& value)
{
    const std::vector<std::string> pieces = splitText(firstWord(value), ",");
    Vector3 v{0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < 3 && i < pieces.size(); ++i)
        v[i] = textToDouble(pieces[i]);
    return v;
}

class ObjectKeys
{
public:
    ObjectKeys(const TadStruct& block, std::uint32_t number)
        : m_block(block)
        , m_number(number)
    {
    }
    bool has(const char* key) const { return m_block.values.count(key) > 0; }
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
// two voxels).
std::int32_t voxelCount(const TadStruct& domain, const char* countKey, const char* lengthKey, double voxelLength)
{
    if (domain.values.count(countKey))
        return textToInt(domain.values.at(countKey));
    const long double n =
        std::round(static_cast<long double>(textToDouble(domain.values.at(lengthKey))) / voxelLength);
    if (!(n >= 0.0L && n <= static_cast<long double>(std::numeric_limits<std::int32_t>::max())))
        throw TadError(std::string("The domain's ") + lengthKey + " over its VoxelLength gives no voxel count");
    return static_cast<std::int32_t>(n);
}

}  // namespace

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

double ellipsoidVolume(const std::vector<double>& d)
{
    const auto at = [&d](std::size_t i) { return i < d.size() ? d[i] : 0.0; };
    return kFourPiThirds * (at(0) / 2.0) * (at(1) / 2.0) * (at(2) / 2.0);
}

TadMicrostructure::TadMicrostructure(const std::string& fileName)
{
    checkObjectTypes(fileName);
    if (!allTypesSupported)
        return;
    readDomain(fileName);
    readObjects(fileName);
    groupInclusions();
}

void TadMicrostructure::checkObjectTypes(const std::string& fileName)
{
    const std::unique_ptr<TadStruct> root = parseFile(fileName);
    allTypesSupported = true;
    numberOfObjects = objectCount(*root);
    for (std::uint32_t i = 1; i <= numberOfObjects && i != 0; ++i) {
        const std::string type = firstWord(objectBlock(*root, i).values.at("Type"));
        bool known = false;
        for (const char* kind : {"Ellipsoid", "Sphere", "ShortCircularFiber", "InfiniteCircularFiber"})
            known = known || type.find(kind) != std::string::npos;
        if (!known)
            allTypesSupported = false;
    }
}

void TadMicrostructure::readDomain(const std::string& fileName)
{
    const std::unique_ptr<TadStruct> root = parseFile(fileName);
    const TadStruct& domain = *root->children.at("Domain");
    originX = textToDouble(domain.values.at("OriginX"));
    originY = textToDouble(domain.values.at("OriginY"));
    originZ = textToDouble(domain.values.at("OriginZ"));
    periodicX = textIsNotFalse(domain.values.at("PeriodicX"));
    periodicY = textIsNotFalse(domain.values.at("PeriodicY"));
    periodicZ = textIsNotFalse(domain.values.at("PeriodicZ"));
    voxelLength = textToDouble(domain.values.at("VoxelLength"));
    nx = voxelCount(domain, "NX", "LengthX", voxelLength);
    ny = voxelCount(domain, "NY", "LengthY", voxelLength);
    nz = voxelCount(domain, "NZ", "LengthZ", voxelLength);
}

void TadMicrostructure::readObjects(const std::string& fileName)
{
    const std::unique_ptr<TadStruct> root = parseFile(fileName);
    numberOfObjects = objectCount(*root);
    inclusions.assign(numberOfObjects, TadInclusion());
    positions.assign(numberOfObjects, Vector3{0.0, 0.0, 0.0});
    for (std::uint32_t i = 1; i <= numberOfObjects && i != 0; ++i) {
        const TadStruct& block = objectBlock(*root, i);
        const ObjectKeys keys(block, i);
        std::int32_t id = 0;
        if (keys.has("MaterialID"))
            id = textToInt(keys.text("MaterialID"));
        else
            keys.report("Could not find Material for Object");
        if (id < 0 || id >= kColourCount)
            throw TadError("The MaterialID " + std::to_string(id) + " of Object" + std::to_string(i) +
                           " lies outside 0 to 15");
        const std::string type = firstWord(block.values.at("Type"));
        TadInclusion& inclusion = inclusions[i - 1];
        Vector3& position = positions[i - 1];
        if (type.find("Ellipsoid") != std::string::npos) {
            std::vector<double> d{0.0, 0.0, 0.0};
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
            const bool both = keys.has("Point1") && keys.has("Point2");
            const Vector3 p1 = keys.vector("Point1", "Could not find Point1 for Object");
            const Vector3 p2 = keys.vector("Point2", "Could not find Point2 for Object");
            std::string end1, end2;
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

void TadMicrostructure::groupInclusions()
{
    groups.clear();
    for (std::size_t a = 0; a < numberOfObjects; ++a) {
        if (!isInsideDomain(a))
            continue;
        const TadInclusion& object = inclusions[a];
        bool placed = false;
        for (auto& group : groups) {
            const TadInclusion& key = inclusions[static_cast<std::size_t>(group.front())];
            if (key.materialId == object.materialId && approxEqualSequences(key.diameters, object.diameters)) {
                group.push_back(static_cast<std::int32_t>(a));
                placed = true;
                break;
            }
        }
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

std::vector<std::vector<double>> TadMicrostructure::groupDiameters() const
{
    std::vector<std::vector<double>> d;
    for (const auto& group : groups)
        d.push_back(inclusions[static_cast<std::size_t>(group.front())].diameters);
    return d;
}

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
        const double share = volume * f[k] / total;
        const double members = static_cast<double>(groups[k].size());
        const auto at = [&](std::size_t i) { return i < d[k].size() ? d[k][i] : 0.0; };
        double e = std::max({at(0), at(1), at(2)});
        std::vector<double> r{e, e, e};
        double w = members * ellipsoidVolume(r);
        for (int step = 0; step < 9999 && w > share; ++step) {
            e *= 0.95;
            r = {std::max(e, at(0)), std::max(e, at(1)), std::max(e, at(2))};
            w = members * ellipsoidVolume(r);
        }
        result.push_back(r);
    }
    return result;
}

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

std::vector<double> TadMicrostructure::inclusionVolumeFractions() const
{
    const double volume = domainVolume();
    std::vector<double> f;
    for (const TadInclusion& inclusion : inclusions)
        f.push_back(ellipsoidVolume(inclusion.diameters) / volume);
    return f;
}

std::array<std::array<double, 3>, 3> TadMicrostructure::orientationTensor() const
{
    std::array<std::array<double, 3>, 3> a{};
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

bool TadMicrostructure::hasSingleSpheroidGroup() const
{
    if (groups.size() != 1)
        return false;
    const std::vector<double>& d = inclusions[static_cast<std::size_t>(groups.front().front())].diameters;
    return d.size() >= 3 && approxEqual(d[1], d[2]);
}

}  // namespace tessaro::fft
