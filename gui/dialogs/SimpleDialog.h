#pragma once

#include "gui/dialogs/TDialog.h"

#include <QStringList>

namespace tessaro {

class InputGroup;

// A command dialog built entirely from text descriptors
// "label;key;type;unit;tool tip;check", one input each. Everything after the
// fifth ";" is the check text, so it may hold several keywords.
class SimpleDialog : public TDialog
{
    Q_OBJECT

public:
    SimpleDialog(const QString& commandName, const QString& title, const QStringList& descriptors);

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    InputGroup* group() const { return m_group; }

protected:
    QLayout* buildWidgets() override;

private:
    QString m_commandName;
    InputGroup* m_group;
};

}  // namespace tessaro
