/*
 * Turns a pair of sweep directions into the place each shot takes in the laying order, and stores
 * the pair as text. A direction becomes a comparator in getSortFunc, sortedOrder applies two of
 * them in turn, and the two public assigning methods invert the resulting list into places. With a
 * manual order no sorting happens and list order stands.
 */
#include "generators/weaves/layered/ShotSequenceOrdering.h"

#include "core/settings/SettingsMap.h"

#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace tessaro::Textavo::NewWeave {

namespace {

// Indexed by the Direction value, so the entries must follow the order of the enum.
const char* const kDirectionTexts[] = {"MANUAL", "UP", "DOWN", "LEFT", "RIGHT"};

std::vector<std::size_t> sortedOrder(const ShotSequenceOrdering& ord, std::vector<ShotSequenceOrdering::ShotInfo> records)
{
    // The second sort is stable and so keeps the primary order among equal secondary keys. With
    // RIGHT then UP and layers vertical, the (position, layer) records (1,0), (0,1), (0,0) become
    // shots 1, 2, 0 and then 2, 0, 1.
    std::stable_sort(records.begin(), records.end(), ord.getSortFunc(ord.primary));
    std::stable_sort(records.begin(), records.end(), ord.getSortFunc(ord.secondary));
    std::vector<std::size_t> order;
    order.reserve(records.size());
    for (const auto& r : records)
        order.push_back(std::size_t(r.shotIndex));
    return order;
}

}  // namespace

QString ShotSequenceOrdering::dirToString(Direction dir)
{
    if (dir < MANUAL || dir > RIGHT)
        throw std::logic_error("Invalid shot sequence order!");
    return QString::fromLatin1(kDirectionTexts[dir]);
}

ShotSequenceOrdering::Direction ShotSequenceOrdering::stringToDir(const QString& text)
{
    const QString upper = text.toUpper();
    for (int d = MANUAL; d <= RIGHT; ++d) {
        if (upper == QLatin1String(kDirectionTexts[d]))
            return Direction(d);
    }
    throw std::logic_error("Invalid shot sequence order!");
}

ShotSequenceOrdering::SortFunc ShotSequenceOrdering::getSortFunc(Direction dir) const
{
    // Rows and columns trade places here: UP then compares positions ascending instead of layers.
    // MANUAL passes through unchanged and throws below.
    if (!layersVertical) {
        switch (dir) {
        case UP: dir = RIGHT; break;
        case DOWN: dir = LEFT; break;
        case LEFT: dir = UP; break;
        case RIGHT: dir = DOWN; break;
        default: break;
        }
    }
    switch (dir) {
    case UP: return [](const ShotInfo& a, const ShotInfo& b) { return a.layerIndex < b.layerIndex; };
    case DOWN: return [](const ShotInfo& a, const ShotInfo& b) { return b.layerIndex < a.layerIndex; };
    case LEFT: return [](const ShotInfo& a, const ShotInfo& b) { return b.position < a.position; };
    case RIGHT: return [](const ShotInfo& a, const ShotInfo& b) { return a.position < b.position; };
    default: throw std::logic_error("ShotSequenceOrdering::getSortFunc(): dir == MANUAL");
    }
}

void ShotSequenceOrdering::assignSequenceIndices(std::vector<Shot>& shots) const
{
    // One MANUAL direction is enough to skip the sorts, so getSortFunc is not reached with a value
    // it rejects.
    if (!isAutomatic()) {
        for (std::size_t i = 0; i < shots.size(); ++i)
            shots[i].sequenceIndex = i;
        return;
    }
    std::vector<ShotInfo> records;
    records.reserve(shots.size());
    for (std::size_t i = 0; i < shots.size(); ++i)
        records.push_back({shots[i].stackIndex, shots[i].layerIndex, i});
    const auto order = sortedOrder(*this, std::move(records));
    // order lists shots by place, while a shot stores its own place, so the list is inverted:
    // order 2, 0, 1 gives shot 2 place 0, shot 0 place 1 and shot 1 place 2.
    for (std::size_t k = 0; k < order.size(); ++k)
        shots[order[k]].sequenceIndex = k;
}

std::vector<std::uint64_t>
ShotSequenceOrdering::sequencePlaces(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& items) const
{
    std::vector<std::uint64_t> places(items.size());
    if (!isAutomatic()) {
        for (std::size_t i = 0; i < items.size(); ++i)
            places[i] = i;
        return places;
    }
    std::vector<ShotInfo> records;
    records.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        records.push_back({items[i].first, items[i].second, i});
    const auto order = sortedOrder(*this, std::move(records));
    for (std::size_t k = 0; k < order.size(); ++k)
        places[order[k]] = k;
    return places;
}

void ShotSequenceOrdering::readKeys(SettingsMap& map)
{
    const QStringList items = map.getStringList(QStringLiteral("SequenceOrder"));
    if (items.size() != 2)
        throw std::logic_error("SequenceOrder: Key does not have 2 items.");
    primary = stringToDir(items[0]);
    secondary = stringToDir(items[1]);
}

void ShotSequenceOrdering::writeKeys(SettingsMap& map) const
{
    map.put(QStringLiteral("SequenceOrder"), dirToString(primary) + QLatin1Char(',') + dirToString(secondary));
}

}  // namespace tessaro::Textavo::NewWeave
