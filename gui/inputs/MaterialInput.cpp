/*
 * Lets the user pick a material by name and stores the material itself rather than an ID. The
 * constructor fills the combo and the materials vector in step, and write, read and the mirror
 * rely on row i of one matching entry i of the other.
 */
#include "gui/inputs/MaterialInput.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "gui/inputs/FixedEdit.h"
#include "structure/grid/VG.h"

namespace tessaro {

MaterialInput::MaterialInput(InputGroup* group, const QString& labelText, const QString& keyText,
                             const QString& toolTip)
    : MaterialComboInput(group, labelText, keyText, toolTip)
{
    const VG* vg = TS::instance().getVG();
    m_withoutStructure = vg == nullptr;
    for (int id = 0; id < TS::MaterialCount; ++id) {
        if (vg && vg->voxelCount(id) < 1)
            continue;
        const ConstituentMaterial material = structureMaterial(id);
        const QString name = material.displayName(true);
        // IDs sharing a name give one row, that of the lowest such ID, so a row number is not a
        // material ID.
        if (findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
            continue;
        addItem(name);
        materials.push_back(material);
    }
    // The activated signal comes from user picks, even of the row already current, and not from
    // setCurrentIndex, so read cannot clear its own flag.
    connect(this, &QComboBox::activated, this, [this] { m_keepStored = false; });
}

MaterialInput::MaterialInput(const QString& labelText, const QString& keyText, const QString& toolTip)
    : MaterialInput(nullptr, labelText, keyText, toolTip)
{
}

void MaterialInput::write(SettingsMap& map)
{
    const int index = currentIndex();
    if (index < 0 || index >= static_cast<int>(materials.size()))
        return;
    // Row 0 is then just the fallback chosen by read, and writing it would replace the stored
    // material.
    if (m_keepStored && index == 0)
        return;
    ConstituentMaterial material = materials[index];
    material.write(map, key);
}

void MaterialInput::read(SettingsMap& map)
{
    ConstituentMaterial material;
    material.read(map, PresentRelease, key);
    const int index = findText(material.displayName(true), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // The Type entry tells a material really stored under the key from one that is merely absent
    // from the map.
    m_keepStored = index < 0 && m_withoutStructure && map.contains(key + QStringLiteral(":Type"));
    setCurrentIndex(index >= 0 ? index : 0);
}

void MaterialInput::updateFixedMirror()
{
    const int index = currentIndex();
    mirror->setText(index >= 0 && index < static_cast<int>(materials.size()) ? materials[index].displayName(true)
                                                                             : QString());
}

}  // namespace tessaro
