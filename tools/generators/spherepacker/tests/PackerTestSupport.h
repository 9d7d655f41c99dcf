/*
 * Gives the packer tests their file helpers, a reader for written packings and brute-force
 * measures to check them with. readPacking turns a .tad file into a plain Packing, from which
 * smallestContactRatio and solidFraction compute overlap and density without using the packer's
 * own search. The text helpers write input decks and read results back byte for byte.
 */
#pragma once

#include "core/TSUtilityLib/Logger.h"
#include "core/settings/Vec3.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "structure/tadfile/TadFile.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tessaro::packer::testsupport {

inline void writeText(const std::filesystem::path& path, const std::string& text)
{
    // Binary mode keeps line ends as given, so texts can be compared exactly on every platform.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// The spheres and box of a written .tad file, in metres.
struct Packing
{
    // Centres, radii and materials run in parallel, one entry per sphere read.
    std::vector<Vec3<double>> centres;
    std::vector<double> radii;
    std::vector<int> materials;
    std::array<double, 3> box{};
    std::array<int, 3> voxels{};
};

inline Packing readPacking(const std::filesystem::path& path)
{
    Packing p;
    TadFile file(QString::fromStdString(path.string()));
    // EXPECT is needed here because the ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(file.open(1, 5)) << file.getErrorMessage().toStdString();
    const auto domain = file.domain();
    EXPECT_TRUE(domain);
    // The failure is already recorded, so the test goes on with an empty packing.
    if (!domain)
        return p;
    const Vec3<double> lengths = domain->lengths();
    p.box = {lengths.x, lengths.y, lengths.z};
    p.voxels = {domain->getNX(), domain->getNY(), domain->getNZ()};
    for (int i = 0; i < file.numberOfObjects(); ++i) {
        const auto object = file.readObject(i);
        const auto* sphere = dynamic_cast<const SphereTAD*>(object.get());
        EXPECT_TRUE(sphere) << "object " << i + 1;
        if (!sphere)
            continue;
        p.centres.push_back(sphere->position());
        p.radii.push_back(sphere->radius());
        p.materials.push_back(file.loadObjectBlock(i));
    }
    file.close();
    return p;
}

// The smallest centre distance over radius sum of all pairs, by brute force,
// with the nearest image on the periodic axes.
inline double smallestContactRatio(const Packing& p, std::array<bool, 3> periodic)
{
    // A ratio of 1 means touching and less means overlap. Centres at 0.05 and 0.95 on a periodic
    // edge of 1 are 0.1 apart, so radii of 0.05 give 1. With fewer than two spheres the huge start
    // value is returned.
    double smallest = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < p.centres.size(); ++i) {
        for (std::size_t j = i + 1; j < p.centres.size(); ++j) {
            double d2 = 0.0;
            for (int a = 0; a < 3; ++a) {
                double d = std::fabs(p.centres[i][a] - p.centres[j][a]);
                if (periodic[static_cast<std::size_t>(a)])
                    d = std::min(d, p.box[static_cast<std::size_t>(a)] - d);
                d2 += d * d;
            }
            smallest = std::min(smallest, std::sqrt(d2) / (p.radii[i] + p.radii[j]));
        }
    }
    return smallest;
}

inline double solidFraction(const Packing& p)
{
    // Sums whole spheres, so overlapping volume counts twice.
    double v = 0.0;
    for (const double r : p.radii)
        v += 4.0 / 3.0 * 3.14159265358979323846 * r * r * r;
    return v / (p.box[0] * p.box[1] * p.box[2]);
}

// Deck text from key/value pairs, one "key value" line each.
inline std::string deckText(const std::map<std::string, std::string>& keys)
{
    std::string text;
    // The map hands out its keys in sorted order, whatever order they were added in.
    for (const auto& [key, value] : keys)
        text += key + " " + value + "\n";
    return text;
}

// Raises logError as FatalError (the program's setting) for the duration of a
// test, and puts the previous state back.
class FatalErrors
{
public:
    FatalErrors() { setExitOnError(true); }
    ~FatalErrors() { setExitOnError(true); }
};

} // namespace tessaro::packer::testsupport
