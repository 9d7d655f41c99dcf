/*
 * Turns a stored choice of output size into pixels: read and write move it through the map, check
 * turns down a choice that cannot be used, and width and height convert a view's size. The numeric
 * mode doubles as the index into the name list, so the order of the names has to match the enum
 * values.
 */
#include "app/viewcommands/ResolutionSettings.h"

#include "core/settings/SettingsMap.h"

#include <QStringList>

#include <cmath>

namespace tessaro {

namespace {

const QStringList& modeNames()
{
    static const QStringList names = {QStringLiteral("CURRENT"), QStringLiteral("SCALED"), QStringLiteral("FIXED")};
    return names;
}

int scaledSize(int current, double scale)
{
    // std::lround rounds halves away from zero.
    return static_cast<int>(std::lround(current * scale));
}

}  // namespace

bool ResolutionSettings::read(SettingsMap& map)
{
    map.push(QStringLiteral("Resolution"));
    const bool present = map.contains(QStringLiteral("Mode"));
    if (present) {
        // indexOf compares case-sensitively and gives -1, the value of Unknown, for a name outside
        // the list; the error then surfaces in check, not here.
        mode = static_cast<int>(modeNames().indexOf(map.getString(QStringLiteral("Mode")).trimmed()));
        if (mode == Scaled)
            scale = map.getDouble(QStringLiteral("Scale"));
        else if (mode == Fixed) {
            fixedWidth = map.getInt(QStringLiteral("Width"));
            fixedHeight = map.getInt(QStringLiteral("Height"));
        }
    }
    map.pop(1);
    return present;
}

void ResolutionSettings::write(SettingsMap& map) const
{
    map.push(QStringLiteral("Resolution"));
    // The range test keeps Unknown from indexing the list at -1.
    map.put(QStringLiteral("Mode"), mode >= 0 && mode < 3 ? modeNames()[mode] : QString());
    if (mode == Scaled)
        map.put(QStringLiteral("Scale"), scale);
    else if (mode == Fixed) {
        map.put(QStringLiteral("Width"), fixedWidth);
        map.put(QStringLiteral("Height"), fixedHeight);
    }
    map.pop(1);
}

bool ResolutionSettings::check(QString& message) const
{
    if (mode == Unknown) {
        message = QStringLiteral("RescaleMode must be in {") + modeNames().join(QLatin1Char(',')) + QStringLiteral("}");
        return false;
    }
    if (mode == Fixed && (fixedWidth <= 0 || fixedHeight <= 0)) {
        message = QStringLiteral("Resolution: Width and Heigth must be positive.");
        return false;
    }
    return true;
}

int ResolutionSettings::width(int currentWidth) const
{
    // A width of 801 at scale 0.5 gives 400.5 and rounds to 401; Unknown falls through to the
    // view's own width.
    return mode == Scaled ? scaledSize(currentWidth, scale) : mode == Fixed ? fixedWidth : currentWidth;
}

int ResolutionSettings::height(int currentHeight) const
{
    return mode == Scaled ? scaledSize(currentHeight, scale) : mode == Fixed ? fixedHeight : currentHeight;
}

}  // namespace tessaro
