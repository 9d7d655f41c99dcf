#pragma once

#include "generators/weaves/layered/ModelRecords.h"

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace tessaro {
class SettingsMap;
}

namespace tessaro::Textavo::NewWeave {

// The order in which the shots of a sequence are laid in: two sweep
// directions over the editor grid, or manual. primary is sorted first, so it
// is the minor key; secondary the major one.
struct ShotSequenceOrdering
{
    enum Direction : std::int32_t { MANUAL = 0, UP = 1, DOWN = 2, LEFT = 3, RIGHT = 4 };

    // The sort record of one shot.
    struct ShotInfo
    {
        std::uint64_t position = 0;
        std::uint64_t layerIndex = 0;
        std::uint64_t shotIndex = 0;
    };
    using SortFunc = std::function<bool(const ShotInfo&, const ShotInfo&)>;

    Direction primary = MANUAL;
    Direction secondary = MANUAL;
    // True for an editor with layers as rows (the warp table); not stored.
    bool layersVertical = false;

    bool isAutomatic() const { return primary != MANUAL && secondary != MANUAL; }

    // Throw "Invalid shot sequence order!" for what names no direction.
    static QString dirToString(Direction dir);
    static Direction stringToDir(const QString& text);
    // Turned a quarter when the layers are not vertical; MANUAL throws.
    SortFunc getSortFunc(Direction dir) const;

    // Manual: list order; otherwise the two stable sorts over
    // (stackIndex, layerIndex).
    void assignSequenceIndices(std::vector<Shot>& shots) const;
    // The places of (position, layer) pairs by the same two sorts.
    std::vector<std::uint64_t> sequencePlaces(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& items) const;

    // "SequenceOrder". A failing read keeps what it replaced before.
    void readKeys(SettingsMap& map);
    void writeKeys(SettingsMap& map) const;

    friend bool operator==(const ShotSequenceOrdering& a, const ShotSequenceOrdering& b)
    {
        return a.primary == b.primary && a.secondary == b.secondary && a.layersVertical == b.layersVertical;
    }
};

}  // namespace tessaro::Textavo::NewWeave

Q_DECLARE_METATYPE(tessaro::Textavo::NewWeave::ShotSequenceOrdering)
