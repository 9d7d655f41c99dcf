/*
 * Keeps one process-wide pointer to the structure host and supplies an inert substitute while none
 * is installed. install() writes the pointer, instance() returns it as it is, null included, and
 * current() falls back to the substitute. Callers of current() thus need no check on the host, but
 * must still expect null from its grid, domain and statistics getters.
 */
#include "structure/voxelizer/StructureHost.h"

#include "core/startup/NumberOfThreads.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/voxelizer/VoxelStacks.h"

namespace tessaro {

namespace {

// No application core: nothing in memory, and what is set is dropped.
class NoStructure final : public StructureHost
{
public:
    VG* getVG() const override { return nullptr; }
    Domain* getDomain() const override { return nullptr; }
    VoxelStacks* getTADStats() const override { return nullptr; }
    double getVoxelLength() const override { return 0.0; }
    int getTADState() const override { return 2; }
    std::vector<BaseTAD*> getTADObjects() const override { return {}; }
    std::vector<int> getTADMaterialIDs() const override { return {}; }
    std::vector<int> getPoreMaterialIDs() const override { return {}; }
    QString getProjectFolder() const override { return QString(); }
    std::uint32_t getStructureHash() const override { return 0; }
    int numberOfThreads() const override { return getNumberOfThreads(); }
    // The parameter takes ownership although it is unnamed, so a grid passed here is destroyed
    // with the call.
    void setVG(std::unique_ptr<VG>, double) override {}
    void clearTAD() override {}
    void setTADStats(std::unique_ptr<VoxelStacks>) override {}
    void setStructureFile(const QString&, const QString&) override {}
    void setConstituentMaterials(const MaterialTable&) override {}
    void setCurrentTad(std::vector<std::unique_ptr<BaseTAD>>, const std::vector<int>&, std::unique_ptr<Domain>,
                       int) override
    {
    }
};

// Returns a reference so that install() can assign through it; null until then.
StructureHost*& installedHost()
{
    static StructureHost* host = nullptr;
    return host;
}

}  // namespace

StructureHost* StructureHost::instance()
{
    return installedHost();
}

StructureHost& StructureHost::current()
{
    static NoStructure none;
    StructureHost* host = installedHost();
    return host ? *host : none;
}

void StructureHost::install(StructureHost* host)
{
    // The former host is not deleted; a host must be uninstalled before it is destroyed.
    installedHost() = host;
}

}  // namespace tessaro
