#pragma once

#include <QString>

namespace tessaro {

// Receiver of SettingsMap::accept: told about every value of a sub-tree and
// about every descent into a sub-node. Owned by the caller.
class SettingsMapVisitor
{
public:
    virtual ~SettingsMapVisitor() = default;

    virtual void visitValue(const QString& name, const QString& value, const QString& unit) = 0;
    // Called before the walk descends from the node called name into one of its sub-nodes.
    virtual void enterNode(const QString& name) = 0;
    // Called after that descent has returned.
    virtual void leaveNode() = 0;
};

}  // namespace tessaro
