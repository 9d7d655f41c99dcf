#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace tessaro {

// The sphere packer is given exact sphere numbers per type, not weights.
// These turn the user's size distribution (diameters in metres, non-negative
// weights that need not sum to 1) into those numbers. In volume mode the
// weights weight the solid volume of each type, otherwise the sphere count.

// Shares in the number of spheres, one per diameter, summing to 1. The
// probability list is at least as long as the diameter list; a zero weight
// sum is the caller's to prevent.
std::vector<double> countProbabilities(bool volume, std::vector<double> diameters,
                                       std::vector<double> probabilities);

// One number per diameter summing to total. drawType 0 draws each sphere at
// random from the process-wide generator, seeded with seed; any other value
// rounds and then corrects one sphere at a time towards the least error (in
// volume mode the error weighted by r^3).
std::vector<std::int32_t> drawSphereNumbers(std::uint32_t total, std::vector<double> diameters,
                                            std::vector<double> countProbabilities, int drawType,
                                            bool volume, int seed);

// The share each type actually has, in numbers or in solid volume.
std::vector<double> achievedProbabilities(bool volume, const std::vector<double>& diameters,
                                          const std::vector<std::uint32_t>& numbers);

// One ".tsd" line: diameter with 20 significant digits, number, material ID.
std::string sizeDistributionLine(double diameter, std::int32_t number, int materialID);

// Writes path (the full file name) line by line; materialIDs[i + 1] belongs
// to type i (entry 0 is the matrix). False with a reason when the file
// cannot be opened or written.
bool writeSizeDistributionFile(const QString& path, const std::vector<double>& diameters,
                               const std::vector<std::int32_t>& numbers,
                               const std::vector<int>& materialIDs, QString* error);

} // namespace tessaro
