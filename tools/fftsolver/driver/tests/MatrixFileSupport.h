#pragma once

// Reading the matrix and result files of solver runs in tests, and the
// closed-form stiffnesses they are checked against.

#include <Eigen/Core>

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
