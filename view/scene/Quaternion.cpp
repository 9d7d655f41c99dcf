/*
 * Converts between unit quaternions and heading, attitude and bank, and multiplies quaternions.
 * Nothing here normalises, so the inputs must already have unit length for the results to be
 * rotations.
 */
#include "view/scene/Quaternion.h"

#include <cmath>
#include <numbers>

namespace tessaro {

Quaternion Quaternion::fromEuler(double heading, double attitude, double bank)
{
    const double c1 = std::cos(heading / 2.0), s1 = std::sin(heading / 2.0);
    const double c2 = std::cos(attitude / 2.0), s2 = std::sin(attitude / 2.0);
    const double c3 = std::cos(bank / 2.0), s3 = std::sin(bank / 2.0);
    // Written-out product of heading about y, attitude about z and bank about x, in that order
    // from the left: bank turns first, heading last.
    return {c1 * c2 * c3 - s1 * s2 * s3, c1 * c2 * s3 + s1 * s2 * c3, s1 * c2 * c3 + c1 * s2 * s3,
            c1 * s2 * c3 - s1 * c2 * s3};
}

void Quaternion::toEuler(const Quaternion& q, double& heading, double& attitude, double& bank)
{
    // Near the poles heading and bank turn about the same axis: bank is 0.
    const double test = q.x * q.y + q.z * q.w;
    // test is half the sine of the attitude, so this branch starts at about 89.6 degrees. There x
    // and w depend on heading plus bank alone, and the sum goes to heading.
    if (test > 0.49999) {
        heading = 2.0 * std::atan2(q.x, q.w);
        attitude = std::numbers::pi / 2.0;
        bank = 0.0;
        return;
    }
    if (test < -0.49999) {
        // At this pole the difference, heading minus bank, is what remains.
        heading = -2.0 * std::atan2(q.x, q.w);
        attitude = -std::numbers::pi / 2.0;
        bank = 0.0;
        return;
    }
    heading = std::atan2(2.0 * q.y * q.w - 2.0 * q.x * q.z, 1.0 - 2.0 * q.y * q.y - 2.0 * q.z * q.z);
    // The two branches above keep the argument within 0.99998 either way, so rounding can't push
    // it out of asin's domain.
    attitude = std::asin(2.0 * test);
    bank = std::atan2(2.0 * q.x * q.w - 2.0 * q.y * q.z, 1.0 - 2.0 * q.x * q.x - 2.0 * q.z * q.z);
}

Quaternion quaternionMultiply(const Quaternion& a, const Quaternion& b)
{
    // The order of the factors matters: i * j is k, but j * i is -k.
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

}  // namespace tessaro
