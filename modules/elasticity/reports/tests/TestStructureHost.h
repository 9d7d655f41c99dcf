/*
 * Gives the report tests a host that holds a grid and a domain in memory and installs itself for
 * as long as it lives. The setters take ownership and the getters lend raw pointers, which stop
 * being valid once the member is replaced or the host destroyed. The remaining overrides are fixed
 * answers or do nothing.
 */
#pragma once

#include "structure/grid/VG.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/voxelizer/StructureHost.h"

#include <memory>

namespace tessaro::testing {

// A structure in memory for the reports: a grid and a domain, installed for
// the host's lifetime.
class TestStructureHost : public StructureHost
{
public:
    TestStructureHost() { StructureHost::install(this); }
    // Clears the installed host without restoring an earlier one, so two of these should not
    // overlap.
    ~TestStructureHost() override { StructureHost::install(nullptr); }

    VG* getVG() const override { return vg.get(); }
    Domain* getDomain() const override { return domain.get(); }
    VoxelStacks* getTADStats() const override { return nullptr; }
    double getVoxelLength() const override { return domain ? domain->voxelLength() : 0.0; }
    int getTADState() const override { return 0; }
    std::vector<BaseTAD*> getTADObjects() const override { return {}; }
    std::vector<int> getTADMaterialIDs() const override { return {}; }
    std::vector<int> getPoreMaterialIDs() const override { return {}; }
    QString getProjectFolder() const override { return QString(); }
    std::uint32_t getStructureHash() const override { return 0; }
    int numberOfThreads() const override { return 1; }
    // The length argument is dropped: getVoxelLength() asks the domain and stays 0.0 while only a
    // grid is set.
    void setVG(std::unique_ptr<VG> grid, double) override { vg = std::move(grid); }
    void clearTAD() override {}
    void setTADStats(std::unique_ptr<VoxelStacks>) override {}
    void setStructureFile(const QString&, const QString&) override {}
    void setConstituentMaterials(const MaterialTable&) override {}
    void setCurrentTad(std::vector<std::unique_ptr<BaseTAD>>, const std::vector<int>&, std::unique_ptr<Domain> d,
                       int) override
    {
        domain = std::move(d);
    }

    std::unique_ptr<VG> vg;
    std::unique_ptr<Domain> domain;
};

}  // namespace tessaro::testing
