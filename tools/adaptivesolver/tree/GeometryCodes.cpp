/*
 * Sets fields of packed face-state codes and bits of octant sets in place, leaving the rest
 * untouched, and joins numbers into comma-separated text.
 */
#include "tools/adaptivesolver/tree/GeometryCodes.h"

#include "tools/adaptivesolver/setup/Conversions.h"

namespace tessaro::Ramix {

namespace {

void setGroup(FaceStateCode& code, int face, const int (&fields)[5])
{
    const int base = 10 * face;
    for (int k = 0; k < 5; ++k) {
        const int shift = base + 2 * k;
        // The field is cleared first because OR alone could not lower an old value. Face 2, field
        // 1 sits at shift 22; values must stay within 0..3 or they spill into the next field.
        code &= ~(FaceStateCode(3) << shift);
        code |= FaceStateCode(fields[k]) << shift;
    }
}

}  // namespace

void setOctantsToward(OctantSet& octants, const DirectionTriple& direction, bool value)
{
    for (const std::uint64_t o : octantLists[neighbourIndex(direction)]) {
        octants.set(o, value);
    }
}

void setFaceEdgeStates(FaceStateCode& code, int face) { setGroup(code, face, {0, 2, 2, 2, 2}); }

void setFaceAllStates(FaceStateCode& code, int face) { setGroup(code, face, {2, 2, 2, 2, 2}); }

std::string joinDoubles(const std::vector<double>& values)
{
    std::string text;
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (k > 0) {
            text += ",";
        }
        text += toString(values[k]);
    }
    return text;
}

}  // namespace tessaro::Ramix
