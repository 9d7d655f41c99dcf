/*
 * Holds the material colours, the background and the visibility flags of the views, and moves them
 * between settings maps and memory. ColorOptions loads the black and user tables first, then lets
 * TSColors and TSVisibility read their own blocks, each announcing changed at the end. Colour
 * queries then choose by the scheme index among the tables, computed greys and, for the database
 * scheme, the live settings in SettingsStore. Settings keys are relative to the map's prefix, so
 * each push needs its pop and the block readers expect the prefix to be set beforehand.
 */
#include "view/state/ColorOptions.h"

#include "core/startup/SettingsStore.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyPath.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

namespace tessaro {

namespace {

QString colorKey(int material)
{
    return QStringLiteral("Material") + twoDigitMaterialID(material) + QStringLiteral("RGB");
}

QString visibilityKey(int material)
{
    return QStringLiteral("Material") + twoDigitMaterialID(material) + QStringLiteral("Visible");
}

// A stored colour of other than three values, or a missing key, keeps the
// previous colour: every reader needs three channels.
void readColor(SettingsMap& map, const QString& key, RGB& color)
{
    // Channel values are stored without a range check. TSColors::check reports bad ones under the
    // user scheme, and the getters keep just the low eight bits, so 256 would show as 0.
    if (!map.contains(key))
        return;
    const std::vector<std::int32_t> values = map.getIntVector(key);
    if (values.size() == 3)
        color = {values[0], values[1], values[2]};
}

void writeColor(SettingsMap& map, const QString& key, const RGB& color)
{
    map.put(key, QStringLiteral("%1,%2,%3").arg(color[0]).arg(color[1]).arg(color[2]));
}

bool validMaterial(int material)
{
    // Must hold before an ID is cast to an index, as -1 would turn into a huge unsigned number.
    return material >= 0 && material < 16;
}

}  // namespace

QString twoDigitMaterialID(int material)
{
    return QString::asprintf("%02d", material);
}

const std::array<const char*, 6>& TSColors::schemeWords()
{
    static const std::array<const char*, 6> words = {"USER_DEFINED", "DATABASE",        "COLORS_WITH_BG",
                                                     "BLACK_AND_WHITE", "GRAY", "REVERSED_GRAY"};
    return words;
}

void TSColors::setScheme(const QString& word)
{
    m_schemeWord = word;
    // Stays at -1 when no word matches. No signal is sent from here; a caller that changes the
    // scheme directly gets no changed().
    m_scheme = -1;
    for (int i = 0; i < static_cast<int>(schemeWords().size()); ++i)
        if (word == QLatin1String(schemeWords()[static_cast<std::size_t>(i)]))
            m_scheme = i;
}

QString TSColors::schemeWord() const
{
    return m_schemeWord;
}

void TSColors::read(SettingsMap& map)
{
    map.push(keys::MaterialColors);
    setScheme(map.getString(keys::Scheme));
    // The block's own material colours count only under the user scheme and then override what
    // readFrom loaded from the user table. Under other schemes the earlier values stay in place.
    if (m_scheme == UserDefined)
        for (int i = 0; i < 16; ++i)
            readColor(map, colorKey(i), userColors[static_cast<std::size_t>(i)]);
    if (m_scheme == UserDefined || m_scheme == DataBase)
        readColor(map, QStringLiteral("BackgroundRGB"), backgroundColor);
    map.pop(1);
    // Sent after the pop, so receivers find the map at the caller's prefix again, and sent even if
    // no value differs.
    emit changed();
}

void TSColors::write(SettingsMap& map) const
{
    map.push(keys::MaterialColors);
    map.put(keys::Scheme, schemeWord());
    // Same conditions as in read, so that a block holds just the keys its scheme would read back.
    // An unknown word writes the scheme key alone.
    if (m_scheme == UserDefined)
        for (int i = 0; i < 16; ++i)
            writeColor(map, colorKey(i), userColors[static_cast<std::size_t>(i)]);
    if (m_scheme == UserDefined || m_scheme == DataBase)
        writeColor(map, QStringLiteral("BackgroundRGB"), backgroundColor);
    map.pop(1);
}

bool TSColors::check(QString& message) const
{
    if (m_scheme != UserDefined)
        return true;
    // Stops at the first bad channel, so message names one fault at a time. It is left untouched
    // when the check passes.
    for (int i = 0; i < 16; ++i) {
        const RGB& color = userColors[static_cast<std::size_t>(i)];
        for (std::size_t c = 0; c < color.size(); ++c)
            if (color[c] < 0 || color[c] > 255) {
                message = colorKey(i) + QStringLiteral("[") + QString::number(c) + QStringLiteral("] = ")
                          + QString::number(color[c]) + QStringLiteral(" but must be between 0 and 255!");
                return false;
            }
    }
    return true;
}

std::unique_ptr<TSColors> TSColors::clone() const
{
    return std::make_unique<TSColors>();
}

std::uint8_t TSColors::getBuiltinMaterialColor(int material, int channel)
{
    if (!validMaterial(material) || channel < 0 || channel > 2)
        return 0;
    // Starts at zero because readColor leaves its target alone when the key is missing.
    RGB color{};
    SettingsMap& defaults = SettingsStore::instance().builtinDefaults;
    // The key is spelled out from the root, so the defaults must not hold a prefix at this point.
    readColor(defaults, QStringLiteral("Tessaro:ColorOptions:MaterialColorsUser:") + colorKey(material), color);
    return static_cast<std::uint8_t>(color[static_cast<std::size_t>(channel)] & 0xff);
}

std::uint8_t TSColors::getMaterialColor(int material, int channel) const
{
    if (!validMaterial(material) || channel < 0 || channel > 2)
        return 0;
    const auto m = static_cast<std::size_t>(material);
    const auto c = static_cast<std::size_t>(channel);
    switch (m_scheme) {
    case UserDefined:
        return static_cast<std::uint8_t>(userColors[m][c] & 0xff);
    case DataBase: {
        SettingsMap& current = SettingsStore::instance().current;
        // The material keys stand at the root, whatever prefix a caller holds.
        const QString callerPrefix = current.currentPrefix();
        // The map is shared, and a caller may be in the middle of a block. One such case is
        // readFrom on the current settings: colors.read sends changed() while the prefix is still
        // "Tessaro:ColorOptions", and a receiver may ask for a colour then.
        current.resetPrefix();
        const QString prefix =
            keys::path(keys::ConstituentMaterials, keys::Material) + twoDigitMaterialID(material) + ":";
        // The user colour is the fallback when the material has no colour of its own or a
        // malformed one.
        RGB own = userColors[m];
        if (current.getBool(prefix + QStringLiteral("HasColor")))
            readColor(current, prefix + QStringLiteral("Color:RGB"), own);
        current.setPrefix(callerPrefix);
        return static_cast<std::uint8_t>(own[c] & 0xff);
    }
    case ColorsWithBg:
        return static_cast<std::uint8_t>(blackColors[m][c] & 0xff);
    case BlackAndWhite:
        return material == 0 ? 0 : 255;
    case Gray:
        // 17 spreads the 16 IDs over the full range, as 15 * 17 = 255. Material 5 gets 85 here and
        // 170 under the reversed scheme.
        return static_cast<std::uint8_t>(material * 17);
    case ReversedGray:
        return static_cast<std::uint8_t>((15 - material) * 17);
    default:
        return 0;
    }
}

std::uint8_t TSColors::background(int channel) const
{
    switch (m_scheme) {
    case ColorsWithBg:
    case BlackAndWhite:
    case ReversedGray:
        return 0;
    case Gray:
        return 255;
    default:
        // Also reached with an unknown scheme word. The channel is not checked; the three public
        // getters pass 0, 1 and 2.
        return static_cast<std::uint8_t>(backgroundColor[static_cast<std::size_t>(channel)] & 0xff);
    }
}

TSVisibility::TSVisibility()
{
    m_visible.fill(true);
}

void TSVisibility::read(SettingsMap& map)
{
    map.push(keys::MaterialVisibility);
    // A missing key keeps the flag as it was, which is true for a new object, but may be false
    // after an earlier read.
    for (int i = 0; i < 16; ++i)
        if (map.contains(visibilityKey(i)))
            m_visible[static_cast<std::size_t>(i)] = map.getBool(visibilityKey(i));
    map.pop(1);
    emit changed();
}

void TSVisibility::write(SettingsMap& map) const
{
    map.push(keys::MaterialVisibility);
    for (int i = 0; i < 16; ++i)
        map.put(visibilityKey(i), m_visible[static_cast<std::size_t>(i)]);
    map.pop(1);
}

bool TSVisibility::isVisible(int material) const
{
    return validMaterial(material) && m_visible[static_cast<std::size_t>(material)];
}

void TSVisibility::setVisible(int material, bool visible)
{
    // An equal value returns before the signal, which keeps connected widgets from answering each
    // other endlessly.
    if (!validMaterial(material) || m_visible[static_cast<std::size_t>(material)] == visible)
        return;
    m_visible[static_cast<std::size_t>(material)] = visible;
    emit changed();
}

ColorOptions& ColorOptions::instance()
{
    // Created on first use and never deleted, so references to it stay valid until the process
    // ends.
    static ColorOptions* options = new ColorOptions;
    return *options;
}

ColorOptions::ColorOptions()
{
    // The current settings must be loaded before the first call of instance(). Later changes to
    // them arrive through readFrom only.
    readFrom(SettingsStore::instance().current);
}

void ColorOptions::readFrom(SettingsMap& map)
{
    map.setPrefix(QStringLiteral("Tessaro:ColorOptions:MaterialColorsBlack"));
    for (int i = 0; i < 16; ++i)
        readColor(map, colorKey(i), colors.blackColors[static_cast<std::size_t>(i)]);
    map.setPrefix(QStringLiteral("Tessaro:ColorOptions:MaterialColorsUser"));
    for (int i = 0; i < 16; ++i)
        readColor(map, colorKey(i), colors.userColors[static_cast<std::size_t>(i)]);
    // The tables must be loaded before this point, because colors.read may replace user colours
    // with those of the block.
    map.setPrefix(QStringLiteral("Tessaro:ColorOptions"));
    colors.read(map);
    visibility.read(map);
    // The map ends at the root; a prefix the caller had set before is not restored.
    map.resetPrefix();
}

}  // namespace tessaro
