#pragma once

#include "app/commands/Cmd.h"

#include <memory>
#include <vector>

namespace tessaro {

class BaseTAD;

// "Emitrex:QandO": the straight, curved and general curved fibres of
// circular or elliptical section as a binary fibre file ("bin") or an
// analytic-object file ("tad"), optionally coarsened and with periodic
// copies, all on a copy of the objects in memory.
class EmitrexQandOCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Emitrex:QandO"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // The binary fibre file: N, then per fibre m and m point records of
    // position, section direction, radius, eccentricity (doubles) and the
    // material ID (32 bits), little-endian. False when an object is not a
    // fibre kind of the file or the file cannot be written.
    static bool writeBinaryFile(const QString& path, const std::vector<std::unique_ptr<BaseTAD>>& objects,
                                const std::vector<int>& materialIds);

    QString fileName;
    double thresholdAngle = 0.0;
    double thresholdTorsion = 0.0;
    double thresholdLength = 0.0;
    bool useThresholdAngle = false;
    bool useThresholdTorsion = false;
    bool useThresholdLength = false;
    int periodicCopiesX = 0;
    int periodicCopiesY = 0;
    int periodicCopiesZ = 0;
};

}  // namespace tessaro
