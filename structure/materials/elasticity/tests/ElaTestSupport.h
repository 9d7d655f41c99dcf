#pragma once

#include "structure/materials/elasticity/ElaRotations.h"
#include "structure/materials/elasticity/ElaTensor.h"

#include <array>
#include <cmath>

namespace tessaro::testing {

constexpr double pi = 3.14159265358979323846;

// Isotropic stiffness of Lame constants lambda and mu.
inline ElaTensor isotropic(double lambda, double mu)
{
    ElaTensor c;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            c[i][j] = i == j ? lambda + 2.0 * mu : lambda;
        c[i + 3][i + 3] = mu;
    }
    return c;
}

inline ElaTensor cubic(double c11, double c12, double c44)
{
    ElaTensor c;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            c[i][j] = i == j ? c11 : c12;
        c[i + 3][i + 3] = c44;
    }
    return c;
}

// Orthotropic stiffness: the inverse of the compliance of the constants
// E1, E2, E3, nu12, nu13, nu23, G12, G13, G23.
inline ElaTensor orthotropic(double e1, double e2, double e3, double nu12, double nu13, double nu23, double g12,
                             double g13, double g23)
{
    ElaTensor s;
    s[0][0] = 1.0 / e1;
    s[1][1] = 1.0 / e2;
    s[2][2] = 1.0 / e3;
    s[0][1] = s[1][0] = -nu12 / e1;
    s[0][2] = s[2][0] = -nu13 / e1;
    s[1][2] = s[2][1] = -nu23 / e2;
    s[3][3] = 1.0 / g23;
    s[4][4] = 1.0 / g13;
    s[5][5] = 1.0 / g12;
    return ElaTensor::inverse(s);
}

// Rotation about the unit axis by angle (radians) as a 3x3 row by row.
inline Matrix3 rotation(Vector3 axis, double angle)
{
    const double n = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    for (double& a : axis)
        a /= n;
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    const double x = axis[0], y = axis[1], z = axis[2];
    return {t * x * x + c,     t * x * y - s * z, t * x * z + s * y, t * x * y + s * z, t * y * y + c,
            t * y * z - s * x, t * x * z - s * y, t * y * z + s * x, t * z * z + c};
}

inline Matrix3 transposed(const Matrix3& a)
{
    return {a[0], a[3], a[6], a[1], a[4], a[7], a[2], a[5], a[8]};
}

// The material tensor (given in its own axes) placed with its axes along the
// columns of q, in the coordinates of the structure.
inline ElaTensor placed(const ElaTensor& material, const Matrix3& q)
{
    double full[81];
    ElaTensor::toFullTensor(material, full);
    return rotateFullTensor(full, transposed(q));
}

inline double maxDifference(const ElaTensor& a, const ElaTensor& b)
{
    double m = 0.0;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            m = std::max(m, std::fabs(a[i][j] - b[i][j]));
    return m;
}

}  // namespace tessaro::testing

#include "core/testsupport/TestDir.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace tessaro::testing {

// Runs a Python snippet in the test folder; empty text on success, else its
// error output.
inline QString runPython(const QString& code, const QStringList& arguments = {})
{
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(testDir().string()));
    process.start(QStringLiteral(TESSARO_PYTHON), QStringList{QStringLiteral("-c"), code} + arguments);
    if (!process.waitForFinished(60000))
        return QStringLiteral("python did not finish");
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString::fromUtf8(process.readAllStandardError());
    return QString();
}

}  // namespace tessaro::testing
