#pragma once

#include "gui/inputs/DialogInput.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

#include <cstdint>

namespace tessaro {

class InputGroup;

// Inner-loop iteration counts of the DurozoZUV flow solver, per outer
// iteration: velocity in flow direction, tangential velocities, pressure
// correction; either a named preset or manual values.
struct DurozoZUVInnerIterations
{
    std::int32_t isPreset = 1;
    // 0 default, 1 high porosity, 2 low porosity.
    std::int32_t presetType = 1;
    std::int32_t flowDirection = 5;
    std::int32_t tangential = 1;
    std::int32_t pressureCorrection = 1;

    // The counts of a preset type; any type but 1 and 2 gives the default.
    static DurozoZUVInnerIterations preset(int type);
};

// Shows the inner-iteration record as one read-only line with an
// "Edit ..." button; its keys lie under "AdvancedSettings".
class DurozoZUVAdvancedInputWidget : public QLineEdit, public DialogInput
{
    Q_OBJECT

public:
    // Joins group at once when one is given.
    explicit DurozoZUVAdvancedInputWidget(InputGroup* group);
    ~DurozoZUVAdvancedInputWidget() override;

    void write(SettingsMap& map) override;
    // A map without the block keeps the record: the solver has no deck key
    // for these counts, so older settings carry none.
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;

    const DurozoZUVInnerIterations& record() const { return m_record; }
    static QString summary(const DurozoZUVInnerIterations& record);
    QToolButton* editButton() const { return m_button; }

signals:
    void Edited();

public slots:
    void startDialog();

private:
    void refresh();

    DurozoZUVInnerIterations m_record;
    QPointer<QLabel> m_label;
    QPointer<QToolButton> m_button;
};

}  // namespace tessaro
