#pragma once

#include "structure/grid/VG.h"
#include "structure/voxelizer/StructureHost.h"

#include <memory>

namespace tessaro::ParticleVis::testing {

// A structure in memory of a given voxel length (and optionally a grid),
// installed for the stand-in's lifetime.
class StructureStandIn : public StructureHost
{
public:
    explicit StructureStandIn(double voxelLength) : m_voxelLength(voxelLength) { StructureHost::install(this); }
    ~StructureStandIn() override { StructureHost::install(nullptr); }

    VG* getVG() const override { return vg.get(); }
    Domain* getDomain() const override { return nullptr; }
    VoxelStacks* getTADStats() const override { return nullptr; }
    double getVoxelLength() const override { return m_voxelLength; }
    int getTADState() const override { return 0; }
    std::vector<BaseTAD*> getTADObjects() const override { return {}; }
    std::vector<int> getTADMaterialIDs() const override { return {}; }
    std::vector<int> getPoreMaterialIDs() const override { return {}; }
    QString getProjectFolder() const override { return QString(); }
    std::uint32_t getStructureHash() const override { return 0; }
    int numberOfThreads() const override { return threads; }
    // The former grid is deleted here, which invalidates pointers obtained from getVG() before.
    void setVG(std::unique_ptr<VG> grid, double length) override
    {
        vg = std::move(grid);
        m_voxelLength = length;
    }
    void clearTAD() override {}
    void setTADStats(std::unique_ptr<VoxelStacks>) override {}
    void setStructureFile(const QString&, const QString&) override {}
    void setConstituentMaterials(const MaterialTable&) override {}
    void setCurrentTad(std::vector<std::unique_ptr<BaseTAD>>, const std::vector<int>&, std::unique_ptr<Domain>,
                       int) override
    {
    }

    std::unique_ptr<VG> vg;
    int threads = 1;

private:
    double m_voxelLength;
};

}  // namespace tessaro::ParticleVis::testing
