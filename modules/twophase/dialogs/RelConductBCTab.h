#pragma once

#include "gui/inputs/DialogInput.h"
#include "gui/inputs/InputGroup.h"

#include <QWidget>

namespace tessaro {

// The boundary page of the relative conductivity and diffusivity: the
// computation directions and the flux-direction boundary, under
// "SolverParameters".
class RelConductBCTab : public QWidget, public DialogInput
{
    Q_OBJECT

public:
    RelConductBCTab(const QString& fluxName, QWidget* parent = nullptr);

    void write(SettingsMap& map) override { m_group.write(map); }
    void read(SettingsMap& map) override { m_group.read(map); }
    bool check(QString& message) override { return m_group.check(message); }
    void addToLayout(QGridLayout* grid, int row, int column) override;

    InputGroup& group() { return m_group; }

private:
    InputGroup m_group;
};

}  // namespace tessaro
