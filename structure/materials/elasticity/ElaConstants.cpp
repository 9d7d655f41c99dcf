/*
 * Turns stiffnesses into engineering constants and reads the symmetry-class blocks of result maps.
 * The formulas and the key lists are tied together by position alone: the n-th key of a class
 * names the n-th value of its constants function, so both have to change together. The block
 * readers all go through readBlock(), which picks the constants by those lists and the matrix
 * through readStiffnessMatrix(). The constants read from a map are taken as stored and not
 * computed from the matrix beside them.
 */
#include "structure/materials/elasticity/ElaConstants.h"

#include "core/settings/SettingsMap.h"

#include <QStringList>

namespace tessaro {

namespace {

// Just an exact 0 is caught, so a very small denominator still gives a very large quotient.
double ratio(double numerator, double denominator)
{
    return denominator == 0.0 ? 0.0 : numerator / denominator;
}

void readBlock(SettingsMap& map, const QString& block, const QStringList& keys, std::vector<double>* constants,
               ElaTensor& tensor)
{
    // A null pointer means that the block has no constants, as for the anisotropic one. Otherwise
    // old contents go first, so the vector ends with one value per key.
    if (constants)
        constants->clear();
    // Inside the block the keys are relative to it; the pop(1) at the end takes the caller's
    // prefix back.
    map.push(block);
    tensor = readStiffnessMatrix(map, QStringLiteral("Stiffness"));
    if (constants) {
        for (const QString& key : keys)
            constants->push_back(map.contains(key) ? map.getDouble(key) : 0.0);
    }
    map.pop(1);
}

}  // namespace

std::vector<double> isotropicConstants(ElaTensor c)
{
    // With C11 = 3 and C12 = 1 this gives mu = 1 and lambda = 1, hence nu = 0.25, E = 2.5 and K =
    // 1.67.
    const double mu = (c[0][0] - c[0][1]) / 2.0, lambda = c[0][1];
    const double nu = ratio(lambda, 2.0 * (lambda + mu));
    const double e = ratio(mu * (3.0 * lambda + 2.0 * mu), lambda + mu);
    const double k = lambda + 2.0 * mu / 3.0;
    return {e, nu, mu, lambda, k};
}

std::vector<double> cubicConstants(ElaTensor c)
{
    const double c11 = c[0][0], c12 = c[0][1];
    const double e = ratio(c11 * c11 + c11 * c12 - 2.0 * c12 * c12, c11 + c12);
    const double nu = ratio(c12, c11 + c12);
    // The three shear entries are equal for a cubic stiffness; the mean evens out small
    // differences in a computed one.
    const double g = (c[3][3] + c[4][4] + c[5][5]) / 3.0;
    return {e, nu, g};
}

std::vector<double> transverselyIsotropicConstants(ElaTensor c)
{
    const double c11 = c[0][0], c12 = c[0][1], c13 = c[0][2], c33 = c[2][2];
    // An isotropic stiffness is a handy test of these formulas: with C11 = C33 = 3 and C12 = C13 =
    // 1, sum is 4 and det is 8, so both moduli are 2.5 and both ratios 0.25.
    const double sum = c11 + c12, det = c11 * c33 - c13 * c13;
    const double eL = sum == 0.0 ? 0.0 : c33 - 2.0 * c13 * c13 / sum;
    const double eT = ratio((c33 * c12 + c33 * c11 - 2.0 * c13 * c13) * (c11 - c12), det);
    const double nuTT = ratio(c33 * c12 - c13 * c13, det);
    const double nuLT = ratio(c13, sum);
    // Index 3 is the shear 23, which contains the symmetry axis 3, and index 5 the shear 12 across
    // it.
    return {eL, eT, nuTT, nuLT, c[3][3], c[5][5]};
}

std::vector<double> orthotropicConstants(ElaTensor c)
{
    // The zero tensor has no inverse, so it is answered before the inversion.
    if (ElaTensor::isZero(c))
        return std::vector<double>(12, 0.0);
    const ElaTensor s = ElaTensor::inverse(c);
    const double e1 = 1.0 / s[0][0], e2 = 1.0 / s[1][1], e3 = 1.0 / s[2][2];
    // Ratio ij is -Ei times S[j][i], so nu12 uses s[1][0] and nu21 uses s[0][1]. The shear moduli
    // run backwards through the diagonal because index 5 is 12, 4 is 13 and 3 is 23.
    return {e1,           e2,           e3,           -e1 * s[1][0],  -e1 * s[2][0],  -e2 * s[2][1],
            -e2 * s[0][1], -e3 * s[0][2], -e3 * s[1][2], 1.0 / s[5][5], 1.0 / s[4][4], 1.0 / s[3][3]};
}

std::vector<double> constantsFromModuli(double a, double b, const QString& kind)
{
    // If the denominator below is 0, both stay 0 and all five constants come out as 0. The
    // stiffness pair (3, 1) and the compliance pair (0.4, -0.1) describe the same material and
    // both give E = 2.5 and nu = 0.25.
    double e = 0.0, nu = 0.0;
    if (kind == QLatin1String("Stiffness")) {
        if (a + b != 0.0) {
            e = (a * a + a * b - 2.0 * b * b) / (a + b);
            nu = b / (a + b);
        }
    } else if (a != 0.0) {
        e = 1.0 / a;
        nu = -b / a;
    }
    const double g = e / (2.0 * (1.0 + nu));
    const double lambda = nu * e / ((1.0 - 2.0 * nu) * (1.0 + nu));
    const double k = e / (3.0 * (1.0 - 2.0 * nu));
    return {e, nu, g, lambda, k};
}

ElaTensor readStiffnessMatrix(SettingsMap& map, const QString& key)
{
    // A missing key is no error here: partial results leave blocks out.
    std::vector<double> values = map.contains(key) ? map.getDoubleVector(key) : std::vector<double>();
    // A short list is filled up with zeros at its end, and values after the 36th are ignored.
    // Entry (3, 3), for example, is value 21.
    if (values.size() < 36)
        values.resize(36, 0.0);
    ElaTensor t;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            t[i][j] = values[std::size_t(6 * i + j)];
    return t;
}

void readAnisotropicBlock(SettingsMap& map, ElaTensor& tensor)
{
    readBlock(map, QStringLiteral("Anisotropic"), {}, nullptr, tensor);
}

void readIsotropicBlock(SettingsMap& map, std::vector<double>& constants, ElaTensor& tensor)
{
    readBlock(map, QStringLiteral("Isotropic"), isotropicConstantKeys(), &constants, tensor);
}

void readCubicBlock(SettingsMap& map, std::vector<double>& constants, ElaTensor& tensor)
{
    readBlock(map, QStringLiteral("Cubic"), cubicConstantKeys(), &constants, tensor);
}

void readTransverselyIsotropicBlock(SettingsMap& map, std::vector<double>& constants, ElaTensor& tensor)
{
    readBlock(map, QStringLiteral("TransverseIsotropic"), transverselyIsotropicConstantKeys(), &constants, tensor);
}

void readOrthotropicBlock(SettingsMap& map, std::vector<double>& constants, ElaTensor& tensor)
{
    readBlock(map, QStringLiteral("Orthotropic"), orthotropicConstantKeys(), &constants, tensor);
}

const QStringList& isotropicConstantKeys()
{
    // The shear modulus stands before the Lame modulus, as mu stands before lambda in
    // isotropicConstants().
    static const QStringList keys = {"YoungModulus", "PoissonRatio", "ShearModulus", "LameModulus", "BulkModulus"};
    return keys;
}

const QStringList& cubicConstantKeys()
{
    static const QStringList keys = {"YoungModulus", "PoissonRatio", "ShearModulus"};
    return keys;
}

const QStringList& transverselyIsotropicConstantKeys()
{
    static const QStringList keys = {"YoungModulusL",  "YoungModulusT",  "PoissonRatioTT",
                                     "PoissonRatioLT", "ShearModulusLT", "ShearModulusTT"};
    return keys;
}

const QStringList& orthotropicConstantKeys()
{
    static const QStringList keys = {"YoungModulus1",  "YoungModulus2",  "YoungModulus3",  "PoissonRatio12",
                                     "PoissonRatio13", "PoissonRatio23", "PoissonRatio21", "PoissonRatio31",
                                     "PoissonRatio32", "ShearModulus12", "ShearModulus13", "ShearModulus23"};
    return keys;
}

}  // namespace tessaro
