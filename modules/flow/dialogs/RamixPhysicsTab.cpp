#include "modules/flow/dialogs/RamixPhysicsTab.h"

#include "core/settings/vocabulary/KeyVocabulary.h"
#include "modules/materialdb/panels/PhysicsInput.h"

#include <QGridLayout>

namespace tessaro {

RamixPhysicsTab::RamixPhysicsTab(QWidget* parent, bool brinkman)
    : QWidget(parent)
    , m_group(this)
    // Flow properties with the fluid choice; Brinkman media carry a
    // permeability and may be porous fluids.
    , m_materials(new PhysicsInput(&m_group, keys::ConstituentMaterials, false, true, brinkman, false, false, false,
                                   false, true, brinkman, false, false))
{
    auto* grid = new QGridLayout(this);
    m_materials->addToLayout(grid, 0, 0);
    m_materials->readMaterialDataBase();
}

RamixPhysicsTab::~RamixPhysicsTab() = default;

}  // namespace tessaro
