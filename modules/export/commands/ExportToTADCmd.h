#pragma once

#include "app/commands/Cmd.h"

#include <cstdint>

namespace tessaro {

class BaseTAD;
class TadFile;

// "Emitrex:TAD" and "Emitrex:TADToTAD" (the same command under two names,
// each with its own parameters): the analytic objects in memory, or a range
// or one material of them, as an analytic-object file "<result name>.tad" in
// the result folder, with the core's domain. What the 3D view shows comes
// through the host the window installs: its particles as spheres, its
// trajectories and streamlines as curved fibres of a circular profile, all of
// material 14 and in metres, after the analytic objects.
class ExportToTADCmd : public Cmd
{
public:
    explicit ExportToTADCmd(bool mainName = true);

    int modifiesStructure() override { return 0; }
    QString name() override { return m_name; }
    bool run() override;
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    bool exportAnalytic = false;
    bool onlyOneMaterialID = false;
    int materialID = 0;
    bool exportObjectNumber = false;
    unsigned startNumber = 0;
    unsigned endNumber = 0;
    bool exportParticles = false;
    bool exportTrajectories = false;
    QString trajectoryDiameterMode;
    double trajectoryDiameter = 0.0;
    bool exportStreamlines = false;
    double streamlineDiameter = 0.0;

    std::int32_t nx = 0;
    std::int32_t ny = 0;
    std::int32_t nz = 0;
    double voxelLength = 0.0;

private:
    void takeStructureExtents();
    bool writeDomain(TadFile& file);
    bool writeAnalyticObjects(TadFile& file, QString& warning);
    bool writeParticles(TadFile& file, QString& warning);
    bool writeTrajectories(TadFile& file, QString& warning);
    bool writeStreamlines(TadFile& file, QString& warning);
    // Writes a shown item with material 14; a failed write is the command's
    // error and the run's warning.
    bool writeShownObject(TadFile& file, const BaseTAD& object, QString& warning);

    QString m_name;
};

}  // namespace tessaro
