#pragma once

#include "app/commands/Cmd.h"
#include "structure/materials/ConstituentMaterial.h"

#include <cstdint>
#include <vector>

namespace tessaro {

// "Ingrevo:Import": one volume file becomes the structure in memory. Files
// of material IDs (.tst, .t32, .les, ...) are taken as they are; grey-value
// volumes are cut into material IDs by the thresholds while they are read:
// a grey value g gets interval 0 when g <= t1 and interval k when
// t(k) < g <= t(k+1). The structure is replaced only after a successful read.
class IngrevoCmd : public Cmd
{
public:
    int modifiesStructure() override { return 2; }
    QString name() override { return QStringLiteral("Ingrevo:Import"); }
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool run() override;

    QString fileName;
    std::uint32_t dimension[3] = {0, 0, 0};
    std::uint32_t cutStart[3] = {0, 0, 0};  // 1-based
    std::uint32_t cutLength[3] = {0, 0, 0};
    std::uint32_t headerSize = 0;
    std::vector<std::uint32_t> thresholds;
    std::vector<std::int32_t> materialIDs;
    std::vector<ConstituentMaterial> materials;
    bool voxelLengthGiven = false;
    double voxelLength = 0.0;
    bool isRawFile = false;

private:
    bool fail(const QString& message);
    void installTstMaterials(class VolumeFile& reader);
};

}  // namespace tessaro
