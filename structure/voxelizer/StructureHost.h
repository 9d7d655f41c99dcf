#pragma once

#include "structure/materials/ConstituentMaterialsHost.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

class BaseTAD;
class Domain;
class VG;
class VoxelStacks;

// What the generators, importers, analyses and solver set-ups ask of the
// structure in memory: the grid, the analytic objects with their domain and
// statistics, the materials and the project folder. The application core
// implements it and installs itself when it is made; these layers never
// depend on the core. Main thread only, like the core.
class StructureHost
{
public:
    virtual ~StructureHost() = default;

    // The installed host, or none (no application core: no structure).
    static StructureHost* instance();
    // The installed host, or one without a structure that keeps nothing.
    static StructureHost& current();
    // The caller keeps ownership; none uninstalls.
    static void install(StructureHost* host);

    virtual VG* getVG() const = 0;
    virtual Domain* getDomain() const = 0;
    virtual VoxelStacks* getTADStats() const = 0;
    virtual double getVoxelLength() const = 0;
    virtual int getTADState() const = 0;
    virtual std::vector<BaseTAD*> getTADObjects() const = 0;
    virtual std::vector<int> getTADMaterialIDs() const = 0;
    virtual std::vector<int> getPoreMaterialIDs() const = 0;
    virtual QString getProjectFolder() const = 0;
    // 0 without a structure.
    virtual std::uint32_t getStructureHash() const = 0;
    virtual int numberOfThreads() const = 0;

    virtual void setVG(std::unique_ptr<VG> vg, double voxelLength) = 0;
    // The structure in memory was changed in place; without keepObjects the
    // analytic objects no longer describe it. A host without observers has
    // nothing to tell.
    virtual void notifyVGModified(bool keepObjects) { (void)keepObjects; }
    virtual void clearTAD() = 0;
    // Null drops the statistics.
    virtual void setTADStats(std::unique_ptr<VoxelStacks> stats) = 0;
    virtual void setStructureFile(const QString& origin, const QString& path) = 0;
    virtual void setConstituentMaterials(const MaterialTable& table) = 0;
    // Objects, IDs, domain and state in that order; the host takes ownership.
    virtual void setCurrentTad(std::vector<std::unique_ptr<BaseTAD>> objects, const std::vector<int>& ids,
                               std::unique_ptr<Domain> domain, int state) = 0;
};

}  // namespace tessaro
