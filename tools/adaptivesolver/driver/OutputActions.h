#pragma once

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tessaro::Ramix {

// An action of the result or debug list, called with a tree level; the
// width follows the configuration's cell index.
using OutputAction = std::function<void(std::uint32_t level)>;
using OutputAction64 = std::function<void(std::uint64_t level)>;

// Calls every action of the list with the value, in list order.
template <typename Action, typename Value>
void notifyAll(const std::vector<Action>& actions, Value value)
{
    for (const Action& action : actions) {
        action(value);
    }
}

// Walks the numbered list `name` of the node (count: the key name + "s",
// default 0; entries name + "1", name + "2", ...) and hands the first
// child of each entry to `create`, which appends the entry's action, if
// any, to the list. Entries run in their number order. An entry that is
// missing or has no child names no action: a warning, and none is added.
template <typename Action, typename Create>
void registerOutputActions(const SettingsNode& output, const std::string& name, std::vector<Action>& actions,
                           Create&& create)
{
    SettingsNode::forEachListEntry(output, name, [&](const SettingsNode& entry, const std::string& entryName) {
        if (!reportWarning(entry.children().empty(), "The output entry " + entryName + " names no action")) {
            create(*entry.children().front(), actions);
        }
    });
}

}  // namespace tessaro::Ramix
