#pragma once

#include "core/settings/Vec3.h"
#include "structure/objects/Polygon.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace tessaro {

using Ring = std::vector<Vec3<double>>;

// The band of triangles between two rings of equal size; triangles with two
// identical corners are dropped.
void connectRings(const Ring& a, const Ring& b, PolygonList& list, bool forward);
// connectRings when b is not empty, else a fan from centre to a.
void connectRingsOrFan(const Ring& a, const Ring& b, const Vec3<double>& centre, PolygonList& list, bool forward);
// Close the first and the last end of a fibre: flat or cut ends as a fan or
// a ring, rounded ends as two bands and a tip fan or, for a hollow profile,
// by moving the inner ring out by the cap length.
void addStartCap(int endType, const Vec3<double>& endPoint, const Vec3<double>& axis, double capLength,
                 const Ring& outer, Ring& inner, PolygonList& list);
void addEndCap(int endType, const Vec3<double>& endPoint, const Vec3<double>& axis, double capLength,
               const Ring& outer, Ring& inner, PolygonList& list);

// Whether a material name can end a comma-separated keyword line of a beam
// file: a comma or a line break would start another keyword or record.
bool beamMaterialNameFits(const QString& materialName);

// Beam records of one fibre through the given node points; false for a
// material name that would break the record (a comma or a line break) and
// when the stream reports an error.
bool writeBeamRecords(unsigned fibreNumber, std::uint32_t& nextNode, std::FILE* file, const QString& materialName,
                      const std::vector<Vec3<double>>& points, const QString& sectionType,
                      const QString& sectionData);

}  // namespace tessaro
