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

// Appends the output step that the action node's name selects, compared
// whole and case-sensitively, to the context's action list; the context
// builds it from the references it keeps. A name that selects none adds
// no step and reports nothing.
template <typename Context>
void makeOutputAction(Context& context, const SettingsNode& entry)
{
    auto& list = *context.actions;
    const std::string& name = entry.name();
    if (name == "smooth") {
        list.push_back(context.smooth());
    } else if (name == "tst") {
        list.push_back(context.structureFile(entry));
    } else if (name == "stats") {
        list.push_back(context.resultFile());
    } else if (name == "rescale_VelocityX" || name == "rescale_VelocityY" || name == "rescale_VelocityZ") {
        list.push_back(context.rescaleVelocity(entry, static_cast<std::size_t>(name.back() - 'X')));
    } else if (name == "rescale_pressure") {
        list.push_back(context.rescalePressure(entry));
    } else if (name == "rescale_vap") {
        list.push_back(context.rescaleVap(entry));
    } else if (name == "vap") {
        list.push_back(context.vapFile(entry));
    }
}

// Walks the numbered list `kind` of the output node (count: kind + "s",
// default 0; entries kind + "1", kind + "2", ...) and hands the first
// child of each entry to makeOutputAction, which appends the entry's
// action, if any, to the context's list. Entries run in their number
// order. An entry that is missing or has no child names no action: a
// warning, and none is added.
template <typename Context>
void registerActions(const SettingsNode& output, const std::string& kind, Context& context)
{
    SettingsNode::forEachListEntry(output, kind, [&](const SettingsNode& entry, const std::string& entryName) {
        if (!reportWarning(entry.children().empty(), "The output entry " + entryName + " names no action")) {
            makeOutputAction(context, *entry.children().front());
        }
    });
}

}  // namespace tessaro::Ramix
