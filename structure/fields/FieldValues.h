#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <cstdio>

namespace tessaro {

class StringMap;
class VolumeField;

// min and max of the finite values (NaN and infinities skipped), in parallel.
// Without a finite value min is the largest finite float and max its
// negative. A non-empty progressSwitch opens a progress level for more than
// 1,000,000 values.
void computeFiniteMinMax(const float* values, std::int64_t count, float& min, float& max,
                         const QString& progressSwitch);

// The 1-2-5 step of x > 0: with nearest the closest of 1, 2, 5, 10 times the
// power of ten, without it the next larger one (strictly: 1 gives 2). x <= 0
// or a non-finite x is returned unchanged.
double niceNumber(double x, bool nearest);

// x, y, z conditions from the header keys "BoundaryConditionX".. (default
// "Periodic"), and "InletLengthX".. / "OutletLengthX".., which make an axis
// PERIODIC_INLET_OUTLET; -1 for a text that is not known. Looked up under the
// header's current prefix.
std::array<int, 3> readBoundaryConditions(const StringMap& header);

// count little-endian elements of type T from the stream's position into the
// field's values, which must hold count floats. With foldNegatives -10 becomes
// 0 and every other negative value its magnitude. min starts at the first
// value and then follows only non-zero ones; max follows all. Elements past
// the end of the file read as 0. Instances: uint8, uint16, uint32, float,
// double.
template <class T>
void readRawValues(VolumeField& field, std::FILE* file, std::int64_t count, bool foldNegatives);

// Stores n in counter, shows it as the progress value and returns false once
// the user has cancelled.
bool progressCallback(std::uint64_t& counter, std::uint64_t n);

}  // namespace tessaro
