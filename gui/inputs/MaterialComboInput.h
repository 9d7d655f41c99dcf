#pragma once

#include "gui/inputs/DialogInput.h"

#include <QComboBox>
#include <QPointer>
#include <QString>

class QLabel;

namespace tessaro {

class FixedEdit;
class InputGroup;

// The parts the material inputs share: a combo with a label in front and a
// read-only mirror that takes the combo's place in Fixed mode.
class MaterialComboInput : public QComboBox, public DialogInput
{
    Q_OBJECT

public:
    ~MaterialComboInput() override;

    // Label at column, combo and mirror over the next two columns.
    void addToLayout(QGridLayout* grid, int row, int column) override;
    // The label's text only; key, items, pick and mirror stay.
    void setLabel(const QString& text);

    QLabel* label = nullptr;
    FixedEdit* mirror = nullptr;
    QString key;

public slots:
    // Label and combo together; the mirror is not touched.
    void hide();
    void show();
    void setEnabled(bool enabled);
    void setDisabled(bool disabled);
    void setGUIMode(tessaro::Mode mode) override;

protected:
    MaterialComboInput(InputGroup* group, const QString& labelText, const QString& keyText,
                       const QString& toolTip);

    // What the mirror shows in Fixed mode.
    virtual void updateFixedMirror() = 0;
    // The two-digit ID on the material's colour, 36 pixels wide.
    void updateMirror(int id);

private:
    QPointer<QWidget> m_labelGuard;
    QPointer<QWidget> m_mirrorGuard;
};

}  // namespace tessaro
