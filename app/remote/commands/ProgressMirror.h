#pragma once

#include "core/TSUtilityLib/ProgressScope.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

// The peer's progress levels, mirrored on top of the local ones while a
// remote macro runs. Levels the mirror opened are its own: it closes only
// those, and every way out of its owner's run closes all of them (the
// destructor too), so the local stack ends where it began.
class ProgressMirror
{
public:
    ProgressMirror();
    ~ProgressMirror();
    ProgressMirror(const ProgressMirror&) = delete;
    ProgressMirror& operator=(const ProgressMirror&) = delete;

    void pushLevel(const QString& description, std::int64_t total, std::int64_t current);
    // Closes mirrored levels until n of them are left.
    void popLevels(int n);
    void setLastValue();
    // Brings the mirror to the levels of a status text of the peer; with
    // the progress notifications off meanwhile, so the display redraws once.
    void update(const QString& status);

    int base() const { return m_base; }
    int levelCount() const { return static_cast<int>(m_levels.size()); }

private:
    int m_base;
    std::vector<std::unique_ptr<ProgressScope>> m_levels;
    std::int64_t m_lastValue = 0;
};

}  // namespace tessaro
