#pragma once

#include "structure/materials/ConstituentMaterial.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tessaro {

// The material-ID bookkeeping of a command that puts new material into a
// structure: which ID each kind of new object gets, whether it may share an
// ID with an existing material, whether the 16 IDs suffice, and the record
// of the final materials in the settings and the application core. It draws
// no voxels; the caller voxelizes with the IDs it reads back.
class ConstituentMaterials {
public:
    // One assigned material ID: its defining material and the indices into
    // the material list of every entry that carries the ID.
    struct MaterialGroup {
        ConstituentMaterial material;
        std::vector<int> members;
    };

    ConstituentMaterials();

    // With addToStructure and a structure in memory, the list starts with the
    // structure's materials (ID 0 and every used ID). The number taken over.
    int init(bool addToStructure);
    int setReservedMaterialIDs(int n);
    // "MaterialIDPerObjectType"; any other text groups equal materials.
    void setMaterialIDMode(const QString& mode);

    // One material per object type; the IDs follow from the mode.
    void assignMaterialIDs(std::vector<ConstituentMaterial> newMaterials);
    // The caller gives the IDs; no grouping and no limit test.
    void setMaterials(std::vector<ConstituentMaterial> newMaterials, std::vector<std::int32_t> ids);

    bool checkMaterialIDLimit(QString& message) const;
    // With shared on, an object material equal to the first (matrix) entry
    // takes the matrix's ID in the next assignment by object type.
    void setMatrixShared(bool shared) { shareFirstMaterialID = shared; }

    std::vector<std::int32_t> getMaterialIDs() const { return materialIDs; }
    std::vector<ConstituentMaterial> getMaterials() const { return materials; }
    const std::vector<MaterialGroup>& getGroups() const { return groups; }
    // Per ID the first entry that carries it; a default record for an ID
    // without entry.
    MaterialTable materialsByID() const;

    // Records the final materials in the current settings and the core.
    void writeToSettings() const;

    bool shareFirstMaterialID = false;
    bool compareManualByValue = false;

private:
    void startGroup(int index);
    // The ID of a new group: the structure's IDs are kept, new groups take
    // the free IDs in ascending order.
    std::int32_t nextGroupID() const;

    std::vector<ConstituentMaterial> materials;
    std::vector<std::int32_t> materialIDs;
    bool fromStructure = false;
    std::vector<ConstituentMaterial> structureMaterials;
    std::vector<std::int32_t> structureMaterialIDs;
    std::vector<MaterialGroup> groups;
    // The material ID of each group (the group's position, unless the
    // structure in memory uses IDs with gaps).
    std::vector<std::int32_t> groupIDs;
    int reservedMaterialIDs = 0;
    int availableMaterialIDs = 16;
    QString materialIDMode;
};

// The smallest of 1 .. 15 not in the list; 15 when all are.
std::int32_t firstUnusedMaterialID(std::vector<std::int32_t> ids);
// Changes the material of one ID of the structure in memory and records it.
void setConstituentMaterial(int id, const ConstituentMaterial& material);
// Hands the record to the application core.
void setStructureMaterial(int id, const ConstituentMaterial& material);

}  // namespace tessaro
