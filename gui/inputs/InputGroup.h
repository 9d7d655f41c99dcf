#pragma once

#include "gui/inputs/DialogInput.h"

#include <QObject>
#include <QString>

#include <vector>

namespace tessaro {

// Inputs treated as one: every operation goes to the members in the order
// they were added, optionally under a key prefix. The group does not own its
// members; their widgets belong to the dialog.
class InputGroup : public QObject, public DialogInput
{
    Q_OBJECT

public:
    explicit InputGroup(QObject* parent);
    InputGroup(QObject* parent, const QString& prefix);
    ~InputGroup() override;

    void add(DialogInput* input);

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    // Checks every member; the failing members' messages, each followed by a
    // line feed, are joined in message.
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    int rowCount() override;
    void setGUIMode(Mode mode) override;

    // Under the given prefix in place of the group's own.
    void write(SettingsMap& map, const QString& prefix);
    void read(SettingsMap& map, const QString& prefix);

    const std::vector<DialogInput*>& members() const { return m_members; }
    const QString& prefix() const { return m_prefix; }

private:
    std::vector<DialogInput*> m_members;
    QString m_prefix;
};

}  // namespace tessaro
