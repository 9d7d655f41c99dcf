#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

namespace tessaro {

class VG;
class VolumeField;

// The parameters and state of one field load, as the load command holds
// them: what to load, the names of a moment file's five fields, the raw grid
// description, and the voxel counts that the readers overwrite with what they
// find in the file. errorText collects what a reader reports.
struct VolumeFieldLoadParameters
{
    QStringList componentsToLoad;
    QString fileName;
    QString fileName2;
    std::array<QString, 5> fieldNames;
    std::array<QString, 5> units;
    std::array<std::int32_t, 5> componentKinds{};
    std::uint16_t nx = 0;
    std::uint16_t ny = 0;
    std::uint16_t nz = 0;
    double voxelLength = 0.0;
    std::int32_t headerSize = 0;
    std::int32_t bytesPerValue = 0;
    bool rawFlag = false;
    int volumeFractionMode = 0;
    float pressureScale = 1.0f;
    float velocityScale = 1.0f;
    QString errorText;
};

// What the field loaders need of the application core that owns the
// structure and the field slots. The core implements it; tests use a plain
// stand-in, so the loaders run without a window or a core object.
class VolumeFieldHost
{
public:
    virtual ~VolumeFieldHost() = default;

    // The structure in memory, or null.
    virtual const VG* structure() const = 0;
    // Hash of the structure and its voxel length; 0 without a structure.
    virtual std::uint32_t structureHash() const = 0;
    // Makes an all-pore structure of these counts and voxel length current.
    virtual void createEmptyStructure(std::int64_t nx, std::int64_t ny, std::int64_t nz, double voxelLength) = 0;
    // Whether the material of the ID in the current structure is pore.
    virtual bool isPoreMaterial(int materialID) const = 0;
    // Slots 0..255; the core owns the field from then on.
    virtual void setVolumeField(std::unique_ptr<VolumeField> field, int slot) = 0;
    // Destroys the fields of all slots.
    virtual void clearVolumeFields() = 0;
    // A Yes/No question with Yes as default; true for Yes.
    virtual bool askYesNo(const QString& title, const QString& text) = 0;
    virtual int numberOfThreads() const = 0;
};

// The host the field commands work on unless they are given one: the
// application core registers itself at start-up. Null until then.
VolumeFieldHost* currentVolumeFieldHost();
void setCurrentVolumeFieldHost(VolumeFieldHost* host);

}  // namespace tessaro
