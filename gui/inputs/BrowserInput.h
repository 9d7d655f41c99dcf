#pragma once

#include "gui/inputs/DialogInput.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;

namespace tessaro {

class InputGroup;

// A path in a line edit with a "Browse..." button beside it; the derived
// classes choose what the button opens.
class BrowserInput : public QLineEdit, public DialogInput
{
    Q_OBJECT

public:
    ~BrowserInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    // Label, line edit and button in three cells, each indented.
    void addToLayout(QGridLayout* grid, int row, int column) override;
    // Enabled only when Active, visible unless Hidden.
    void setGUIMode(Mode mode) override;

    // Label, button and line edit; the enabled state is kept.
    void hide();
    void show();

    QLabel* label = nullptr;
    QString key;
    QPushButton* button = nullptr;

public slots:
    void setEnabled(bool enabled);
    void setDisabled(bool disabled);

protected:
    BrowserInput(InputGroup* group, const QString& key, const QString& toolTip);
    // The derived class creates the label.
    void setLabelWidget(QLabel* labelWidget);

private:
    QPointer<QWidget> m_labelGuard;
    QPointer<QWidget> m_buttonGuard;
};

}  // namespace tessaro
