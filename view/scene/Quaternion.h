#pragma once

namespace tessaro {

// A rotation as unit quaternion w + xi + yj + zk.
struct Quaternion
{
    double w = 1.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    bool operator==(const Quaternion& other) const = default;

    // Heading, attitude and bank in radians.
    static Quaternion fromEuler(double heading, double attitude, double bank);
    static void toEuler(const Quaternion& q, double& heading, double& attitude, double& bank);
};

// The Hamilton product a * b: the rotation b followed by a.
Quaternion quaternionMultiply(const Quaternion& a, const Quaternion& b);

}  // namespace tessaro
