#pragma once

#include "gui/inputs/MaterialComboInput.h"
#include "structure/materials/ConstituentMaterial.h"

#include <vector>

namespace tessaro {

// One constituent material among those of the structure in memory (the IDs
// that hold voxels, or all 16 without a structure), each name listed once.
// The list is built at construction and does not follow later changes.
class MaterialInput : public MaterialComboInput
{
    Q_OBJECT

public:
    MaterialInput(InputGroup* group, const QString& label, const QString& key, const QString& toolTip);
    MaterialInput(const QString& label, const QString& key, const QString& toolTip);

    // The current material's block under the key; nothing when the list is
    // empty, or while a stored material the list cannot show is kept.
    void write(SettingsMap& map) override;
    // A material that is not listed selects the first item.
    void read(SettingsMap& map) override;

    std::vector<ConstituentMaterial> materials;

protected:
    void updateFixedMirror() override;

private:
    // Without a structure the list shows only the material table, so a stored
    // pick of another structure would be overwritten by the first item on OK.
    // Such a pick is left in the map until the user chooses an item.
    bool m_withoutStructure = false;
    bool m_keepStored = false;
};

}  // namespace tessaro
