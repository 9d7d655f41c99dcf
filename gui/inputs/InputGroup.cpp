/*
 * Forwards input operations to a list of members in the order they were added, so that a dialog
 * can treat many inputs as one. With a prefix, reading and writing push it on the map first and
 * pop it afterwards. Since a group is itself an input, groups can be nested.
 */
#include "gui/inputs/InputGroup.h"

#include "core/settings/SettingsMap.h"

namespace tessaro {

InputGroup::InputGroup(QObject* parent)
    : QObject(parent)
{
}

InputGroup::InputGroup(QObject* parent, const QString& prefix)
    : QObject(parent)
    , m_prefix(prefix)
{
}

InputGroup::~InputGroup() = default;

void InputGroup::add(DialogInput* input)
{
    // Just the pointer is kept, so a member must be non-null and must outlive its use by the
    // group.
    m_members.push_back(input);
}

void InputGroup::write(SettingsMap& map)
{
    if (m_prefix.isEmpty()) {
        for (DialogInput* input : m_members)
            input->write(map);
        return;
    }
    write(map, m_prefix);
}

void InputGroup::read(SettingsMap& map)
{
    if (m_prefix.isEmpty()) {
        for (DialogInput* input : m_members)
            input->read(map);
        return;
    }
    read(map, m_prefix);
}

void InputGroup::write(SettingsMap& map, const QString& prefix)
{
    // Push and pop have to stay paired around the loop, or the prefix would still apply to
    // whatever uses the map next.
    map.push(prefix);
    for (DialogInput* input : m_members)
        input->write(map);
    map.pop(prefix);
}

void InputGroup::read(SettingsMap& map, const QString& prefix)
{
    map.push(prefix);
    for (DialogInput* input : m_members)
        input->read(map);
    map.pop(prefix);
}

bool InputGroup::check(QString& message)
{
    message.clear();
    bool passed = true;
    for (DialogInput* input : m_members) {
        // A fresh string per member keeps the messages apart, and the loop goes on after a failure
        // so that all problems are reported at once.
        QString memberMessage;
        if (!input->check(memberMessage)) {
            message += memberMessage + QStringLiteral("\n");
            passed = false;
        }
    }
    return passed;
}

void InputGroup::addToLayout(QGridLayout* grid, int row, int column)
{
    int r = row;
    for (DialogInput* input : m_members) {
        input->addToLayout(grid, r, column);
        // With row counts 1, 3 and 1 and a start at row 2, the members begin at rows 2, 3 and 6.
        r += input->rowCount();
    }
}

int InputGroup::rowCount()
{
    int rows = 0;
    for (DialogInput* input : m_members)
        rows += input->rowCount();
    return rows;
}

void InputGroup::setGUIMode(Mode mode)
{
    for (DialogInput* input : m_members)
        input->setGUIMode(mode);
}

}  // namespace tessaro
