#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tessaro {
class SettingsMap;
class StringMap;
}  // namespace tessaro

// The console generators' decks name the folder their program changes into,
// the log it replaces and the files it writes. A harness reads the bytes as
// the program would, pins those keys to names inside the scratch folder (and
// may cap what makes a run long), writes the deck and hands that to the
// program's reader. A deck whose written form does not read back with the
// pinned values is skipped: the reader would then go elsewhere.
namespace tessaro::fuzz {

// A settings-map deck ("key value", blocks, assignments).
QString confinedSettingsDeck(const std::uint8_t* data, std::size_t size, const std::string& name,
                             const std::function<void(SettingsMap&)>& edit, const QStringList& pinned);

// A string-map deck of the given separators.
QString confinedStringDeck(const std::uint8_t* data, std::size_t size, const std::string& name,
                           const std::string& separators, const std::function<void(StringMap&)>& edit,
                           const std::vector<std::string>& pinned);

}  // namespace tessaro::fuzz
