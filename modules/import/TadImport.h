#pragma once

#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/voxelizer/VoxelStacks.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

class VG;

// An analytic-object file read and checked but not yet installed: the core
// is untouched until installTadGeometry hands it over.
struct ImportedTad {
    std::unique_ptr<Domain> domain;
    std::vector<std::unique_ptr<BaseTAD>> objects;
    std::vector<int> materialIDs;
    // The file's materials, when it holds material information.
    bool hasMaterials = false;
    MaterialTable materials;
};

// What of a file's objects an import voxelizes: with importComplete all of
// them, else the objects startNumber..endNumber (counted from 1, limited to
// the file); each rotated by the z-x-z Euler angles (degrees) about half the
// domain extent when an angle is not 0; with keepOnlyObjectsInStructure only
// the objects that change the grid's material fractions are kept.
struct TadImportParameters {
    double psi;
    double theta;
    double phi;
    bool importComplete;
    std::int32_t startNumber;
    std::int32_t endNumber;
    bool keepOnlyObjectsInStructure;

    // Every object, unrotated, all kept.
    static TadImportParameters all() { return {0.0, 0.0, 0.0, true, 0, 0, false}; }
};

// Free physical memory in KB (total minus used).
std::uint64_t freeMemoryKB();

// Half a byte a voxel: only the 4-bit grid is counted.
bool enoughMemoryForImport(const Domain& domain, std::uint64_t freeKB, QString& errorText);

// Reads the file's objects with the given domain, or with the file's own
// domain when domain is null, and checks the domain and the memory the grid
// needs. Nothing of the core or the settings changes; false with the reason
// in errorText.
bool readTadGeometry(const QString& fileName, int release, const Domain* domain, ImportedTad& out,
                     QString& errorText, std::uint64_t freeKB = freeMemoryKB());

// Voxelizes the geometry into a new grid with the domain's overlap handling
// and the cavities of hollow objects. False with the reason in errorText.
bool voxelizeTadGeometry(const ImportedTad& geometry, const QString& fileName, std::unique_ptr<VG>& grid,
                         VoxelStacks& stacks, QString& errorText);

// Keeps the objects of the range, rotates them and voxelizes them; with
// keepOnlyObjectsInStructure the objects that leave no trace in the grid are
// dropped from the geometry. False with the reason in errorText.
bool voxelizeTadSelection(ImportedTad& geometry, const TadImportParameters& parameters, const QString& fileName,
                          std::unique_ptr<VG>& grid, VoxelStacks& stacks, QString& errorText);

// Hands grid, objects, domain, object statistics and materials to the core
// (asking first whether to replace the materials when the file has none)
// and records the structure's file with its origin label, before the grid
// with recordFileFirst, else last. The geometry's objects and domain belong
// to the core afterwards.
void installTadGeometry(ImportedTad& geometry, std::unique_ptr<VG> grid, VoxelStacks& stacks,
                        const QString& origin, const QString& fileName, bool recordFileFirst = false);

// The whole import with the given domain: read, voxelize and install as
// "ImportTad". On failure the core is unchanged.
bool importTadFile(const TadImportParameters& parameters, const QString& fileName, int release, const Domain& domain,
                   QString& errorText);

}  // namespace tessaro
