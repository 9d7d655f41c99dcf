#include "app/remote/commands/ProgressMirror.h"

#include "core/settings/SettingsMap.h"
#include "core/TSUtilityLib/ProgressData.h"

namespace tessaro {

ProgressMirror::ProgressMirror() : m_base(ProgressData::instance().levelCount()) {}

ProgressMirror::~ProgressMirror()
{
    popLevels(0);
}

void ProgressMirror::pushLevel(const QString& description, std::int64_t total, std::int64_t current)
{
    m_levels.push_back(std::make_unique<ProgressScope>(description, total));
    ProgressData::instance().setValue(current);
}

void ProgressMirror::popLevels(int n)
{
    const ProgressData& progress = ProgressData::instance();
    while (progress.levelCount() > m_base + n && !m_levels.empty())
        m_levels.pop_back();  // the scope finishes and closes its level
}

void ProgressMirror::setLastValue()
{
    if (!m_levels.empty())
        ProgressData::instance().setValue(m_lastValue);
}

void ProgressMirror::update(const QString& status)
{
    SettingsMap map;
    map.readString(status);
    const std::vector<QString> descriptions = map.getStringVector(QStringLiteral("Progress:Description"));
    const std::vector<std::uint32_t> totals = map.getUIntVector(QStringLiteral("Progress:totalValue"));
    const std::vector<std::uint32_t> currents = map.getUIntVector(QStringLiteral("Progress:currentValue"));
    if (descriptions.empty()) {
        popLevels(0);
        return;
    }
    ProgressData& progress = ProgressData::instance();
    const bool wasSilent = ProgressData::signalsSuppressed();
    ProgressData::setSignalsSuppressed(true);
    bool differs = false;
    const int peerLevels = static_cast<int>(descriptions.size());
    for (int i = 0; i < peerLevels; ++i) {
        const std::int64_t total = i < static_cast<int>(totals.size()) ? totals[i] : 0;
        const std::int64_t current = i < static_cast<int>(currents.size()) ? currents[i] : 0;
        if (!differs) {
            const int local = m_base + i;
            const ProgressLevel level = progress.level(local);
            // The record keeps a total below 1 as 1.
            const bool same = i < levelCount() && local < progress.levelCount()
                              && level.total == std::max<std::int64_t>(total, 1) && level.current == current
                              && level.title == descriptions[i];
            if (same)
                continue;
            popLevels(i);
            differs = true;
        }
        pushLevel(descriptions[i], total, current);
    }
    // Levels the peer has closed go here too.
    if (!differs)
        popLevels(peerLevels);
    if (!currents.empty() && static_cast<int>(currents.size()) >= peerLevels)
        m_lastValue = currents[peerLevels - 1];
    else
        m_lastValue = 0;
    ProgressData::setSignalsSuppressed(wasSilent);
    setLastValue();
}

}  // namespace tessaro
