#pragma once

#include "core/settings/Vec3.h"

namespace tessaro {

// Vector geometry shared by the object classes, generators, editors and
// exporters. Normalising keeps a zero vector zero; comparisons with zero are
// exact. Log lines go to the debug level.

// arccos clamped to [-1, 1]: 0 for x >= 1, pi for x <= -1 (also for rounding
// noise just outside the range, which plain acos turns into NaN).
double safeAcos(double x);

// A unit vector perpendicular to d: normalise(d x a) with a = (0,0,1) unless d
// is along z, then a = (1,0,0). Zero only for a zero d.
Vec3<double> perpendicularUnitVector(Vec3<double> d);

// Makes u, v, w a right-handed orthonormal system with u keeping its direction
// and v turned towards u's normal in the u-v plane. False, with u and v
// unchanged, when u or v is zero (w not written) or when they are parallel
// (w the zero vector).
bool makeAxes(Vec3<double>& u, Vec3<double>& v, Vec3<double>& w);

// Normalises the three; true when u and v are perpendicular and w is +-(u x v),
// w being flipped in the second case.
bool makeRightHandedAxes(Vec3<double>& u, Vec3<double>& v, Vec3<double>& w);

// z-x-z Euler angles of the right-handed orthonormal axes u, v, w (the columns
// of the rotation). The arguments are left normalised even on false.
bool axesToEulerAngles(Vec3<double>& u, Vec3<double>& v, Vec3<double>& w, double& phi, double& theta,
                       double& psi);

// The columns of the z-x-z rotation by phi, theta, psi; inverse of
// axesToEulerAngles.
void eulerAnglesToAxes(double phi, double theta, double psi, Vec3<double>& u, Vec3<double>& v, Vec3<double>& w);

}  // namespace tessaro
