#pragma once

#include "gui/inputs/SingleFieldInput.h"

#include <QLineEdit>
#include <QString>

namespace tessaro {

class InputGroup;

// A free text bound to a key, stored exactly as shown.
class TextInput : public QLineEdit, public SingleFieldInput
{
    Q_OBJECT

public:
    TextInput(InputGroup* group, const QString& label, const QString& key, const QString& toolTip);
    TextInput(const QString& label, const QString& key, const QString& toolTip);

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    void setGUIMode(Mode mode) override;

    void hide();
    // Label and entry; the mirror is not touched.
    void show();

private:
    void init(const QString& label, const QString& key, const QString& toolTip);
};

}  // namespace tessaro
