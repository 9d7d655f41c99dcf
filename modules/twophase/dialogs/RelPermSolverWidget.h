#pragma once

#include "gui/inputs/DialogInput.h"
#include "gui/inputs/InputGroup.h"

#include <QWidget>

namespace tessaro {

// The solver page of the relative permeability: the flow solver choice,
// writing at the dialog's level.
class RelPermSolverWidget : public QWidget, public DialogInput
{
    Q_OBJECT

public:
    explicit RelPermSolverWidget(QWidget* parent = nullptr);

    void write(SettingsMap& map) override { m_group.write(map); }
    void read(SettingsMap& map) override { m_group.read(map); }
    bool check(QString& message) override { return m_group.check(message); }
    void addToLayout(QGridLayout* grid, int row, int column) override;

    InputGroup& group() { return m_group; }

private:
    InputGroup m_group;
};

}  // namespace tessaro
