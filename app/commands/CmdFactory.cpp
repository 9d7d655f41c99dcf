/*
 * Creates commands by name from table parts searched in the order they were added, so the first
 * matching entry wins and a part must be registered before its names are asked for.
 */
#include "app/commands/CmdFactory.h"

#include "app/commands/Cmd.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tessaro {

namespace {

std::vector<std::pair<const CmdTableEntry*, std::size_t>>& tableParts()
{
    static std::vector<std::pair<const CmdTableEntry*, std::size_t>> parts;
    return parts;
}

}  // namespace

void addCommandTable(const CmdTableEntry* entries, std::size_t count)
{
    auto& parts = tableParts();
    const auto part = std::make_pair(entries, count);
    // Compares address and count, not contents. Only the pointer is stored, so the entries must
    // outlive their use here.
    if (std::find(parts.begin(), parts.end(), part) == parts.end())
        parts.push_back(part);
}

std::unique_ptr<Cmd> createCmd(const QString& name)
{
    for (const auto& [entries, count] : tableParts()) {
        for (std::size_t i = 0; i < count; ++i) {
            if (name != QLatin1String(entries[i].name))
                continue;
            std::unique_ptr<Cmd> cmd(entries[i].create());
            if (entries[i].postProcessing)
                cmd->setPostProcessingMode();
            return cmd;
        }
    }
    return nullptr;
}

}  // namespace tessaro
