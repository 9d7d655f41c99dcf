#pragma once

#include "app/commands/Cmd.h"
#include "structure/materials/ConstituentMaterials.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro {

// "Psammel:RozoDezovaz" (mode 0, spheres packed towards a target density)
// and "Psammel:PileSpheres" (any other mode, spheres piled in a box): writes
// the sphere packer's deck and size distribution, runs the packer, voxelizes
// the spheres it leaves and installs them. "PackFromFile" 1 voxelizes an
// earlier packing anew at NX without the packer; 2 lets the packer continue
// from an earlier packing.
class StipavoBinsCmd : public Cmd
{
public:
    explicit StipavoBinsCmd(int mode);

    int modifiesStructure() override { return 2; }
    QString name() override { return commandName; }
    bool run() override;
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // name + ".tsd": one line per sphere type with the drawn sphere number.
    bool writeSizeDistribution(const QString& name);
    // name + ".pde" in the block form, values unquoted.
    bool writeDeck(const QString& name, int seed);

    int mode = 0;
    QString commandName;
    std::int32_t numberOfBalls = 0;
    std::int32_t maxSteps = 0;
    double maximalTime = 0.0; // h
    double packingDensity = 0.0;
    int packFromFile = 0;
    bool restart = false;
    bool saveTpcFile = false;
    int randomSeed = 0;
    bool analyzeContacts = false;
    bool analyzeCniContacts = false;
    double contactDistance = 0.0; // m
    QString restartFileName;
    QString packingFile;
    QString restartTadFile;
    QString restartTxtFile;
    QString materialMode;
    QString materialIDMode;
    std::vector<double> probabilities;
    std::vector<double> diameters; // m
    ConstituentMaterials materials;
    bool probabilityMode = false;
    int sphereDrawType = 0;
    bool forceControl = false;
    bool gravity = false;
    bool trajectories = false;
    bool randomStart = false;
    std::int32_t nx = 0;
    std::int32_t ny = 0;
    std::int32_t nz = 0;
    double voxelLength = 0.0; // m

private:
    // Voxelizes the spheres of the objects file and installs structure,
    // spheres, domain and object statistics; false with the error text set.
    bool installPacking(const QString& objectsFile, const QString& rn, bool& fileHasMaterials,
                        std::array<ConstituentMaterial, 16>& fileMaterials);
};

} // namespace tessaro
