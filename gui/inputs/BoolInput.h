#pragma once

#include "gui/inputs/DialogInput.h"

#include <QCheckBox>
#include <QPointer>
#include <QString>

namespace tessaro {

class InputGroup;

// A switch stored as "true" or "false". In Fixed mode a disabled copy of the
// check box shows the state, in dark green when ticked.
class BoolInput : public QCheckBox, public DialogInput
{
    Q_OBJECT

public:
    BoolInput(InputGroup* group, const QString& label, const QString& key, const QString& toolTip);
    BoolInput(const QString& label, const QString& key, const QString& toolTip);
    ~BoolInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    // The check box spans three columns; there is no separate label.
    void addToLayout(QGridLayout* grid, int row, int column) override;
    void setGUIMode(Mode mode) override;

    QString key;
    QCheckBox* mirror = nullptr;

public slots:
    void setChecked(bool checked);
    // Shows the state in the mirror and recolours it.
    void setFixed(bool checked);

    void toggleActiveInactive(bool b);
    void toggleInactiveActive(bool b);
    void toggleActiveHidden(bool b);
    void toggleHiddenActive(bool b);
    void toggleActiveFixed(bool b);
    void toggleFixedActive(bool b);

private:
    void init(const QString& label, const QString& key, const QString& toolTip);

    QPointer<QWidget> m_mirrorGuard;
};

}  // namespace tessaro
