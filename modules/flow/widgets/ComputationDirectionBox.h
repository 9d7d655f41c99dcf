#pragma once

#include "gui/inputs/DialogInput.h"

#include <QGroupBox>

#include <array>

class QCheckBox;

namespace tessaro {

// The flow directions to compute: "DirectionEnabledX/Y/Z", written as 1 or 0.
class ComputationDirectionBox : public QGroupBox, public DialogInput
{
    Q_OBJECT

public:
    explicit ComputationDirectionBox(QWidget* parent);
    ~ComputationDirectionBox() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    // The box spans two columns of the grid.
    void addToLayout(QGridLayout* grid, int row, int column) override;

    QCheckBox* directionBox(int axis) const { return m_boxes[std::size_t(axis)]; }

private:
    std::array<QCheckBox*, 3> m_boxes{};
};

}  // namespace tessaro
