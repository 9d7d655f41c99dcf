#pragma once

#include "gui/inputs/DialogInput.h"

#include <QLineEdit>
#include <QPointer>

class QCheckBox;
class QPushButton;

namespace tessaro {

class InputGroup;

// Switches a user-defined particle motion library on and names its file:
// "UseParticleMotionUDF" and "ParticleMotionUDFFileName" (full path). The
// edit is read-only; the file comes from the browse button.
class ParticleMotionUDFInput : public QLineEdit, public DialogInput
{
    Q_OBJECT

public:
    ParticleMotionUDFInput(InputGroup* group, const QString& label, const QString& toolTip);
    ~ParticleMotionUDFInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    // With the switch on, the file must exist; the message is replaced.
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    int rowCount() override { return 1; }
    void setGUIMode(Mode) override {}

    QCheckBox* useBox() const { return use; }
    QPushButton* browseButton() const { return browser; }

public slots:
    void setEnabled(bool b);
    void browse();

private:
    QPointer<QCheckBox> use;
    QPointer<QPushButton> browser;
};

}  // namespace tessaro
