#pragma once

#include "structure/materials/ConstituentMaterials.h"

#include <QString>
#include <QStringList>

namespace tessaro {

class SettingsMap;

// The most voxels a grid command makes along one axis.
inline constexpr int kLargestCount = 32767;

// The keys of a grid command's object materials: material blocks (and, in
// release 2014 blocks, IDs), ID keys and the old ID keys of releases before
// 2014, one per object kind.
struct GridMaterialKeys
{
    QStringList materialKeys;
    QStringList idKeys;
    QStringList oldIdKeys;
    bool hasOverlap = false;
};

// The material list of a grid command: position 0 the matrix, then one per
// object kind, then the overlap material when the command has one. Read in
// the form of the block's release and installed in the model, which assigns
// the IDs in mode "Material" and takes them as given otherwise.
class GridMaterials
{
public:
    void read(SettingsMap& map, int release, const GridMaterialKeys& keys);
    // Installs the list, with the IDs when they were given directly.
    void install(std::vector<ConstituentMaterial> records, std::vector<std::int32_t> ids, bool hasOverlap);
    void write(SettingsMap& map, const GridMaterialKeys& keys) const;
    // "The 'MaterialMode' must be 'Material' or 'MaterialID'." for other texts.
    bool checkMode(QString& errorText) const;

    bool byMaterial() const { return materialMode == QLatin1String("Material"); }
    std::int32_t id(std::size_t position) const;
    ConstituentMaterial record(std::size_t position) const;

    QString materialMode;
    ConstituentMaterials model;
};

}  // namespace tessaro
