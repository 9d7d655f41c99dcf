#pragma once

#include "gui/inputs/DialogInput.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>

class QLabel;

namespace tessaro {

class FixedEdit;
class InputGroup;

// A free text bound to a key, stored exactly as shown.
class TextInput : public QLineEdit, public DialogInput
{
    Q_OBJECT

public:
    TextInput(InputGroup* group, const QString& label, const QString& key, const QString& toolTip);
    TextInput(const QString& label, const QString& key, const QString& toolTip);
    ~TextInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    void setGUIMode(Mode mode) override;

    void hide();
    // Label and entry; the mirror is not touched.
    void show();

    QLabel* label = nullptr;
    QString key;
    FixedEdit* mirror = nullptr;

private:
    void init(const QString& label, const QString& key, const QString& toolTip);

    QPointer<QWidget> m_labelGuard;
    QPointer<QWidget> m_mirrorGuard;
};

}  // namespace tessaro
