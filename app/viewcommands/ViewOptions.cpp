/*
 * Moves the view options between a settings map and plain members, bringing settings of older
 * releases to the present form. The groups such as "Logo" and "ColorBar" are not decoded into
 * members: read collects them in the map named groups, converted by the host where possible, and
 * write passes them on from there. groupsRelease links the two steps by recording which layout the
 * collected groups have. Options that older releases lack or store differently are settled in read
 * by the release number.
 */
#include "app/viewcommands/ViewOptions.h"

#include "app/viewcommands/ViewHost.h"

#include <QStringList>

namespace tessaro {

namespace {

// Copies the shown flag and block of a view-state group between maps.
void copyGroup(SettingsMap& from, SettingsMap& to, const QString& name)
{
    // The flag and the block are copied independently, since either may be missing.
    const QString shown = name + QStringLiteral("Shown");
    if (from.contains(shown))
        to.put(shown, from.getString(shown), from.getUnit(shown));
    if (!from.contains(name))
        return;
    from.push(name);
    const QStringList keys = from.keys(false);
    // Keys, values and units run in parallel by index. They are gathered under the pushed prefix
    // of from and written only after it is popped.
    QStringList values;
    QStringList units;
    for (const QString& key : keys) {
        values << from.getString(key);
        units << from.getUnit(key);
    }
    from.pop(1);
    to.push(name);
    for (int i = 0; i < keys.size(); ++i)
        to.put(keys[i], values[i], units[i]);
    to.pop(1);
}

// The group reads itself from from with the release and writes itself into
// to. A block of the present layout without its shown flag (the built-in map
// has none) is copied as it stands: read by the group it would count as
// hidden and drop its members. Without views to hold the groups it is copied
// too. True when to holds the present layout.
bool passGroup(SettingsMap& from, SettingsMap& to, const QString& name, int release)
{
    // The host gets the group when it carries its flag or comes from a release below 4. With no
    // host, or when the host does not know the group, the raw copy below is made. A group of
    // release 3 without a host is thus copied in its old layout and gives false, while one of
    // release 4 is copied the same way and gives true.
    const bool flagged = from.contains(name + QStringLiteral("Shown"));
    if (ViewHost* host = ViewHost::instance();
        host && (flagged || release < 4) && host->passOptionGroup(name, from, release, to))
        return true;
    copyGroup(from, to, name);
    return release >= 4;
}

// Reads a comma-separated list: "255, 0,0" gives 255, 0 and 0. An empty text or "NONE" in any case
// gives an empty list, empty parts are skipped, and a part that is not a number becomes 0, as
// toInt returns on failure.
std::vector<int> intList(SettingsMap& map, const QString& key)
{
    const QString text = map.getString(key, QString()).trimmed();
    std::vector<int> list;
    if (text.isEmpty() || text.compare(QStringLiteral("NONE"), Qt::CaseInsensitive) == 0)
        return list;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        list.push_back(part.trimmed().toInt());
    return list;
}

// The inverse of intList: an empty list becomes an empty text, which reads back as an empty list.
QString listText(const std::vector<int>& list)
{
    QStringList parts;
    for (int v : list)
        parts << QString::number(v);
    return parts.join(QLatin1Char(','));
}

}  // namespace

int ViewOptions::neighbourhoodMode() const
{
    // The highest set flag wins, so flags 0 and 2 together give 2; with none set the result is 0.
    int mode = 0;
    for (int i = 0; i < 3; ++i)
        if (neighbourhood[i])
            mode = i;
    return mode;
}

std::vector<int> ViewOptions::colorOr(const std::vector<int>& color, std::vector<int> fallback)
{
    // A colour needs three components; a shorter list, such as the empty one read from "NONE",
    // yields the fallback.
    return color.size() >= 3 ? color : fallback;
}

// Values are read with false or 0 as the default, so a missing key does not keep what the member
// held before.
void ViewOptions::read(SettingsMap& map, int release)
{
    // An empty value reads as false (the built-in "UseVoxels" has one).
    const auto flag = [&map](const char* key) {
        const QString k = QLatin1String(key);
        return map.contains(k) && map.getString(k).trimmed().isEmpty() ? false : map.getBool(k, false);
    };
    const auto integer = [&map](const char* key) { return map.getInt(QLatin1String(key), 0); };
    const auto real = [&map](const char* key) { return map.getDouble(QLatin1String(key), 0.0); };
    // Below release 5 the font size keys are not consulted and these fixed sizes apply.
    if (release < 5) {
        guiFontSize = 9;
        resultFontSize = 10;
    } else {
        guiFontSize = integer("GUIFontSize");
        resultFontSize = integer("ResultFontSize");
    }
    countComponents3d = flag("CountComponents3d");
    countComponents2d = flag("CountComponents2d");
    countPoreOnce = flag("CountPoreOnce");
    displayQuaternion = flag("DisplayQuaternion");
    periodic[0] = flag("PeriodicX");
    periodic[1] = flag("PeriodicY");
    periodic[2] = flag("PeriodicZ");
    componentMode = integer("ComponentMode");
    const int mode = integer("NeighborhoodMode");
    // Exactly one flag is set: mode 1 gives false, true, false. A number outside 0 to 2 leaves the
    // flags as they were.
    if (mode >= 0 && mode <= 2)
        for (int i = 0; i < 3; ++i)
            neighbourhood[i] = i == mode;
    // Starts from an empty map, so groups from an earlier read cannot linger.
    groups = SettingsMap();
    bool present = true;
    const auto group = [&](const char* name) {
        // passGroup stands left of && so that it still runs after an earlier group has returned
        // false; the other way round the remaining groups would be lost.
        present = passGroup(map, groups, QLatin1String(name), release) && present;
    };
    group("Logo");
    group("DimBox2D");
    group("DimBox3D");
    buildQuick = flag("BuildGLQuick");
    buildWireFrame = flag("BuildGLWireFrame");
    useVoxels = flag("UseVoxels");
    useBoxels = flag("UseBoxels");
    boxelLength[0] = static_cast<float>(real("BoxelLengthX"));
    boxelLength[1] = static_cast<float>(real("BoxelLengthY"));
    boxelLength[2] = static_cast<float>(real("BoxelLengthZ"));
    drawBackFaces = flag("DrawGLBackFaces");
    if (release < 5)
        integer("Min2dRenderVol");  // read and dropped
    emDecay = static_cast<float>(real("EMDecay"));
    emDepth = integer("EMDepth");
    group("BoundingBox");
    particleScheme = integer("ParticleScheme");
    particleFlightColor = intList(map, QStringLiteral("ParticleFlightColor"));
    particleDepositedColor = intList(map, QStringLiteral("ParticleDepositedColor"));
    particleDepth = integer("ParticleDepth");
    group("ColorBar");
    // 5 is recorded only if every group came out in the present layout. Otherwise the release of
    // the map is kept, so that write can offer the groups to the host again, which by then may be
    // installed.
    groupsRelease = present ? 5 : release;
    statusViewVisible = flag("StatusViewVisible");
    // From release 2 on the key is ignored and the near plane is fixed at 0.01.
    nearPlane = release > 1 ? 0.01 : real("NearPlane");
    useVertexArray = flag("UseVertexArray");
    colorMode = integer("ColorMode");
    stereo = integer("Stereo");
    orientation = integer("Orientation");
    structureView3D = integer("StructureView3D");
    statusUser = flag("StatusUser");
    statusTime = flag("StatusTime");
    statusDirection = flag("StatusDirection");
    statusDepth = flag("StatusDepth");
    statusTitle = flag("StatusTitle");
    shadows = flag("Shadows");
    disableLod = flag("DisableLOD");
    writeAllKeys = flag("WriteAllKeys");
    bgrToRgb = flag("BGRtoRGB");
    metrologyInitialAngle = real("MetrologyInitialAngle");
    metrologyColor = intList(map, QStringLiteral("MetrologyColorRGB"));
}

// The release only decides whether "NearPlane" is written. The method is not const because looking
// up the groups moves the prefix of their map.
void ViewOptions::write(SettingsMap& map, int release)
{
    // Flags are stored as the numbers 1 and 0.
    const auto flag = [&map](const char* key, bool value) { map.put(QLatin1String(key), value ? 1 : 0); };
    map.put(QStringLiteral("GUIFontSize"), guiFontSize);
    map.put(QStringLiteral("ResultFontSize"), resultFontSize);
    flag("CountComponents3d", countComponents3d);
    flag("CountComponents2d", countComponents2d);
    flag("CountPoreOnce", countPoreOnce);
    flag("DisplayQuaternion", displayQuaternion);
    flag("PeriodicX", periodic[0]);
    flag("PeriodicY", periodic[1]);
    flag("PeriodicZ", periodic[2]);
    map.put(QStringLiteral("ComponentMode"), componentMode);
    map.put(QStringLiteral("NeighborhoodMode"), neighbourhoodMode());
    const auto group = [&](const char* name) {
        // read stored the groups from the top of this map, so each lookup has to start there.
        groups.resetPrefix();
        // The release passed is that of the collected groups, not the one being written. The
        // result is not needed: a group the host does not take is copied as it stands.
        passGroup(groups, map, QLatin1String(name), groupsRelease);
    };
    group("Logo");
    group("DimBox2D");
    group("DimBox3D");
    flag("BuildGLQuick", buildQuick);
    flag("BuildGLWireFrame", buildWireFrame);
    flag("UseVoxels", useVoxels);
    map.put(QStringLiteral("UseBoxels"), useBoxels);
    map.put(QStringLiteral("BoxelLengthX"), double(boxelLength[0]));
    map.put(QStringLiteral("BoxelLengthY"), double(boxelLength[1]));
    map.put(QStringLiteral("BoxelLengthZ"), double(boxelLength[2]));
    flag("DrawGLBackFaces", drawBackFaces);
    map.put(QStringLiteral("EMDecay"), double(emDecay));
    map.put(QStringLiteral("EMDepth"), emDepth);
    group("BoundingBox");
    map.put(QStringLiteral("ParticleScheme"), particleScheme);
    map.put(QStringLiteral("ParticleFlightColor"), listText(particleFlightColor));
    map.put(QStringLiteral("ParticleDepositedColor"), listText(particleDepositedColor));
    map.put(QStringLiteral("ParticleDepth"), particleDepth);
    group("ColorBar");
    flag("StatusViewVisible", statusViewVisible);
    // Matches read, which looks at this key only up to release 1.
    if (release < 2)
        map.put(QStringLiteral("NearPlane"), nearPlane);
    flag("UseVertexArray", useVertexArray);
    map.put(QStringLiteral("ColorMode"), colorMode);
    map.put(QStringLiteral("Stereo"), stereo);
    map.put(QStringLiteral("Orientation"), orientation);
    map.put(QStringLiteral("StructureView3D"), structureView3D);
    flag("StatusUser", statusUser);
    flag("StatusTime", statusTime);
    flag("StatusDirection", statusDirection);
    flag("StatusDepth", statusDepth);
    flag("StatusTitle", statusTitle);
    flag("Shadows", shadows);
    flag("DisableLOD", disableLod);
    flag("WriteAllKeys", writeAllKeys);
    flag("BGRtoRGB", bgrToRgb);
    map.put(QStringLiteral("MetrologyInitialAngle"), metrologyInitialAngle);
    map.put(QStringLiteral("MetrologyColorRGB"), listText(metrologyColor));
}

}  // namespace tessaro
