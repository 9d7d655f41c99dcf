#pragma once

#include "core/results/ResultPage.h"
#include "modules/materialdb/DataBaseMaterialsHost.h"
#include "structure/fields/VolumeFieldLoad.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/voxelizer/StructureHost.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace tessaro {

class BaseTAD;
class Domain;
class ResultViewer;
class ResultViewerFactory;
class VG;
class VolumeField;
class VoxelStacks;

// Voxel indices x, y, z of a picked voxel.
using VoxelPosition = std::array<std::int32_t, 3>;

// The application core: the structure in memory with its domain, the analytic
// objects that describe it, the 16 constituent materials, the open result
// pages, the project folder and the structure file name. Observers follow the
// signals, which are emitted synchronously. Main thread only; errors are not
// reported, impossible requests (a material ID out of range) are ignored.
// The core is also the host through which the structure layer reaches the
// structure, the materials and the field slots; the program installs it at
// start. It installs itself as the structure host of the lower layers when it
// is made.
class TS : public QObject, public DataBaseMaterialsHost, public VolumeFieldHost, public StructureHost
{
    Q_OBJECT

public:
    static constexpr int MaterialCount = 16;
    static constexpr int VolumeFieldSlots = 256;

    static TS& instance();

    TS();
    ~TS() override;

    VG* getVG() const override { return m_vg.get(); }
    Domain* getDomain() const override { return m_domain.get(); }
    // Per-slice object statistics of the last voxelization of the objects;
    // null when there are none.
    VoxelStacks* getTADStats() const override { return m_tadStats.get(); }
    double getVoxelLength() const override;
    int getTADState() const override { return m_tadState; }
    QString getStructureFileName() const { return m_structureFileName; }
    QString getStructureFolder() const { return m_structureFolder; }
    QString getStructureOrigin() const { return m_structureOrigin; }
    QString getProjectFolder() const override { return m_projectFolder; }
    QString getTitle() const { return m_title; }
    std::vector<BaseTAD*> getTADObjects() const override;
    std::vector<int> getTADMaterialIDs() const override { return m_tadMaterialIDs; }
    // An undefined record for an ID outside 0..15.
    ConstituentMaterial getConstituentMaterial(int id) const;
    std::vector<ConstituentMaterial> getConstituentMaterials() const { return m_materials; }
    static int getVGDim(int axis);
    static std::vector<int> getVGDimensions();
    std::vector<int> getPoreMaterialIDs() const override;
    std::vector<int> getPresentPoreMaterialIDs() const;
    // 0 without a structure.
    std::uint32_t getStructureHash() const override;

    // vg must be non-null and not the current structure.
    void setVG(std::unique_ptr<VG> vg, double voxelLength) override;
    void setVG(std::unique_ptr<VG> vg);
    void deleteVG();
    void notifyVGModified(bool keepObjects) override;
    void setVoxelLength(double h);
    void setDomain(std::unique_ptr<Domain> domain);
    void deleteDomain();
    static void createEmptyStructure(Domain domain);
    // An empty structure of a domain set by these counts and voxel length;
    // counts below 1 or beyond the domain's range change nothing.
    void createEmptyStructure(std::int64_t nx, std::int64_t ny, std::int64_t nz, double voxelLength) override;

    void setTADObjects(std::vector<std::unique_ptr<BaseTAD>> objects);
    void setTADMaterialIDs(const std::vector<int>& ids);
    void setTADState(int state);
    // Null drops the statistics.
    void setTADStats(std::unique_ptr<VoxelStacks> stats) override;
    // Drops objects and statistics.
    void clearTAD() override;

    void setConstituentMaterial(int id, const ConstituentMaterial& material) override;
    void setConstituentMaterials(const std::vector<ConstituentMaterial>& materials);
    void setConstituentMaterials(const MaterialTable& table) override;
    void initMaterials();

    void setStructureFile(const QString& origin, const QString& path) override;
    void setCurrentTad(std::vector<std::unique_ptr<BaseTAD>> objects, const std::vector<int>& ids,
                       std::unique_ptr<Domain> domain, int state) override;
    void setTitle(const QString& title);
    void setProjectFolder(const QString& path);
    // The project folder at start, from the change-project-folder settings.
    // Defined with that command in the general commands library, which the
    // core cannot reach.
    void initProjectFolder();

    // Slots 0..255 own their fields; a slot outside that range changes
    // nothing. A field whose range is one value gets the range widened by 1.
    void setVolumeField(std::unique_ptr<VolumeField> field, int slot) override;
    static VolumeField* getVolumeField(int slot);
    static bool hasVolumeFields();
    void clearVolumeFields() override;
    void clearFieldsAndParticles();
    // Drops the particle display state, which lives with the views; the
    // program installs it. Without it there are no particles to drop.
    void setParticlesClearer(std::function<void()> clear) { m_clearParticles = std::move(clear); }
    // Fields named base (count 1), base + "X", "Y", "Z" with component codes
    // 1..3 (count 3) or base + "XX" .. "XY" with codes 5..10 (count 6).
    static std::vector<VolumeField*> findVolumeFields(const QString& base, int count);
    QString getScalarFieldName() const;
    QString getVectorFieldName() const;
    QString getAnyVectorFieldName() const;
    QString getTensorFieldName() const;
    QString getCode4FieldName() const;

    void addResult(const QString& fileName);
    bool hasResult(const QString& fileName) const;
    bool removeResult(const QString& fileName);
    void reloadResult(const QString& fileName);
    void clearResults();
    const std::vector<ResultPage>& resultPages() const { return m_resultPages; }
    // Parallel to resultPages; null entries outside window mode.
    const std::vector<ResultViewer*>& resultViewers() const { return m_resultViewers; }
    // Not owned. Window mode installs it before any result opens and removes
    // it after clearResults; without it no viewer is made.
    void setResultViewerFactory(ResultViewerFactory* factory) { m_viewerFactory = factory; }

    // What the structure layer asks of the core.
    const VG* structure() const override { return m_vg.get(); }
    ConstituentMaterial constituentMaterial(int id) const override { return getConstituentMaterial(id); }
    SettingsMap& currentSettings() override;
    std::uint32_t structureHash() const override { return getStructureHash(); }
    // False for an ID outside 0..15.
    bool isPoreMaterial(int materialID) const override;
    // The question box with Yes and No, Yes as default.
    bool askYesNo(const QString& title, const QString& text) override;
    int numberOfThreads() const override;

    // Object indices and voxel coordinates chosen in the views; the views edit
    // them directly and emit the selection signals themselves.
    std::set<std::uint64_t> selectedTadObjects;
    std::vector<VoxelPosition> selectedVoxels;

signals:
    void VoxelLengthChanged();
    void VGChanged(tessaro::VG* vg = nullptr);
    void hasVG(bool present);
    void TADStatsChanged();
    void GeometryChanged();
    void TADChanged();
    void StructureFileNameChanged();
    void ProjectDirChanged();
    void VolumeFieldChanged();
    void VolumeFieldChanged(int slot);
    void ParticlesChanged();
    void MaterialsChanged();
    void TitelChanged();
    void TADSelectionChanged();
    void VoxSelectionChanged();

private:
    void installVG(std::unique_ptr<VG> vg, double voxelLength);
    void deleteAllFields();
    QString vectorFieldName(bool needMainDirection) const;

    std::unique_ptr<VG> m_vg;
    std::vector<std::unique_ptr<BaseTAD>> m_objects;
    std::vector<int> m_tadMaterialIDs;
    std::unique_ptr<Domain> m_domain;
    std::unique_ptr<VoxelStacks> m_tadStats;
    QString m_structureFolder;
    QString m_structureFileName;
    QString m_structureOrigin;
    QString m_projectFolder;
    QString m_title;
    int m_tadState = 2;
    std::vector<ConstituentMaterial> m_materials;
    std::vector<ResultPage> m_resultPages;
    // Owned, but deleted through the factory that made them.
    std::vector<ResultViewer*> m_resultViewers;
    ResultViewerFactory* m_viewerFactory = nullptr;
    std::array<std::unique_ptr<VolumeField>, VolumeFieldSlots> m_fields;
    std::function<void()> m_clearParticles;
};

QString getProjectFolder();
void setProjectFolder(const QString& path);
ConstituentMaterial structureMaterial(int id);
std::vector<ConstituentMaterial> structureMaterials();
std::vector<int> structurePoreIDs();
std::vector<int> structurePresentPoreIDs();
// Defined with the material bookkeeping, which reaches the core through its
// installed host.
void setStructureMaterial(int id, const ConstituentMaterial& material);
std::vector<BaseTAD*> getTadObjects();
std::vector<int> getTadMaterialIds();
// Objects, IDs, domain and state in that order; the core takes ownership.
void setCurrentTad(std::vector<std::unique_ptr<BaseTAD>> objects, const std::vector<int>& ids,
                   std::unique_ptr<Domain> domain, int state);
void openResultFile(const QString& fileName);
void reloadResultFile(const QString& fileName);
bool closeResultFile(const QString& fileName);
bool isResultFileOpen(const QString& fileName);

}  // namespace tessaro
