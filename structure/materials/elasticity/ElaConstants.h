#pragma once

#include "structure/materials/elasticity/ElaTensor.h"

#include <QString>

#include <vector>

namespace tessaro {

class SettingsMap;

// Engineering constants of stiffnesses of a symmetry class. A constant whose
// formula has a denominator of exactly 0 is 0 (isotropic, cubic and
// transversely isotropic forms).

// (E, nu, G, lambda, K) from C11 and C12.
std::vector<double> isotropicConstants(ElaTensor stiffness);
// (E, nu, G) from C11, C12 and the mean shear diagonal.
std::vector<double> cubicConstants(ElaTensor stiffness);
// (E_L, E_T, nu_TT, nu_LT, G_LT, G_TT), axis 3 the symmetry axis.
std::vector<double> transverselyIsotropicConstants(ElaTensor stiffness);
// (E1, E2, E3, nu12, nu13, nu23, nu21, nu31, nu32, G12, G13, G23) from the
// inverse; twelve zeros for the zero tensor.
std::vector<double> orthotropicConstants(ElaTensor stiffness);
// (E, nu, G, lambda, K) from (C11, C12) of a stiffness when kind is
// "Stiffness", else from (S11, S12) of a compliance.
std::vector<double> constantsFromModuli(double a, double b, const QString& kind);

// The symmetry-class blocks of the elasticity result maps: the block's
// "Stiffness" as 36 values row by row (missing ones 0) and its constants in
// the order above; missing keys read 0.
ElaTensor readStiffnessMatrix(SettingsMap& map, const QString& key);
void readAnisotropicBlock(SettingsMap& map, ElaTensor& tensor);
void readIsotropicBlock(SettingsMap& map, std::vector<double>& constants, ElaTensor& tensor);
void readCubicBlock(SettingsMap& map, std::vector<double>& constants, ElaTensor& tensor);
void readTransverselyIsotropicBlock(SettingsMap& map, std::vector<double>& constants, ElaTensor& tensor);
void readOrthotropicBlock(SettingsMap& map, std::vector<double>& constants, ElaTensor& tensor);

// The key names of the blocks' constants, in order.
const QStringList& isotropicConstantKeys();
const QStringList& cubicConstantKeys();
const QStringList& transverselyIsotropicConstantKeys();
const QStringList& orthotropicConstantKeys();

}  // namespace tessaro
