/*
 * Builds the text inputs of the analytic solver's tests as strings and reads its matrix output
 * back into numbers. The helpers nest: isotropicBlock fills materialBlock, whose blocks go into
 * xmlDeck, and the object helpers' strings go into tadFile, which puts the count and the domain
 * before them. Real values pass through number. readMatrixFile goes the other way, and
 * isotropicStiffness gives a closed-form matrix that maxDifference can compare with a parsed one.
 * Nothing here touches the disk; a test writes the strings where it needs them.
 */
#pragma once

#include <Eigen/Core>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tessaro::fft::testing {

using Matrix6 = Eigen::Matrix<double, 6, 6>;

// Seventeen significant digits bring a double back unchanged when the text is parsed. Whole values
// stay short, so 100.0 becomes "100" and a test can search for "NX 100", while 0.2 becomes
// 0.20000000000000001.
inline std::string number(double v)
{
    std::ostringstream out;
    out.precision(17);
    out << v;
    return out.str();
}

// An XML material block of the deck's inline material list.
inline std::string materialBlock(int id, const std::string& type, const std::string& parameters = "")
{
    return "<Material><MaterNumber>" + std::to_string(id) + "</MaterNumber><MaterName>m" + std::to_string(id) +
           "</MaterName><Type>" + type + "</Type><MaterialParameters>" + parameters +
           "</MaterialParameters></Material>";
}

inline std::string isotropicBlock(int id, double e, double nu)
{
    return materialBlock(id, "LE",
                         "<E><value>" + number(e) + "</value></E><nu><value>" + number(nu) + "</value></nu>");
}

// A product deck of the analytic build with inline materials.
inline std::string xmlDeck(const std::string& fractions, const std::string& methods, const std::string& blocks,
                           int matrixColour = 0, const std::string& tad = "objects.tad")
{
    return "<kestrane><input><MaterParamValues><EModulUnit>GPa</EModulUnit></MaterParamValues>"
           "<VolumeFractions>" + fractions + "</VolumeFractions><InputTadFile>" + tad +
           "</InputTadFile><MatrixColor>" + std::to_string(matrixColour) + "</MatrixColor><MethodList>" + methods +
           "</MethodList><MaterialData><MaterParamFile>m.xml</MaterParamFile><Material>" + blocks +
           "</Material></MaterialData></input><output><Verbose>0</Verbose>"
           "<EffectiveMatrixFileName>matrix.txt</EffectiveMatrixFileName></output></kestrane>";
}

inline std::string domain(double length = 100.0)
{
    return "<Domain>\nOriginX 0\nOriginY 0\nOriginZ 0\nPeriodicX 1\nPeriodicY 1\nPeriodicZ 1\nVoxelLength 1\n"
           "NX " + number(length) + "\nNY " + number(length) + "\nNZ " + number(length) + "\n</Domain>\n";
}

inline std::string sphereObject(int n, int material, double diameter, const std::string& position = "5,5,5")
{
    return "<Object" + std::to_string(n) + ">\nType Sphere\nMaterialID " + std::to_string(material) +
           "\nDiameter " + number(diameter) + "\nPosition " + position + "\n</Object" + std::to_string(n) + ">\n";
}

inline std::string ellipsoidObject(int n, int material, double d1, double d2, double d3, const std::string& axis1,
                                   const std::string& axis2)
{
    return "<Object" + std::to_string(n) + ">\nType Ellipsoid\nMaterialID " + std::to_string(material) +
           "\nDiameter1 " + number(d1) + "\nDiameter2 " + number(d2) + "\nDiameter3 " + number(d3) +
           "\nAxis1 " + axis1 + "\nAxis2 " + axis2 + "\nPosition 5,5,5\n</Object" + std::to_string(n) + ">\n";
}

inline std::string fibreObject(int n, int material, double diameter, const std::string& direction)
{
    return "<Object" + std::to_string(n) + ">\nType InfiniteCircularFiber\nMaterialID " +
           std::to_string(material) + "\nDiameter " + number(diameter) + "\nDirection " + direction +
           "\nPosition 5,5,5\n</Object" + std::to_string(n) + ">\n";
}

// The count comes from the list, but the numbers in the tags are the caller's, so objects must
// come numbered 1 to N for the two to agree.
inline std::string tadFile(const std::vector<std::string>& objects, double length = 100.0)
{
    std::string text = "// the length unit is [m]\nNumberOfObjects " + std::to_string(objects.size()) + "\n" +
                       domain(length);
    for (const std::string& o : objects)
        text += o;
    return text;
}

// key -> matrix whose column r is line r of its block (NaN where absent),
// and the lines of each key in file order.
struct MatrixFile
{
    std::map<std::string, Matrix6> matrices;
    std::vector<std::string> keys;  // in order of first appearance
    // Counts skipped lines too, so a test can tell whether the text holds more than matrix rows.
    int lines = 0;
};

inline MatrixFile readMatrixFile(const std::string& text)
{
    MatrixFile file;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        ++file.lines;
        // In a row such as "K:2  1,2,3,4,5,6" the first double space ends the label, and the last
        // colon before it splits key from row number. The key is K and r is 1; a key may hold
        // colons itself.
        const auto gap = line.find("  ");
        const auto colon = line.rfind(':', gap);
        if (gap == std::string::npos || colon == std::string::npos)
            continue;
        const std::string key = line.substr(0, colon);
        const int r = std::stoi(line.substr(colon + 1, gap - colon - 1)) - 1;
        if (!file.matrices.count(key)) {
            // NaN keeps a missing row or value visible, where zero would pass for a result.
            file.matrices[key] = Matrix6::Constant(std::nan(""));
            file.keys.push_back(key);
        }
        std::istringstream values(line.substr(gap + 2));
        std::string value;
        // In the row above, the value 3 lands at (2, 1). Row numbers of 1 to 6 and at most six
        // values are expected, since they index the matrix directly.
        for (int c = 0; std::getline(values, value, ','); ++c)
            file.matrices[key](c, r) = std::stod(value);
    }
    return file;
}

inline Matrix6 isotropicStiffness(double e, double nu)
{
    // For e = 1 and nu = 0.25 both constants are 0.4, which makes the normal diagonal 1.2. nu must
    // stay below 0.5, where the divisor 1 - 2 * nu reaches zero.
    const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    Matrix6 c = Matrix6::Zero();
    for (int k = 0; k < 3; ++k) {
        for (int l = 0; l < 3; ++l)
            c(k, l) = k == l ? lambda + 2 * mu : lambda;
        c(k + 3, k + 3) = mu;
    }
    return c;
}

inline double maxDifference(const Matrix6& a, const Matrix6& b)
{
    return (a - b).cwiseAbs().maxCoeff();
}

}  // namespace tessaro::fft::testing
