#pragma once

#include "generators/distributions/CoupledDistribution.h"
#include "generators/distributions/ValueDistribution.h"

#include <QString>

#include <array>

namespace tessaro {

class SettingsMap;

// Keys of the three sizes the ellipsoid and box generators share.
struct CompactSizeKeys {
    QString coupling;
    QString coupledBlock;
    std::array<QString, 3> blocks;
    std::array<QString, 3> names;
};

namespace compact {

// Coupled: one row, its first three values (0 for a missing column);
// otherwise the three distributions in order.
std::array<double, 3> drawSizes(bool coupled, std::array<ValueDistribution, 3>& sizes,
                                const CoupledDistribution& coupledSizes);
// Settings of release 2012R1 have no coupling flag; only the records in use
// are read.
void readSizes(SettingsMap& map, int release, const CompactSizeKeys& keys, bool& coupled,
               std::array<ValueDistribution, 3>& sizes, CoupledDistribution& coupledSizes);
void writeSizes(SettingsMap& map, const CompactSizeKeys& keys, bool coupled,
                const std::array<ValueDistribution, 3>& sizes, const CoupledDistribution& coupledSizes);
// The records in use can be drawn from; a coupled table has three size columns.
bool checkSizes(const CompactSizeKeys& keys, bool coupled, const std::array<ValueDistribution, 3>& sizes,
                const CoupledDistribution& coupledSizes, QString& errorText);
std::array<double, 3> minimalSizes(bool coupled, const std::array<ValueDistribution, 3>& sizes,
                                   const CoupledDistribution& coupledSizes);
std::array<double, 3> maximalSizes(bool coupled, const std::array<ValueDistribution, 3>& sizes,
                                   const CoupledDistribution& coupledSizes);

}  // namespace compact

}  // namespace tessaro
