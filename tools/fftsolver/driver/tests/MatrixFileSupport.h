#pragma once

// Reading the matrix and result files of solver runs in tests, and the
// closed-form stiffnesses they are checked against.

#include <Eigen/Core>
#include <Eigen/LU>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tessaro::fft::testing {

using Matrix6 = Eigen::Matrix<double, 6, 6>;

// The matrices of a matrix file: key -> 6 x 6 (rows by their numbers,
// rows not in the file NaN).
inline std::map<std::string, Matrix6> matricesOf(const std::string& text)
{
    std::map<std::string, Matrix6> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const auto gap = line.find("  ");
        const auto colon = line.rfind(':', gap);
        if (line.rfind("Matrix:", 0) != 0 || gap == std::string::npos || colon == std::string::npos)
            continue;
        const std::string key = line.substr(0, colon);
        const int row = std::stoi(line.substr(colon + 1, gap - colon - 1)) - 1;
        if (!out.count(key))
            out[key] = Matrix6::Constant(std::nan(""));
        std::istringstream values(line.substr(gap + 2));
        std::string value;
        for (int c = 0; std::getline(values, value, ','); ++c)
            // strtod: the tiniest entries are subnormal, which stod refuses.
            out[key](row, c) = std::strtod(value.c_str(), nullptr);
    }
    return out;
}

// The comma-separated values of the line "<key> ..." (not the first line).
inline std::vector<double> lineValues(const std::string& text, const std::string& key)
{
    const auto at = text.find("\n" + key + " ");
    if (at == std::string::npos)
        return {};
    const auto begin = at + key.size() + 2;
    std::istringstream values(text.substr(begin, text.find('\n', begin) - begin));
    std::vector<double> out;
    for (std::string value; std::getline(values, value, ',');)
        out.push_back(std::strtod(value.c_str(), nullptr));
    return out;
}

// The compliance of an orthotropic law in its axes (engineering shears in
// Voigt order 23, 13, 12).
inline Matrix6 orthotropicCompliance(double e1, double e2, double e3, double nu12, double nu13, double nu23,
                                     double g12, double g13, double g23)
{
    Matrix6 s = Matrix6::Zero();
    s(0, 0) = 1 / e1, s(1, 1) = 1 / e2, s(2, 2) = 1 / e3;
    s(0, 1) = s(1, 0) = -nu12 / e1;
    s(0, 2) = s(2, 0) = -nu13 / e1;
    s(1, 2) = s(2, 1) = -nu23 / e2;
    s(3, 3) = 1 / g23, s(4, 4) = 1 / g13, s(5, 5) = 1 / g12;
    return s;
}

inline Matrix6 isotropicStiffness(double e, double nu)
{
    const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    Matrix6 c = Matrix6::Zero();
    c.topLeftCorner<3, 3>().setConstant(lambda);
    for (int k = 0; k < 3; ++k) {
        c(k, k) += 2 * mu;
        c(k + 3, k + 3) = mu;
    }
    return c;
}

// The x-laminate of equal layers: stresses xx, xz, xy and strains yy, zz,
// yz are continuous, so with n the normal and t the tangential components
// C*_nn = <C_nn^-1>^-1, C*_tn = <C_tn C_nn^-1> C*_nn and
// C*_tt = <C_tt - C_tn C_nn^-1 C_nt> + <C_tn C_nn^-1> C*_nn <C_nn^-1 C_nt>.
inline Matrix6 laminateStiffness(const Matrix6& c1, const Matrix6& c2)
{
    const int n[3] = {0, 4, 5}, t[3] = {1, 2, 3};
    using M3 = Eigen::Matrix3d;
    const auto block = [](const Matrix6& c, const int* r, const int* k) {
        M3 b;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                b(i, j) = c(r[i], k[j]);
        return b;
    };
    M3 nnInv = M3::Zero(), tnN = M3::Zero(), nNt = M3::Zero(), tt = M3::Zero();
    for (const Matrix6* c : {&c1, &c2}) {
        const M3 inv = block(*c, n, n).inverse();
        nnInv += 0.5 * inv;
        tnN += 0.5 * block(*c, t, n) * inv;
        nNt += 0.5 * inv * block(*c, n, t);
        tt += 0.5 * (block(*c, t, t) - block(*c, t, n) * inv * block(*c, n, t));
    }
    const M3 nn = nnInv.inverse(), tn = tnN * nn, ttStar = tt + tnN * nn * nNt;
    Matrix6 out = Matrix6::Zero();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            out(n[i], n[j]) = nn(i, j);
            out(t[i], n[j]) = out(n[j], t[i]) = tn(i, j);
            out(t[i], t[j]) = ttStar(i, j);
        }
    return out;
}

// The x-laminate's thermal expansion, the two-phase closed form
// alpha* = alpha1 + (S* - S1)(S2 - S1)^-1 (alpha2 - alpha1) with its exact
// compliance S* (strains with engineering shears).
inline Eigen::Matrix<double, 6, 1> laminateExpansion(const Matrix6& c1, const Matrix6& c2,
                                                     const Eigen::Matrix<double, 6, 1>& a1,
                                                     const Eigen::Matrix<double, 6, 1>& a2)
{
    const Matrix6 s1 = c1.inverse(), s2 = c2.inverse();
    return a1 + (laminateStiffness(c1, c2).inverse() - s1) * (s2 - s1).inverse() * (a2 - a1);
}

// A homogeneous cube of the damage law (isotropic E, nu; threshold k0,
// hardening h: d = 1 - exp(h (k0 - kappa)) above k0, kappa = sqrt(2 Y),
// Y = lambda/2 tr^2 + mu (e1^2 + e2^2 + e3^2 + (g23^2 + g13^2 + g12^2) / 4))
// strained to `base` in its first step, then by the load cases to base + a
// e_k with the step's damage committed: row k is (sigma(base + a e_k) -
// sigma(base)) / a, sigma = (1 - d) C e, the case's damage never below the
// committed one. With `linearised` the laws' tangent at the committed state
// answers the increment instead: (1 - d(base)) C.
inline Matrix6 damageCubeStiffness(double e, double nu, double k0, double h, const std::array<double, 6>& base,
                                   double a, bool linearised = false)
{
    const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    const auto damage = [&](const std::array<double, 6>& s) {
        const double tr = s[0] + s[1] + s[2];
        const double y = 0.5 * lambda * tr * tr +
                         mu * (s[0] * s[0] + s[1] * s[1] + s[2] * s[2] + 0.25 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]));
        const double kappa = std::sqrt(2.0 * y);
        return kappa > k0 ? 1.0 - std::exp(h * (k0 - kappa)) : 0.0;
    };
    const auto stress = [&](const std::array<double, 6>& s, double d) {
        const double tr = s[0] + s[1] + s[2];
        std::array<double, 6> out{};
        for (int m = 0; m < 3; ++m)
            out[std::size_t(m)] = (1.0 - d) * (lambda * tr + 2.0 * mu * s[std::size_t(m)]);
        for (int m = 3; m < 6; ++m)
            out[std::size_t(m)] = (1.0 - d) * mu * s[std::size_t(m)];
        return out;
    };
    const double d0 = damage(base);
    if (linearised)
        return (1.0 - d0) * isotropicStiffness(e, nu);
    const std::array<double, 6> s0 = stress(base, d0);
    Matrix6 c = Matrix6::Zero();
    for (int k = 0; k < 6; ++k) {
        std::array<double, 6> strained = base;
        strained[std::size_t(k)] += a;
        const std::array<double, 6> s = stress(strained, std::max(d0, damage(strained)));
        for (int m = 0; m < 6; ++m)
            c(k, m) = (s[std::size_t(m)] - s0[std::size_t(m)]) / a;
    }
    return c;
}

inline double maxDifference(const Matrix6& a, const Matrix6& b)
{
    return (a - b).cwiseAbs().maxCoeff();
}

// One material element of an ".xml" deck.
inline std::string materialBlock(int number, const std::string& type, const std::string& parameters)
{
    return "<Material><MaterNumber>" + std::to_string(number) + "</MaterNumber><MaterName>Material " +
        std::to_string(number) + "</MaterName><Type>" + type + "</Type><MaterialParameters>" + parameters +
        "</MaterialParameters></Material>";
}

}  // namespace tessaro::fft::testing
