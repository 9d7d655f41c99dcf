#pragma once

#include "gui/inputs/InputGroup.h"

#include <QWidget>

namespace tessaro {

class PhysicsInput;

// The "Constituent Materials" tab of the adaptive-tree solver dialog: the
// materials panel for flow, under "ConstituentMaterials", its choices filled
// from the material database.
class RamixPhysicsTab : public QWidget
{
    Q_OBJECT

public:
    RamixPhysicsTab(QWidget* parent, bool brinkman);
    ~RamixPhysicsTab() override;

    InputGroup& group() { return m_group; }
    PhysicsInput* materials() const { return m_materials; }

private:
    InputGroup m_group;
    PhysicsInput* m_materials;
};

}  // namespace tessaro
