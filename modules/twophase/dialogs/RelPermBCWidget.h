#pragma once

#include "gui/inputs/DialogInput.h"
#include "gui/inputs/InputGroup.h"

#include <QWidget>

namespace tessaro {

// The boundary page of the relative permeability: the computation
// directions, under "SolverParameters". A widget holding its group, since
// a widget cannot also be the group's QObject.
class RelPermBCWidget : public QWidget, public DialogInput
{
    Q_OBJECT

public:
    explicit RelPermBCWidget(QWidget* parent = nullptr);

    void write(SettingsMap& map) override { m_group.write(map); }
    void read(SettingsMap& map) override { m_group.read(map); }
    bool check(QString& message) override { return m_group.check(message); }
    void addToLayout(QGridLayout* grid, int row, int column) override;

    InputGroup& group() { return m_group; }

private:
    InputGroup m_group;
};

}  // namespace tessaro
